#!/usr/bin/env python3
"""Serves the live editor on 127.0.0.1: web/ at /, so the editor is at
/editor/ and the module at /dist/pellora.mjs, and the icon set of icons/ at
/icons/. Every answer carries the editor's content security policy.

    serve.py [--port N]

Python 3 standard library only.
"""
import argparse
import functools
import http.server
import os
import sys

WEB = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(os.path.dirname(WEB), "icons")

# The page's own scripts and WebAssembly compilation, its own style sheet and
# images; nothing else, and no other page may frame it.
POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript",
                      ".wasm": "application/wasm", ".wiki": "text/plain; charset=utf-8"}
    served = []  # (path, status) of every request, for the editor check

    def translate_path(self, path):
        bare = path.split("?", 1)[0].split("#", 1)[0]
        if bare.startswith("/icons/"):
            name = os.path.basename(bare)
            return os.path.join(ICONS, name) if name else ICONS + "/"
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        # Cross-origin isolated (the editor loads nothing from elsewhere):
        # performance.now() then counts in 5 us steps rather than 100 us,
        # fine enough for the editor check's latencies.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass

    def log_request(self, code="-", size="-"):
        Handler.served.append((self.path, int(code) if str(code).isdigit() else code))


def make_server(port=0):
    handler = functools.partial(Handler, directory=WEB)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(WEB, "dist", "pellora.mjs")):
        print("web/dist/pellora.mjs is missing: run bash web/build.sh", file=sys.stderr)
        return 2
    server = make_server(args.port)
    print("Pellora editor: http://127.0.0.1:%d/editor/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
