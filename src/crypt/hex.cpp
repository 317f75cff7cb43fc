// Pellora: hexadecimal codec.
#include "crypt/hex.h"

#include <cstring>

#include "text/simd.h"

#if defined(PELLORA_SSE2)
#include <emmintrin.h>
#endif

namespace pellora::crypt {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of every byte as a digit of either case, or -1.
struct DigitTable {
  // Signed explicitly, since plain char may be unsigned and could then not hold -1.
  signed char values[256];
  constexpr DigitTable() : values() {
    for (int c = 0; c < 256; ++c) values[c] = -1;
    for (int d = 0; d < 10; ++d) values['0' + d] = static_cast<signed char>(d);
    for (int d = 0; d < 6; ++d) {
      values['A' + d] = static_cast<signed char>(10 + d);
      values['a' + d] = static_cast<signed char>(10 + d);
    }
  }
};
constexpr DigitTable kDigitValues;

// Without the cast, a byte from 0x80 up could be a negative index where char is signed.
int DigitValue(char c) { return kDigitValues.values[static_cast<unsigned char>(c)]; }

}  // namespace

// Both digits of every byte value.
struct PairTable {
  char pairs[256][2];
  constexpr PairTable() : pairs() {
    for (int b = 0; b < 256; ++b) {
      pairs[b][0] = kDigits[b >> 4];
      pairs[b][1] = kDigits[b & 15];
    }
  }
};
constexpr PairTable kPairs;

// Needs room for 2 * size characters at out and writes no terminating zero. The output runs ahead
// of the input, so encoding in place would overwrite bytes not yet read.
void HexEncodeInto(char* out, const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
#if defined(PELLORA_SSE2)
  // Sixteen bytes at a time in registers: each nibble n becomes '0' + n, plus
  // 7 more from 10 on ('A' - '9' - 1), and the high and low digits are
  // interleaved.
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i letters = _mm_set1_epi8('A' - '9' - 1);
  // Only full groups of 16 are taken: for 35 bytes, two rounds run and 3 bytes are left to the
  // table loop.
  for (; i + 16 <= size; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // The shift works on 16-bit lanes and pulls in bits of the neighbouring byte; the mask removes
    // them.
    const __m128i high = _mm_and_si128(_mm_srli_epi16(in, 4), low4);
    const __m128i low = _mm_and_si128(in, low4);
    auto digits = [&](__m128i n) {
      // The comparison gives 0xFF or 0 per byte, so the AND adds 7 or nothing: 12 becomes 48 + 12
      // + 7 = 67, 'C'.
      return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letters));
    };
    const __m128i h = digits(high);
    const __m128i l = digits(low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(h, l));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(h, l));
  }
#endif
  // Continues from the i reached above, or from 0 without SSE2.
  for (; i < size; ++i) std::memcpy(out + 2 * i, kPairs.pairs[bytes[i]], 2);
}

std::string HexEncode(std::string_view bytes) {
  std::string out(bytes.size() * 2, '\0');
  HexEncodeInto(out.data(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return out;
}

// Expects digits only, which IsHexText can check beforehand. With an odd length the last digit
// forms a byte alone: "4a7" gives 0x4A and 0x07.
std::string HexDecode(std::string_view hex) {
  std::string out((hex.size() + 1) / 2, '\0');
  std::size_t o = 0;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = DigitValue(hex[i]);
    if (i + 1 < hex.size()) value = value * 16 + DigitValue(hex[i + 1]);
    out[o++] = static_cast<char>(value);
  }
  return out;
}

// Empty text passes, and so does an odd number of digits.
bool IsHexText(std::string_view text) {
  for (char c : text) {
    if (DigitValue(c) < 0) return false;
  }
  return true;
}

}  // namespace pellora::crypt
