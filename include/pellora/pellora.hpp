// Pellora: the library's C++ interface.
//
// The same operations as the C exports in pellora.h, with values instead of
// caller buffers and without the process-wide configuration: every function
// takes the configuration it needs as an argument and keeps nothing between
// calls, so any number of threads may call them at once, each with its own
// configuration (or sharing one read-only). A Converter holds a configuration
// and what is derived from it, for hosts that convert many pages under one.
//
// Texts are bytes (std::string, std::string_view), Windows-1252 for pages
// and HTML; the UTF-8 entries at the end take and give UTF-8. Every result
// is returned by value and owned by the caller. No function throws except as
// stated; all of them may throw std::bad_alloc when memory runs out.
//
// Needs C++17. The functions live in the shared library libPellora2.so
// beside the C exports (its export list names them); a program compiles
// against this header and links Pellora2, built with the same C++ standard
// library. Pellora2.dll exports only the C functions.
#ifndef PELLORA_PELLORA_HPP
#define PELLORA_PELLORA_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "pellora/version.h"

namespace pellora {

// The release version of the library this program runs with, "1.1.0"
// (MAJOR.MINOR.PATCH): PELLORA_VERSION_STRING of the library's own build,
// which differs from the header's when a program runs with another build of
// the shared library than it was compiled against.
PELLORA_API std::string_view Version() noexcept;

// Values of the record's one-byte switches (SessionIdInLinks, Emoticons).
// Any byte is a value of this type: every value other than On acts as Off
// and is kept unchanged through FromRecord and ToRecord.
enum class Flag : std::uint8_t { Off = 0, On = 1 };

// Where bracketed links show the icon of their file type (AttachmentIcons).
// As with Flag, every byte is a value: the unnamed ones show no icon and are
// kept unchanged.
enum class IconPlacement : std::uint8_t { None = 0, After = 1, Before = 2 };

// The configuration of the converter, as values: the fields of the 644-byte
// WikiConfig record under the same names. A default-constructed value holds
// the defaults the library installs when it is loaded.
//
// Every text has the capacity of its record field (the byte counts below);
// a text of exactly that many bytes fills the field with no zero byte. A
// text holding a zero byte is refused by ToRecord (the converter would stop
// reading it there).
struct Configuration {
  std::string ServerName = "localhost";   // 80 bytes; own server: session identifiers, "[/" links
  std::string IconPath = "images/";       // 120 bytes; put in front of every image file name
  std::string SpareIconPath = "images/";  // 120 bytes; carried only
  std::string SessionId;                  // 120 bytes; appended after "&SessionID="
  std::string BaseUrl = "http://localhost/";  // 120 bytes; carried only
  std::string WikiName = "wiki";              // 80 bytes; carried only
  std::uint8_t ReservedFlag = 0;              // carried only
  Flag SessionIdInLinks = Flag::Off;  // On: bracketed links to the own server carry SessionId
  IconPlacement AttachmentIcons = IconPlacement::None;
  Flag Emoticons = Flag::Off;  // On: emoticon codes become images

  // The values of a record. Each text is the field's bytes before its first
  // zero byte, or the whole field when it holds none; bytes after the first
  // zero byte are not kept (the converter never reads them). The four
  // one-byte fields are kept as they are, whatever their value. So
  // ToRecord(FromRecord(r)) gives back r byte for byte whenever each of r's
  // text fields holds only zero bytes after its first zero byte.
  PELLORA_API static Configuration FromRecord(const WikiConfig& record);

