"""The shared library's reentrant C exports through ctypes; pellora's
__init__ documents what this module offers."""

from __future__ import annotations

import ctypes
import ctypes.util
import operator
import os
import re
import sys
import threading
from ctypes import addressof, string_at
from typing import Any, Optional, Tuple, Union

#: Bytes (Windows-1252), or a str of text.
Text = Union[bytes, bytearray, str]

# WikiConfig.AttachmentIcons: where bracketed links show their file-type icon.
ICONS_NONE, ICONS_AFTER, ICONS_BEFORE = 0, 1, 2

_LIBRARY_FILE = "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"


class WikiConfig(ctypes.Structure):
    """The 644-byte configuration record of pellora.h. A text field holding
    as many bytes as it has room for has no terminating zero byte. Made by
    make_config; its repr shows the fields under make_config's names."""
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

    def __repr__(self) -> str:
        shown = []
        for option, field in _TEXT_FIELDS:
            shown.append("%s=%r" % (option, _decode(getattr(self, field))))
        for option, field, names in _BYTE_FIELDS:
            value = getattr(self, field)
            if names is _SWITCH_NAMES and option != "reserved_flag" and value in (0, 1):
                shown.append("%s=%r" % (option, bool(value)))
            elif names is _ICON_NAMES and value < len(names):
                shown.append("%s=%r" % (option, names[value][0]))
            else:
                shown.append("%s=%d" % (option, value))
        return "WikiConfig(%s)" % ", ".join(shown)


class SessionIdRecord(ctypes.Structure):
    """The 128-byte session-identifier record of pellora.h."""
    _fields_ = [
        ("FirstNumber", ctypes.c_int32),
        ("SecondNumber", ctypes.c_int32),
        ("CipherText", ctypes.c_char * 120),
    ]


assert ctypes.sizeof(WikiConfig) == 644 and ctypes.sizeof(SessionIdRecord) == 128

# The options of make_config, under the names of the pellora program's
# options (server_name for --server-name), in the record's order.
_TEXT_FIELDS = (("server_name", "ServerName"), ("icon_path", "IconPath"),
                ("spare_icon_path", "SpareIconPath"), ("session_id", "SessionId"),
                ("base_url", "BaseUrl"), ("wiki_name", "WikiName"))
_SWITCH_NAMES = (("off", 0), ("on", 1))
_ICON_NAMES = (("none", ICONS_NONE), ("after", ICONS_AFTER), ("before", ICONS_BEFORE))
_BYTE_FIELDS = (("reserved_flag", "ReservedFlag", _SWITCH_NAMES),
                ("session_id_in_links", "SessionIdInLinks", _SWITCH_NAMES),
                ("attachment_icons", "AttachmentIcons", _ICON_NAMES),
                ("emoticons", "Emoticons", _SWITCH_NAMES))
_OPTIONS = {option: (field, None) for option, field in _TEXT_FIELDS}
_OPTIONS.update((option, (field, names)) for option, field, names in _BYTE_FIELDS)


class PelloraError(ValueError):
    """An export returned a failure code: .code holds it, .reason says why
    (in the words of the pellora program's messages), .operation names the
    export. A session identifier that gave no two numbers also sets .first
    and .second, -1 for a number not recovered."""

    def __init__(self, operation: str, code: int, reason: str,
                 first: Optional[int] = None, second: Optional[int] = None) -> None:
        super().__init__("%s failed with code %d: %s" % (operation, code, reason))
        self.operation = operation
        self.code = code
        self.reason = reason
        self.first = first
        self.second = second


def _raw_bytes(value: Any, name: str) -> bytes:
    """Bytes as given, up to their first zero byte, as the exports read them."""
    if type(value) is not bytes:
        if not isinstance(value, (bytes, bytearray, memoryview)):
            raise TypeError("%s must be str or bytes, not %s" % (name, type(value).__name__))
        value = bytes(value)
    zero = value.find(b"\0")
    return value if zero < 0 else value[:zero]


