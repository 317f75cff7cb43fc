"""What Python shares with the other surfaces: the text contract, option
names and values, errors, the version; and the package's own face (its
names, reprs, metadata, and the build's message for an interpreter that
cannot build it).

Where PELLORA_CLI names the pellora program, the same inputs go through it
too and must give the same HTML, values and reasons."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import pellora

CLI = os.environ.get("PELLORA_CLI")
PACKAGE_SOURCE = Path(__file__).resolve().parent.parent
REPOSITORY = PACKAGE_SOURCE.parent.parent

# Every character the library gives a byte, in byte order (zero left out,
# since a page ends there).
WINDOWS_1252 = ("\u20ac\x81\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152"
                "\x8d\u017d\x8f\x90\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122"
                "\u0161\u203a\u0153\x9d\u017e\u0178")
ALL_BYTES = bytes(range(1, 256))
ALL_CHARACTERS = "".join(map(chr, range(1, 0x80))) + WINDOWS_1252 + \
    "".join(map(chr, range(0xA0, 0x100)))


def run_cli(*args, data=b""):
    result = subprocess.run([CLI, *args], input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def cli_option(name):
    return "--" + name.replace("_", "-")


def project_version():
    cmake_lists = REPOSITORY / "CMakeLists.txt"
    if not cmake_lists.is_file():
        return None
    return re.search(r"project\(\s*Pellora2\s+VERSION\s+([0-9.]+)",
                     cmake_lists.read_text()).group(1)


class TextTest(unittest.TestCase):
    """A str page gives a str, through the library's Windows-1252; bytes
    give bytes."""

    CASES = [
        # page, HTML (str)
        ("\u03a9 \u20ac \xa3 \xe9", "&#937; \u20ac \xa3 \xe9<br>\r\n"),
        ("caf\xe9 **x**", "caf\xe9 <b>x</b><br>\r\n"),
        ("\x81\x8d\x8f\x90\x9d", "\x81\x8d\x8f\x90\x9d<br>\r\n"),  # cp1252 refuses these
        ("\x80 \x9f", "&#128; &#159;<br>\r\n"),  # controls with no byte
        ("\U0001f600 \u4e2d", "&#128512; &#20013;<br>\r\n"),
        ("\ufeffa", "a<br>\r\n"),  # a byte order mark at the start is dropped
        ("a\ufeff", "a&#65279;<br>\r\n"),  # elsewhere it is a character
        ("a\0\u03a9", "a<br>\r\n"),  # the page ends at its first zero
        ("{{{\n\u03a9 < \xe9\n}}}", "<pre class=\"code\">\r\n&#937; &lt; \xe9\r\n</pre><br>\r\n"),
    ]

    def test_str_gives_str(self):
        lib = pellora.Library()
        for page, html in self.CASES:
            with self.subTest(page=page):
                self.assertEqual(pellora.to_html(page), html)
                self.assertEqual(lib.convert(page), html)

    def test_every_byte_has_its_character(self):
        # The ciphertext shows the bytes a text became.
        self.assertEqual(pellora.encrypt_text(ALL_CHARACTERS, "k"),
                         pellora.encrypt_text(ALL_BYTES, b"k").decode())
        self.assertEqual(pellora.decrypt_text(pellora.encrypt_text(ALL_BYTES, "k").decode(), "k"),
                         ALL_CHARACTERS)
        self.assertEqual(pellora.to_html(ALL_CHARACTERS).encode("utf-8"),
                         pellora.to_html(ALL_BYTES).decode("latin-1").translate(
                             {0x80 + i: c for i, c in enumerate(WINDOWS_1252)}).encode("utf-8"))

    @unittest.skipUnless(CLI, "PELLORA_CLI names no pellora program")
    def test_every_byte_as_the_cli_maps_it(self):
        """The pellora program turns UTF-8 option values into the record's
        bytes with the library's own conversion: the same bytes as here."""
        for start in range(0, len(ALL_CHARACTERS), 120):
            text = ALL_CHARACTERS[start:start + 120]
            with self.subTest(start=start):
                status, record, err = run_cli("wiki", "--encoding", "utf-8",
                                              "--icon-path=" + text, "--write-record", "-")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(record, bytes(pellora.make_config(icon_path=text)))

    def test_a_lone_surrogate_is_refused(self):
        with self.assertRaisesRegex(ValueError, "surrogate.*index 2"):
            pellora.to_html("ab\ud800c")

    @unittest.skipUnless(CLI, "PELLORA_CLI names no pellora program")
    def test_as_the_cli_gives_it(self):
        pages = [page for page, _ in self.CASES if "\0" not in page]
        pages += [ALL_CHARACTERS, "\u03a9\u0100\u2028\U00010000 [http://x/\u03a9 y] :-) \u03a9"]
        for page in pages:
            with self.subTest(page=page):
                status, out, err = run_cli("wiki", "--encoding", "utf-8",
                                           data=page.encode("utf-8"))
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(pellora.to_html(page), out.decode("utf-8"))
        status, out, _ = run_cli("wiki", "--encoding", "windows-1252", data=ALL_BYTES)
        self.assertEqual(pellora.to_html(ALL_BYTES), out)


