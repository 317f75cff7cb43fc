"""Windows-1252 as the library maps it, between str and bytes.

The mapping is one-to-one on the 256 byte values, as src/text/encoding.cpp
has it: bytes 0x00-0x7F and 0xA0-0xFF are the characters of the same number,
0x80-0x9F the characters Windows-1252 assigns them, and the five bytes it
leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) the control characters of the
same number, so that every byte survives the way there and back. Python's
own cp1252 codec refuses those five, so it is not used.
"""

import codecs

# Bytes 0x80-0x9F.
_HIGH_BYTES = (
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  # 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  # 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  # 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  # 0x98
)

#: The character of every byte, indexed by the byte.
DECODING_TABLE = "".join(chr(b) for b in range(0x80)) + "".join(map(chr, _HIGH_BYTES)) + \
    "".join(chr(b) for b in range(0xA0, 0x100))
assert len(DECODING_TABLE) == 256 and len(set(DECODING_TABLE)) == 256

_ENCODING_MAP = codecs.charmap_build(DECODING_TABLE)

# Where the table and Latin-1 differ: bytes 0x80-0x9F. A text without them
# goes through the much faster Latin-1 codec.
_C1_BYTES = bytes(range(0x80, 0xA0))


def encode_page(text: str) -> bytes:
    """A page as the converter takes it: Windows-1252 bytes, every character
    the table lacks as a decimal numeric reference ("&#937;"), as the
    converter's UTF-8 entry writes them. A lone surrogate is no character
    at all and is refused (ValueError), as invalid UTF-8 is."""
    if text.isascii():
        return text.encode("ascii")
    try:
        data = text.encode("latin-1")
    except UnicodeEncodeError:
        pass
    else:
        if len(data.translate(None, _C1_BYTES)) == len(data):
            return data
    try:
        text.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError("a lone surrogate (U+%04X) at index %d is not text"
                         % (ord(text[error.start]), error.start)) from None
    return codecs.charmap_encode(text, "xmlcharrefreplace", _ENCODING_MAP)[0]


def encode_strict(text: str, name: str) -> bytes:
    """Text that must be Windows-1252 as it stands (a key, an option value, a
    text to encrypt); raises ValueError naming name and the first character
    the table lacks."""
    try:
        return codecs.charmap_encode(text, "strict", _ENCODING_MAP)[0]
    except UnicodeEncodeError as error:
        raise ValueError("%s: a character Windows-1252 lacks (%r) at index %d"
                         % (name, text[error.start], error.start)) from None


def encode_lenient(text: str) -> bytes:
    """Text that the library checks itself (hexadecimal digits): a character
    the table lacks becomes "?", which the library refuses as any other
    character that is no digit."""
    return codecs.charmap_encode(text, "replace", _ENCODING_MAP)[0]


def decode(data: bytes) -> str:
    """Windows-1252 bytes as text. Never fails: every byte has a character."""
    if data.isascii():
        return data.decode("ascii")
    return codecs.charmap_decode(data, "strict", DECODING_TABLE)[0]
