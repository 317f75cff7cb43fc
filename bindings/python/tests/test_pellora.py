"""Tests of the pellora package: installed, against the library it ships, or
from the source folder (PYTHONPATH) against the one PELLORA_LIBRARY names."""

import ctypes
import os
import random
import threading
import unittest
from concurrent.futures import ThreadPoolExecutor

import pellora

SMILE = b'<img src="i/emoticon-smile.gif" width="14" height="12" alt=":-)">'


class BindingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = pellora.Library()

    def setUp(self):
        self.lib.install_configuration(pellora.make_config())

    def test_records_have_the_c_layout(self):
        self.assertEqual(ctypes.sizeof(pellora.WikiConfig), 644)
        self.assertEqual(pellora.WikiConfig.Emoticons.offset, 643)
        self.assertEqual(pellora.WikiConfig.WikiName.offset, 560)
        self.assertEqual(pellora.SessionIdRecord.CipherText.offset, 8)

    def test_convert_under_the_library_s_configuration(self):
        self.assertEqual(self.lib.convert(b"**a** :)"), b"<b>a</b> :)<br>\r\n")
        self.lib.install_configuration(
            pellora.make_config(server_name="wikihost", icon_path="i/", emoticons=True,
                                attachment_icons=pellora.ICONS_BEFORE))
        self.assertEqual(self.lib.convert(b"a :) b"), b"a" + SMILE + b"b<br>\r\n")
        self.assertEqual(
            self.lib.convert(b"[/x.pdf y]"),
            b'<a href="HTTP://wikihost/x.pdf"><img src="i/pdf.gif" width="14" height="12" alt="">'
            b' y</a><br>\r\n')
        self.assertEqual(self.lib.convert(b"[http://a x]", underline_links=True),
                         b"<u>x</u><br>\r\n")
        self.assertIn(b'<td Class="grid">a</td>', self.lib.convert(b"||a||", cell_class="grid"))
        self.assertEqual(self.lib.convert(b""),
                         b"<br>Pellora Format Parsing Error, no content passed.<br>")
        # The page ends at its first zero byte.
        self.assertEqual(self.lib.convert(b"a\0b"), b"a<br>\r\n")
        self.assertEqual(self.lib.convert(bytearray(b"caf\xe9")), b"caf\xe9<br>\r\n")

    def test_convert_a_page_longer_than_the_first_buffer(self):
        page = " :-) x" * 5000  # each code becomes a long image tag
        self.lib.install_configuration(pellora.make_config(icon_path="i/", emoticons=True))
        html = self.lib.convert(page)
        self.assertGreater(len(html), len(page) * 2 + 256)
        self.assertEqual(html.count(SMILE.decode()), 5000)
        self.assertTrue(html.endswith("<br>\r\n"))

    def test_configuration_fields(self):
        config = pellora.make_config(server_name="s" * 80, wiki_name="w")
        self.assertEqual(bytes(config)[:80], b"s" * 80)  # full field, no terminator
        self.assertEqual(bytes(config)[80:88], b"images/\0")
        self.assertEqual(bytes(config)[560:562], b"w\0")
        self.assertEqual(bytes(pellora.make_config(attachment_icons=7, reserved_flag=255))[640:644],
                         b"\xff\x00\x07\x00")
        self.lib.install_configuration(config)
        self.assertEqual(self.lib.convert("[/x]"),
                         '<a href="HTTP://' + "s" * 80 + '/x">/x</a><br>\r\n')
        # Options on top of a configuration: a field set again is cleared first.
        lib = pellora.Library(config=config, server_name="abc", emoticons=True)
        self.assertEqual(bytes(lib.configuration)[:80], b"abc" + b"\0" * 77)
        self.assertEqual(lib.configuration.Emoticons, 1)
        self.assertEqual(lib.configuration.WikiName, b"w")

    def test_defaults_are_the_library_s_own(self):
        """make_config() holds what the library starts with: a page that shows
        the server name, the icon path and the flags converts alike under it
        and under the process-wide configuration, which nothing here installs."""
        sized = self.lib._lib.WikiToHtmlSized
        sized.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_char_p,
                          ctypes.c_size_t]
        page = b"[/a.pdf] [http://localhost/b c] http://localhost/d :-) x\n||t||"
        output = ctypes.create_string_buffer(4096)
        self.assertLess(sized(page, b"", None, output, len(output)), len(output))
        self.assertEqual(self.lib.convert(page), output.value)
        self.assertEqual(pellora.to_html(page), output.value)

    def test_text_encryption(self):
        hex_text = self.lib.encrypt_text(b"Two One Nine Two", b"Thats my Kung Fu")
        self.assertEqual(hex_text, b"1000000029C3505F571420F6402299B31A02D73A")
        self.assertEqual(self.lib.decrypt_text(hex_text.lower(), "Thats my Kung Fu"),
                         b"Two One Nine Two")
        for n in (1, 15, 16, 17, 100):
            plain = bytes(range(1, n + 1))
            sealed = self.lib.encrypt_text(plain, b"k")
            self.assertEqual(len(sealed), 8 + 32 * ((n + 15) // 16))
            self.assertEqual(self.lib.decrypt_text(sealed, b"k"), plain)

    def test_session_identifiers(self):
        self.lib.install_configuration(pellora.make_config(server_name="wikihost"))
        session_id = self.lib.encrypt_session_id(12, 345)
        self.assertEqual(session_id, self.lib.encrypt_text("12?345", "wikihost"))
        self.assertEqual(self.lib.decrypt_session_id(session_id), (12, 345))
        self.assertEqual(self.lib.decrypt_session_id(self.lib.encrypt_session_id(-2**31, 2**31 - 1)),
                         (-2**31, 2**31 - 1))
        # The stored identifier reaches links to the own server.
        self.assertIn("&SessionID=" + self.lib.encrypt_session_id(1, 2),
                      self.lib.convert("http://wikihost/p"))
        # Another server name is another key: the numbers are lost.
        self.lib.install_configuration(pellora.make_config(server_name="otherhost"))
        with self.assertRaises(pellora.PelloraError) as caught:
            self.lib.decrypt_session_id(session_id)
        self.assertEqual((caught.exception.code, caught.exception.first, caught.exception.second),
                         (1, -1, -1))
        with self.assertRaises(ValueError):
            self.lib.decrypt_session_id("0" * 121)
        # What a failed decryption leaves becomes the identifier in links, and
        # a plaintext without "?" replaces it, as the C exports store them.
        with self.assertRaises(pellora.PelloraError):
            self.lib.decrypt_session_id("XYZ")
        self.assertIn('&SessionID=XYZ"', self.lib.convert("http://otherhost/p"))
        with self.assertRaises(pellora.PelloraError):
            self.lib.decrypt_session_id(self.lib.encrypt_text("no mark", "otherhost"))
        self.assertIn('&SessionID=no mark"', self.lib.convert("http://otherhost/p"))
        # The module's functions take the server name and store nothing.
        self.assertEqual(pellora.encrypt_session_id(12, 345, "wikihost"), session_id)
        self.assertEqual(pellora.decrypt_session_id(session_id, server_name=b"wikihost"),
                         (12, 345))
        self.assertEqual(pellora.decrypt_session_id(pellora.encrypt_session_id(3, 4)), (3, 4))

    def test_each_library_has_its_own_configuration(self):
        first = pellora.Library(server_name="wikihost")
        second = pellora.Library(server_name="wikihost", session_id="KEEP")
        session_id = first.encrypt_session_id(5, 6)
        self.assertEqual(first.configuration.SessionId, session_id.encode())
        self.assertIn('&SessionID=KEEP"', second.convert("http://wikihost/p"))
        self.assertEqual(second.decrypt_session_id(session_id), (5, 6))
        # A copy goes in and comes out: changing either changes nothing.
        config = pellora.make_config(emoticons=True, icon_path="i/")
        third = pellora.Library(config=config)
        config.Emoticons = 0
        third.configuration.Emoticons = 0
        self.assertEqual(third.convert(b"a :) b"), b"a" + SMILE + b"b<br>\r\n")

    def test_the_package_s_own_library(self):
        bundled = pellora.bundled_library()
        if bundled is None or os.environ.get("PELLORA_LIBRARY"):
            self.skipTest("not an installed package, or PELLORA_LIBRARY names another library")
        self.assertEqual(pellora.Library().path, bundled)


def _pages(count, size, seed):
    pieces = ["**b** ", "//i// ", "http://wikihost/a ", "[http://wikihost/b text] ",
              "[/c.pdf] ", " :-) ", " (Y) ", "\n  * item", "\n    1.#4 n", "\n|| a || b ||",
              "\n{{{\nx < y\n}}}\n", "\n== h ==\n", "\n----\n", "<code>c</code> ",
              "\"q\" ", "caf\u00e9 ", "plain words in a line of text "]
    rng = random.Random(seed)
    pages = []
    for _ in range(count):
        parts, length = [], 0
        while length < size:
            piece = rng.choice(pieces)
            parts.append(piece)
            length += len(piece)
        pages.append("".join(parts).encode("cp1252"))
    return pages


class ThreadTest(unittest.TestCase):
    def test_threads_give_the_serial_results(self):
        """Many threads share Libraries while one of them changes its
        SessionId: every conversion gives what it gives on one thread under
        the configuration before or after a change, never a mixture."""
        pages = _pages(64, 4000, 1)
        configs = [pellora.make_config(server_name="wikihost", emoticons=True,
                                       session_id_in_links=True,
                                       attachment_icons=pellora.ICONS_AFTER),
                   pellora.make_config(server_name="otherhost", icon_path="o/")]
        libs = [pellora.Library(config=c) for c in configs]
        jobs = [(i % 2, page, i % 3 == 0) for i, page in enumerate(pages)]
        expected = [libs[k].convert(page, "c", underline_links=u) for k, page, u in jobs]

        changing = pellora.Library(config=configs[0])
        ids = [changing.encrypt_session_id(n, n) for n in range(2)]
        allowed = {}
        for n, session_id in enumerate(ids):
            changing.decrypt_session_id(session_id)
            for i, page in enumerate(pages[:8]):
                allowed.setdefault(i, set()).add(changing.convert(page))
        stop = threading.Event()

        def keep_changing():
            n = 0
            while not stop.is_set():
                changing.decrypt_session_id(ids[n % 2])
                n += 1

        def work(offset):
            got = []
            for j in range(len(jobs)):
                i = (j + offset) % len(jobs)
                k, page, u = jobs[i]
                got.append((i, libs[k].convert(page, "c", underline_links=u)))
                if i < 8:
                    got.append((-1 - i, changing.convert(page)))
            return got

        changer = threading.Thread(target=keep_changing)
        changer.start()
        try:
            with ThreadPoolExecutor(max_workers=8) as pool:
                results = list(pool.map(work, range(0, 64, 8)))
        finally:
            stop.set()
            changer.join()
        for got in results:
            for i, html in got:
                if i >= 0:
                    self.assertEqual(html, expected[i])
                else:
                    self.assertIn(html, allowed[-1 - i])
        self.assertEqual(len(allowed[0]), 2)  # the two identifiers differ in the HTML

    def test_a_call_in_between_on_the_same_thread(self):
        """A conversion made between another's call and its copy of the HTML,
        as a signal handler could on the same thread, leaves that HTML alone."""
        lib = pellora.Library()
        outer, inner = b"**outer** page", b"//inner// page, longer than the outer one"
        expected = lib.convert(outer), lib.convert(inner)
        real_string_at = pellora._core.string_at
        got = []

        def string_at_after_another_call(address, size):
            pellora._core.string_at = real_string_at
            got.append(lib.convert(inner))
            return real_string_at(address, size)

        pellora._core.string_at = string_at_after_another_call
        try:
            result = lib.convert(outer)
        finally:
            pellora._core.string_at = real_string_at
        self.assertEqual((result, got[0]), expected)

    def test_pages_larger_than_a_thread_s_buffer(self):
        lib = pellora.Library(config=pellora.make_config(emoticons=True, icon_path="i/"))
        page = " :-) x" * 40000
        with ThreadPoolExecutor(max_workers=4) as pool:
            sizes = set(pool.map(lambda _: len(lib.convert(page)), range(8)))
        self.assertEqual(sizes, {len(lib.convert(page))})
        self.assertEqual(lib.convert(page).count(SMILE.decode()), 40000)


if __name__ == "__main__":
    unittest.main()
