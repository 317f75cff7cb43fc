// Pellora: AES-128 with the x86 AES instructions.
//
// Only these functions are compiled for the instructions (through function
// target attributes), so the library runs on any x86 processor and chooses
// this code at run time. The schedules are the ones aes.cpp makes: round key
// r is words 4r to 4r+3, which in memory is the standard's byte order, and the
// decryption form already holds InvMixColumns of the middle round keys, as
// the inverse-round instruction expects.
//
// Each instruction has a latency of several cycles but a new one can start
// every cycle, so eight independent blocks go through the rounds together.
#include "aes/aes_engines.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

#define PELLORA_AESNI __attribute__((target("aes,sse2")))

namespace pellora::aes::detail {

bool DetectAesNi() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sse2 = (edx & (1u << 26)) != 0;
  const bool aes = (ecx & (1u << 25)) != 0;
  return sse2 && aes;
}

#define PELLORA_ALL8(op) op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7)

PELLORA_AESNI void EncryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                      const AesExpandedKey& schedule) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(schedule.Words);
  const __m128i k0 = _mm_load_si128(rk + 0);
  const __m128i k10 = _mm_load_si128(rk + 10);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
#define PELLORA_LOAD(i) \
  __m128i b##i = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), k0);
#define PELLORA_ROUND(i) b##i = _mm_aesenc_si128(b##i, k);
#define PELLORA_LAST(i) \
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesenclast_si128(b##i, k10));
    PELLORA_ALL8(PELLORA_LOAD)
    for (int r = 1; r < 10; ++r) {
      const __m128i k = _mm_load_si128(rk + r);
      PELLORA_ALL8(PELLORA_ROUND)
    }
    PELLORA_ALL8(PELLORA_LAST)
#undef PELLORA_LOAD
#undef PELLORA_ROUND
#undef PELLORA_LAST
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), k0);
    for (int r = 1; r < 10; ++r) b = _mm_aesenc_si128(b, _mm_load_si128(rk + r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(b, k10));
  }
}

PELLORA_AESNI void DecryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                      const AesExpandedKey& schedule) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(schedule.Words);
  const __m128i k0 = _mm_load_si128(rk + 0);
  const __m128i k10 = _mm_load_si128(rk + 10);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
#define PELLORA_LOAD(i) \
  __m128i b##i = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), k10);
#define PELLORA_ROUND(i) b##i = _mm_aesdec_si128(b##i, k);
#define PELLORA_LAST(i) \
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesdeclast_si128(b##i, k0));
    PELLORA_ALL8(PELLORA_LOAD)
    for (int r = 9; r > 0; --r) {
      const __m128i k = _mm_load_si128(rk + r);
      PELLORA_ALL8(PELLORA_ROUND)
    }
    PELLORA_ALL8(PELLORA_LAST)
#undef PELLORA_LOAD
#undef PELLORA_ROUND
#undef PELLORA_LAST
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), k10);
    for (int r = 9; r > 0; --r) b = _mm_aesdec_si128(b, _mm_load_si128(rk + r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesdeclast_si128(b, k0));
  }
}

#undef PELLORA_ALL8
#undef PELLORA_AESNI

}  // namespace pellora::aes::detail

#else  // no AES instructions in this build

namespace pellora::aes::detail {

bool DetectAesNi() { return false; }

// Never called: DetectAesNi() is false. The table engine keeps them correct
// all the same.
void EncryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                        const AesExpandedKey& schedule) {
  for (std::size_t i = 0; i < blocks; ++i) EncryptBlockTable(in + 16 * i, out + 16 * i, schedule);
}

void DecryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                        const AesExpandedKey& schedule) {
  for (std::size_t i = 0; i < blocks; ++i) DecryptBlockTable(in + 16 * i, out + 16 * i, schedule);
}

}  // namespace pellora::aes::detail

#endif
