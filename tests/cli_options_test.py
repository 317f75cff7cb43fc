"""The pellora program's option table against what reads it and what it
describes: every command's --help, the manual page, the bash completion
script and docs/cli.md list exactly the table's options with its texts; the
program accepts every option of the table; options with no effect in the
command given are usage errors.

  cli_options_test.py PELLORA BUILD_TOOLS_DIR SOURCE_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

PELLORA, TOOLS, SOURCE = sys.argv[1:4]


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


TABLE = json.loads(read(os.path.join(TOOLS, "pellora-options.json")))
COMMANDS = {c["name"]: c for c in TABLE["commands"]}


def run(*args, env=None, stdin=subprocess.DEVNULL, cwd=None):
    return subprocess.run([PELLORA, *args], capture_output=True, stdin=stdin, env=env, cwd=cwd)


def flat(text):
    """Text with every run of blanks and line breaks as one space."""
    return " ".join(text.split())


def help_of(name):
    args = ["--help"] if name == "pellora" else [name, "--help"]
    result = run(*args)
    assert result.returncode == 0, result
    return result.stdout.decode()


def entry_text(option):
    text = option["help"]
    if option["default"]:
        text += " (default: %s)" % option["default"]
    return text


def roff_text(source):
    """The manual page's text without its requests and font escapes."""
    lines = [l for l in source.splitlines() if not l.startswith(".") or l.startswith("\\&")]
    text = "\n".join(lines)
    for escape, plain in (("\\fB", ""), ("\\fR", ""), ("\\fI", ""), ("\\-", "-"),
                          ("\\&", ""), ("\\e", "\\")):
        text = text.replace(escape, plain)
    return text


def value_for(option):
    if option["argument"] == "none":
        return None
    if option["values"]:
        return option["values"][0]["name"]
    if option["range"]:
        return str(option["range"][0])
    return "x"


class HelpAndManualPage(unittest.TestCase):
    def test_help_lists_exactly_the_table(self):
        for name, command in COMMANDS.items():
            help_text = help_of(name)
            listed = re.findall(r"^  (?:-\w, |    )(--[\w-]+)", help_text, re.M)
            self.assertEqual(listed, [o["long"] for o in command["options"]], name)
            flat_help = flat(help_text)
            for option in command["options"]:
                self.assertIn(flat(entry_text(option)), flat_help, (name, option["long"]))
            for text in [command["description"], *command["notes"], *command["usage"]]:
                self.assertIn(flat(text), flat_help, name)
            for status in TABLE["exitStatus"]:
                if name in status["commands"]:
                    self.assertIn(flat(status["meaning"]), flat_help, (name, status["code"]))

    def test_manual_page_holds_every_command_option_and_text(self):
        source = read(os.path.join(TOOLS, "pellora.1"))
        page = flat(roff_text(source))
        sections = re.split(r"^\.SS ", source, flags=re.M)
        for name, command in COMMANDS.items():
            if name != "pellora":
                matching = [s for s in sections if s.startswith("pellora " + name + "\n")]
                self.assertEqual(len(matching), 1, name)
                section = flat(roff_text(matching[0]))
            else:
                section = flat(roff_text(sections[0]))
            for option in command["options"]:
                self.assertIn(option["long"], section, (name, option["long"]))
                self.assertIn(flat(entry_text(option)), section, (name, option["long"]))
            for text in [command["description"], *command["notes"]]:
                self.assertIn(flat(text), section, name)
        for status in TABLE["exitStatus"]:
            self.assertIn(flat(status["meaning"]), page)

    def test_cli_documentation_names_every_option(self):
        path = os.path.join(SOURCE, "docs", "cli.md")
        if not os.path.exists(path):
            self.skipTest("no docs/cli.md")
        text = read(path)
        for name, command in COMMANDS.items():
            for option in command["options"]:
                for spelling in filter(None, (option["long"], option["short"])):
                    self.assertRegex(text, r"(?<![\w-])%s(?![\w-])" % re.escape(spelling),
                                     (name, spelling))


class Completion(unittest.TestCase):
    def complete(self, *words):
        """The words bash would offer after pellora WORDS (the last one being
        completed)."""
        script = os.path.join(TOOLS, "pellora.bash")
        line = " ".join("'%s'" % w for w in ("pellora", *words))
        program = (
            'source "%s"; COMP_WORDS=(%s); COMP_CWORD=%d; _pellora; printf "%%s\\n" "${COMPREPLY[@]}"'
            % (script, line, len(words)))
        result = subprocess.run(["bash", "-c", program], capture_output=True, cwd=tempfile.gettempdir())
        self.assertEqual(result.returncode, 0, result.stderr)
        return [w for w in result.stdout.decode().split("\n") if w]

    def test_completes_every_option_and_value_of_the_table(self):
        for name, command in COMMANDS.items():
            words = [] if name == "pellora" else [name]
            if name == "session":
                words.append("encrypt")
            expected = set()
            for option in command["options"]:
                expected.add(option["long"])
                if option["short"]:
                    expected.add(option["short"])
            self.assertEqual(set(self.complete(*words, "-")), expected, name)
            for option in command["options"]:
                if option["argument"] == "required" and option["values"]:
                    offered = self.complete(*words, option["long"], "")
                    self.assertEqual(offered, [v["name"] for v in option["values"]], option["long"])
        commands = [c for c in COMMANDS if c != "pellora"]
        self.assertEqual(self.complete(""), commands)
        self.assertEqual(self.complete("session", ""), ["encrypt", "decrypt"])


