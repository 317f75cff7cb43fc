#!/usr/bin/env python3
"""The Python package's surface of the table of shared cases (README.md).

    python_runner.py [cases.json]

Runs every case through the package's module functions as a user calls
them: pellora.to_html(page, **options) with the table's option names (they
are the package's keywords), encrypt_text / decrypt_text and the session
functions with their server_name. The package is the one Python imports:
the installed one, or the source folder's with PYTHONPATH=bindings/python
and PELLORA_LIBRARY naming the library. A refused option must raise
ValueError or TypeError naming the option; a failure code must raise
pellora.PelloraError with the case's code, its reason in the message and,
for a session identifier, the numbers recovered; a refused argument a
ValueError (no PelloraError) with the reason. Prints one line per
failure and 'N passed, N failed'; exit status 1 on a failure or when no case
passed.
"""

import json
import sys
from pathlib import Path

import pellora

HERE = Path(__file__).resolve().parent

# The calls the error and refusal cases name, on their arguments.
OPERATIONS = {
    "decrypt_session_id": lambda a: pellora.decrypt_session_id(a["session_id"], a["server_name"]),
    "decrypt_text": lambda a: pellora.decrypt_text(a["hex"], a["key"]),
    "encrypt_text": lambda a: pellora.encrypt_text(a["text"], a["key"]),
}


class Runner:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def report(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL %s%s" % (what, ": " + detail if detail else ""))

    def expect_html(self, what, page, options, html):
        try:
            got = pellora.to_html(page, **options)
        except Exception as error:  # noqa: BLE001 (any error is a failure of the case)
            self.report(False, what, "raised %r" % error)
            return
        self.report(got == html and type(got) is str, what, "gave %r, not %r" % (got, html))

    def text(self, case):
        self.expect_html("text: " + case["name"], case["page"], case.get("options", {}),
                         case["html"])

    def option(self, case):
        name, value = case["option"], case["value"]
        what = "option %s=%r" % (name, value)
        options = dict(case.get("with", {}))
        options[name] = value
        if case["accepted"]:
            self.expect_html(what, case["page"], options, case["html"])
            return
        try:
            pellora.to_html("x", **options)
        except (ValueError, TypeError) as error:
            message = str(error)
            self.report(case["reason"] in message and name in message, what,
                        "refused with %r, not naming %s and %r" % (message, name, case["reason"]))
        else:
            self.report(False, what, "accepted, not refused with %r" % case["reason"])

    def error(self, case):
        operation, arguments = case["operation"], case["arguments"]
        what = "error: %s(%r)" % (operation, arguments)
        call = OPERATIONS[operation]
        try:
            result = call(arguments)
        except pellora.PelloraError as error:
            problems = []
            if error.code != case["code"]:
                problems.append("code %d, not %d" % (error.code, case["code"]))
            if case["reason"] not in str(error):
                problems.append("message %r lacks %r" % (str(error), case["reason"]))
            for number in ("first", "second"):
                if number in case and getattr(error, number) != case[number]:
                    problems.append("%s %r, not %r" % (number, getattr(error, number),
                                                        case[number]))
            self.report(not problems, what, "; ".join(problems))
        except Exception as error:  # noqa: BLE001
            self.report(False, what, "raised %r, not a PelloraError" % error)
        else:
            self.report(False, what, "gave %r, not code %d" % (result, case["code"]))

    def refusal(self, case):
        operation, arguments = case["operation"], case["arguments"]
        what = "refusal: %s(%r)" % (operation, arguments)
        call = OPERATIONS[operation]
        try:
            result = call(arguments)
        except pellora.PelloraError as error:
            self.report(False, what, "raised %r, a failure code, not a refusal" % error)
        except ValueError as error:
            self.report(case["reason"] in str(error), what,
                        "message %r lacks %r" % (str(error), case["reason"]))
        except Exception as error:  # noqa: BLE001
            self.report(False, what, "raised %r, not a ValueError" % error)
        else:
            self.report(False, what, "gave %r" % (result,))

    def crypt(self, case):
        text, key, hex_text = case["text"], case["key"], case["hex"]
        what = "crypt: %r under %r" % (text, key)
        try:
            sealed = pellora.encrypt_text(text, key)
            opened = pellora.decrypt_text(hex_text, key)
        except Exception as error:  # noqa: BLE001
            self.report(False, what, "raised %r" % error)
            return
        self.report(sealed == hex_text and opened == text and type(opened) is str, what,
                    "gave %r and %r" % (sealed, opened))

    def session(self, case):
        first, second, server = case["first"], case["second"], case["server_name"]
        what = "session: %d, %d under %r" % (first, second, server)
        try:
            session_id = pellora.encrypt_session_id(first, second, server)
            numbers = pellora.decrypt_session_id(case["session_id"], server)
        except Exception as error:  # noqa: BLE001
            self.report(False, what, "raised %r" % error)
            return
        self.report(session_id == case["session_id"] and numbers == (first, second), what,
                    "gave %r and %r" % (session_id, numbers))


def main(argv):
    path = Path(argv[1]) if len(argv) > 1 else HERE / "cases.json"
    table = json.loads(path.read_text(encoding="utf-8"))
    if table.get("format") != 1:
        sys.exit("python_runner: %s is not of format 1" % path)
    runner = Runner()
    sections = {"text": runner.text, "options": runner.option, "errors": runner.error,
                "refusals": runner.refusal, "crypt": runner.crypt, "sessions": runner.session}
    for section, run in sections.items():
        for case in table.get(section, []):
            run(case)
    print("%d passed, %d failed" % (runner.passed, runner.failed))
    return 1 if runner.failed or not runner.passed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
