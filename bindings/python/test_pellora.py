"""Tests of the ctypes binding against a built libPellora2 (PELLORA_LIBRARY)."""

import ctypes
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pellora  # noqa: E402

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

    def test_convert_under_the_installed_configuration(self):
        self.assertEqual(self.lib.convert(b"**a** :)"), b"<b>a</b> :)<br>\r\n")
        self.lib.install_configuration(
            pellora.make_config(server_name="wikihost", icon_path="i/", emoticons=True,
                                attachment_icons=pellora.ICONS_BEFORE))
        self.assertEqual(self.lib.convert("a :) b"), b"a" + SMILE + b"b<br>\r\n")
        self.assertEqual(
            self.lib.convert("[/x.pdf y]"),
            b'<a href="HTTP://wikihost/x.pdf"><img src="i/pdf.gif" width="14" height="12" alt="">'
            b' y</a><br>\r\n')
        self.assertEqual(self.lib.convert("[http://a x]", underline_links=True), b"<u>x</u><br>\r\n")
        self.assertIn(b'<td Class="grid">a</td>', self.lib.convert("||a||", cell_class="grid"))
        self.assertEqual(self.lib.convert(b""),
                         b"<br>Pellora Format Parsing Error, no content passed.<br>")
        # The page ends at its first zero byte; Windows-1252 text as bytes.
        self.assertEqual(self.lib.convert(b"a\0b"), b"a<br>\r\n")
        self.assertEqual(self.lib.convert("caf\u00e9"), b"caf\xe9<br>\r\n")
        with self.assertRaises(UnicodeEncodeError):
            self.lib.convert("\u4e2d")

    def test_convert_a_page_longer_than_the_first_buffer(self):
        page = " :-) x" * 5000  # each code becomes a long image tag
        self.lib.install_configuration(pellora.make_config(icon_path="i/", emoticons=True))
        html = self.lib.convert(page)
        self.assertGreater(len(html), len(page) * 2 + 256)
        self.assertEqual(html.count(SMILE), 5000)
        self.assertTrue(html.endswith(b"<br>\r\n"))

    def test_configuration_fields(self):
        config = pellora.make_config(server_name="s" * 80, wiki_name="w")
        self.assertEqual(bytes(config)[:80], b"s" * 80)  # full field, no terminator
        self.assertEqual(bytes(config)[80:88], b"images/\0")
        self.assertEqual(bytes(config)[560:562], b"w\0")
        with self.assertRaises(ValueError):
            pellora.make_config(server_name="s" * 81)
        with self.assertRaises(ValueError):
            pellora.make_config(attachment_icons=256)
        self.assertEqual(bytes(pellora.make_config(attachment_icons=7, reserved_flag=255))[640:644],
                         b"\xff\x00\x07\x00")
        self.lib.install_configuration(config)
        self.assertEqual(self.lib.convert("[/x]"),
                         b'<a href="HTTP://' + b"s" * 80 + b'/x">/x</a><br>\r\n')

    def test_text_encryption(self):
        hex_text = self.lib.encrypt_text(b"Two One Nine Two", b"Thats my Kung Fu")
        self.assertEqual(hex_text, "1000000029C3505F571420F6402299B31A02D73A")
        self.assertEqual(self.lib.decrypt_text(hex_text.lower(), "Thats my Kung Fu"),
                         b"Two One Nine Two")
        for n in (1, 15, 16, 17, 100):
            plain = bytes(range(1, n + 1))
            sealed = self.lib.encrypt_text(plain, b"k")
            self.assertEqual(len(sealed), 8 + 32 * ((n + 15) // 16))
            self.assertEqual(self.lib.decrypt_text(sealed, b"k"), plain)
        for bad, code in (("", 7), ("xyz", 8), ("123", 1), ("10000000", 1), ("100000001", 1)):
            with self.subTest(bad=bad):
                with self.assertRaises(pellora.PelloraError) as caught:
                    self.lib.decrypt_text(bad, "k")
                self.assertEqual(caught.exception.code, code)
        with self.assertRaises(pellora.PelloraError) as caught:
            self.lib.encrypt_text(b"", b"k")
        self.assertEqual(caught.exception.code, 7)

    def test_session_identifiers(self):
        self.lib.install_configuration(pellora.make_config(server_name="wikihost"))
        session_id = self.lib.encrypt_session_id(12, 345)
        self.assertEqual(session_id, self.lib.encrypt_text("12?345", "wikihost"))
        self.assertEqual(self.lib.decrypt_session_id(session_id), (12, 345))
        self.assertEqual(self.lib.decrypt_session_id(self.lib.encrypt_session_id(-2**31, 2**31 - 1)),
                         (-2**31, 2**31 - 1))
        # The stored identifier reaches links to the own server.
        self.lib.encrypt_session_id(1, 2)
        self.assertIn(b"&SessionID=" + self.lib.encrypt_session_id(1, 2).encode(),
                      self.lib.convert("http://wikihost/p"))
        # Another server name is another key.
        self.lib.install_configuration(pellora.make_config(server_name="otherhost"))
        self.assertEqual(self.lib.decrypt_session_id(session_id), (-1, -1))
        with self.assertRaises(ValueError):
            self.lib.decrypt_session_id("0" * 121)


if __name__ == "__main__":
    unittest.main()