def _strict_bytes(value: Any, name: str) -> bytes:
    """A text argument as Windows-1252 bytes up to its first zero byte: a str
    must hold only characters of Windows-1252 (ValueError naming name)."""
    if isinstance(value, str):
        value = _encode(value, name, False)
    return _raw_bytes(value, name)


def _lenient_bytes(value: Any, name: str) -> bytes:
    """Hexadecimal text: a character beyond ASCII becomes "?", which is no
    digit either, so that the library refuses it as it refuses any other."""
    if isinstance(value, str):
        value = value.encode("ascii", "replace")
    return _raw_bytes(value, name)


def _option_bytes(value: Any, option: str) -> bytes:
    """The value of a text option as Windows-1252 bytes. A zero is refused,
    not taken as the end: what follows it would be lost without a word."""
    data = _encode(value, "value of " + option, False) if isinstance(value, str) else value
    if type(data) is not bytes:
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("%s must be str or bytes, not %s" % (option, type(value).__name__))
        data = bytes(data)
    zero = data.find(b"\0")
    if zero >= 0:
        raise ValueError("value of %s holds a zero at index %d" % (option, zero))
    return data


def _page_bytes(page: str) -> bytes:
    """A str page as the converter takes it, as `pellora wiki --encoding
    utf-8` turns a page into Windows-1252: up to its first zero, without a
    byte order mark at the start, every character Windows-1252 lacks as a
    numeric reference. A lone surrogate raises ValueError."""
    zero = page.find("\0")
    if zero >= 0:
        page = page[:zero]
    if page.startswith("\ufeff"):
        page = page[1:]
    return _encode(page, "page", True)


# Text between str and Windows-1252 bytes goes through the library's own
# conversions (Utf8ToWindows1252Sized and Windows1252ToUtf8Sized of
# pellora.h), so that every byte maps as on every other surface. They come
# from the first Library loaded, or the default one when a str must be
# converted before any is; ASCII, the same bytes either way, needs neither.
_conversions: Optional[Tuple[Any, Any]] = None
_TEXT_INVALID_UTF8, _TEXT_UNMAPPABLE = -2, -3


def _bind_conversions(lib: ctypes.CDLL) -> None:
    global _conversions
    to_bytes, to_utf8 = lib.Utf8ToWindows1252Sized, lib.Windows1252ToUtf8Sized
    to_bytes.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int32, ctypes.c_void_p,
                         ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
    to_utf8.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t]
    to_bytes.restype = to_utf8.restype = ctypes.c_int32
    if _conversions is None:
        _conversions = (to_bytes, to_utf8)


def _loaded_conversions() -> Tuple[Any, Any]:
    if _conversions is None:
        _shared_library()
    assert _conversions is not None
    return _conversions


def _converted(convert: Any, data: bytes, size: int, before: tuple,
               after: tuple) -> Tuple[int, Optional[bytes]]:
    """convert(data, len(data), *before, output, room, *after) into this
    thread's buffer of at least size bytes: its result, and the bytes
    written, None when it failed or they did not fit."""
    scratch = _scratch
    output = scratch.buffer
    scratch.buffer = None
    if output is None or len(output) < size:
        output = scratch.grown(output, size)
    room = len(output)
    length = convert(data, len(data), *before, addressof(output), room, *after)
    result = output[:length] if 0 <= length < room else None
    if room <= _KEEP:
        scratch.buffer = output
    return length, result


