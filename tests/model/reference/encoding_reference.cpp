// The Windows-1252/UTF-8 conversions a byte at a time.
#include "model/reference/encoding_reference.h"

#include <cstdint>

namespace pellora::reference {

namespace {

// Bytes 0x80-0x9F; the five Windows-1252 leaves undefined are the controls
// of the same number.
constexpr char32_t kHighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighBytes[byte - 0x80] : byte;
}

bool ByteOf(char32_t c, char& byte) {
  for (unsigned b = 0; b < 256; ++b) {
    if (CodePointOf(static_cast<unsigned char>(b)) == c) {
      byte = static_cast<char>(b);
      return true;
    }
  }
  return false;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

// The character whose UTF-8 form starts at text[at], and the form's length;
// false for a byte that starts no well-formed one (a continuation byte, a
// lead of an overlong form, a sequence cut short, a surrogate, a value above
// U+10FFFF).
bool Decode(std::string_view text, std::size_t at, char32_t& c, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    c = lead;
    length = 1;
    return true;
  }
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
  } else {
    return false;
  }
  if (at + length > text.size()) return false;
  c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  for (char b : bytes) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(b)));
  return out;
}

Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable) {
  Utf8Conversion result;
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c;
    std::size_t length;
    if (!Decode(utf8, at, c, length)) {
      result.InvalidAt = at;
      return result;
    }
    char byte;
    if (ByteOf(c, byte)) {
      result.Bytes += byte;
    } else if (unmappable == Unmappable::Refuse) {
      result.UnmappableAt = at;
      return result;
    } else {
      result.Bytes += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
    at += length;
  }
  return result;
}

}  // namespace pellora::reference