class Parsing(unittest.TestCase):
    def test_program_accepts_every_option_of_the_table(self):
        # An option the parser did not know would be a usage error before
        # --help is looked at.
        for name, command in COMMANDS.items():
            if name == "pellora":
                continue
            for option in command["options"]:
                value = value_for(option)
                spellings = [[option["long"]] if value is None else [option["long"] + "=" + value]]
                if option["short"]:
                    spellings.append([option["short"]] + ([] if value is None else [value]))
                for spelling in spellings:
                    args = [name] + (["encrypt"] if name == "session" else []) + spelling
                    result = run(*args, "--help")
                    self.assertEqual(result.returncode, 0, (args, result.stderr))
                    self.assertTrue(result.stdout.startswith(b"Usage: pellora " + name.encode()))
        self.assertEqual(run("-V").stdout, run("--version").stdout)
        self.assertTrue(run("-V").stdout.startswith(b"pellora " + TABLE["programVersion"].encode()))

    def test_options_without_effect_are_usage_errors(self):
        cases = [
            (["wiki", "--title", "T"], "option --title has no effect without --page"),
            (["wiki", "-q"], "option --quiet has no effect without --out-dir"),
            (["wiki", "-j", "2"], "option --jobs has no effect without --out-dir"),
            (["wiki", "--print-config", "--page"], "option --page has no effect with --print-config"),
            (["wiki", "--write-record", "r", "--cell-class", "c"],
             "option --cell-class has no effect with --write-record"),
            (["wiki", "--write-record", "r", "--underline-links"],
             "option --underline-links has no effect with --write-record"),
            (["wiki", "--out-dir", "o", "--print-config", "p.wiki"],
             "option --out-dir has no effect with --print-config"),
            (["wiki", "--out-dir", "o", "-j", "0", "p.wiki"], "invalid value '0' for --jobs (a number 1-1024)"),
            (["wiki", "--encoding", "latin-1"], "invalid value 'latin-1' for --encoding (utf-8, windows-1252)"),
            (["wiki", "--config", "a", "--config", "b"], "option --config given twice"),
            (["wiki", "-o", "r", "--out-dir", "d", "p.wiki"], "option --output has no effect with --out-dir"),
            (["wiki", "--print-config", "-o", "r"], "option --output has no effect with --print-config"),
            (["wiki", "--sync"], "option --sync has no effect without --out-dir, --output or --write-record"),
            (["encrypt", "--key", "k", "--key-file", "f", "t"],
             "only one of --key, --key-file and --key-env may be given"),
            (["session", "encrypt", "1", "2"], "missing --server-name"),
            (["-Z"], "unknown option -Z"),
        ]
        for args, message in cases:
            result = run(*args)
            self.assertEqual(result.returncode, 1, args)
            self.assertEqual(result.stderr.decode(), "pellora: %s\nUse --help for more info.\n" % message, args)
            self.assertFalse(os.path.exists("r"), args)

    def test_jobs_give_the_same_pages(self):
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, "pages", "d"))
            for n in range(40):
                with open(os.path.join(work, "pages", "d", "p%d.wiki" % n), "w") as page:
                    page.write("= Page %d =\n**bold** :-) [http://example.org/%d link]\n" % (n, n))
            outputs = []
            for jobs in ("1", "7"):
                out = os.path.join(work, "out" + jobs)
                result = run("wiki", "-q", "-j" + jobs, "--emoticons", "--out-dir", out, "pages", cwd=work)
                self.assertEqual(result.returncode, 0, result.stderr)
                files = sorted(os.listdir(os.path.join(out, "d")))
                outputs.append({f: read(os.path.join(out, "d", f), "rb") for f in files})
            self.assertEqual(len(outputs[0]), 40)
            self.assertEqual(outputs[0], outputs[1])

    def test_output_file_is_written_whole_or_left_as_it_was(self):
        with tempfile.TemporaryDirectory() as work:
            page = os.path.join(work, "page.wiki")
            with open(page, "wb") as f:
                f.write("= T =\n**b** caf\u00e9 \u03a9\n".encode())
            to_stdout = run("wiki", "--page", page)
            self.assertEqual(to_stdout.returncode, 0)
            out = os.path.join(work, "out.html")
            # Written through a hard link before: the other name keeps its bytes.
            with open(os.path.join(work, "other"), "wb") as f:
                f.write(b"other file")
            os.link(os.path.join(work, "other"), out)
            for args in (["-o", out], ["--output=" + out], ["--sync", "-o", out]):
                result = run("wiki", "--page", *args, page)
                self.assertEqual((result.returncode, result.stderr), (0, b""), args)
                self.assertEqual(read(out, "rb"), to_stdout.stdout, args)
            self.assertEqual(read(os.path.join(work, "other"), "rb"), b"other file")
            self.assertEqual(run("wiki", "--page", "-o", "-", page).stdout, to_stdout.stdout)
            # A page that fails leaves the file as it was, and no temporary.
            bad = os.path.join(work, "bad.wiki")
            with open(bad, "wb") as f:
                f.write(b"ok \xff")
            self.assertEqual(run("wiki", "-o", out, bad).returncode, 3)
            self.assertEqual(read(out, "rb"), to_stdout.stdout)
            self.assertEqual(sorted(os.listdir(work)), ["bad.wiki", "other", "out.html", "page.wiki"])
            missing = run("wiki", "-o", os.path.join(work, "no", "x.html"), page)
            self.assertEqual(missing.returncode, 2)
            self.assertTrue(missing.stderr.startswith(b"pellora: " + os.path.join(work, "no", "x.html").encode()))

    def test_key_file_with_a_zero_byte_is_refused(self):
        with tempfile.NamedTemporaryFile() as key:
            key.write(b"ab\0cd\n")
            key.flush()
            result = run("encrypt", "--key-file", key.name, "text")
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr.decode(), "pellora: %s: the key holds a zero byte\n" % key.name)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
