// Pellora: stage one, the window of a text's byte classes (byte_classes.h).
#include "wiki/byte_classes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELLORA_CLASSES_AVX2 1
#endif

namespace pellora::wiki {

#if defined(PELLORA_CLASSES_AVX2)

namespace {

__attribute__((target("avx2"))) inline __m256i Eq32(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

__attribute__((target("avx2"))) inline std::uint64_t Bits32(__m256i v) {
  // The mask comes back as a signed int, so it goes through uint32_t first: with byte 31 matching,
  // a direct widening would sign-extend and set bits 32 to 63 as well.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// Thirty-two bytes and the thirty-two that begin one byte earlier.
__attribute__((target("avx2"))) inline void Classify32(__m256i chunk, __m256i before,
                                                        unsigned shift, ClassMasks& m) {
  m.lineBreaks |= Bits32(_mm256_or_si256(Eq32(chunk, '\r'), Eq32(chunk, '\n'))) << shift;
  m.block |= Bits32(_mm256_or_si256(_mm256_or_si256(Eq32(chunk, '<'), Eq32(chunk, '>')),
                                    Eq32(chunk, '=')))
             << shift;
  const __m256i semicolons = Eq32(chunk, ';');
  const __m256i slashes = Eq32(chunk, '/');
  const __m256i colons = Eq32(chunk, ':');
  __m256i markers = semicolons;
  markers = _mm256_or_si256(
      markers, _mm256_and_si256(slashes, _mm256_or_si256(Eq32(before, '/'), Eq32(before, '['))));
  // Setting bit 0x20 in the earlier byte folds "O" (0x4F) onto "o" (0x6F); no other byte value
  // gives 0x6F, so one comparison covers both cases.
  markers = _mm256_or_si256(
      markers, _mm256_and_si256(colons, Eq32(_mm256_or_si256(before, _mm256_set1_epi8(0x20)), 'o')));
  const __m256i doubles = _mm256_or_si256(
      _mm256_or_si256(_mm256_or_si256(Eq32(chunk, '*'), Eq32(chunk, '_')),
                      _mm256_or_si256(Eq32(chunk, '^'), Eq32(chunk, 'v'))),
      Eq32(chunk, '-'));
  // Equality with the byte before marks the second of a pair and each further repeat: "---" sets
  // the bits of its second and third characters.
  markers = _mm256_or_si256(markers, _mm256_and_si256(doubles, _mm256_cmpeq_epi8(chunk, before)));
  m.markers |= Bits32(markers) << shift;
  const __m256i pairEnds = _mm256_or_si256(_mm256_or_si256(semicolons, slashes),
                                           _mm256_or_si256(colons, Eq32(chunk, '(')));
  m.pairs |= Bits32(_mm256_and_si256(pairEnds, Eq32(before, ' '))) << shift;
  m.spaces |= Bits32(Eq32(chunk, ' ')) << shift;
}

}  // namespace

bool Avx2Available() { return __builtin_cpu_supports("avx2"); }

// Reads exactly 64 bytes at data, so a shorter block must be padded by the caller; the loads need
// no alignment.
__attribute__((target("avx2"))) ClassMasks ClassifyAvx2(const unsigned char* data,
                                                         unsigned char before) {
  ClassMasks m{};
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
  // The first 32 bytes' earlier bytes: the byte before, then bytes 0 to 30.
  alignas(32) unsigned char earlier[32];
  // Built by hand because a load from data - 1 would read in front of the text when data is its
  // first byte.
  earlier[0] = before;
  for (int k = 1; k < 32; ++k) earlier[k] = data[k - 1];
  Classify32(first, _mm256_load_si256(reinterpret_cast<const __m256i*>(earlier)), 0, m);
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
  const __m256i secondBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 31));
  Classify32(second, secondBefore, 32, m);
  return m;
}

#else

bool Avx2Available() { return false; }
ClassMasks ClassifyAvx2(const unsigned char* data, unsigned char before) {
  return ClassifyPortable(data, 64, before);
}

#endif

void ByteIndex::Load(std::size_t windowFrom) {
  // Set before Blocks() is called, which measures the rest of the text from windowFrom_.
  windowFrom_ = windowFrom;
  const auto* const data = reinterpret_cast<const unsigned char*>(data_) + windowFrom;
  const std::size_t rest = size_ - windowFrom;
  const std::size_t blocks = Blocks();
  // data already points at the window, so data[-1] is the last byte of the preceding window, and a
  // marker split across the two is still found.
  unsigned char before = windowFrom > 0 ? data[-1] : 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t at = b * 64;
    // Only the last block can be short: with size 4200 and windowFrom 4096, rest is 104, giving
    // two blocks of 64 and 40 bytes.
    const std::size_t n = rest - at < 64 ? rest - at : 64;
    masks_[b] = Classify(data + at, n, before);
    before = data[at + n - 1];
  }
}

}  // namespace pellora::wiki