class OptionTest(unittest.TestCase):
    # option, accepted values and the byte each gives
    BYTES = [
        ("attachment_icons", [("none", 0), ("after", 1), ("before", 2), (2, 2), ("7", 7),
                              (255, 255)]),
        ("emoticons", [(True, 1), (False, 0), ("on", 1), ("off", 0), (1, 1), (2, 2),
                       ("255", 255)]),
        ("session_id_in_links", [(True, 1), ("on", 1), (0, 0)]),
        ("reserved_flag", [("on", 1), (200, 200)]),
    ]
    REFUSED = [(256, ValueError), (-1, ValueError), ("256", ValueError), ("later", ValueError),
               ("0x1", ValueError), (" 1", ValueError), ("1000", ValueError),
               ("\u0661", ValueError), ("", ValueError), (1.0, TypeError), (None, TypeError),
               (b"on", TypeError)]

    def test_byte_options(self):
        for option, values in self.BYTES:
            field = getattr(pellora.WikiConfig, {"attachment_icons": "AttachmentIcons",
                                                 "emoticons": "Emoticons",
                                                 "session_id_in_links": "SessionIdInLinks",
                                                 "reserved_flag": "ReservedFlag"}[option])
            for value, byte in values:
                with self.subTest(option=option, value=value):
                    config = pellora.make_config(**{option: value})
                    self.assertEqual(bytes(config)[field.offset], byte)
            for value, error in self.REFUSED:
                with self.subTest(option=option, value=value):
                    with self.assertRaisesRegex(error, option):
                        pellora.make_config(**{option: value})
        # True and False are "on" and "off", so they mean nothing for the
        # option without those names, as in the browser module.
        for value in (True, False):
            with self.subTest(option="attachment_icons", value=value):
                with self.assertRaisesRegex(TypeError, "attachment_icons must be an int or a str"):
                    pellora.make_config(attachment_icons=value)

    def test_text_options(self):
        with self.assertRaisesRegex(ValueError, "server_name is longer than 80 bytes"):
            pellora.make_config(server_name="s" * 81)
        with self.assertRaisesRegex(ValueError, "icon_path: a character Windows-1252 lacks"):
            pellora.Library(icon_path="\u03a9/")
        with self.assertRaisesRegex(ValueError, "cell_class: a character Windows-1252 lacks"):
            pellora.to_html("||a||", cell_class="\u03a9")
        self.assertEqual(pellora.make_config(icon_path="\u20ac" * 120).IconPath, b"\x80" * 120)
        self.assertEqual(pellora.make_config(icon_path=b"\x81/").IconPath, b"\x81/")
        with self.assertRaisesRegex(TypeError, "unknown option 'cellclass'"):
            pellora.to_html("a", cellclass="x")
        with self.assertRaisesRegex(TypeError, "wiki_name"):
            pellora.make_config(wiki_name=5)
        # A zero would end the text; what follows would be lost unseen.
        with self.assertRaisesRegex(ValueError, "server_name holds a zero at index 1"):
            pellora.make_config(server_name=b"a\0b")
        with self.assertRaisesRegex(ValueError, "cell_class holds a zero at index 0"):
            pellora.Library().convert("||a||", cell_class="\0")

    def test_keywords_everywhere(self):
        page = "[/a.pdf b] [http://host/c d] :-) e"
        options = dict(server_name="host", icon_path="i/", attachment_icons="after",
                       emoticons="on", session_id="S1", session_id_in_links=True)
        expected = pellora.Library(config=pellora.make_config(**options)).convert(page)
        self.assertIn('<img src="i/pdf.gif"', expected)
        self.assertIn("SessionID=S1", expected)
        self.assertEqual(pellora.Library(**options).convert(page), expected)
        self.assertEqual(pellora.to_html(page, **options), expected)
        self.assertEqual(pellora.to_html(page, config=pellora.make_config(server_name="host"),
                                         **{k: v for k, v in options.items()
                                            if k != "server_name"}), expected)
        self.assertIn("<u>d</u>", pellora.to_html(page, underline_links=True, **options))

    @unittest.skipUnless(CLI, "PELLORA_CLI names no pellora program")
    def test_as_the_cli_takes_them(self):
        page = "[/a.pdf b] [http://host/c d] :-) e\n||x||"
        runs = [dict(attachment_icons="before", emoticons="on", icon_path="\xe9/"),
                dict(server_name="host", session_id="S\u20ac", session_id_in_links="1"),
                dict(attachment_icons="2", emoticons="2"), dict(cell_class="c")]
        for options in runs:
            with self.subTest(options=options):
                args = ["wiki"]
                for name, value in options.items():
                    args.append("%s=%s" % (cli_option(name), value))
                status, out, err = run_cli(*args, data=page.encode("utf-8"))
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(pellora.to_html(page, **options), out.decode("utf-8"))
        for option, value in [("attachment_icons", "later"), ("emoticons", "256"),
                              ("server_name", "s" * 81)]:
            with self.subTest(option=option, value=value):
                status, _, err = run_cli("wiki", "%s=%s" % (cli_option(option), value))
                self.assertEqual(status, 1)
                with self.assertRaises(ValueError) as caught:
                    pellora.make_config(**{option: value})
                # The same reason, the option spelt as each surface spells it.
                self.assertIn(str(caught.exception).replace(option, cli_option(option)), err)

    def test_numbers_outside_32_bits_are_refused(self):
        lib = pellora.Library()
        for first in (2**31, -2**31 - 1, 2**32 + 42):
            with self.subTest(first=first):
                with self.assertRaisesRegex(ValueError, "first must be a 32-bit integer"):
                    lib.encrypt_session_id(first, 7)
                with self.assertRaisesRegex(ValueError, "second must be a 32-bit integer"):
                    pellora.encrypt_session_id(7, first)
        with self.assertRaises(TypeError):
            lib.encrypt_session_id(1.0, 2)


