#!/usr/bin/env python3
"""Browser check of the sample page.

Converts examples/welcome.wiki with `pellora wiki --page`, emoticons and
attachment icons on, serves it with the icon set from a local folder on
127.0.0.1, loads it in headless Chromium and reads the loaded page's own
state through the DevTools protocol (over --remote-debugging-pipe): every
image loaded at 14x12, the table, the lists (the Roman one numbered as
Roman) and the code block are there, and no script was parsed or run. Saves
a screenshot.

    check_preview.py --pellora build/tools/pellora --out build/preview

Python 3 standard library only; needs Debian's chromium (or --chromium PATH).
Exit status 0 when every check passes, 1 when one fails, 2 when the check
could not run.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    served = []  # (path, status), shared by every request

    def log_message(self, fmt, *args):
        pass

    def log_request(self, code="-", size="-"):
        QuietHandler.served.append((self.path, int(code) if str(code).isdigit() else code))


class Browser:
    """Headless Chromium driven through its DevTools pipe (fd 3 in, fd 4 out)."""

    def __init__(self, chromium, profile, width, height):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def arrange_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        flags = [
            "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--remote-debugging-pipe",
            "--window-size=%d,%d" % (width, height), "--hide-scrollbars",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.log = open(os.path.join(profile, "chromium.log"), "wb")
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, close_fds=False,
                                        preexec_fn=arrange_fds)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from chromium")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("chromium closed its DevTools pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(i)
        while True:
            message = self._read_message(deadline)
            if message.get("method") == method:
                return message
            self.events.append(message)

    def drain(self, seconds):
        """Collects the events that arrive within seconds."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self.events.append(self._read_message(deadline))
        except TimeoutError:
            pass

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


