// Pellora: UTF-8 and Windows-1252.
#include "text/encoding.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pellora/pellora.hpp"
#include "text/simd.h"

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

// How many of the sixteen bytes at p, from the first, are ASCII: 16 when all
// are. Two eight-byte words are tested for any byte's top bit at once; the
// first byte that has it is found from the lowest such bit (the first byte
// is the word's lowest on a little-endian machine, its highest elsewhere).
// Plain C++, so every build (the 32-bit DLL's, the browser module's) runs the
// same code. The converter's Sixteen (wiki/find_any.h, one movemask) measured
// no better here: 20 % faster from UTF-8 on all-ASCII text, 10 to 25 % slower
// on text with a byte in twenty or in four above 0x7F.
PELLORA_ALWAYS_INLINE unsigned AsciiPrefixOf16(const char* p) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080u;
  std::uint64_t first;
  std::uint64_t second;
  std::memcpy(&first, p, 8);
  std::memcpy(&second, p + 8, 8);
  first &= kTopBits;
  second &= kTopBits;
  if ((first | second) == 0) return 16;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return first != 0 ? static_cast<unsigned>(__builtin_ctzll(first)) / 8
                    : 8 + static_cast<unsigned>(__builtin_ctzll(second)) / 8;
#else
  unsigned k = 0;
  while (static_cast<unsigned char>(p[k]) < 0x80) ++k;
  return k;
#endif
}

// The end of the run of ASCII bytes that starts at text[at]: sixteen bytes
// at a time, the last few one at a time.
PELLORA_ALWAYS_INLINE std::size_t AsciiRunEnd(const char* text, std::size_t at, std::size_t size) {
  while (size - at >= 16) {
    const unsigned ascii = AsciiPrefixOf16(text + at);
    at += ascii;
    if (ascii < 16) return at;
  }
  while (at < size && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

// The UTF-8 form of every byte 0x80-0xFF: its bytes, then its length in the
// top byte.
struct HighByteForms {
  std::uint32_t form[128] = {};
  constexpr HighByteForms() {
    for (unsigned b = 0; b < 128; ++b) {
      const char32_t c = b < 0x20 ? kHighBytes[b] : 0x80 + b;
      if (c < 0x800) {
        form[b] = (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8) | (2u << 24);
      } else {
        form[b] = (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) |
                  ((0x80 | (c & 0x3F)) << 16) | (3u << 24);
      }
    }
  }
};
constexpr HighByteForms kHighByteForms{};

// Writes the UTF-8 form of a byte 0x80-0xFF at out (four bytes of room);
// its length.
PELLORA_ALWAYS_INLINE std::size_t PutHighByte(char* out, unsigned char byte) {
  const std::uint32_t form = kHighByteForms.form[byte - 0x80];
  const char bytes[4] = {static_cast<char>(form), static_cast<char>(form >> 8),
                         static_cast<char>(form >> 16), 0};
  std::memcpy(out, bytes, 4);
  return form >> 24;
}

// An output text written through a pointer: resized ahead (the zero bytes
// it fills are cheap next to converting) and cut to what was written at the
// end, so that the converting loops need no check but the room for one
// step.
class Writer {
 public:
  Writer(std::string& out, std::size_t expected) : out_(out) {
    out_.resize(expected);
    base_ = &out_[0];
    room_ = out_.size();
  }
  // Room for at least n more bytes at Here(). The text's own pointer and
  // size are read again only when it grows: every byte written through a
  // char pointer could otherwise be one of them.
  PELLORA_ALWAYS_INLINE void Reserve(std::size_t n) {
    if (room_ - written_ < n) Grow(n);
  }
  char* Here() const { return base_ + written_; }
  void Advance(std::size_t n) { written_ += n; }
  void Finish() { out_.resize(written_); }

 private:
  void Grow(std::size_t n) {
    out_.resize(2 * room_ + n);
    base_ = &out_[0];
    room_ = out_.size();
  }

  std::string& out_;
  char* base_;
  std::size_t room_;
  std::size_t written_ = 0;
};

// The room one character of the loops below may need beyond its run of
// ASCII: the longest form written for it is "&#1114111;".
constexpr std::size_t kStepRoom = 16;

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

// Both directions walk the text once: the run of ASCII that starts where
// they are, most of a page, is found sixteen bytes at a time and copied
// whole; the byte or character after it is converted on its own.
std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  Writer writer(out, bytes.size() + bytes.size() / 16 + kStepRoom);
  const char* in = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t end = AsciiRunEnd(in, at, size);
    writer.Reserve(end - at + kStepRoom);
    std::memcpy(writer.Here(), in + at, end - at);
    writer.Advance(end - at);
    at = end;
    if (at == size) break;
    writer.Advance(PutHighByte(writer.Here(), static_cast<unsigned char>(in[at++])));
  }
  writer.Finish();
  return out;
}

Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable) {
  Utf8Conversion result;
  Writer writer(result.Bytes, utf8.size() + kStepRoom);
  const char* in = utf8.data();
  const std::size_t size = utf8.size();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t end = AsciiRunEnd(in, at, size);
    writer.Reserve(end - at + kStepRoom);
    std::memcpy(writer.Here(), in + at, end - at);
    writer.Advance(end - at);
    at = end;
    if (at == size) break;
    char32_t c;
    std::size_t length;
    if (!DecodeUtf8(utf8, at, c, length)) {
      result.InvalidAt = at;
      break;
    }
    if (const std::optional<unsigned char> byte = CodePointToWindows1252(c)) {
      *writer.Here() = static_cast<char>(*byte);
      writer.Advance(1);
    } else if (unmappable == Unmappable::Refuse) {
      result.UnmappableAt = at;
      break;
    } else {
      char* out = writer.Here();
      std::size_t n = 0;
      out[n++] = '&';
      out[n++] = '#';
      char digits[8];
      std::size_t count = 0;
      for (std::uint32_t v = c; v != 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
      while (count > 0) out[n++] = digits[--count];
      out[n++] = ';';
      writer.Advance(n);
    }
    at += length;
  }
  writer.Finish();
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
