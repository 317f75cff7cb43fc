"""Pellora from Python: wiki markup to HTML, AES-128 text encryption and
session identifiers, through the shared library's reentrant C exports.

    import pellora
    pellora.to_html("**Hello** :-) there, \u03a9", emoticons=True)
    # '<b>Hello</b><img src="images/emoticon-smile.gif" ...>there, &#937;<br>\\r\\n'
    lib = pellora.Library(server_name="wiki.example.org", emoticons=True)
    lib.convert(b"**Hello**")                      # bytes in, bytes out (Windows-1252)
    hex_text = pellora.encrypt_text("secret", "key")
    pellora.decrypt_text(hex_text, "key")          # 'secret'
    session_id = lib.encrypt_session_id(42, 7)     # keyed by the configured server name
    lib.decrypt_session_id(session_id)             # (42, 7)

An emoticon code needs a space after it (or the end of the line) to become an
image, as ":-)" above does.

Text: the library works on Windows-1252 bytes, with its own mapping of all
256 byte values (the five that Windows-1252 leaves undefined stand for the
control characters of the same number; Python's cp1252 codec refuses them).
A str page gives a str: characters Windows-1252 lacks go in as numeric
references ("&#937;"), as `pellora wiki --encoding utf-8` writes them. Bytes
give bytes. The ciphertext of encrypt_text comes in the type of the text, and
decrypt_text gives the plaintext in the type of the ciphertext, so a text
comes back in the type it went in. A str key, option value or text to
encrypt must hold only characters of Windows-1252 (ValueError otherwise).
Texts end at their first zero, as the C exports read them.

Options are make_config's keywords, named and valued as the pellora
program's options: attachment_icons="after" for --attachment-icons after,
emoticons=True or "on" or 1; a one-byte field takes any number 0 to 255.

Errors: a failure code of the library raises PelloraError, a ValueError, with
.code and .reason; a value out of range raises ValueError naming the option.

A Library holds its own configuration, a WikiConfig value passed to the
library on every call; nothing is installed process-wide, so Libraries with
different configurations do not see each other's. Threads may share a
Library: conversions take no lock, and since ctypes releases the interpreter
lock during the call they run in parallel. The session functions replace the
configuration with a copy holding the new SessionId, so a conversion running
meanwhile sees the configuration before or after the change, never half of
it. The module's functions use a Library of their own and keep nothing
between calls.

The shared library is the one shipped inside this package, unless the
argument of Library or the environment variable PELLORA_LIBRARY names
another; without either, the system's library search is the last resort.
"""

from ._core import (ICONS_AFTER, ICONS_BEFORE, ICONS_NONE, Library, PelloraError,
                    SessionIdRecord, WikiConfig, bundled_library, decrypt_session_id,
                    decrypt_text, encrypt_session_id, encrypt_text, make_config, to_html)

try:
    from ._version import __version__
except ImportError:  # the source folder, where the build has written none
    from ._core import source_version as _source_version
    __version__ = _source_version()
    del _source_version

__all__ = ["to_html", "encrypt_text", "decrypt_text", "encrypt_session_id",
           "decrypt_session_id", "Library", "make_config", "WikiConfig", "SessionIdRecord",
           "PelloraError", "bundled_library", "ICONS_NONE", "ICONS_AFTER", "ICONS_BEFORE",
           "__version__"]
