// Pellora: UTF-8 and Windows-1252.
#include "text/encoding.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "pellora/pellora.hpp"

namespace pellora {

namespace {

// Bytes 0x80-0x9F. The five that Windows-1252 leaves undefined stand for the
// control characters of the same number.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Appends the shortest UTF-8 form of c, 1 to 4 bytes, without checking that c is a valid
// character; the callers here pass only mapped Windows-1252 bytes and U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The top 4 bits go into the lead byte and 6 into each of the two that follow: U+20AC becomes
    // E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the UTF-8 sequence at text[at]; on success sets c and the length.
bool DecodeUtf8(std::string_view text, std::size_t at, char32_t& c, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    c = lead;
    length = 1;
    return true;
  }
  // The smallest character that needs this length; a smaller result means an overlong form.
  char32_t minimum;
  // The lead byte settles the length and gives the top bits of c. C0 and C1 are left out because
  // they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    minimum = 0x10000;
  } else {
    return false;  // a continuation byte, an overlong lead (C0, C1) or F5-FF
  }
  // Checked before the loop reads on, so a sequence cut off by the end of the text is refused
  // without touching bytes beyond it.
  if (text.size() - at < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  // Catches what the lead byte lets through: E0 80 80 decodes to 0, below its minimum of 0x800; ED
  // A0 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000, past the last Unicode character.
  return c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The number of ASCII bytes from text[at] on.
std::size_t AsciiRun(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - at;
}

}  // namespace

namespace text {

char32_t Windows1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighBytes[byte - 0x80];
  return byte;
}

std::optional<unsigned char> CodePointToWindows1252(char32_t codePoint) {
  // Outside 0x80-0x9F a byte and its character have the same number. Within that range only the
  // table decides: U+0081 is found at entry 1 and gives 0x81, U+20AC at entry 0 gives 0x80.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<unsigned char>(codePoint);
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighBytes[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace text

using text::CodePointToWindows1252;
using text::Windows1252ToCodePoint;

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // An eighth more is only an estimate, as a non-ASCII byte grows to 2 or 3 bytes; the string
  // still grows when it falls short.
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Runs of ASCII, most of a page, are copied whole.
    const std::size_t run = AsciiRun(bytes, at);
    out.append(bytes.substr(at, run));
    at += run;
    // The run ended either at the end of the text or at a byte of 0x80 or above, which is mapped
    // on its own.
    if (at < bytes.size())
      AppendUtf8(out, Windows1252ToCodePoint(static_cast<unsigned char>(bytes[at++])));
  }
  return out;
}

Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable) {
  Utf8Conversion result;
  result.Bytes.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t run = AsciiRun(utf8, at);
    result.Bytes.append(utf8.substr(at, run));
    at += run;
    if (at == utf8.size()) break;
    char32_t c;
    std::size_t length;
    if (!DecodeUtf8(utf8, at, c, length)) {
      // Bytes keeps what was converted before this offset, so a caller must look at InvalidAt
      // before taking the result as complete.
      result.InvalidAt = at;
      return result;
    }
    if (const std::optional<unsigned char> byte = CodePointToWindows1252(c)) {
      result.Bytes += static_cast<char>(*byte);
    } else if (unmappable == Unmappable::Refuse) {
      result.UnmappableAt = at;
      return result;
    } else {
      // A decimal character reference, plain ASCII in the output: U+4E2D becomes "&#20013;".
      result.Bytes += "&#";
      result.Bytes += std::to_string(static_cast<std::uint32_t>(c));
      result.Bytes += ';';
    }
    at += length;
  }
  return result;
}

std::string SanitiseUtf8(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c;
    std::size_t length;
    if (DecodeUtf8(text, at, c, length)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      AppendUtf8(out, 0xFFFD);
      // Only one byte is skipped, so a valid sequence right behind a broken one is kept: E2 82 41
      // gives two replacement characters and then "A".
      ++at;
    }
  }
  return out;
}

Utf8Conversion Utf8PageToWindows1252(std::string_view page) {
  // The page ends at its first zero byte; without one, find gives npos and substr keeps the whole
  // view.
  page = page.substr(0, page.find('\0'));
  const std::size_t bom = Utf8BomLength(page);
  Utf8Conversion result = Utf8ToWindows1252(page.substr(bom), Unmappable::Reference);
  // The conversion counted from behind the byte order mark; adding its length makes the offset
  // count from the start of the page.
  if (result.InvalidAt) *result.InvalidAt += bom;
  return result;
}

}  // namespace pellora
