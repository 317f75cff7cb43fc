#!/usr/bin/env python3
"""The live editor in headless Chromium.

Serves web/ (web/serve.py), opens the editor and drives it through the
DevTools protocol as a user would: types examples/welcome.wiki into the
source pane with Input.insertText events, compares the preview's DOM with
the native HTML of the same text inserted the same way (pellora wiki, the
serialised DOMs compared), clicks the emoticons switch and checks that the
images load at 14x12, that every element of the preview has the computed
style of the same element in the page `pellora wiki --page` writes (so no
rule of the editor's own reaches the preview), checks the HTML tab, a server
name the library cannot hold and the module in a module worker, that no
script but the page's own was compiled and that HTML carrying scripts runs
none of them in the preview. Saves screenshots. Then measures the time from an input event to
the preview replaced on a 20 KB page, median over 100 insertText events and
over 100 key presses (printed, not judged).

    check_editor.py --pellora build-web/native/pellora/tools/pellora --out build-web/editor

Python 3 standard library only; needs Debian's chromium (or --chromium PATH).
Exit status 0 when every check passes, 1 when one fails, 2 when the check
could not run.
"""
import argparse
import base64
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

WEB = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(WEB)
sys.path.insert(0, WEB)
sys.path.insert(0, os.path.join(ROOT, "tools", "preview"))
from check_preview import Browser  # noqa: E402  (the DevTools pipe driver)
import serve  # noqa: E402

# Expressions the check evaluates carry this name, so that they can be told
# apart from scripts of the page when V8 reports what it compiled.
CHECK_URL = "pellora-editor-check"
PAGE_SCRIPTS = ("/editor/editor.js", "/editor/segments.js", "/dist/pellora.mjs")
# (the worker's scripts run in a target of their own and are not reported)
WASM_PREFIX = "wasm://wasm/"  # the module's WebAssembly, compiled by pellora.mjs

# The computed style of every element under a root (the preview, or the body
# of the page `pellora wiki --page` writes): what the editor's own rules
# would change if they reached the page's HTML. Sizes that follow the
# window's width are left out.
STYLE_PROPERTIES = (
    "display", "box-sizing", "font-family", "font-size", "font-weight", "font-style", "line-height",
    "color", "background-color", "text-align", "text-decoration-line", "vertical-align", "white-space",
    "list-style-type", "border-collapse",
    *("margin-" + side for side in ("top", "right", "bottom", "left")),
    *("padding-" + side for side in ("top", "right", "bottom", "left")),
    *("border-%s-%s" % (side, what) for side in ("top", "right", "bottom", "left")
      for what in ("width", "style", "color")))
