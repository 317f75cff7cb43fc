#!/usr/bin/env python3
"""The pellora program's surface of the table of shared cases (README.md).

    cli_runner.py [--options-json FILE] [--run-with COMMAND] PELLORA [cases.json]

Each case runs the program as a user would: pellora wiki (UTF-8, the
default --encoding) with the page on standard input, pellora encrypt,
decrypt and session (UTF-8 too, their default). Option names are the
table's in the program's style (attachment_icons: --attachment-icons).
Every option case is also read against the program's own option table,
pellora-options.json beside it (the format tools/options.h describes): the
option is one of pellora wiki's, and the table's verdict on the value (one
of its names, a number in its range, a Windows-1252 text of at most its
bytes) is the case's; --options-json names another (a cross build's
pellora.exe has none beside it). --run-with runs the program through
COMMAND, split into words (wine, for pellora.exe, in a UTF-8 locale: wine
reads the command line in the locale's character set). A value holding a
zero character, which no command line can hold, is skipped. An encrypt or
decrypt case runs twice: its texts on the command line, and on standard
input and in a --key-file. Prints one line per failure and skip and
'N passed, N failed, N skipped'; exit status 1 on a failure.
"""

import argparse
import json
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def windows1252(text):
    """text as the library's Windows-1252 bytes (U+0081, U+008D, U+008F,
    U+0090 and U+009D for the five bytes Python's codec leaves out), or None
    when it holds a character Windows-1252 lacks."""
    data = bytearray()
    for ch in text:
        if ch in "\x81\x8d\x8f\x90\x9d":
            data.append(ord(ch))
        else:
            try:
                data += ch.encode("cp1252")
            except UnicodeEncodeError:
                return None
    return bytes(data)


