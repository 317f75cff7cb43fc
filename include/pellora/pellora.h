/* Pellora: the library's C interface.
 *
 * Flat exports that a web-application host calls one at a time: wiki markup
 * to HTML (WikiToHtml, and WikiToHtmlSized for callers that need a bound),
 * AES-128 text encryption to hexadecimal text, session identifier
 * records, and text between UTF-8 and Windows-1252. Most share one
 * process-wide configuration; WikiToHtmlConfigured, EncryptSessionIdWith
 * and DecryptSessionIdWith take what they need from their arguments
 * instead, touch no process-wide configuration and may be called from any
 * number of threads at once, as may AESEncrypt, AESDecrypt,
 * Utf8ToWindows1252Sized and Windows1252ToUtf8Sized.
 * Every buffer is owned by the caller; the library keeps no pointer to it
 * after a call returns.
 * This header compiles as C and C++; pellora.hpp has the C++ interface,
 * which keeps no process-wide state. */
#ifndef PELLORA_PELLORA_H
#define PELLORA_PELLORA_H

#include <stddef.h>
#include <stdint.h>

/* Calling convention: the Windows API's (callee pops) on 32-bit Windows,
 * the platform's ordinary one elsewhere. */
#if defined(_WIN32) && defined(__i386__) || defined(_WIN32) && defined(_M_IX86)
#define PELLORA_CALL __stdcall
#else
#define PELLORA_CALL
#endif

/* Symbol visibility. On Windows the export table (names and ordinals) comes
 * from a module-definition file, so nothing is marked here. */
#if defined(_WIN32)
#define PELLORA_API
#elif defined(PELLORA_BUILDING_LIBRARY) && (defined(__GNUC__) || defined(__clang__))
#define PELLORA_API __attribute__((visibility("default")))
#else
#define PELLORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The 644-byte configuration record that InitWikiPage installs. Text fields
 * are fixed text fields: the bytes before the first zero byte, or the whole
 * field when it holds no zero byte. */
typedef struct WikiConfig {
  char ServerName[80]; /* own server: session-identifier links, "[/" links, key of session ids */
  char IconPath[120];  /* put in front of every icon and emoticon image file name */
  char SpareIconPath[120];  /* carried only */
  char SessionId[120];      /* appended to links to the own server after "&SessionID=" */
  char BaseUrl[120];        /* carried only */
  char WikiName[80];        /* carried only */
  uint8_t ReservedFlag;     /* carried only */
  uint8_t SessionIdInLinks; /* 1: bracketed links to the own server carry SessionId */
  uint8_t AttachmentIcons;  /* bracketed links: 0 none, 1 icon after the text, 2 before it */
  uint8_t Emoticons;        /* 1: emoticon codes become images; any other value: text */
} WikiConfig;

/* The 128-byte session-identifier record, rewritten in place. */
typedef struct SessionIdRecord {
  int32_t FirstNumber;  /* least significant byte first */
  int32_t SecondNumber; /* least significant byte first */
  char CipherText[120]; /* fixed text field: the hexadecimal ciphertext */
} SessionIdRecord;

#ifdef __cplusplus
#define PELLORA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PELLORA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

PELLORA_STATIC_ASSERT(sizeof(WikiConfig) == 644, "WikiConfig is 644 bytes");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, ServerName) == 0, "ServerName at 0");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, IconPath) == 80, "IconPath at 80");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, SpareIconPath) == 200, "SpareIconPath at 200");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, SessionId) == 320, "SessionId at 320");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, BaseUrl) == 440, "BaseUrl at 440");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, WikiName) == 560, "WikiName at 560");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, ReservedFlag) == 640, "ReservedFlag at 640");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, SessionIdInLinks) == 641, "SessionIdInLinks at 641");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, AttachmentIcons) == 642, "AttachmentIcons at 642");
PELLORA_STATIC_ASSERT(offsetof(WikiConfig, Emoticons) == 643, "Emoticons at 643");
PELLORA_STATIC_ASSERT(sizeof(SessionIdRecord) == 128, "SessionIdRecord is 128 bytes");
PELLORA_STATIC_ASSERT(offsetof(SessionIdRecord, FirstNumber) == 0, "FirstNumber at 0");
PELLORA_STATIC_ASSERT(offsetof(SessionIdRecord, SecondNumber) == 4, "SecondNumber at 4");
PELLORA_STATIC_ASSERT(offsetof(SessionIdRecord, CipherText) == 8, "CipherText at 8");

