"""Pellora from Python: the shared library's reentrant C exports through ctypes.

    import pellora
    lib = pellora.Library(config=pellora.make_config(server_name="wiki.example.org",
                                                     emoticons=True))
    html = lib.convert(b"**Hello** :-) there")  # bytes in, bytes out (Windows-1252)
    hex_text = lib.encrypt_text(b"secret", b"key")
    lib.decrypt_text(hex_text, b"key")           # b"secret"
    session_id = lib.encrypt_session_id(42, 7)   # keyed by the configured server name
    lib.decrypt_session_id(session_id)           # (42, 7)

An emoticon code needs a space after it (or the end of the line) to become an
image, as ":-)" above does.

The library works on bytes; pages, keys and texts are Windows-1252. Every
function takes bytes, or str, which is encoded as Windows-1252 (a character
it lacks raises UnicodeEncodeError). Texts end at their first zero byte, as
the C exports read them.

A Library holds its own configuration, a WikiConfig value passed to the
library on every call; nothing is installed process-wide, so Libraries with
different configurations do not see each other's. Threads may share a
Library: conversions take no lock, and since ctypes releases the interpreter
lock during the call they run in parallel. The session functions replace the
configuration with a copy holding the new SessionId, so a conversion running
meanwhile sees the configuration before or after the change, never half of
it.

The shared library is the one shipped inside this package, unless the
argument of Library or the environment variable PELLORA_LIBRARY names
another; without either, the system's library search is the last resort.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import threading
from ctypes import addressof, string_at
from typing import Optional, Tuple, Union

__all__ = ["Library", "WikiConfig", "SessionIdRecord", "PelloraError", "make_config",
           "bundled_library", "ICONS_NONE", "ICONS_AFTER", "ICONS_BEFORE"]

#: Bytes, or a str encoded as Windows-1252.
Text = Union[bytes, bytearray, str]

# WikiConfig.AttachmentIcons: where bracketed links show their file-type icon.
ICONS_NONE, ICONS_AFTER, ICONS_BEFORE = 0, 1, 2

_LIBRARY_FILE = "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"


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

    def __init__(self, operation: str, code: int, reason: str) -> None:
        super().__init__("%s failed with code %d: %s" % (operation, code, reason))
        self.code = code


_CRYPT_REASONS = {
    1: "no whole blocks after the length field, or too short for it",
    7: "empty input",
    8: "not hexadecimal",
}


def _bytes(value: Text, name: str) -> bytes:
    if type(value) is bytes and b"\0" not in value:
        return value
    if isinstance(value, str):
        value = value.encode("cp1252")
    if not isinstance(value, (bytes, bytearray)):
        raise TypeError("%s must be bytes or str, not %s" % (name, type(value).__name__))
    value = bytes(value)
    zero = value.find(b"\0")
    return value if zero < 0 else value[:zero]


def make_config(server_name: Text = "localhost", icon_path: Text = "images/",
                spare_icon_path: Text = "images/", session_id: Text = "",
                base_url: Text = "http://localhost/", wiki_name: Text = "wiki",
                session_id_in_links: bool = False, attachment_icons: int = ICONS_NONE,
                emoticons: bool = False, reserved_flag: int = 0) -> WikiConfig:
    """A WikiConfig with the defaults the library starts with, or the values
    given. Raises ValueError for a text longer than its field or a one-byte
    value outside 0 to 255."""
    config = WikiConfig()
    texts = [("ServerName", server_name), ("IconPath", icon_path),
             ("SpareIconPath", spare_icon_path), ("SessionId", session_id),
             ("BaseUrl", base_url), ("WikiName", wiki_name)]
    for field, value in texts:
        data = _bytes(value, field)
        place = getattr(WikiConfig, field)
        if len(data) > place.size:
            raise ValueError("%s holds at most %d bytes, got %d" % (field, place.size, len(data)))
        ctypes.memmove(ctypes.addressof(config) + place.offset, data, len(data))
    for name, number in (("attachment_icons", attachment_icons), ("reserved_flag", reserved_flag)):
        if not 0 <= number <= 255:
            raise ValueError("%s is one byte, 0 to 255, got %r" % (name, number))
    config.SessionIdInLinks = 1 if session_id_in_links else 0
    config.AttachmentIcons = attachment_icons
    config.Emoticons = 1 if emoticons else 0
    config.ReservedFlag = reserved_flag
    return config


def bundled_library() -> Optional[str]:
    """The path of the shared library shipped inside this package, or None
    when there is none (the package used from its source folder)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), _LIBRARY_FILE)
    return path if os.path.isfile(path) else None