  // The record of these values: each text copied into its field and the
  // rest of the field filled with zero bytes. Builds nothing and throws
  // std::invalid_argument when a text holds a zero byte
  // ("pellora::Configuration::ServerName holds a zero at index 3"), and
  // std::length_error when one is longer than its field ("... is longer
  // than 80 bytes").
  PELLORA_API WikiConfig ToRecord() const;
};

inline bool operator==(const Configuration& a, const Configuration& b) {
  return a.ServerName == b.ServerName && a.IconPath == b.IconPath &&
         a.SpareIconPath == b.SpareIconPath && a.SessionId == b.SessionId &&
         a.BaseUrl == b.BaseUrl && a.WikiName == b.WikiName && a.ReservedFlag == b.ReservedFlag &&
         a.SessionIdInLinks == b.SessionIdInLinks && a.AttachmentIcons == b.AttachmentIcons &&
         a.Emoticons == b.Emoticons;
}
inline bool operator!=(const Configuration& a, const Configuration& b) { return !(a == b); }

// How links are written.
enum class LinkStyle {
  Anchors,     // <a href="...">text</a>
  Underlined,  // <u>text</u>, no anchors
};

// Converts one page of wiki markup into an HTML fragment, byte for byte as
// WikiToHtml does under the same configuration. The page ends at its first
// zero byte, if it holds one; the empty page gives the text
// "<br>Pellora Format Parsing Error, no content passed.<br>". cellClass
// (up to its first zero byte) goes unescaped into the class attribute of
// every table cell, so it must come from the host, not from a page.
// The record overload reads the record and nothing else; the Configuration
// overload builds the record first, throwing as ToRecord does, and throws
// std::invalid_argument for a cellClass holding a zero byte ("cellClass holds
// a zero at index 3") rather than cut it there. Hosts that convert many
// pages under one configuration can build the record once with ToRecord.
PELLORA_API std::string ConvertPage(std::string_view page, const WikiConfig& config,
                                    std::string_view cellClass = {},
                                    LinkStyle links = LinkStyle::Anchors);
PELLORA_API std::string ConvertPage(std::string_view page, const Configuration& config,
                                    std::string_view cellClass = {},
                                    LinkStyle links = LinkStyle::Anchors);

// A converter for many pages under one configuration, cell class and link
// style, given once: what the conversion derives from them (the session
// identifier's escaped suffix, the start of links to the own server, the
// table cells' markup) is worked out when the Converter is made, not again
// for every page as ConvertPage does. Its HTML is byte for byte that of
// ConvertPage with the same arguments.
//
// It keeps copies, not references: the record or Configuration and the cell
// class may change or go away once it is made (a changed record needs a new
// Converter). Converting leaves it unchanged, so any number of threads may
// convert with one Converter at once. Copies are cheap and share what was
// derived.
//
//   const pellora::Converter converter(record, "grid");
//   for (const std::string& page : pages) serve(converter.Convert(page));
class Converter {
 public:
  PELLORA_API explicit Converter(const WikiConfig& config, std::string_view cellClass = {},
                                 LinkStyle links = LinkStyle::Anchors);
  // Builds the record first, throwing as Configuration::ToRecord does, and
  // refuses a cellClass holding a zero byte as ConvertPage does.
  PELLORA_API explicit Converter(const Configuration& config, std::string_view cellClass = {},
                                 LinkStyle links = LinkStyle::Anchors);

  // The HTML of page, as ConvertPage gives it.
  PELLORA_API std::string Convert(std::string_view page) const;

  // The same written into the outputSize bytes at output as WikiToHtmlSized
  // writes it: the first outputSize - 1 bytes of the HTML and one zero byte,
  // nothing after it (nothing at all for an outputSize of 0, when output may
  // be null). Returns the length of the whole HTML, which is complete when
  // that is less than outputSize; otherwise call again with the length + 1
  // bytes. Output may hold the page itself: the page is read before the
  // HTML overwrites it. For a host that keeps its output memory from page
  // to page, the conversion at the least cost.
  PELLORA_API std::size_t ConvertInto(std::string_view page, char* output,
                                      std::size_t outputSize) const;