/* Converts the zero-terminated wiki page in PageBuffer to HTML and writes the
 * HTML, with one zero byte, over it. There is no bound: PageBuffer must have
 * room for the whole HTML, which is as a rule longer than the page. A null
 * CellClass reads as the empty text; it is written unescaped into the class
 * attribute of every table cell. Only whether UnderlineLinks is null matters:
 * non-null renders links as underlined text without anchors. An empty page
 * gives a fixed error text. If memory runs out, PageBuffer is left holding
 * the empty text (a zero byte first), never the unconverted page. Always
 * returns 1. */
PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks);

/* Converts the zero-terminated wiki page in Page as WikiToHtml does (same
 * configuration, CellClass and UnderlineLinks) and writes at most OutputSize
 * bytes of the HTML to Output, snprintf-style: the first OutputSize - 1
 * bytes of the HTML and a zero byte, so Output is always terminated when
 * OutputSize > 0, and no byte after that zero byte is written. Returns the
 * length of the whole HTML without its terminator; the HTML is complete only
 * when that is less than OutputSize, otherwise call again with a buffer of
 * the returned length + 1. The page is read before anything is written, so
 * Output may be Page's own buffer. Output may be null when OutputSize is 0
 * (only the length is returned). Returns -1, and writes nothing, for a null
 * Page or a null Output with OutputSize > 0; -1 with Output set to the empty
 * text (when OutputSize > 0) if memory runs out or the HTML is longer than
 * INT32_MAX bytes. */
PELLORA_API int32_t PELLORA_CALL WikiToHtmlSized(const char* Page, const char* CellClass,
                                                 const void* UnderlineLinks, char* Output,
                                                 size_t OutputSize);

/* Converts Page as WikiToHtmlSized does, with the same arguments, result
 * and rules for Output and OutputSize, but under *Config instead of the
 * process-wide configuration, which it neither reads nor writes. Returns -1,
 * and writes nothing, for a null Config. Reentrant: threads may convert at
 * once, each under its own configuration or sharing one that no call
 * changes meanwhile. What it derives from a record is kept, with a copy of
 * the record, for the next call with a record of the same bytes. */
PELLORA_API int32_t PELLORA_CALL WikiToHtmlConfigured(const WikiConfig* Config, const char* Page,
                                                      const char* CellClass,
                                                      const void* UnderlineLinks, char* Output,
                                                      size_t OutputSize);

/* Copies exactly 644 bytes from Config into the process-wide configuration,
 * replacing every field. Nothing is checked. Always returns 0. */
PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config);

/* Encrypts the zero-terminated PlainText under KeyText with AES-128 in ECB
 * mode and writes the hexadecimal ciphertext and one zero byte to Output.
 * The key is the first 16 bytes of KeyText, filled up with zero bytes when it
 * is shorter. The ciphertext is 8 upper-case digits of the plaintext length
 * (least significant byte first, not encrypted) and 32 digits per 16-byte
 * block, the last block filled up with zero bytes; Output must hold
 * 8 + 32 * ceil(n / 16) + 1 bytes for a plaintext of n bytes. Null inputs
 * read as empty texts. Nothing authenticates the ciphertext.
 * Returns 0 on success; 7 for an empty plaintext, Output untouched; 1 with
 * Output untouched if memory runs out. A null Output receives nothing. */
PELLORA_API int32_t PELLORA_CALL AESEncrypt(const char* PlainText, const char* KeyText,
                                            char* Output);

/* Decrypts the hexadecimal CipherText (digits of either case; an odd last
 * digit stands for a byte of its own) under KeyText into Output: the
 * plaintext up to its first zero byte, and one zero byte. Output must hold
 * ceil(L / 2) - 3 bytes for L digits (L at least 7). The length field is not
 * checked and a wrong key is not detected (result 0, garbled text).
 * Returns 0 on success;
 *   1 when nothing, or no whole number of blocks, follows the length field
 *     (Output set to the empty text), or when the text has 1 to 6 digits,
 *     too few for the length field (Output untouched);
 *   7 for an empty text and 8 for a character that is not a hexadecimal
 *     digit (Output untouched).
 * 1 with Output untouched also if memory runs out. A null Output receives
 * nothing. */
PELLORA_API int32_t PELLORA_CALL AESDecrypt(const char* CipherText, const char* KeyText,
                                            char* Output);