def _encode(text: str, name: str, references: bool) -> bytes:
    """A str as Windows-1252 bytes. With references (a page), every
    character Windows-1252 lacks becomes a decimal numeric reference
    ("&#937;"); without (a key, an option value, a text to encrypt) it raises
    ValueError naming name, the character and its index. A lone surrogate is
    no character at all: ValueError, as invalid UTF-8 is."""
    if text.isascii():
        return text.encode("ascii")
    try:
        utf8 = text.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError("%s: a lone surrogate (U+%04X) at index %d is not text"
                         % (name, ord(text[error.start]), error.start)) from None
    # With references at most 3.5 bytes for one of UTF-8 ("&#2047;" for two).
    size = (len(utf8) * 7 + 1) // 2 + 1 if references else len(utf8) + 1
    to_bytes = (_conversions or _loaded_conversions())[0]
    length, data = _converted(to_bytes, utf8, size, (references,), (None,))
    if data is not None:
        return data
    if length in (_TEXT_UNMAPPABLE, _TEXT_INVALID_UTF8):
        failed_at = ctypes.c_size_t()
        to_bytes(utf8, len(utf8), references, None, 0, ctypes.byref(failed_at))
        if length == _TEXT_UNMAPPABLE:
            index = len(utf8[:failed_at.value].decode("utf-8"))
            raise ValueError("%s: a character Windows-1252 lacks (%r) at index %d"
                             % (name, text[index], index))
        # (str.encode gives no such text; said all the same)
        raise ValueError("%s: not UTF-8 at byte offset %d" % (name, failed_at.value))
    raise MemoryError("Utf8ToWindows1252Sized could not convert %s" % name)


def _decode(data: bytes) -> str:
    """Windows-1252 bytes as a str. Every byte has a character."""
    if data.isascii():
        return data.decode("ascii")
    to_utf8 = (_conversions or _loaded_conversions())[1]
    # At most three bytes of UTF-8 for one.
    utf8 = _converted(to_utf8, data, 3 * len(data) + 1, (), ())[1]
    if utf8 is None:
        raise MemoryError("Windows1252ToUtf8Sized could not convert the text")
    return utf8.decode("utf-8")


def _byte_value(option: str, value: Any, names: Tuple[Tuple[str, int], ...]) -> int:
    """A one-byte option: a number 0 to 255, one of its names, or the
    decimal digits of a number, as the pellora program takes them; False and
    True stand for "off" and "on" where those are its names, and for nothing
    elsewhere (attachment_icons), as in the browser module."""
    if isinstance(value, bool):
        if names is _SWITCH_NAMES:
            return int(value)
        raise TypeError("%s must be an int or a str, not bool" % option)
    if isinstance(value, int):
        if 0 <= value <= 255:
            return value
    elif isinstance(value, str):
        for name, number in names:
            if value == name:
                return number
        if 1 <= len(value) <= 3 and value.isascii() and value.isdigit() and int(value) <= 255:
            return int(value)
    else:
        raise TypeError("%s must be a bool, an int or a str, not %s"
                        % (option, type(value).__name__))
    raise ValueError("invalid value %r for %s (%s or a number 0-255)"
                     % (value, option, ", ".join(name for name, _ in names)))


def _set_options(config: WikiConfig, options: dict) -> WikiConfig:
    """Sets the fields that options name (make_config's keywords) in config.
    Raises TypeError for an unknown name or a value of the wrong type, and
    ValueError, naming the option, for a value out of range."""
    for option, value in options.items():
        try:
            field, names = _OPTIONS[option]
        except KeyError:
            raise TypeError("unknown option %r" % option) from None
        if names is not None:
            setattr(config, field, _byte_value(option, value, names))
            continue
        data = _option_bytes(value, option)
        place = getattr(WikiConfig, field)
        if len(data) > place.size:
            raise ValueError("value of %s is longer than %d bytes" % (option, place.size))
        start = addressof(config) + place.offset
        ctypes.memset(start, 0, place.size)
        ctypes.memmove(start, data, len(data))
    return config


def make_config(server_name: Text = "localhost", icon_path: Text = "images/",
                spare_icon_path: Text = "images/", session_id: Text = "",
                base_url: Text = "http://localhost/", wiki_name: Text = "wiki",
                session_id_in_links: Union[bool, int, str] = False,
                attachment_icons: Union[int, str] = "none",
                emoticons: Union[bool, int, str] = False,
                reserved_flag: Union[bool, int, str] = 0) -> WikiConfig:
    """A WikiConfig with the defaults the library starts with, or the values
    given; the names are those of the pellora program's options
    (--server-name, --attachment-icons, ...), and so are the values. A text
    is a str of Windows-1252 characters, or bytes, without a zero. A one-byte field takes a number 0 to 255, its names
    ("off"/"on", for attachment_icons "none"/"after"/"before") or their
    decimal digits, and False/True where its names are "off"/"on"; the library reads only the values 1 (and 2 for
    attachment_icons), so 2 keeps emoticons as text. Raises ValueError,
    naming the option, for a text longer than its field or holding a zero
    or a character Windows-1252 lacks, and for a one-byte value out of range;
    TypeError for a value of another type."""
    options = dict(locals())
    return _set_options(WikiConfig(), options)