def _find_library() -> str:
    path = os.environ.get("PELLORA_LIBRARY") or bundled_library() or \
        ctypes.util.find_library("Pellora2")
    return path or _LIBRARY_FILE


_KEEP = 16 << 20  # bytes of output buffer a thread keeps between calls


class _Scratch(threading.local):
    """One output buffer per thread, reused from call to call: filling a
    fresh buffer with zero bytes for every page would cost as much as a
    short conversion. A call takes the buffer out while it uses it, so that a
    call made meanwhile on the same thread (from a signal handler or a
    finaliser) gets a buffer of its own. One grown for a very large page is
    not kept."""
    def __init__(self) -> None:
        self.buffer: Optional[ctypes.Array] = ctypes.create_string_buffer(64 << 10)

    def take(self, size: int) -> ctypes.Array:
        buffer = self.buffer
        self.buffer = None
        if buffer is None or len(buffer) < size:
            buffer = self.grown(buffer, size)
        return buffer

    @staticmethod
    def grown(buffer: Optional[ctypes.Array], size: int) -> ctypes.Array:
        return ctypes.create_string_buffer(max(size, 2 * len(buffer) if buffer else 64 << 10))

    def give_back(self, buffer: ctypes.Array) -> None:
        if len(buffer) <= _KEEP:
            self.buffer = buffer


_scratch = _Scratch()


