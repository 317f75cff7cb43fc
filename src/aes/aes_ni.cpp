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
// Processors with the 256-bit forms of the instructions (VAES with AVX2) take
// two blocks per instruction, sixteen blocks at a time.
#include "aes/aes_engines.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(PELLORA_FORCE_PORTABLE)

#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#include <wmmintrin.h>

#define PELLORA_AESNI __attribute__((target("aes,sse2")))
#define PELLORA_VAES __attribute__((target("aes,sse2,avx,avx2,vaes")))
#define PELLORA_KEYS __attribute__((target("aes,sse2,ssse3")))

namespace pellora::aes::detail {

namespace {

// The 256-bit AES instructions, with the operating system saving the YMM
// registers.
bool DetectVaes() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  if (!osxsave || !avx) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 6u) != 6u) return false;  // XMM and YMM state
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const bool avx2 = (ebx & (1u << 5)) != 0;
  const bool vaes = (ecx & (1u << 9)) != 0;
  return avx2 && vaes;
}

bool HasVaes() {
  static const bool available = DetectVaes();
  return available;
}

#define PELLORA_ALL8(op) op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7)

// Sixteen blocks at a time, two per register; returns how many it did.
PELLORA_VAES std::size_t EncryptBlocksVaes(const std::uint8_t* in, std::uint8_t* out,
                                           std::size_t blocks, const AesExpandedKey& schedule) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(schedule.Words);
  const __m256i k0 = _mm256_broadcastsi128_si256(_mm_load_si128(rk + 0));
  const __m256i k10 = _mm256_broadcastsi128_si256(_mm_load_si128(rk + 10));
  std::size_t done = 0;
  for (; blocks - done >= 16; done += 16, in += 256, out += 256) {
#define PELLORA_LOAD(i) \
  __m256i b##i = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in) + i), k0);
#define PELLORA_ROUND(i) b##i = _mm256_aesenc_epi128(b##i, k);
#define PELLORA_LAST(i) \
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out) + i, _mm256_aesenclast_epi128(b##i, k10));
    PELLORA_ALL8(PELLORA_LOAD)
    for (int r = 1; r < 10; ++r) {
      const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(rk + r));
      PELLORA_ALL8(PELLORA_ROUND)
    }
    PELLORA_ALL8(PELLORA_LAST)
#undef PELLORA_LOAD
#undef PELLORA_ROUND
#undef PELLORA_LAST
  }
  return done;
}

PELLORA_VAES std::size_t DecryptBlocksVaes(const std::uint8_t* in, std::uint8_t* out,
                                           std::size_t blocks, const AesExpandedKey& schedule) {
  const __m128i* rk = reinterpret_cast<const __m128i*>(schedule.Words);
  const __m256i k0 = _mm256_broadcastsi128_si256(_mm_load_si128(rk + 0));
  const __m256i k10 = _mm256_broadcastsi128_si256(_mm_load_si128(rk + 10));
  std::size_t done = 0;
  for (; blocks - done >= 16; done += 16, in += 256, out += 256) {
#define PELLORA_LOAD(i) \
  __m256i b##i =        \
      _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in) + i), k10);
#define PELLORA_ROUND(i) b##i = _mm256_aesdec_epi128(b##i, k);
#define PELLORA_LAST(i) \
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out) + i, _mm256_aesdeclast_epi128(b##i, k0));
    PELLORA_ALL8(PELLORA_LOAD)
    for (int r = 9; r > 0; --r) {
      const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(rk + r));
      PELLORA_ALL8(PELLORA_ROUND)
    }
    PELLORA_ALL8(PELLORA_LAST)
#undef PELLORA_LOAD
#undef PELLORA_ROUND
#undef PELLORA_LAST
  }
  return done;
}

// One step of the key expansion: assist holds SubWord(RotWord(w3)) ^ rcon in
// every word; the shifts make each word the XOR of the words before it.
PELLORA_AESNI inline __m128i ExpandStep(__m128i key, __m128i assist) {
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

}  // namespace

// The key expansion's SubWord(RotWord(w3)) ^ rcon in every word: the last
// word rotated into all four columns (so ShiftRows changes nothing), then the
// last round's SubBytes and the round constant. Quicker than the assist
// instruction on many processors.
PELLORA_KEYS inline __m128i Assist(__m128i key, int rcon) {
  const __m128i rotated = _mm_shuffle_epi8(key, _mm_set1_epi32(0x0C0F0E0D));
  return _mm_aesenclast_si128(rotated, _mm_set1_epi32(rcon));
}