class CryptTest(unittest.TestCase):
    def test_the_text_comes_back_in_its_type(self):
        for plain in ("secret \u20ac\x81\xff", b"secret \x80\x81\xff", bytearray(b"x")):
            for key in ("k\xe9y", b"k\xe9y"):
                with self.subTest(plain=plain, key=key):
                    hex_text = pellora.encrypt_text(plain, key)
                    self.assertIsInstance(hex_text, str if isinstance(plain, str) else bytes)
                    back = pellora.decrypt_text(hex_text, key)
                    self.assertEqual(back, plain)
                    self.assertIs(type(back), str if isinstance(plain, str) else bytes)
        # A str and its Windows-1252 bytes are the same text to the library.
        self.assertEqual(pellora.encrypt_text("\u20ac", "\xe9").encode(),
                         pellora.encrypt_text(b"\x80", b"\xe9"))
        self.assertEqual(pellora.decrypt_text(pellora.encrypt_text(b"\x80", b"k").decode(), "k"),
                         "\u20ac")

    def test_a_text_that_cannot_be_encrypted_whole_is_refused(self):
        with self.assertRaisesRegex(ValueError, "plain_text: a character Windows-1252 lacks"):
            pellora.encrypt_text("\u03a9", "k")
        with self.assertRaisesRegex(ValueError, "key_text: a character Windows-1252 lacks"):
            pellora.encrypt_text("a", "\u03a9")
        with self.assertRaisesRegex(ValueError, "plain_text holds a zero at index 1"):
            pellora.encrypt_text(b"a\0b", "k")


class ErrorTest(unittest.TestCase):
    # ciphertext, code, reason
    DECRYPT = [("", 7, "empty input"), ("xyz", 8, "not hexadecimal"),
               ("12\u03a9", 8, "not hexadecimal"), ("123", 1, "too short for a length field"),
               ("10000000", 1, "no whole blocks after the length field"),
               ("100000001", 1, "no whole blocks after the length field")]

    def test_failure_codes_raise(self):
        self.assertTrue(issubclass(pellora.PelloraError, ValueError))
        lib = pellora.Library()
        for cipher, code, reason in self.DECRYPT:
            for decrypt in (pellora.decrypt_text, lib.decrypt_text):
                with self.subTest(cipher=cipher):
                    with self.assertRaises(pellora.PelloraError) as caught:
                        decrypt(cipher, "k")
                    self.assertEqual((caught.exception.code, caught.exception.reason),
                                     (code, reason))
                    self.assertIn(reason, str(caught.exception))
        with self.assertRaises(pellora.PelloraError) as caught:
            pellora.encrypt_text(b"", b"k")
        self.assertEqual((caught.exception.code, caught.exception.reason), (7, "empty input"))

    def test_session_identifiers_that_give_no_numbers(self):
        cases = [(b"00", "too short for a length field", (-1, -1)),
                 ("", "empty input", (-1, -1)),
                 (pellora.encrypt_text("no mark", "localhost"),
                  'decrypted text holds no "?" (wrong server name?)', (-1, -1)),
                 (pellora.encrypt_text("12?x", "localhost"), "a number did not parse or is -1",
                  (12, -1))]
        lib = pellora.Library()
        for session_id, reason, numbers in cases:
            for decrypt in (pellora.decrypt_session_id, lib.decrypt_session_id):
                with self.subTest(session_id=session_id):
                    with self.assertRaises(pellora.PelloraError) as caught:
                        decrypt(session_id)
                    error = caught.exception
                    self.assertEqual((error.code, error.reason, (error.first, error.second)),
                                     (1, reason, numbers))
                    if CLI:
                        text = session_id.decode() if isinstance(session_id, bytes) else session_id
                        status, out, err = run_cli("session", "decrypt", "--server-name",
                                                   "localhost", text)
                        self.assertEqual((status, out.split()), (2, [b"%d" % n for n in numbers]))
                        self.assertIn(reason, err)

    @unittest.skipUnless(CLI, "PELLORA_CLI names no pellora program")
    def test_reasons_as_the_cli_gives_them(self):
        for cipher, code, reason in self.DECRYPT:
            if not cipher:
                continue  # an empty argument reads no standard input; covered above
            with self.subTest(cipher=cipher):
                status, _, err = run_cli("decrypt", "--key", "k", cipher)
                self.assertEqual(status, 2)
                self.assertIn(reason, err)