# Read in the page after it loaded; returns plain data.
PAGE_STATE = r"""(() => {
  const all = [...document.querySelectorAll('*')];
  const handlers = all.filter(e => [...e.attributes].some(a => a.name.toLowerCase().startsWith('on')));
  const code = document.querySelector('pre.code');
  return {
    charset: document.characterSet,
    title: document.title,
    images: [...document.images].map(i => ({src: i.getAttribute('src'), url: i.currentSrc,
      complete: i.complete, width: i.naturalWidth, height: i.naturalHeight,
      shownWidth: i.width, shownHeight: i.height})),
    tables: document.querySelectorAll('table').length,
    tableRows: document.querySelectorAll('table tr').length,
    tableCells: [...document.querySelectorAll('table td')].map(td => td.textContent.trim()),
    bulletLists: document.querySelectorAll('ul').length,
    numberedLists: document.querySelectorAll('ol').length,
    listItems: document.querySelectorAll('li').length,
    // How the browser numbers each numbered list, and the item that says
    // it is Roman.
    numberings: [...document.querySelectorAll('ol')].map(o => getComputedStyle(o).listStyleType),
    romanItems: [...document.querySelectorAll('li')].filter(li => /Roman/.test(li.firstChild?.textContent))
      .map(li => getComputedStyle(li).listStyleType),
    codeBlocks: document.querySelectorAll('pre.code').length,
    codeText: code ? code.textContent : null,
    codeBold: code ? code.querySelectorAll('b').length : null,
    headings: [...document.querySelectorAll('h1, h2, h3')].map(h => h.textContent.trim()),
    scripts: document.scripts.length,
    handlerElements: handlers.length,
    scriptLinks: [...document.querySelectorAll('a[href]')].filter(
      a => a.getAttribute('href').trim().toLowerCase().startsWith('javascript:')).length,
    height: Math.ceil(document.documentElement.scrollHeight),
  };
})()"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pellora", required=True, help="the pellora program")
    parser.add_argument("--out", required=True, help="folder for the site and the screenshot")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--page", default=os.path.join(ROOT, "examples", "welcome.wiki"))
    args = parser.parse_args()

    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            failures.append(what)

    # The site: the page and the icons under images/.
    site = os.path.join(args.out, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(os.path.join(site, "images"))
    for name in os.listdir(os.path.join(ROOT, "icons")):
        if name.endswith(".gif"):
            shutil.copy(os.path.join(ROOT, "icons", name), os.path.join(site, "images", name))
    converted = subprocess.run(
        [args.pellora, "wiki", "--page", "--emoticons", "--attachment-icons", "after",
         "--icon-path", "images/", "--title", "Welcome", args.page],
        capture_output=True)
    if converted.returncode != 0:
        print("pellora failed: " + converted.stderr.decode(errors="replace"), file=sys.stderr)
        return 2
    html = converted.stdout
    with open(os.path.join(site, "welcome.html"), "wb") as f:
        f.write(html)
    img_tags = re.findall(rb'<img src="([^"]*)"', html)
    print("page: %d bytes, %d img tags" % (len(html), len(img_tags)))

    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = "http://127.0.0.1:%d" % server.server_address[1]

    profile = tempfile.mkdtemp(prefix="pellora-chromium-")
    browser = None
    try:
        width, height = 1000, 900
        browser = Browser(args.chromium, profile, width, height)
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Debugger"):
            browser.call(domain + ".enable", session=session)
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session=session)
        browser.events.clear()
        browser.call("Page.navigate", {"url": origin + "/welcome.html"}, session=session)
        browser.wait_for("Page.loadEventFired")
        browser.drain(1.0)

        # Every script V8 compiles in the page is reported before it runs;
        # none may have been, before our own evaluation below.
        parsed = [e["params"].get("url", "") for e in browser.events
                  if e.get("method") == "Debugger.scriptParsed"]
        requests = [e["params"]["request"]["url"] for e in browser.events
                    if e.get("method") == "Network.requestWillBeSent"]
        browser.call("Debugger.disable", session=session)
        state = browser.call("Runtime.evaluate", {"expression": PAGE_STATE, "returnByValue": True},
                             session=session)["result"]["value"]

        check(not parsed, "no script was parsed in the page (%d: %s)" % (len(parsed), parsed))
        check(state["scripts"] == 0, "no script element")
        check(state["handlerElements"] == 0, "no element with an inline event handler")
        check(state["scriptLinks"] == 0, "no javascript: link")
        check(state["charset"].lower() == "utf-8", "document read as UTF-8 (%s)" % state["charset"])
        check(state["title"] == "Welcome", "title")

        images = state["images"]
        check(len(images) == len(img_tags) and len(images) > 0,
              "%d images in the page, %d img tags written" % (len(images), len(img_tags)))
        for image in images:
            check(image["complete"] and image["width"] == 14 and image["height"] == 12,
                  "image %s loaded at %dx%d" % (image["src"], image["width"], image["height"]))
        names = sorted({os.path.basename(i["src"]) for i in images})
        print("images: " + ", ".join(names))
        for wanted in ("pdf.gif", "emoticon-smile.gif", "emoticon-wink.gif", "emoticon-y.gif",
                       "icon-info.gif"):
            check(wanted in names, "the sample page shows " + wanted)
        check(all(url.startswith(origin + "/") for url in requests),
              "every request went to the local server (%d requests)" % len(requests))
        # The browser asks for a favicon of its own accord.
        failed = [(p, c) for p, c in QuietHandler.served if c != 200 and p != "/favicon.ico"]
        check(not failed, "the server answered every request with 200 %s" % (failed or ""))

        check(state["tables"] == 1 and state["tableRows"] == 3, "one table of three rows")
        check(state["tableCells"][:3] == ["Name", "Size", "Kind"], "table cells %s" % state["tableCells"][:3])
        check(state["bulletLists"] >= 2 and state["numberedLists"] >= 1,
              "bulleted and numbered lists (%d ul, %d ol)" % (state["bulletLists"], state["numberedLists"]))
        check(state["listItems"] == 9, "nine list items (%d)" % state["listItems"])
        check(sorted(set(state["numberings"])) == ["decimal", "lower-alpha", "lower-roman"]
              and state["romanItems"] == ["lower-roman"],
              "numbered lists shown as %s; the Roman item numbered %s" % (
                  state["numberings"], state["romanItems"]))
        check(state["codeBlocks"] == 1 and "return 0;" in (state["codeText"] or ""), "the code block")
        check(state["codeBold"] == 0 and "**not bold**" in (state["codeText"] or ""),
              "no markup inside the code block")
        check("Welcome to the wiki" in state["headings"], "headings %s" % state["headings"])

        # A screenshot of the whole page.
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": max(height, state["height"]), "deviceScaleFactor": 1,
                      "mobile": False}, session=session)
        shot = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
        png = os.path.join(args.out, "welcome.png")
        with open(png, "wb") as f:
            f.write(base64.b64decode(shot))
        print("screenshot: " + png)
    except (OSError, RuntimeError, TimeoutError) as e:
        print("the browser check could not run: %s" % e, file=sys.stderr)
        return 2
    finally:
        if browser:
            browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
