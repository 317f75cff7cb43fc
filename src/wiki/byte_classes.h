// Pellora: stage one of the converter, the classes of a text's bytes.
//
// The converter copies most of a page unchanged; it only has to look at the
// characters that can mean something. This finds them, 64 bytes at a time,
// as one bit per byte for each class:
//
// - LineBreaks: CR and LF, where lines end.
// - Block: "<" and ">" (which the converter escapes) and "=" (of which a
//   heading needs at least two on its line).
// - Markers: the characters that can complete an inline marker, a link
//   prefix or an escaped code tag: every ";", a "/" after "/" or "[", a ":"
//   after "o" or "O", and the second of two equal characters among
//   "*", "_", "^", "v" and "-".
// - Pairs: ":", ";", "(" and "/" right after a space, the two characters
//   every emoticon begins with.
// - Spaces: every space, which ends an emoticon.
//
// Whether a byte is in a class depends on it and on the byte before it only;
// the byte before the first is given (zero at the start of a text, which is
// in no class and completes nothing). Three forms give the same bits: SSE2
// sixteen bytes at a time wherever the compiler targets it, AVX2 32 at a
// time where the processor has it, and a portable form through a table.
// PELLORA_FORCE_PORTABLE makes the converter use the portable one; every
// form stays callable, so that tests compare them all.
#ifndef PELLORA_WIKI_BYTE_CLASSES_H
#define PELLORA_WIKI_BYTE_CLASSES_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(PELLORA_FORCE_PORTABLE)
#define PELLORA_CLASSES_SSE2 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellora::wiki {

// The bits of 64 bytes, bit k for byte k. (No member initializers: a window
// of them is written before it is read, and is not cleared first.)
struct ClassMasks {
  std::uint64_t lineBreaks;
  std::uint64_t block;
  std::uint64_t markers;
  std::uint64_t pairs;
  std::uint64_t spaces;
};

// Per byte value: the classes a byte is in by itself, and the conditions on
// the byte before it for the conditional ones.
struct ByteClassTable {
  enum : unsigned char {
    kLineBreak = 1,
    kBlock = 2,
    kAlways = 4,      // a marker whatever comes before (";")
    kAfterSlash = 8,  // a marker after "/" or "[" ("/")
    kAfterO = 16,     // a marker after "o" or "O" (":")
    kDoubled = 32,    // a marker after itself ("*", "_", "^", "v", "-")
    kPairEnd = 64,    // a pair after a space (":", ";", "(", "/")
    kSpace = 128,
  };
  unsigned char bits[256];
  constexpr ByteClassTable() : bits() {
    Set("\r\n", kLineBreak);
    Set("<>=", kBlock);
    Set(";", kAlways | kPairEnd);
    Set("/", kAfterSlash | kPairEnd);
    Set(":", kAfterO | kPairEnd);
    Set("(", kPairEnd);
    Set(" ", kSpace);
    Set("*_^v-", kDoubled);
  }

 private:
  constexpr void Set(const char* characters, unsigned char classes) {
    for (; *characters != '\0'; ++characters) bits[static_cast<unsigned char>(*characters)] = classes;
  }
};
inline constexpr ByteClassTable kByteClasses{};

// Whether byte c is a marker (Markers class) after byte before.
constexpr bool IsMarker(unsigned char c, unsigned char before) {
  const unsigned char b = kByteClasses.bits[c];
  return (b & ByteClassTable::kAlways) ||
         ((b & ByteClassTable::kAfterSlash) && (before == '/' || before == '[')) ||
         ((b & ByteClassTable::kAfterO) && (before == 'o' || before == 'O')) ||
         ((b & ByteClassTable::kDoubled) && before == c);
}

// The portable form: n bytes at data (n at most 64), before the byte before
// data[0].
inline ClassMasks ClassifyPortable(const unsigned char* data, std::size_t n, unsigned char before) {
  ClassMasks m{};
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char c = data[k];
    const unsigned char b = kByteClasses.bits[c];
    if (b != 0) {
      const std::uint64_t bit = std::uint64_t{1} << k;
      if (b & ByteClassTable::kLineBreak) m.lineBreaks |= bit;
      if (b & ByteClassTable::kBlock) m.block |= bit;
      if (IsMarker(c, before)) m.markers |= bit;
      if ((b & ByteClassTable::kPairEnd) && before == ' ') m.pairs |= bit;
      if (b & ByteClassTable::kSpace) m.spaces |= bit;
    }
    before = c;
  }
  return m;
}

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline std::uint64_t Bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// Sixteen bytes at `at`, with the sixteen that begin one byte earlier
// (`before`), into the masks at bit `shift`.
inline void Classify16(__m128i chunk, __m128i before, unsigned shift, ClassMasks& m) {
  m.lineBreaks |= Bits(_mm_or_si128(Eq(chunk, '\r'), Eq(chunk, '\n'))) << shift;
  m.block |= Bits(_mm_or_si128(_mm_or_si128(Eq(chunk, '<'), Eq(chunk, '>')), Eq(chunk, '=')))
             << shift;
  const __m128i semicolons = Eq(chunk, ';');
  const __m128i slashes = Eq(chunk, '/');
  const __m128i colons = Eq(chunk, ':');
  const __m128i spaceBefore = Eq(before, ' ');
  __m128i markers = semicolons;
  markers = _mm_or_si128(
      markers, _mm_and_si128(slashes, _mm_or_si128(Eq(before, '/'), Eq(before, '['))));
  markers = _mm_or_si128(
      markers, _mm_and_si128(colons, Eq(_mm_or_si128(before, _mm_set1_epi8(0x20)), 'o')));
  const __m128i doubles =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(Eq(chunk, '*'), Eq(chunk, '_')),
                                _mm_or_si128(Eq(chunk, '^'), Eq(chunk, 'v'))),
                   Eq(chunk, '-'));
  markers = _mm_or_si128(markers, _mm_and_si128(doubles, _mm_cmpeq_epi8(chunk, before)));
  m.markers |= Bits(markers) << shift;
  const __m128i pairEnds = _mm_or_si128(_mm_or_si128(semicolons, slashes),
                                        _mm_or_si128(colons, Eq(chunk, '(')));
  m.pairs |= Bits(_mm_and_si128(pairEnds, spaceBefore)) << shift;
  m.spaces |= Bits(Eq(chunk, ' ')) << shift;
}

