// Pellora command-line program: UTF-8 and Windows-1252.
//
// The library works on Windows-1252 bytes; most pages written today are
// UTF-8. These conversions let `pellora wiki --encoding utf-8` hand the
// converter Windows-1252 and give its HTML back as UTF-8.
//
// The mapping is one-to-one on the 256 byte values: bytes 0x00-0x7F and
// 0xA0-0xFF are the Unicode characters of the same number, 0x80-0x9F the
// characters Windows-1252 assigns them (0x80 the euro sign, 0x99 the trade
// mark sign, ...), and the five bytes Windows-1252 leaves undefined, 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, the control characters U+0081, U+008D, U+008F,
// U+0090 and U+009D, so that they too survive the way there and back. The
// other 27 control characters U+0080-U+009F have no byte: like every other
// character Windows-1252 lacks they become references, which HTML reads as
// the Windows-1252 characters of those numbers; no page has a use for them.
#ifndef PELLORA_TOOLS_TEXT_ENCODING_H
#define PELLORA_TOOLS_TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::tool {

// The Unicode character of a Windows-1252 byte.
char32_t Windows1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a Unicode character, if it has one.
std::optional<unsigned char> CodePointToWindows1252(char32_t codePoint);

// Windows-1252 bytes as UTF-8. Never fails: every byte has a character.
std::string Windows1252ToUtf8(std::string_view bytes);

// How a character that Windows-1252 lacks is treated.
enum class Unmappable {
  kReference,  // written as a decimal numeric character reference, "&#937;"
  kRefuse,     // ends the conversion, unmappableAt set
};

// A UTF-8 text turned into Windows-1252. On failure bytes holds what came
// before the offending character.
struct Utf8Conversion {
  std::string bytes;
  // Offset of the first byte of the first sequence that is not UTF-8.
  std::optional<std::size_t> invalidAt;
  // With Unmappable::kRefuse: offset of the first character Windows-1252 lacks.
  std::optional<std::size_t> unmappableAt;
};

// UTF-8 to Windows-1252. Not UTF-8: a byte that starts no sequence, a
// sequence cut short, an overlong form, a surrogate (U+D800-U+DFFF) and
// anything above U+10FFFF.
Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable);

// UTF-8 with every sequence that is not UTF-8 written as U+FFFD; for labels
// such as a document title, where refusing would help no one.
std::string SanitiseUtf8(std::string_view text);

// The length of the UTF-8 byte order mark at the start of text: 3 or 0.
std::size_t Utf8BomLength(std::string_view text);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_TEXT_ENCODING_H