class PackageTest(unittest.TestCase):
    def test_names(self):
        public = sorted(name for name in dir(pellora) if not name.startswith("_"))
        self.assertEqual(public, sorted(name for name in pellora.__all__ if name != "__version__"))
        for name in pellora.__all__:
            self.assertTrue(hasattr(pellora, name), name)

    def test_a_configuration_shows_its_fields(self):
        options = dict(server_name="wikihost", icon_path="\u20ac/", spare_icon_path="s",
                       session_id="S1", base_url="b", wiki_name="w", reserved_flag=9,
                       session_id_in_links=True, attachment_icons="after", emoticons=7)
        config = pellora.make_config(**options)
        shown = repr(config)
        self.assertTrue(shown.startswith("WikiConfig(server_name='wikihost', icon_path='\u20ac/'"),
                        shown)
        self.assertIn("attachment_icons='after', emoticons=7", shown)
        # What it shows makes the same record again.
        again = eval(shown, {"WikiConfig": pellora.make_config})  # noqa: S307 (our own repr)
        self.assertEqual(bytes(again), bytes(config))
        self.assertIn("server_name='wikihost'", repr(pellora.Library(config=config)))

    def test_version(self):
        version = project_version()
        if version is None:
            self.skipTest("no CMakeLists.txt beside the tests")
        self.assertEqual(pellora.__version__, version)
        if pellora.bundled_library():
            from importlib import metadata
            self.assertEqual(metadata.version("pellora"), version)
            self.assertEqual(metadata.metadata("pellora")["License"], "MIT")
        if CLI:
            status, out, _ = run_cli("--version")
            self.assertEqual(status, 0)
            self.assertEqual(out.split()[1].decode(), version)

    def test_installed_files_match_their_record(self):
        """The wheel's RECORD: every installed file listed with its size and
        sha256, the library among them."""
        if not pellora.bundled_library():
            self.skipTest("not an installed package")
        import base64
        import hashlib
        from importlib import metadata
        files = metadata.files("pellora")
        names = {str(f) for f in files}
        self.assertIn("pellora/" + os.path.basename(pellora.bundled_library()), names)
        self.assertIn("pellora/_version.py", names)
        checked = 0
        for f in files:
            if f.hash is None:
                continue
            data = f.locate().read_bytes()
            self.assertEqual(f.hash.mode, "sha256", f)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            self.assertEqual(digest.decode(), f.hash.value, f)
            self.assertEqual(len(data), f.size, f)
            checked += 1
        self.assertGreaterEqual(checked, 5)

    def test_a_machine_without_the_build_tools_is_told_what_to_install(self):
        """The build backend, with no cmake or compiler on PATH, stops with one
        message naming what is missing and the Debian packages."""
        backend = PACKAGE_SOURCE / "backend"
        if not (backend / "pellora_build.py").is_file():
            self.skipTest("no build backend beside the tests")
        with tempfile.TemporaryDirectory() as empty:
            script = ("import sys\n"
                      "sys.path.insert(0, %r)\n"
                      "import pellora_build\n"
                      "pellora_build.build_wheel(%r)\n" % (str(backend), empty))
            env = dict(os.environ, PATH=empty)
            for variable in ("CC", "CXX", "CMAKE_GENERATOR"):
                env.pop(variable, None)
            result = subprocess.run([sys.executable, "-B", "-c", script], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env, check=False)
            self.assertEqual(os.listdir(empty), [])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assertEqual(len(message.strip().splitlines()), 1, message)
        self.assertIn("lacks cmake, make, a C++17 compiler", message)
        self.assertIn("(Debian: apt-get install cmake make g++)", message)

if __name__ == "__main__":
    unittest.main()
