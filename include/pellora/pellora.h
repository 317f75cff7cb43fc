/* Pellora: the library's C interface.
 *
 * Six flat exports that a web-application host calls one at a time: wiki
 * markup to HTML, AES-128 text encryption to hexadecimal text, and session
 * identifier records. Every buffer is owned by the caller; the library keeps
 * no pointer to it after a call returns. This header compiles as C and C++. */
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
  char ServerName[80];     /* own server: session-identifier links, "[/" links, key of session ids */
  char IconPath[120];      /* put in front of every icon and emoticon image file name */
  char SpareIconPath[120]; /* carried only */
  char SessionId[120];     /* appended to links to the own server after "&SessionID=" */
  char BaseUrl[120];       /* carried only */
  char WikiName[80];       /* carried only */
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
 * gives a fixed error text. Always returns 1. */
PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks);

/* Copies exactly 644 bytes from Config into the process-wide configuration,
 * replacing every field. Nothing is checked. Always returns 0. */
PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config);

/* Encrypts the zero-terminated PlainText under KeyText (its first 16 bytes,
 * zero-filled) with AES-128 in ECB mode and writes the hexadecimal ciphertext
 * and one zero byte to Output, which must hold 8 + 32 * ceil(n / 16) + 1 bytes
 * for a plaintext of n bytes. Null inputs read as empty texts.
 * Returns 0 on success, 7 for an empty plaintext (Output untouched). */
PELLORA_API int32_t PELLORA_CALL AESEncrypt(const char* PlainText, const char* KeyText,
                                            char* Output);

/* Decrypts the hexadecimal CipherText (either case) under KeyText into
 * Output, which must hold ceil(L / 2) - 3 bytes for L digits (L at least 7).
 * Returns 0 on success; 1 when the ciphertext holds no whole blocks after its
 * length field or is too short for one (Output set to the empty text when it
 * has at least 4 bytes, untouched otherwise); 7 for an empty text and 8 for a
 * character that is not a hexadecimal digit (Output untouched). */
PELLORA_API int32_t PELLORA_CALL AESDecrypt(const char* CipherText, const char* KeyText,
                                            char* Output);

/* Encrypts the record's two numbers under the configured ServerName into its
 * CipherText and into the configuration's SessionId. Returns 0. */
PELLORA_API int32_t PELLORA_CALL EncryptSessionId(SessionIdRecord* Record);

/* Decrypts the record's CipherText under the configured ServerName into its
 * two numbers (-1 for each one missing or unparsable) and stores the text in
 * the configuration's SessionId. Returns 0 when both numbers parsed, 1
 * otherwise. */
PELLORA_API int32_t PELLORA_CALL DecryptSessionId(SessionIdRecord* Record);

#ifdef __cplusplus
}
#endif

#endif /* PELLORA_PELLORA_H */