 private:
  struct Settings;
  std::shared_ptr<const Settings> settings_;
};

// Result codes of EncryptText and DecryptText, the numbers AESEncrypt and
// AESDecrypt return.
enum class CryptCode : std::int32_t {
  Ok = 0,
  // Decryption: the text holds the length field but no whole number of
  // blocks after it (Text is the empty text), or has 1 to 6 digits, too few
  // for the length field (no Text).
  NoWholeBlocks = 1,
  EmptyInput = 7,  // no Text
  NotHex = 8,      // a character that is not a hexadecimal digit; no Text
};

struct CryptResult {
  CryptCode Code;
  // The result text; none where the C export leaves its output buffer
  // untouched.
  std::optional<std::string> Text;
};

// Encrypts every byte of plainText (zero bytes included) with AES-128 in ECB
// mode. The key is the first 16 bytes of keyText, filled up with zero bytes
// when shorter. Text: 8 upper-case hexadecimal digits of the plaintext
// length (least significant byte first, not encrypted), then 32 digits per
// 16-byte block, the last block filled up with zero bytes: EncryptedSize(n)
// characters for n bytes. Ok, or EmptyInput for an empty plainText. Throws
// std::length_error for a text of 2^31 bytes or more. Nothing authenticates
// the ciphertext.
PELLORA_API CryptResult EncryptText(std::string_view plainText, std::string_view keyText);

// Decrypts hexadecimal text from EncryptText (digits of either case; an odd
// last digit stands for a byte of its own). Text: the plaintext up to its
// first zero byte, at most DecryptedSizeBound(cipherHex.size()) bytes. The
// length field is not checked and a wrong key is not detected: Ok with a
// garbled text. Codes as listed at CryptCode.
PELLORA_API CryptResult DecryptText(std::string_view cipherHex, std::string_view keyText);

// Characters of the ciphertext of a plaintext of plainSize bytes:
// 8 + 32 * ceil(plainSize / 16). AESEncrypt's output needs one more byte.
constexpr std::size_t EncryptedSize(std::size_t plainSize) {
  return 8 + 32 * ((plainSize + 15) / 16);
}

// The most bytes of plaintext that hexDigits digits decrypt to:
// ceil(hexDigits / 2) - 4, or 0 for fewer than 8 digits. AESDecrypt's output
// needs one more byte.
constexpr std::size_t DecryptedSizeBound(std::size_t hexDigits) {
  return (hexDigits + 1) / 2 > 4 ? (hexDigits + 1) / 2 - 4 : 0;
}

// Result codes of the session-identifier operations, the numbers
// DecryptSessionId returns.
enum class SessionCode : std::int32_t {
  Ok = 0,
  NumberMissing = 1,  // a number could not be recovered; it reads -1
};

// Encrypts the record's two numbers as the text FIRST?SECOND (decimal) with
// EncryptText, serverName as key text. Writes the hexadecimal text and two
// zero bytes into CipherText (the rest of the field is kept); the numbers
// stay. Returns the text: the session identifier the host puts into the
// configuration's SessionId (EncryptSessionId does that with the
// process-wide record). At most 72 characters.
PELLORA_API std::string EncryptSessionRecord(SessionIdRecord& record, std::string_view serverName);

struct SessionResult {
  SessionCode Code;
  // What CipherText reads after the call: the session identifier for the
  // configuration's SessionId. At most 120 bytes.
  std::string SessionId;
};

// Decrypts the record's CipherText (up to its first zero byte, at most 120
// characters) with serverName as key text into its two numbers: the
// integers before and after the first "?" of the plaintext, -1 for each one
// missing or unparsable, both -1 when decryption fails. A plaintext without
// "?" replaces CipherText (followed by two zero bytes, as far as the field
// has room). Ok when neither number is -1, NumberMissing otherwise.
PELLORA_API SessionResult DecryptSessionRecord(SessionIdRecord& record,
                                               std::string_view serverName);

// The same two operations without a record.
struct SessionNumbers {
  SessionCode Code;
  std::int32_t First;
  std::int32_t Second;
};

// The session identifier of the two numbers under serverName, as
// EncryptSessionRecord writes it.
PELLORA_API std::string EncryptSessionNumbers(std::int32_t first, std::int32_t second,
                                              std::string_view serverName);

// The two numbers of a session identifier, as DecryptSessionRecord reads
// them from a record holding it in CipherText. An identifier longer than
// the record's 120-character field gives NumberMissing, both numbers -1.
PELLORA_API SessionNumbers DecryptSessionNumbers(std::string_view sessionId,
                                                 std::string_view serverName);

// HTML escaping and integer reading as the library does them, shared with
// hosts and tools that build HTML around its output or read its numbers.

// text with "&", "<", ">" and "\"" written as "&amp;", "&lt;", "&gt;" and
// "&quot;", every other byte as it is: how the converter writes the session
// identifier into links. The result is safe as element content and inside a
// double-quoted attribute value.
PELLORA_API std::string EscapeHtml(std::string_view text);

// The signed 32-bit integer that text spells, or none: leading spaces (code
// 32), then an optional sign and decimal digits in range, or a prefix "$",
// "x", "X", "0x" or "0X" and one to eight significant hexadecimal digits
// taken as 32 bits (so "0xFFFFFFFF" is -1). Nothing may follow the last
// digit. The session operations read their two numbers this way.
PELLORA_API std::optional<std::int32_t> ParseInteger(std::string_view text);

// UTF-8 and Windows-1252. The library works on Windows-1252 bytes; these
// conversions let a host whose texts are UTF-8 hand the converter
// Windows-1252 and take its HTML back as UTF-8, as `pellora wiki` and the
// browser module do.
//
// The mapping is one-to-one on the 256 byte values: bytes 0x00-0x7F and
// 0xA0-0xFF are the Unicode characters of the same number, 0x80-0x9F the
// characters Windows-1252 assigns them (0x80 the euro sign, 0x99 the trade
// mark sign, ...), and the five bytes Windows-1252 leaves undefined, 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, the control characters U+0081, U+008D, U+008F,
// U+0090 and U+009D, so that they too survive the way there and back. The
// other 27 control characters U+0080-U+009F have no byte.
//
// Not UTF-8: a byte that starts no sequence, a sequence cut short, an
// overlong form, a surrogate (U+D800-U+DFFF) and anything above U+10FFFF.

// What becomes of a character that Windows-1252 lacks.
enum class Unmappable {
  Reference,  // written as a decimal numeric character reference, "&#937;"
  Refuse,     // ends the conversion, UnmappableAt set
};

struct Utf8Conversion {
  // The Windows-1252 bytes; on failure those of the characters before the
  // offending one.
  std::string Bytes;
  // Byte offset of the first sequence that is not UTF-8.
  std::optional<std::size_t> InvalidAt;
  // With Unmappable::Refuse: byte offset of the first character that
  // Windows-1252 lacks.
  std::optional<std::size_t> UnmappableAt;
};

// UTF-8 text as Windows-1252 bytes.
PELLORA_API Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable);