class Library:
    """The Pellora2 shared library with a configuration of its own."""

    def __init__(self, path: Optional[str] = None, *, config: Optional[WikiConfig] = None) -> None:
        """Loads the library (path, else PELLORA_LIBRARY, else the one in this
        package, else the system's library search) with config, or the
        defaults of make_config()."""
        self.path: str = path or _find_library()
        # On 32-bit Windows the exports use the callee-pops convention.
        loader = ctypes.WinDLL if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4 \
            else ctypes.CDLL
        self._lib = loader(self.path)
        lib = self._lib
        c_char_p, c_void_p, c_int32 = ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int32
        # The record and the output buffer go as addresses: the fewer checks
        # while the interpreter lock is held, the more threads convert at once.
        lib.WikiToHtmlConfigured.argtypes = [c_void_p, c_char_p, c_char_p, c_void_p, c_void_p,
                                             ctypes.c_size_t]
        lib.WikiToHtmlConfigured.restype = c_int32
        self._convert = lib.WikiToHtmlConfigured
        for name in ("AESEncrypt", "AESDecrypt"):
            getattr(lib, name).argtypes = [c_char_p, c_char_p, c_char_p]
            getattr(lib, name).restype = c_int32
        for name in ("EncryptSessionIdWith", "DecryptSessionIdWith"):
            getattr(lib, name).argtypes = [c_char_p, ctypes.POINTER(SessionIdRecord)]
            getattr(lib, name).restype = c_int32
        # The configuration is never changed in place: every change publishes
        # a new record, so a call that took the old one keeps a whole record.
        # The lock orders changes among themselves, not conversions.
        self._config = WikiConfig.from_buffer_copy(config if config is not None else make_config())
        self._change = threading.Lock()

    @property
    def configuration(self) -> WikiConfig:
        """A copy of the configuration the calls use."""
        return WikiConfig.from_buffer_copy(self._config)

    def install_configuration(self, config: WikiConfig) -> None:
        """Replaces this Library's configuration (see make_config) with a copy
        of config, for every later call."""
        if not isinstance(config, WikiConfig):
            raise TypeError("config must be a WikiConfig")
        with self._change:
            self._config = WikiConfig.from_buffer_copy(config)

    def convert(self, page: Text, cell_class: Text = b"", underline_links: bool = False) -> bytes:
        """The HTML fragment of a wiki page, under this Library's configuration.
        cell_class goes unescaped into the class attribute of every table cell,
        so it must not come from a page; underline_links writes links as
        underlined text without anchors. The empty page gives a fixed error
        text. Raises MemoryError if the library runs out of memory."""
        # Everything up to the call and after it holds the interpreter lock,
        # which the other threads' conversions wait for: the usual case is
        # kept to a few steps. Bytes go as they are, since the library reads
        # them up to their first zero byte, where _bytes would cut them.
        if type(page) is not bytes:
            page = _bytes(page, "page")
        if type(cell_class) is not bytes:
            cell_class = _bytes(cell_class, "cell_class")
        config = self._config  # this record stays whole for the call, whatever changes
        scratch = _scratch
        output = scratch.buffer
        scratch.buffer = None
        if output is None or len(output) < len(page) * 2 + 256:  # enough for most pages
            output = scratch.grown(output, len(page) * 2 + 256)
        underline = 1 if underline_links else None
        convert = self._convert
        needed = convert(addressof(config), page, cell_class, underline, addressof(output),
                         len(output))
        if needed >= len(output):
            output = scratch.grown(output, needed + 1)
            needed = convert(addressof(config), page, cell_class, underline, addressof(output),
                             len(output))
        if needed < 0:
            raise MemoryError("WikiToHtmlConfigured could not convert the page")
        html = string_at(output, needed)
        if len(output) <= _KEEP:
            scratch.buffer = output
        return html

    def encrypt_text(self, plain_text: Text, key_text: Text) -> str:
        """The hexadecimal ciphertext of a text under a key text (its first 16
        bytes): 8 digits of the length, then 32 per 16-byte block. Raises
        PelloraError (code 7) for an empty text. Nothing authenticates it."""
        plain = _bytes(plain_text, "plain_text")
        output = _scratch.take(8 + 32 * ((len(plain) + 15) // 16) + 1)
        code = self._lib.AESEncrypt(plain, _bytes(key_text, "key_text"), output)
        text = output.value
        _scratch.give_back(output)
        if code != 0:
            raise PelloraError("AESEncrypt", code, _CRYPT_REASONS.get(code, "internal failure"))
        return text.decode("ascii")

    def decrypt_text(self, cipher_text: Text, key_text: Text) -> bytes:
        """The plaintext of a hexadecimal ciphertext, up to its first zero byte.
        A wrong key is not detected: it gives garbled bytes. Raises
        PelloraError with the code of AESDecrypt (1, 7 or 8) for a text that
        is not a ciphertext."""
        cipher = _bytes(cipher_text, "cipher_text")
        output = _scratch.take(max((len(cipher) + 1) // 2 - 3, 1))
        code = self._lib.AESDecrypt(cipher, _bytes(key_text, "key_text"), output)
        text = output.value
        _scratch.give_back(output)
        if code != 0:
            raise PelloraError("AESDecrypt", code, _CRYPT_REASONS.get(code, "internal failure"))
        return text

    def encrypt_session_id(self, first: int, second: int) -> str:
        """The session identifier of two 32-bit numbers, keyed by the
        configured ServerName. It also becomes this Library's SessionId,
        which links to the own server then carry."""
        record = SessionIdRecord(first, second)
        code = self._lib.EncryptSessionIdWith(self._config.ServerName, ctypes.byref(record))
        if code != 0:
            raise PelloraError("EncryptSessionIdWith", code, "internal failure")
        self._store_session_id(record.CipherText)
        return record.CipherText.decode("ascii")

    def decrypt_session_id(self, session_id: Text) -> Tuple[int, int]:
        """The two numbers of a session identifier, keyed by the configured
        ServerName; -1 stands for a number that could not be recovered.
        Like encrypt_session_id this sets SessionId: to the identifier, or
        to the plaintext when that holds no "?"."""
        text = _bytes(session_id, "session_id")
        if len(text) > 120:
            raise ValueError("a session identifier holds at most 120 characters")
        record = SessionIdRecord(0, 0, text)
        self._lib.DecryptSessionIdWith(self._config.ServerName, ctypes.byref(record))
        self._store_session_id(record.CipherText)
        return record.FirstNumber, record.SecondNumber

    def _store_session_id(self, session_id: bytes) -> None:
        # As the process-wide exports store it: the text and one zero byte,
        # no terminator for a text that fills the field.
        place = WikiConfig.SessionId
        n = min(len(session_id), place.size)
        with self._change:
            config = WikiConfig.from_buffer_copy(self._config)
            ctypes.memmove(ctypes.addressof(config) + place.offset, session_id, n)
            if n < place.size:
                ctypes.memset(ctypes.addressof(config) + place.offset + n, 0, 1)
            self._config = config
