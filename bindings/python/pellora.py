"""Pellora from Python: the shared library's C exports through ctypes.

    import pellora
    lib = pellora.Library()                      # or Library("/path/to/libPellora2.so")
    lib.install_configuration(pellora.make_config(server_name="wiki.example.org",
                                                  emoticons=True))
    html = lib.convert(b"**Hello** :-)")         # bytes in, bytes out (Windows-1252)
    hex_text = lib.encrypt_text(b"secret", b"key")
    lib.decrypt_text(hex_text, b"key")           # b"secret"
    session_id = lib.encrypt_session_id(42, 7)   # keyed by the installed server name
    lib.decrypt_session_id(session_id)           # (42, 7)

The library works on bytes; pages, keys and texts are Windows-1252. Every
function takes bytes, or str, which is encoded as Windows-1252 (a character
it lacks raises UnicodeEncodeError). Texts end at their first zero byte, as
the C exports read them.

The exports share one process-wide configuration, so a Library serialises
its calls with a lock: threads may share it, and each conversion sees the
configuration installed before it. The library file is found from the
argument, else the environment variable PELLORA_LIBRARY, else the system's
library search (ctypes.util.find_library("Pellora2")).
"""

import ctypes
import ctypes.util
import os
import sys
import threading

__all__ = ["Library", "WikiConfig", "SessionIdRecord", "PelloraError", "make_config",
           "ICONS_NONE", "ICONS_AFTER", "ICONS_BEFORE"]

# WikiConfig.AttachmentIcons: where bracketed links show their file-type icon.
ICONS_NONE, ICONS_AFTER, ICONS_BEFORE = 0, 1, 2


class WikiConfig(ctypes.Structure):
    """The 644-byte configuration record of pellora.h. A text field holding
    as many bytes as it has room for has no terminating zero byte."""
    _fields_ = [
        ("ServerName", ctypes.c_char * 80),
        ("IconPath", ctypes.c_char * 120),
        ("SpareIconPath", ctypes.c_char * 120),
        ("SessionId", ctypes.c_char * 120),
        ("BaseUrl", ctypes.c_char * 120),
        ("WikiName", ctypes.c_char * 80),
        ("ReservedFlag", ctypes.c_uint8),
        ("SessionIdInLinks", ctypes.c_uint8),
        ("AttachmentIcons", ctypes.c_uint8),
        ("Emoticons", ctypes.c_uint8),
    ]


class SessionIdRecord(ctypes.Structure):
    """The 128-byte session-identifier record of pellora.h."""
    _fields_ = [
        ("FirstNumber", ctypes.c_int32),
        ("SecondNumber", ctypes.c_int32),
        ("CipherText", ctypes.c_char * 120),
    ]


assert ctypes.sizeof(WikiConfig) == 644 and ctypes.sizeof(SessionIdRecord) == 128


class PelloraError(Exception):
    """An export returned a failure code; .code holds it."""

    def __init__(self, operation, code, reason):
        super().__init__("%s failed with code %d: %s" % (operation, code, reason))
        self.code = code


_CRYPT_REASONS = {
    1: "no whole blocks after the length field, or too short for it",
    7: "empty input",
    8: "not hexadecimal",
}


def _bytes(value, name):
    if isinstance(value, str):
        value = value.encode("cp1252")
    if not isinstance(value, (bytes, bytearray)):
        raise TypeError("%s must be bytes or str, not %s" % (name, type(value).__name__))
    value = bytes(value)
    zero = value.find(b"\0")
    return value if zero < 0 else value[:zero]


def make_config(server_name="localhost", icon_path="images/", spare_icon_path="images/",
                session_id="", base_url="http://localhost/", wiki_name="wiki",
                session_id_in_links=False, attachment_icons=ICONS_NONE, emoticons=False,
                reserved_flag=0):
    """A WikiConfig with the load-time defaults, or the values given. Raises
    ValueError for a text longer than its field."""
    config = WikiConfig()
    texts = [("ServerName", server_name), ("IconPath", icon_path),
             ("SpareIconPath", spare_icon_path), ("SessionId", session_id),
             ("BaseUrl", base_url), ("WikiName", wiki_name)]
    for field, value in texts:
        value = _bytes(value, field)
        place = getattr(WikiConfig, field)
        if len(value) > place.size:
            raise ValueError("%s holds at most %d bytes, got %d" % (field, place.size, len(value)))
        ctypes.memmove(ctypes.byref(config, place.offset), value, len(value))
    for name, value in (("attachment_icons", attachment_icons), ("reserved_flag", reserved_flag)):
        if not 0 <= value <= 255:
            raise ValueError("%s is one byte, 0 to 255, got %r" % (name, value))
    config.SessionIdInLinks = 1 if session_id_in_links else 0
    config.AttachmentIcons = attachment_icons
    config.Emoticons = 1 if emoticons else 0
    config.ReservedFlag = reserved_flag
    return config


