// Pellora benchmarks: the least a single pass over a page could cost (see
// floor.h).
#include "floor.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Picks at run time between a pass over 64-byte blocks and one over single characters, both
// producing the same output. Each keeps the index just past the last character found, copies the
// run from there to the next one, writes the token in its place and ends with the remaining tail.
// Wanted and Mask32 state one test in scalar and vector form, so a change to either must be made
// in both.
#define PELLORA_FLOOR_AVX2 1
#endif

namespace pellora::bench {

namespace {

// The test for one character, with the one before it.
bool Wanted(char c, char before) {
  switch (c) {
    case '\r':
    case '\n':
    case '<':
    case '>':
    case '[':
    case ']': return true;
    // The character before is taken from the page as it stands, so "***" counts twice, at its
    // second and third character, and the first is copied as part of a run.
    case '*':
    case '_':
    case '^':
    case '-':
    case '|': return before == c;
    case '/': return before == '/' || before == '[' || before == ' ';
    case ':': return before == 'o' || before == 'O' || before == ' ';
    case ';': return before == 't';
    case '(': return before == ' ';
    default: return false;
  }
}

// The run before the character at `at` and the token for it.
inline char* Event(const char* page, std::size_t& last, std::size_t at, char* out) {
  // Needs last <= at, since the difference is unsigned. For "ab<c" with last 0 and at 2 it copies
  // "ab", puts the token in place of "<" and leaves last at 3.
  std::memcpy(out, page + last, at - last);
  out += at - last;
  std::memcpy(out, "<b>", 3);
  last = at + 1;
  return out + 3;
}

#if defined(PELLORA_FLOOR_AVX2)
__attribute__((target("avx2"))) inline __m256i Is(__m256i chunk, char c) {
  return _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(c));
}

// The characters wanted among 32 at p, with the 32 that begin one earlier.
__attribute__((target("avx2"))) inline std::uint64_t Mask32(__m256i c, __m256i b) {
  const __m256i space = Is(b, ' ');
  __m256i hits = _mm256_or_si256(_mm256_or_si256(Is(c, '\r'), Is(c, '\n')),
                                 _mm256_or_si256(Is(c, '<'), Is(c, '>')));
  hits = _mm256_or_si256(hits, _mm256_or_si256(Is(c, '['), Is(c, ']')));
  const __m256i doubles =
      _mm256_or_si256(_mm256_or_si256(Is(c, '*'), Is(c, '_')),
                      _mm256_or_si256(_mm256_or_si256(Is(c, '^'), Is(c, '-')), Is(c, '|')));
  hits = _mm256_or_si256(hits, _mm256_and_si256(doubles, _mm256_cmpeq_epi8(c, b)));
  hits = _mm256_or_si256(
      hits, _mm256_and_si256(Is(c, '/'),
                             _mm256_or_si256(_mm256_or_si256(Is(b, '/'), Is(b, '[')), space)));
  // Setting bit 0x20 turns 'O' (0x4F) into 'o' (0x6F) and no other byte into it, so one comparison
  // covers both cases.
  hits = _mm256_or_si256(
      hits,
      _mm256_and_si256(
          Is(c, ':'), _mm256_or_si256(Is(_mm256_or_si256(b, _mm256_set1_epi8(0x20)), 'o'), space)));
  hits = _mm256_or_si256(hits, _mm256_and_si256(Is(c, ';'), Is(b, 't')));
  hits = _mm256_or_si256(hits, _mm256_and_si256(Is(c, '('), space));
  // The mask comes back as a signed int. Without the cast a hit in byte 31 would sign-extend and
  // mark all of the upper half in Wide's combined mask.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

// The run from `from` to `to` copied with 32-byte stores, reading at most
// 31 bytes past it (the caller keeps that within the page).
__attribute__((target("avx2"))) inline char* CopyRun(const char* from, std::size_t length,
                                                     char* out) {
  // A run of 33 bytes takes two stores and spills 31 bytes past its end. The returned pointer
  // ignores the spill, so the next write covers it; an empty run stores nothing.
  for (std::size_t k = 0; k < length; k += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k)));
  }
  return out + length;
}

__attribute__((target("avx2"))) std::size_t Wide(std::string_view page, char* out,
                                                 std::size_t& events) {
  const char* const p = page.data();
  const std::size_t n = page.size();
  char* o = out;
  std::size_t last = 0;
  std::size_t at = 1;
  // The first character has no predecessor to load, so it is tested alone and the blocks start at
  // 1, where p + at - 1 is still inside the page.
  if (n > 0 && Wanted(p[0], '\0')) {
    o = Event(p, last, 0, o);
    ++events;
  }
  for (; at + 64 <= n; at += 64) {
    const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at - 1));
    const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 31));
    for (std::uint64_t mask = Mask32(c0, b0) | (Mask32(c1, b1) << 32); mask != 0;
         mask &= mask - 1) {
      const std::size_t stop = at + static_cast<std::size_t>(__builtin_ctzll(mask));
      // A wide copy may read up to p[stop + 30], so hits in the page's last 31 bytes use an exact
      // memcpy.
      if (stop + 32 <= n) {
        o = CopyRun(p + last, stop - last, o);
      } else {
        std::memcpy(o, p + last, stop - last);
        o += stop - last;
      }
      std::memcpy(o, "<b>", 3);
      o += 3;
      last = stop + 1;
      ++events;
    }
  }
  // Fewer than 64 characters remain here. last may still point into an earlier block, so a run can
  // span both loops.
  for (; at < n; ++at) {
    if (Wanted(p[at], p[at - 1])) {
      o = Event(p, last, at, o);
      ++events;
    }
  }
  std::memcpy(o, p + last, n - last);
  return static_cast<std::size_t>(o + (n - last) - out);
}
#endif

}  // namespace

std::size_t ClassifyAndCopyPortable(std::string_view page, char* out, std::size_t& events) {
  events = 0;
  const char* const p = page.data();
  const std::size_t n = page.size();
  char* o = out;
  std::size_t last = 0;
  for (std::size_t at = 0; at < n; ++at) {
    if (Wanted(p[at], at > 0 ? p[at - 1] : '\0')) {
      o = Event(p, last, at, o);
      ++events;
    }
  }
  std::memcpy(o, p + last, n - last);
  return static_cast<std::size_t>(o + (n - last) - out);
}

std::size_t ClassifyAndCopy(std::string_view page, char* out, std::size_t& events) {
  // Wide only adds to the count, so it has to be cleared before the call.
  events = 0;
#if defined(PELLORA_FLOOR_AVX2)
  if (__builtin_cpu_supports("avx2")) return Wide(page, out, events);
#endif
  return ClassifyAndCopyPortable(page, out, events);
}

}  // namespace pellora::bench