// 64 bytes at data, before the byte before data[0].
inline ClassMasks Classify64(const unsigned char* data, unsigned char before) {
  ClassMasks m{};
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  Classify16(first, _mm_or_si128(_mm_slli_si128(first, 1), _mm_cvtsi32_si128(before)), 0, m);
  for (unsigned k = 16; k < 64; k += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    const __m128i earlier = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k - 1));
    Classify16(chunk, earlier, k, m);
  }
  return m;
}

}  // namespace sse2
#endif

// Whether this processor runs the AVX2 form (false where it is not built).
bool Avx2Available();
// The AVX2 form of 64 bytes at data; only where Avx2Available().
ClassMasks ClassifyAvx2(const unsigned char* data, unsigned char before);

// The classes of n bytes (n at most 64) at data, after the byte before (zero
// for none), by the form this build uses. A block shorter than 64 is
// classified as if zeros followed it, which changes none of its own bits.
inline ClassMasks Classify(const unsigned char* data, std::size_t n, unsigned char before) {
#if defined(PELLORA_CLASSES_SSE2)
  if (n == 64) return sse2::Classify64(data, before);
  unsigned char padded[64] = {};
  for (std::size_t k = 0; k < n; ++k) padded[k] = data[k];
  return sse2::Classify64(padded, before);
#else
  return ClassifyPortable(data, n, before);
#endif
}

// The classes of a whole text, kept for one window of it at a time so that
// memory stays bounded however long the text is (and small enough for the
// stack): the window that holds the position asked about is classified when
// first needed. Next() walks the chosen classes' bits, a few instructions per
// byte found.
class ByteIndex {
 public:
  enum Select : unsigned {
    kLineBreaks = 1,
    kBlock = 2,
    kMarkers = 4,
    kPairs = 8,
    kSpaces = 16,
  };
  static constexpr std::size_t kWindow = 4096;
  static constexpr std::size_t kBlocks = kWindow / 64;

  ByteIndex() = default;
  ByteIndex(const char* data, std::size_t size) { Reset(data, size); }
  ByteIndex(const ByteIndex&) = delete;
  ByteIndex& operator=(const ByteIndex&) = delete;

  // Indexes another text.
  void Reset(const char* data, std::size_t size) {
    data_ = data;
    size_ = size;
    windowFrom_ = kNoWindow;
  }

  std::size_t Size() const { return size_; }

  // The position of the first byte at or after from that is in one of the
  // selected classes, or Size() when there is none.
  std::size_t Next(unsigned select, std::size_t from) {
    while (from < size_) {
      if (from < windowFrom_ || from >= windowFrom_ + kWindow) Load(from - from % kWindow);
      const std::size_t offset = from - windowFrom_;
      std::size_t block = offset / 64;
      std::uint64_t bits = Pick(masks_[block], select) & (~std::uint64_t{0} << (offset % 64));
      const std::size_t blocks = Blocks();
      while (bits == 0 && ++block < blocks) bits = Pick(masks_[block], select);
      if (bits != 0) {
        const std::size_t at = windowFrom_ + block * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        return at < size_ ? at : size_;
      }
      from = windowFrom_ + kWindow;
    }
    return size_;
  }

 private:
  static std::uint64_t Pick(const ClassMasks& m, unsigned select) {
    std::uint64_t bits = 0;
    if (select & kLineBreaks) bits |= m.lineBreaks;
    if (select & kBlock) bits |= m.block;
    if (select & kMarkers) bits |= m.markers;
    if (select & kPairs) bits |= m.pairs;
    if (select & kSpaces) bits |= m.spaces;
    return bits;
  }
  std::size_t Blocks() const {
    const std::size_t rest = size_ - windowFrom_;
    return rest >= kWindow ? kBlocks : (rest + 63) / 64;
  }
  void Load(std::size_t windowFrom);

  static constexpr std::size_t kNoWindow = ~std::size_t{0} / 2;

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t windowFrom_ = kNoWindow;
  ClassMasks masks_[kBlocks];
};

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_BYTE_CLASSES_H