/* Encrypts the text FIRST?SECOND of the record's two numbers (decimal) as
 * AESEncrypt does, with the configured ServerName as key text, read on every
 * call. Writes the hexadecimal text and two zero bytes into CipherText (the
 * rest of the field is kept) and the text and one zero byte into the
 * configuration's SessionId, where the converter appends it to links to the
 * own server. The numbers are not changed. Returns 0; 1 for a null Record or
 * if memory runs out (nothing written). */
PELLORA_API int32_t PELLORA_CALL EncryptSessionId(SessionIdRecord* Record);

/* Decrypts the record's CipherText (at most 120 characters) under the
 * configured ServerName into its two numbers: the integers before and after
 * the first "?" of the plaintext, -1 for each one missing or unparsable and
 * both -1 when decryption fails. A plaintext without "?" replaces CipherText
 * (followed by two zero bytes). The configuration's SessionId then receives
 * CipherText as it reads: the identifier as the host passed it, or that
 * plaintext; a text of 120 characters fills the field with no terminator.
 * Returns 0 when neither number is -1, 1 otherwise; 1 for a null Record
 * (nothing written) or if memory runs out (both numbers -1, nothing else
 * written). */
PELLORA_API int32_t PELLORA_CALL DecryptSessionId(SessionIdRecord* Record);

/* EncryptSessionId and DecryptSessionId keyed by ServerName (a zero-terminated
 * text; null reads as the empty text) instead of the configured one: the same
 * results and the same changes to *Record, and nothing stored anywhere else.
 * The session identifier for the caller's own configuration's SessionId is
 * the record's CipherText as it reads after the call (up to its first zero
 * byte, or all 120 bytes when it holds none). Reentrant. */
PELLORA_API int32_t PELLORA_CALL EncryptSessionIdWith(const char* ServerName,
                                                      SessionIdRecord* Record);
PELLORA_API int32_t PELLORA_CALL DecryptSessionIdWith(const char* ServerName,
                                                      SessionIdRecord* Record);

/* Text between UTF-8 and the Windows-1252 bytes the other entries take,
 * with the library's own mapping of all 256 byte values: 0x80-0x9F are the
 * characters Windows-1252 gives them, the five it leaves undefined (0x81,
 * 0x8D, 0x8F, 0x90, 0x9D) the control characters of the same number, every
 * other byte the character of its number. Both convert exactly Size bytes
 * at Text (a zero byte is a character like any other; Text may be null
 * when Size is 0) and write at most OutputSize bytes to Output
 * snprintf-style, as WikiToHtmlSized does: the first OutputSize - 1 bytes
 * and a zero byte. They return the length of the whole result without its
 * terminator, which is complete only when less than OutputSize; Output may
 * be null when OutputSize is 0, and may be Text's own buffer. Reentrant.
 * On any negative result Output is set to the empty text (when
 * OutputSize > 0), except for the null arguments of -1, which leave it
 * untouched. */
/* The negative results: a null Text or Output (with a size), out of memory
 * or a result longer than INT32_MAX; and of Utf8ToWindows1252Sized only, a
 * text that is not UTF-8 and a character without a byte. */
#define PELLORA_TEXT_FAILED (-1)
#define PELLORA_TEXT_INVALID_UTF8 (-2)
#define PELLORA_TEXT_UNMAPPABLE (-3)

/* UTF-8 text as Windows-1252 bytes. A character Windows-1252 lacks becomes
 * a decimal numeric reference ("&#937;") when References is non-zero, as
 * pages are converted; when References is 0 it is refused (a key, or a text
 * to encrypt, where a reference would mean nothing). Not UTF-8: a byte that
 * starts no sequence, a sequence cut short, an overlong form, a surrogate,
 * anything above U+10FFFF. For PELLORA_TEXT_INVALID_UTF8 and
 * PELLORA_TEXT_UNMAPPABLE a non-null FailedAt receives the byte offset in
 * Text of the offending sequence; it is not written otherwise. The result
 * is at most 3.5 times Size bytes with references, at most Size without. */
PELLORA_API int32_t PELLORA_CALL Utf8ToWindows1252Sized(const char* Text, size_t Size,
                                                        int32_t References, char* Output,
                                                        size_t OutputSize, size_t* FailedAt);

/* Windows-1252 bytes as UTF-8: never fails but for -1, since every byte has
 * a character. The result is at most 3 times Size bytes. */
PELLORA_API int32_t PELLORA_CALL Windows1252ToUtf8Sized(const char* Text, size_t Size, char* Output,
                                                        size_t OutputSize);

#ifdef __cplusplus
}
#endif

#endif /* PELLORA_PELLORA_H */