def _find_library():
    path = os.environ.get("PELLORA_LIBRARY")
    if path:
        return path
    found = ctypes.util.find_library("Pellora2")
    if found:
        return found
    return "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"


class Library:
    """One loaded Pellora2 shared library."""

    def __init__(self, path=None):
        path = path or _find_library()
        # On 32-bit Windows the exports use the callee-pops convention.
        loader = ctypes.WinDLL if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4 \
            else ctypes.CDLL
        self._lib = loader(path)
        self._lock = threading.Lock()
        lib = self._lib
        c_char_p, c_void_p, c_int32 = ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int32
        lib.WikiToHtmlSized.argtypes = [c_char_p, c_char_p, c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.WikiToHtmlSized.restype = c_int32
        lib.InitWikiPage.argtypes = [ctypes.POINTER(WikiConfig)]
        lib.InitWikiPage.restype = c_int32
        for name in ("AESEncrypt", "AESDecrypt"):
            getattr(lib, name).argtypes = [c_char_p, c_char_p, ctypes.c_char_p]
            getattr(lib, name).restype = c_int32
        for name in ("EncryptSessionId", "DecryptSessionId"):
            getattr(lib, name).argtypes = [ctypes.POINTER(SessionIdRecord)]
            getattr(lib, name).restype = c_int32

    def install_configuration(self, config):
        """Installs a WikiConfig (see make_config) for every later call."""
        if not isinstance(config, WikiConfig):
            raise TypeError("config must be a WikiConfig")
        with self._lock:
            self._lib.InitWikiPage(ctypes.byref(config))

    def convert(self, page, cell_class=b"", underline_links=False):
        """The HTML fragment of a wiki page, under the installed configuration.
        cell_class goes unescaped into the class attribute of every table cell;
        underline_links writes links as underlined text without anchors."""
        page = _bytes(page, "page")
        cell_class = _bytes(cell_class, "cell_class")
        underline = ctypes.c_void_p(1) if underline_links else None
        size = len(page) * 2 + 256  # enough for most pages: one call
        with self._lock:
            while True:
                output = ctypes.create_string_buffer(size)
                needed = self._lib.WikiToHtmlSized(page, cell_class, underline, output, size)
                if needed < 0:
                    raise MemoryError("WikiToHtmlSized could not convert the page")
                if needed < size:
                    return output.raw[:needed]
                size = needed + 1

    def encrypt_text(self, plain_text, key_text):
        """The hexadecimal ciphertext (str) of a text under a key text."""
        plain = _bytes(plain_text, "plain_text")
        output = ctypes.create_string_buffer(8 + 32 * ((len(plain) + 15) // 16) + 1)
        with self._lock:
            code = self._lib.AESEncrypt(plain, _bytes(key_text, "key_text"), output)
        if code != 0:
            raise PelloraError("AESEncrypt", code, _CRYPT_REASONS.get(code, "internal failure"))
        return output.value.decode("ascii")

    def decrypt_text(self, cipher_text, key_text):
        """The plaintext (bytes) of a hexadecimal ciphertext. A wrong key is not
        detected: it gives garbled bytes."""
        cipher = _bytes(cipher_text, "cipher_text")
        output = ctypes.create_string_buffer(max((len(cipher) + 1) // 2 - 3, 1))
        with self._lock:
            code = self._lib.AESDecrypt(cipher, _bytes(key_text, "key_text"), output)
        if code != 0:
            raise PelloraError("AESDecrypt", code, _CRYPT_REASONS.get(code, "internal failure"))
        return output.value

    def encrypt_session_id(self, first, second):
        """The session identifier (str) of two 32-bit numbers, keyed by the
        installed ServerName; the library also stores it as the configuration's
        SessionId, which links to the own server then carry."""
        record = SessionIdRecord(first, second)
        with self._lock:
            code = self._lib.EncryptSessionId(ctypes.byref(record))
        if code != 0:
            raise PelloraError("EncryptSessionId", code, "internal failure")
        return record.CipherText.decode("ascii")

    def decrypt_session_id(self, session_id):
        """The two numbers of a session identifier, keyed by the installed
        ServerName; -1 stands for a number that could not be recovered.
        Like encrypt_session_id this stores the identifier as SessionId."""
        text = _bytes(session_id, "session_id")
        if len(text) > 120:
            raise ValueError("a session identifier holds at most 120 characters")
        record = SessionIdRecord(0, 0, text)
        with self._lock:
            self._lib.DecryptSessionId(ctypes.byref(record))
        return record.FirstNumber, record.SecondNumber