STYLES = """((root) => [...root.querySelectorAll('*')].map((e) => {
  const style = getComputedStyle(e);
  return [e.tagName, ...%s.map((p) => style.getPropertyValue(p))];
}))""" % json.dumps(STYLE_PROPERTIES)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pellora", default=os.path.join(ROOT, "build-web/native/pellora/tools/pellora"),
                        help="the native pellora program")
    parser.add_argument("--out", default=os.path.join(ROOT, "build-web/editor"),
                        help="folder for the screenshot")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--latency-page", type=int, default=20 * 1024, help="bytes of the timed page")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            failures.append(what)

    def native_html(text, *options):
        run = subprocess.run([args.pellora, "wiki", "--encoding", "utf-8", "--icon-path", "../icons/",
                              *options], input=text.encode("utf-8"), capture_output=True)
        if run.returncode != 0:
            raise RuntimeError("pellora failed: " + run.stderr.decode(errors="replace"))
        return run.stdout.decode("utf-8")

    server = serve.make_server(0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = "http://127.0.0.1:%d" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="pellora-editor-")
    browser = None
    try:
        width, height = 1400, 1000
        browser = Browser(args.chromium, profile, width, height)
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Debugger", "Log"):
            browser.call(domain + ".enable", session=session)
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session=session)

        def evaluate(expression, awaited=False):
            result = browser.call("Runtime.evaluate", {
                "expression": expression + "\n//# sourceURL=" + CHECK_URL,
                "returnByValue": True, "awaitPromise": awaited}, session=session)
            if "exceptionDetails" in result:
                raise RuntimeError("in the page: %s" % json.dumps(result["exceptionDetails"])[:500])
            return result["result"].get("value")

        def wait_until(expression, what, timeout=20):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                if evaluate(expression):
                    return True
                time.sleep(0.05)
            raise TimeoutError(what)

        def click(selector):
            box = evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                           " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
            for kind in ("mousePressed", "mouseReleased"):
                browser.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                          "button": "left", "clickCount": 1}, session=session)

        def same_dom(html):
            """The preview against html parsed and inserted as the editor does it."""
            return evaluate("""(() => {
              const parsed = new DOMParser().parseFromString('<!DOCTYPE html><body>' + %s, 'text/html');
              const native = document.createElement('div');
              native.replaceChildren(...parsed.body.childNodes);
              const preview = document.getElementById('preview');
              return [native.innerHTML === preview.innerHTML, preview.childNodes.length];
            })()""" % json.dumps(html))

        browser.events.clear()
        browser.call("Page.navigate", {"url": origin + "/editor/index.html"}, session=session)
        browser.wait_for("Page.loadEventFired")
        wait_until("document.documentElement.dataset.ready === 'true'", "the editor did not start")

        # Type the sample page, a line at a time in one event per character
        # group the way a keyboard's text arrives.
        sample = open(os.path.join(ROOT, "examples", "welcome.wiki"), encoding="utf-8").read()
        sample = sample.replace("\r\n", "\n")
        evaluate("(() => { const s = document.getElementById('source'); s.value = '';"
                 " s.dispatchEvent(new Event('input')); s.focus(); })()")
        events = 0
        compared = []  # at every tenth event: whether the preview was the native HTML's DOM
        for line in sample.splitlines(keepends=True):
            for piece in [line[i:i + 8] for i in range(0, len(line), 8)]:
                browser.call("Input.insertText", {"text": piece}, session=session)
                events += 1
                if events % 10 == 0:
                    text = evaluate("document.getElementById('source').value")
                    compared.append(same_dom(native_html(text, "--attachment-icons", "after"))[0])
        check(all(compared), "while typing, the preview's DOM was that of pellora wiki's HTML "
              "(%d of %d comparisons)" % (sum(compared), len(compared)))
        # Edits in the middle: a code fence that changes everything after
        # it, then the fence replaced by a list item.
        middle = sample.index("== Lists ==")
        edits = [(middle, middle, "{{{\n"), (middle, middle + 4, "  * a new item\n"),
                 (middle, middle + len("  * a new item\n"), "")]
        results = []
        for start, end, text in edits:
            evaluate("document.getElementById('source').setSelectionRange(%d, %d)" % (start, end))
            if text:
                browser.call("Input.insertText", {"text": text}, session=session)
            else:
                browser.call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Backspace",
                                                        "code": "Backspace", "windowsVirtualKeyCode": 8},
                             session=session)
                browser.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Backspace",
                                                        "code": "Backspace", "windowsVirtualKeyCode": 8},
                             session=session)
            text_now = evaluate("document.getElementById('source').value")
            results.append(same_dom(native_html(text_now, "--attachment-icons", "after"))[0])
        typed = evaluate("document.getElementById('source').value")
        check(all(results) and typed == sample,
              "edits in the middle: a code fence, a list item, a deletion (%s)" % results)
        typed = evaluate("document.getElementById('source').value")
        check(typed == sample, "the sample page typed in %d insertText events (%d characters)" % (events, len(typed)))
        latencies = evaluate("import('/editor/editor.js').then(m => m.latencies.length)", awaited=True)
        check(latencies >= events, "the preview was replaced on every input event (%d of %d)" % (latencies, events))

        expected = native_html(typed, "--attachment-icons", "after")
        same, nodes = same_dom(expected)
        check(same and nodes > 10, "the preview's DOM is that of pellora wiki's HTML (%d nodes)" % nodes)
        check(evaluate("document.querySelectorAll('#preview img[src$=\"emoticon-smile.gif\"]').length") == 0,
              "emoticons are off at first")

        # Emoticons on, with a click on the switch.
        click("#emoticons")
        wait_until("document.getElementById('emoticons').checked", "the emoticons switch did not turn on")
        wait_until("[...document.querySelectorAll('#preview img')].every(i => i.complete)"
                   " && document.querySelectorAll('#preview img').length > 0", "the images did not load")
        images = evaluate("[...document.querySelectorAll('#preview img')].map(i =>"
                          " [i.getAttribute('src'), i.naturalWidth, i.naturalHeight])")
        names = sorted({os.path.basename(src) for src, _, _ in images})
        print("images: " + ", ".join(names))
        check(all(w == 14 and h == 12 for _, w, h in images) and len(images) > 0,
              "%d images loaded at 14x12" % len(images))
        check("emoticon-smile.gif" in names and "pdf.gif" in names, "emoticons and file-type icons shown")
        same, nodes = same_dom(native_html(typed, "--attachment-icons", "after", "--emoticons"))
        check(same, "with emoticons, the preview's DOM is that of pellora wiki's HTML")

        # The editor's styles stay out of the preview: every element of the
        # preview has the computed style of the same element in the page
        # that `pellora wiki --page` writes, opened in a tab of its own.
        page_file = os.path.join(args.out, "page.html")
        with open(page_file, "wb") as f:
            f.write(native_html(typed, "--attachment-icons", "after", "--emoticons", "--page").encode("utf-8"))
        page_target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        page_session = browser.call("Target.attachToTarget", {"targetId": page_target, "flatten": True})["sessionId"]
        browser.call("Page.navigate", {"url": "file://" + os.path.abspath(page_file)}, session=page_session)
        for _ in range(200):
            page_styles = browser.call("Runtime.evaluate", {
                "expression": "document.readyState === 'complete' && %s(document.body)" % STYLES,
                "returnByValue": True}, session=page_session)["result"].get("value")
            if page_styles:
                break
            time.sleep(0.05)
        browser.call("Target.closeTarget", {"targetId": page_target})
        preview_styles = evaluate("%s(document.getElementById('preview'))" % STYLES)
        differences = sorted({"%s %s: %s in the preview, %s in the page" % (ours[0], name, mine, theirs)
                              for ours, page_one in zip(preview_styles, page_styles or [])
                              for name, mine, theirs in zip(("tag",) + STYLE_PROPERTIES, ours, page_one)
                              if mine != theirs})
        check(page_styles and len(preview_styles) == len(page_styles) and not differences,
              "the preview's %d elements are styled as in pellora wiki --page's page %s" % (
                  len(preview_styles), differences[:12] or ""))

        failed = [(p, c) for p, c in serve.Handler.served if c != 200 and p != "/favicon.ico"]
        check(not failed, "the server answered every request with 200 %s" % (failed or ""))

        # The HTML tab and back.
        click("#tab-html")
        check(evaluate("!document.getElementById('html').hidden && document.getElementById('preview').hidden"),
              "the HTML tab shows the HTML source")
        check(evaluate("document.getElementById('html').textContent") ==
              native_html(typed, "--attachment-icons", "after", "--emoticons"),
              "the HTML tab holds pellora wiki's HTML (set when the tab is selected)")
        shot_html = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
        click("#tab-preview")
        check(evaluate("document.getElementById('html').hidden && !document.getElementById('preview').hidden"),
              "the preview tab shows the preview")
        shot = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
        evaluate("document.getElementById('preview').scrollTop = 1e6")
        shot_end = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
        shots = (("editor.png", shot), ("editor-end.png", shot_end), ("editor-html.png", shot_html))
        for name, data in shots:
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(base64.b64decode(data))
        print("screenshots: " + ", ".join(os.path.join(args.out, n) for n, _ in shots))

        # The module in a module worker gives the page's HTML too.
        from_worker = evaluate("""new Promise((resolve, reject) => {
          const worker = new Worker('/editor/worker_check.mjs', { type: 'module' });
          worker.onerror = (e) => reject(new Error('worker: ' + e.message));
          worker.onmessage = ({ data }) => {
            if (data === 'ready') {
              worker.postMessage({ page: document.getElementById('source').value,
                                   options: { emoticons: true, attachmentIcons: 'after', iconPath: '../icons/' } });
            } else {
              worker.terminate();
              resolve(data);
            }
          };
        })""", awaited=True)
        check(from_worker == native_html(typed, "--attachment-icons", "after", "--emoticons"),
              "in a module worker the module gives pellora wiki's HTML")

        # A server name the library cannot hold is reported, and the preview
        # stays as it was until the name is one it can.
        before = evaluate("document.getElementById('preview').innerHTML")
        evaluate("(() => { const e = document.getElementById('server-name'); e.focus(); e.select(); })()")
        browser.call("Input.insertText", {"text": "\u03a9.example"}, session=session)
        shown_status = evaluate("document.getElementById('status').textContent")
        unchanged = evaluate("document.getElementById('preview').innerHTML") == before
        evaluate("(() => { const e = document.getElementById('server-name'); e.select(); })()")
        browser.call("Input.insertText", {"text": "localhost"}, session=session)
        check("Windows-1252" in shown_status and unchanged and
              evaluate("document.getElementById('status').textContent") == "",
              "a server name with a character Windows-1252 lacks is reported (%r)" % shown_status)

        # HTML that carries scripts, put into the preview: none of it runs.
        evaluate("""import('/editor/editor.js').then(m => {
          window.violations = 0;
          document.addEventListener('securitypolicyviolation', () => ++window.violations);
          m.showPreview('<img src="/icons/zip.gif" onload="window.ran = 1">' +
            '<script>window.ran = 2<\\/script><a id="js" href="javascript:window.ran = 3">x</a>' +
            '<svg><script>window.ran = 4<\\/script></svg>');
        })""", awaited=True)
        click("#js")
        time.sleep(0.5)
        check(evaluate("window.ran === undefined"), "scripts in the preview's HTML did not run")
        check(evaluate("window.violations") > 0, "the page's policy refused them (%d reports)" % evaluate("window.violations"))
        browser.drain(0.3)
        parsed = [e["params"].get("url", "") for e in browser.events if e.get("method") == "Debugger.scriptParsed"]
        strangers = [u for u in parsed if u != CHECK_URL and not u.startswith(WASM_PREFIX)
                     and not any(u.endswith(s) for s in PAGE_SCRIPTS)]
        check(not strangers and any(u.endswith(PAGE_SCRIPTS[0]) for u in parsed),
              "only the page's own scripts were compiled (%s)" % (strangers or "editor.js, pellora.mjs"))
        browser.call("Debugger.disable", session=session)

        # Latency: a page of about 20 KB, then 100 characters typed at its end.
        page = (sample * (args.latency_page // len(sample) + 1))[:args.latency_page]
        evaluate("""(() => { const s = document.getElementById('source'); s.value = %s;
          s.dispatchEvent(new Event('input')); s.focus(); s.setSelectionRange(s.value.length, s.value.length);
          })()""" % json.dumps(page))
        # One character at a time, at a typist's pace, so that an event does
        # not wait behind the rendering of the one before: first as
        # Input.insertText (text committed as an input method does), then as
        # key presses.
        def insert_text(c):
            browser.call("Input.insertText", {"text": c}, session=session)

        def press_key(c):
            browser.call("Input.dispatchKeyEvent", {"type": "keyDown", "text": c, "key": c}, session=session)
            browser.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": c}, session=session)

        isolated = evaluate("crossOriginIsolated")
        print("the page is %scross-origin isolated: performance.now() counts in %s steps" % (
            "" if isolated else "not ", "5 us" if isolated else "100 us"))
        for how, send in (("insertText", insert_text), ("key press", press_key)):
            evaluate("import('/editor/editor.js').then(m => { m.latencies.length = 0; })", awaited=True)
            for i in range(100):
                send("x :-) "[i % 6])
                time.sleep(0.03)
            times = evaluate("import('/editor/editor.js').then(m => m.latencies)", awaited=True)
            check(len(times) == 100, "100 %s events timed" % how)
            # The page's own time runs from its input handler, where the
            # event reaches it; the event's time stamp comes before the work
            # the browser's textarea does on the text (bench/README.md).
            for key, what, note in (
                    ("fromEvent", "from the input event's time stamp",
                     "with the textarea's work before the handler"),
                    ("inHandler", "from the input event reaching the page's handler",
                     "target at most 2 ms")):
                series = [t[key] for t in times]
                print("%s, %s to the preview replaced, %d-byte page, emoticons on: median %.2f ms, min %.2f, "
                      "max %.2f over %d events (%s)" % (
                          how, what, len(page), statistics.median(series), min(series), max(series), len(series),
                          note))
        same, nodes = same_dom(native_html(evaluate("document.getElementById('source').value"),
                                           "--attachment-icons", "after", "--emoticons"))
        check(same, "after typing in the %d-byte page, the preview's DOM is that of pellora wiki's HTML" % len(page))
    except (OSError, RuntimeError, TimeoutError) as e:
        print("the editor check could not run: %s" % e, file=sys.stderr)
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