// A UTF-8 page as the converter takes it: the bytes before its first zero
// byte, without a byte order mark at the start, every character that
// Windows-1252 lacks written as a reference. InvalidAt counts from the
// start of page, byte order mark included.
PELLORA_API Utf8Conversion Utf8PageToWindows1252(std::string_view page);

// Windows-1252 bytes as UTF-8. Never fails: every byte has a character.
PELLORA_API std::string Windows1252ToUtf8(std::string_view windows1252);

// UTF-8 with every byte that begins no valid sequence written as U+FFFD; for
// labels such as a document title, where refusing would help no one.
PELLORA_API std::string SanitiseUtf8(std::string_view text);

// The length of the UTF-8 byte order mark at the start of text: 3 or 0.
constexpr std::size_t Utf8BomLength(std::string_view text) {
  return text.size() >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF' ? 3 : 0;
}

// The UTF-8 entries: ConvertPage, EncryptText and DecryptText for callers
// whose texts are UTF-8, with the conversions above. Each throws
// std::invalid_argument, and does nothing, for a text it cannot take; the
// message names the text and says why.

// A UTF-8 page converted as `pellora wiki --encoding utf-8` converts it: the
// page as Utf8PageToWindows1252 gives it (cut at its first zero byte, a byte
// order mark dropped, every character Windows-1252 lacks as a numeric
// reference such as "&#937;"), converted by ConvertPage, and the HTML back
// as UTF-8. The configuration and cellClass are the Windows-1252 bytes
// ConvertPage takes, refused as it refuses them. Throws
// std::invalid_argument for a page that is not UTF-8 ("the page: invalid
// UTF-8 at byte offset N", as pellora wiki says).
PELLORA_API std::string ConvertPageUtf8(std::string_view page, const WikiConfig& config,
                                        std::string_view cellClass = {},
                                        LinkStyle links = LinkStyle::Anchors);
PELLORA_API std::string ConvertPageUtf8(std::string_view page, const Configuration& config,
                                        std::string_view cellClass = {},
                                        LinkStyle links = LinkStyle::Anchors);

// EncryptText of a UTF-8 text under a UTF-8 key, both taken as Windows-1252
// bytes; DecryptTextUtf8 gives the text back as UTF-8, so that
// DecryptTextUtf8(EncryptTextUtf8(t, k).Text, k).Text is t. A numeric
// reference means nothing inside a ciphertext, so a character Windows-1252
// lacks is refused rather than written as one: std::invalid_argument ("the
// text: a character Windows-1252 lacks (U+03A9) at byte offset N"), as for
// a text that is not UTF-8 or holds a zero character (which decryption
// could not give back). Codes and Text otherwise as EncryptText.
PELLORA_API CryptResult EncryptTextUtf8(std::string_view plainText, std::string_view keyText);

// DecryptText under a UTF-8 key (refused as for EncryptTextUtf8), Text as
// UTF-8. cipherHex is hexadecimal digits; any other character gives
// NotHex, as for DecryptText.
PELLORA_API CryptResult DecryptTextUtf8(std::string_view cipherHex, std::string_view keyText);

}  // namespace pellora

#endif  // PELLORA_PELLORA_HPP