PELLORA_KEYS void ExpandEncryptionKeyAesNi(const AesKey128& key, AesExpandedKey& schedule) {
  __m128i* rk = reinterpret_cast<__m128i*>(schedule.Words);
  __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.Bytes));
  _mm_store_si128(rk, k);
#define PELLORA_STEP(r, rcon)         \
  k = ExpandStep(k, Assist(k, rcon)); \
  _mm_store_si128(rk + r, k);
  PELLORA_STEP(1, 0x01)
  PELLORA_STEP(2, 0x02)
  PELLORA_STEP(3, 0x04)
  PELLORA_STEP(4, 0x08)
  PELLORA_STEP(5, 0x10)
  PELLORA_STEP(6, 0x20)
  PELLORA_STEP(7, 0x40)
  PELLORA_STEP(8, 0x80)
  PELLORA_STEP(9, 0x1B)
  PELLORA_STEP(10, 0x36)
#undef PELLORA_STEP
}

PELLORA_KEYS void EncryptFourWithKeyAesNi(const AesKey128& key, const std::uint8_t* in,
                                          std::uint8_t* out, std::size_t blocks) {
  // Each round key goes into the blocks as soon as it is made, so the rounds
  // run while the schedule is still being expanded.
  __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.Bytes));
  __m128i b0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + 0), k);
  __m128i b1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + 1), k);
  __m128i b2 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + 2), k);
  __m128i b3 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + 3), k);
#define PELLORA_STEP(rcon)            \
  k = ExpandStep(k, Assist(k, rcon)); \
  b0 = _mm_aesenc_si128(b0, k);       \
  b1 = _mm_aesenc_si128(b1, k);       \
  b2 = _mm_aesenc_si128(b2, k);       \
  b3 = _mm_aesenc_si128(b3, k);
  PELLORA_STEP(0x01)
  PELLORA_STEP(0x02)
  PELLORA_STEP(0x04)
  PELLORA_STEP(0x08)
  PELLORA_STEP(0x10)
  PELLORA_STEP(0x20)
  PELLORA_STEP(0x40)
  PELLORA_STEP(0x80)
  PELLORA_STEP(0x1B)
#undef PELLORA_STEP
  k = ExpandStep(k, Assist(k, 0x36));
  const __m128i results[4] = {_mm_aesenclast_si128(b0, k), _mm_aesenclast_si128(b1, k),
                              _mm_aesenclast_si128(b2, k), _mm_aesenclast_si128(b3, k)};
  for (std::size_t i = 0; i < blocks && i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, results[i]);
  }
}

PELLORA_AESNI void InvertKeyScheduleAesNi(AesExpandedKey& schedule) {
  __m128i* rk = reinterpret_cast<__m128i*>(schedule.Words);
  for (int r = 1; r < 10; ++r) _mm_store_si128(rk + r, _mm_aesimc_si128(_mm_load_si128(rk + r)));
}

bool DetectAesNi() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sse2 = (edx & (1u << 26)) != 0;
  const bool ssse3 = (ecx & (1u << 9)) != 0;  // the key schedule's byte shuffle
  const bool aes = (ecx & (1u << 25)) != 0;
  return sse2 && ssse3 && aes;
}

PELLORA_AESNI void EncryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                      const AesExpandedKey& schedule) {
  if (blocks >= 16 && HasVaes()) {
    const std::size_t done = EncryptBlocksVaes(in, out, blocks, schedule);
    in += 16 * done;
    out += 16 * done;
    blocks -= done;
  }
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
  if (blocks >= 16 && HasVaes()) {
    const std::size_t done = DecryptBlocksVaes(in, out, blocks, schedule);
    in += 16 * done;
    out += 16 * done;
    blocks -= done;
  }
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

#else  // no AES instructions in this build (or PELLORA_FORCE_PORTABLE)

namespace pellora::aes::detail {

bool DetectAesNi() { return false; }

void ExpandEncryptionKeyAesNi(const AesKey128& key, AesExpandedKey& schedule) {
  ExpandEncryptionKeyTable(key, schedule);
}

void InvertKeyScheduleAesNi(AesExpandedKey& schedule) { InvertKeyScheduleTable(schedule); }

void EncryptFourWithKeyAesNi(const AesKey128& key, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks) {
  AesExpandedKey schedule;
  ExpandEncryptionKeyTable(key, schedule);
  for (std::size_t i = 0; i < blocks && i < 4; ++i)
    EncryptBlockTable(in + 16 * i, out + 16 * i, schedule);
}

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