_DEFAULT_CONFIG = make_config()


def _configured(config: Optional[WikiConfig], options: dict) -> WikiConfig:
    """A copy of config (or the defaults) with options set in it."""
    if config is not None and not isinstance(config, WikiConfig):
        raise TypeError("config must be a WikiConfig, not %s" % type(config).__name__)
    base = WikiConfig.from_buffer_copy(config if config is not None else _DEFAULT_CONFIG)
    return _set_options(base, options)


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


def _int32(value: Any, name: str) -> int:
    number = operator.index(value)
    if not -2**31 <= number < 2**31:
        raise ValueError("%s must be a 32-bit integer, -2147483648 to 2147483647, got %d"
                         % (name, number))
    return number


def _decrypt_reason(code: int, digits: int, emptied: bool) -> str:
    """Why AESDecrypt failed, in the pellora program's words; emptied: the
    output was set to the empty text."""
    if code == 7:
        return "empty input"
    if code == 8:
        return "not hexadecimal"
    if emptied:
        return "no whole blocks after the length field"
    if digits <= 6:
        return "too short for a length field"
    return "out of memory"


class Library:
    """The Pellora2 shared library with a configuration of its own."""

    def __init__(self, path: Optional[str] = None, *, config: Optional[WikiConfig] = None,
                 **options: Any) -> None:
        """Loads the library (path, else PELLORA_LIBRARY, else the one in this
        package, else the system's library search) with config, or the
        defaults of make_config(), and the options given, under make_config's
        names: Library(server_name="wiki.example.org", emoticons=True)."""
        configuration = _configured(config, options)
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
        _bind_conversions(lib)
        # The configuration is never changed in place: every change publishes
        # a new record, so a call that took the old one keeps a whole record.
        # The lock orders changes among themselves, not conversions.
        self._config = configuration
        self._change = threading.Lock()

    def __repr__(self) -> str:
        return "Library(%r, config=%r)" % (self.path, self._config)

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

    def convert(self, page: Text, cell_class: Text = b"",
                underline_links: bool = False) -> Union[str, bytes]:
        """The HTML fragment of a wiki page, under this Library's configuration.
        A str page gives a str, converted as `pellora wiki --encoding utf-8`
        converts a page: through Windows-1252, every character it lacks as a
        numeric reference ("&#937;" for an omega), a byte order mark at the
        start dropped; a lone surrogate raises ValueError. Bytes
        (Windows-1252) give bytes. The page ends at its first zero.
        cell_class goes unescaped into the class attribute of every table
        cell, so it must not come from a page; underline_links writes links
        as underlined text without anchors. The empty page gives a fixed
        error text. Raises MemoryError if the library runs out of memory."""
        if type(page) is bytes:
            return self._html(self._config, page, cell_class, underline_links)
        if isinstance(page, str):
            return _decode(self._html(self._config, _page_bytes(page), cell_class,
                                           underline_links))
        return self._html(self._config, _raw_bytes(page, "page"), cell_class, underline_links)

    def _html(self, config: WikiConfig, page: bytes, cell_class: Text,
              underline_links: bool) -> bytes:
        # Everything up to the call and after it holds the interpreter lock,
        # which the other threads' conversions wait for: the usual case is
        # kept to a few steps. The page goes as it is, since the library reads
        # it up to its first zero byte.
        if type(cell_class) is not bytes:
            cell_class = _option_bytes(cell_class, "cell_class")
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

    def encrypt_text(self, plain_text: Text, key_text: Text) -> Union[str, bytes]:
        """The hexadecimal ciphertext of a text under a key text (its first 16
        bytes): 8 digits of the length, then 32 per 16-byte block; a str for a
        str text, ASCII bytes for bytes, so that decrypt_text gives the text
        back in the type it came in. A str text and a str key must hold only
        characters of Windows-1252 (a numeric reference would mean nothing
        inside a ciphertext): ValueError otherwise, and for a text holding a
        zero, at which decryption would end. Raises PelloraError (code 7) for
        an empty text. Nothing authenticates the ciphertext."""
        as_str = isinstance(plain_text, str)
        plain = _encode(plain_text, "plain_text", False) if as_str else \
            bytes(plain_text) if isinstance(plain_text, (bytearray, memoryview)) else plain_text
        if not isinstance(plain, bytes):
            raise TypeError("plain_text must be str or bytes, not %s" % type(plain).__name__)
        zero = plain.find(b"\0")
        if zero >= 0:
            raise ValueError("plain_text holds a zero at index %d, where decryption would end"
                             % zero)
        key = _strict_bytes(key_text, "key_text")
        output = _scratch.take(8 + 32 * ((len(plain) + 15) // 16) + 1)
        code = self._lib.AESEncrypt(plain, key, output)
        hex_text = output.value
        _scratch.give_back(output)
        if code != 0:
            raise PelloraError("AESEncrypt", code, "empty input" if code == 7 else "out of memory")
        return hex_text.decode("ascii") if as_str else hex_text

    def decrypt_text(self, cipher_text: Text, key_text: Text) -> Union[str, bytes]:
        """The plaintext of a hexadecimal ciphertext, up to its first zero byte:
        a str for a str ciphertext, bytes (Windows-1252) for bytes. A wrong
        key is not detected: it gives garbled text. Raises PelloraError with
        the code of AESDecrypt (1, 7 or 8) for a text that is not a
        ciphertext, and ValueError for a str key holding a character
        Windows-1252 lacks."""
        as_str = isinstance(cipher_text, str)
        cipher = _lenient_bytes(cipher_text, "cipher_text")
        key = _strict_bytes(key_text, "key_text")
        output = _scratch.take(max((len(cipher) + 1) // 2 - 3, 1))
        output[0] = b"\xff"  # set to the empty text on some failures, kept on others
        code = self._lib.AESDecrypt(cipher, key, output)
        plain = output.value
        _scratch.give_back(output)
        if code != 0:
            raise PelloraError("AESDecrypt", code,
                               _decrypt_reason(code, len(cipher), not plain))
        return _decode(plain) if as_str else plain

    def encrypt_session_id(self, first: int, second: int) -> str:
        """The session identifier of two 32-bit numbers (ValueError for one
        outside -2**31 to 2**31 - 1), keyed by the configured ServerName. It
        also becomes this Library's SessionId, which links to the own server
        then carry."""
        record = self._encrypt_record(first, second, self._config.ServerName)
        self._store_session_id(record.CipherText)
        return record.CipherText.decode("ascii")

    def decrypt_session_id(self, session_id: Text) -> Tuple[int, int]:
        """The two numbers of a session identifier, keyed by the configured
        ServerName. Like encrypt_session_id this sets SessionId: to the
        identifier, or to the plaintext when that holds no "?", and it does
        so also when the identifier gives no two numbers, which then raises
        PelloraError (code 1, with .first and .second, -1 for a number not
        recovered). ValueError for an identifier of more than 120
        characters."""
        server_name = self._config.ServerName
        record, code = self._decrypt_record(session_id, server_name)
        self._store_session_id(record.CipherText)
        if code != 0:
            raise self._session_failure(code, record, session_id, server_name)
        return record.FirstNumber, record.SecondNumber

    def _encrypt_record(self, first: int, second: int, server_name: bytes) -> SessionIdRecord:
        record = SessionIdRecord(_int32(first, "first"), _int32(second, "second"))
        code = self._lib.EncryptSessionIdWith(server_name, ctypes.byref(record))
        if code != 0:
            raise PelloraError("EncryptSessionIdWith", code, "out of memory")
        return record

    def _decrypt_record(self, session_id: Text, server_name: bytes) -> Tuple[SessionIdRecord, int]:
        text = _lenient_bytes(session_id, "session_id")
        if len(text) > 120:
            raise ValueError("session_id: a session identifier holds at most 120 characters")
        record = SessionIdRecord(0, 0, text)
        return record, self._lib.DecryptSessionIdWith(server_name, ctypes.byref(record))

    def _session_failure(self, code: int, record: SessionIdRecord, session_id: Text,
                         server_name: bytes) -> PelloraError:
        """Why an identifier gave no two numbers, as the pellora program says."""
        try:
            plain = self.decrypt_text(_lenient_bytes(session_id, "session_id"), server_name)
        except PelloraError as error:
            reason = error.reason
        else:
            reason = "a number did not parse or is -1" if b"?" in plain else \
                'decrypted text holds no "?" (wrong server name?)'
        return PelloraError("DecryptSessionIdWith", code, reason, record.FirstNumber,
                            record.SecondNumber)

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


# The Library behind the module's functions, loaded on first use.
_shared: Optional[Library] = None
_shared_lock = threading.Lock()


def _shared_library() -> Library:
    global _shared
    lib = _shared
    if lib is None:
        with _shared_lock:
            if _shared is None:
                _shared = Library()
            lib = _shared
    return lib


def to_html(page: Text, *, config: Optional[WikiConfig] = None, cell_class: Text = b"",
            underline_links: bool = False, **options: Any) -> Union[str, bytes]:
    """The HTML fragment of a wiki page: a str for a str page, bytes
    (Windows-1252) for bytes, as Library.convert gives it, under config (or
    the defaults) with the options given under make_config's names:
    to_html("**x** :-) y", emoticons=True). Nothing is kept between calls."""
    lib = _shared_library()
    if config is None and not options:
        configuration = _DEFAULT_CONFIG
    else:
        configuration = _configured(config, options)
    if type(page) is bytes:
        return lib._html(configuration, page, cell_class, underline_links)
    if isinstance(page, str):
        return _decode(lib._html(configuration, _page_bytes(page), cell_class,
                                      underline_links))
    return lib._html(configuration, _raw_bytes(page, "page"), cell_class, underline_links)


def encrypt_text(plain_text: Text, key_text: Text) -> Union[str, bytes]:
    """Library.encrypt_text: the ciphertext, a str for a str text, bytes for
    bytes."""
    return _shared_library().encrypt_text(plain_text, key_text)


def decrypt_text(cipher_text: Text, key_text: Text) -> Union[str, bytes]:
    """Library.decrypt_text: the plaintext, a str for a str ciphertext,
    bytes for bytes."""
    return _shared_library().decrypt_text(cipher_text, key_text)


def encrypt_session_id(first: int, second: int, server_name: Text = "localhost") -> str:
    """The session identifier of two 32-bit numbers under server_name (the
    key, as `pellora session encrypt --server-name` takes it); nothing is
    stored."""
    lib = _shared_library()
    return lib._encrypt_record(first, second, _strict_bytes(server_name, "server_name")) \
        .CipherText.decode("ascii")


def decrypt_session_id(session_id: Text, server_name: Text = "localhost") -> Tuple[int, int]:
    """The two numbers of a session identifier under server_name; nothing is
    stored. Raises PelloraError (code 1, with .first and .second) when it
    gives no two numbers."""
    lib = _shared_library()
    key = _strict_bytes(server_name, "server_name")
    record, code = lib._decrypt_record(session_id, key)
    if code != 0:
        raise lib._session_failure(code, record, session_id, key)
    return record.FirstNumber, record.SecondNumber


_VERSION = re.compile(r"project\(\s*Pellora2\s+VERSION\s+([0-9.]+)")


def source_version() -> str:
    """The release in the CMakeLists.txt two folders up, for the package used
    from its source folder (an installed one has its own _version.py)."""
    cmake_lists = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                               os.pardir, "CMakeLists.txt")
    try:
        with open(cmake_lists, encoding="utf-8") as f:
            match = _VERSION.search(f.read())
    except OSError:
        match = None
    return match.group(1) if match else "0+unknown"