class Runner:
    def __init__(self, pellora, options_json=None, run_with=()):
        self.command = list(run_with) + [str(Path(pellora).resolve())]
        self.passed = 0
        self.failed = 0
        self.skipped = 0
        self.options = self.option_table(
            Path(options_json) if options_json else
            Path(pellora).resolve().parent / "pellora-options.json")

    def run(self, args, stdin=b"", cwd=None):
        done = subprocess.run(self.command + args, input=stdin, capture_output=True, timeout=60,
                              cwd=cwd)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def crypt_ways(self, command, operand, key):
        """(way, status, stdout, stderr) of pellora COMMAND with the operand
        and the key given twice: on the command line (TEXT and --key), and
        on standard input and in a file (--key-file), which carry bytes as
        they are on every system."""
        results = [("arguments",) + self.run([command, "--key", key, "--", operand])]
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "key").write_bytes(key.encode("utf-8"))
            results.append(("input",) + self.run([command, "--key-file", "key"],
                                                 operand.encode("utf-8"), cwd=folder))
        return results

    def option_table(self, path):
        """pellora wiki's options by long name, from pellora-options.json."""
        table = json.loads(path.read_text(encoding="utf-8"))
        if table.get("format") != "pellora-options" or table.get("version") != 1:
            sys.exit("cli_runner: %s is not a pellora-options table of version 1" % path)
        wiki = [c for c in table["commands"] if c["name"] == "wiki"][0]
        return {o["long"]: o for o in wiki["options"]}

    def table_verdict(self, entry, value):
        """Whether the option table says the program takes the value."""
        if entry["type"] == "flag":
            return isinstance(value, bool)
        if entry["type"] == "byte":
            if isinstance(value, bool):
                return True
            if isinstance(value, int):
                return entry["range"][0] <= value <= entry["range"][1]
            return value in [v["name"] for v in entry["values"]]
        if entry["type"] == "text":
            if not isinstance(value, str):
                return False
            data = windows1252(value)
            limit = entry["maxBytes"]
            return data is not None and (limit is None or len(data) <= limit)
        raise LookupError("option type %s in a case" % entry["type"])

    def report(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL %s%s" % (what, ": " + detail if detail else ""))

    def skip(self, what, why):
        self.skipped += 1
        print("skip %s: %s" % (what, why))

    def option_args(self, name, value):
        """The command-line words of one option of the table."""
        option = "--" + name.replace("_", "-")
        entry = self.options.get(option)
        if entry is None:
            raise LookupError("%s is not an option of pellora wiki" % option)
        if entry["type"] == "flag":
            return [option] if value else []
        if isinstance(value, bool):
            # A switch's names for 1 and 0.
            names = {v["value"]: v["name"] for v in entry["values"]}
            return ["%s=%s" % (option, names[1 if value else 0])]
        return ["%s=%s" % (option, value)]

    def convert(self, page, options):
        args = ["wiki"]
        for name, value in options.items():
            args += self.option_args(name, value)
        return self.run(args, page.encode("utf-8"))

    def text(self, case):
        status, out, err = self.convert(case["page"], case.get("options", {}))
        html = out.decode("utf-8", "replace")
        self.report(status == 0 and html == case["html"], "text: " + case["name"],
                    "exit %d, %r %s" % (status, html, err.strip()))

    def option(self, case):
        name, value = case["option"], case["value"]
        what = "option %s = %r" % (name, value)
        if isinstance(value, str) and "\0" in value:
            self.skip(what, "a command line holds no zero character")
            return
        options = dict(case.get("with", {}))
        options[name] = value
        entry = self.options.get("--" + name.replace("_", "-"))
        if entry is not None:
            verdict = self.table_verdict(entry, value)
            self.report(verdict == case["accepted"], what + " in pellora-options.json",
                        "the option table %s it" % ("takes" if verdict else "refuses"))
        try:
            status, out, err = self.convert(case.get("page", "x"), options)
        except LookupError as error:
            self.report(False, what, str(error))
            return
        if case["accepted"]:
            html = out.decode("utf-8", "replace")
            self.report(status == 0 and html == case["html"], what,
                        "exit %d, %r %s" % (status, html, err.strip()))
        else:
            # A usage error, for the table's reason, naming the option.
            shown = "--" + name.replace("_", "-")
            self.report(status == 1 and case["reason"] in err and shown in err, what,
                        "exit %d, %r" % (status, err.strip()))

    def error(self, case):
        operation, a = case["operation"], case["arguments"]
        what = "error: %s %r" % (operation, a)
        if operation == "decrypt_session_id":
            status, out, err = self.run(["session", "decrypt", "--server-name", a["server_name"],
                                         "--", a["session_id"]])
            numbers = "%d %d\n" % (case["first"], case["second"])
            self.report(out.decode() == numbers, what + " numbers", repr(out))
        elif operation == "decrypt_text":
            status, out, err = self.run(["decrypt", "--key", a["key"], "--", a["hex"]])
        elif operation == "encrypt_text":
            status, out, err = self.run(["encrypt", "--key", a["key"], "--", a["text"]])
        else:
            raise LookupError("unknown operation " + operation)
        # The program's failure status is 2 for every code; the reason goes
        # to standard error.
        self.report(status == 2 and case["reason"] in err, what,
                    "exit %d, %r" % (status, err.strip()))

    def refusal(self, case):
        operation, a = case["operation"], case["arguments"]
        if operation == "encrypt_text":
            command, operand = "encrypt", a["text"]
        elif operation == "decrypt_text":
            command, operand = "decrypt", a["hex"]
        else:
            raise LookupError("unknown operation " + operation)
        # A key is refused as a usage error, as option values are; a text to
        # encrypt as input the encoding cannot take.
        expected = 1 if case["refused"] == "key" else 3
        for way, status, out, err in self.crypt_ways(command, operand, a["key"]):
            self.report(status == expected and not out and case["reason"] in err,
                        "refusal: %s %r, %s" % (operation, a, way),
                        "exit %d (not %d), %r %r" % (status, expected, out, err.strip()))

    def crypt(self, case):
        what = "crypt: %r" % case["text"]
        for way, status, out, err in self.crypt_ways("encrypt", case["text"], case["key"]):
            self.report(status == 0 and out.decode() == case["hex"] + "\n",
                        "%s encrypt, %s" % (what, way), "exit %d, %r %s" % (status, out, err.strip()))
        for way, status, out, err in self.crypt_ways("decrypt", case["hex"], case["key"]):
            self.report(status == 0 and out.decode("utf-8", "replace") == case["text"] + "\n",
                        "%s decrypt, %s" % (what, way), "exit %d, %r %s" % (status, out, err.strip()))

    def session(self, case):
        what = "session %d %d" % (case["first"], case["second"])
        status, out, err = self.run(["session", "encrypt", "--server-name", case["server_name"],
                                     "--", str(case["first"]), str(case["second"])])
        self.report(status == 0 and out.decode() == case["session_id"] + "\n", what + " encrypt",
                    "exit %d, %r %s" % (status, out, err.strip()))
        status, out, err = self.run(["session", "decrypt", "--server-name", case["server_name"],
                                     "--", case["session_id"]])
        self.report(status == 0 and out.decode() == "%d %d\n" % (case["first"], case["second"]),
                    what + " decrypt", "exit %d, %r %s" % (status, out, err.strip()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--options-json", help="the program's option table")
    parser.add_argument("--run-with", default="", help="a command to run the program with")
    parser.add_argument("pellora")
    parser.add_argument("cases", nargs="?", default=str(HERE / "cases.json"))
    args = parser.parse_args()
    table = json.loads(Path(args.cases).read_text(encoding="utf-8"))
    if table.get("format") != 1:
        sys.exit("cli_runner: unknown table format")
    runner = Runner(args.pellora, args.options_json, shlex.split(args.run_with))
    for section, run in (("text", runner.text), ("options", runner.option),
                         ("errors", runner.error), ("refusals", runner.refusal),
                         ("crypt", runner.crypt),
                         ("sessions", runner.session)):
        for case in table[section]:
            run(case)
    print("%d passed, %d failed, %d skipped" % (runner.passed, runner.failed, runner.skipped))
    return 1 if runner.failed or not runner.passed else 0


if __name__ == "__main__":
    sys.exit(main())
