// Pellora: finding the next of a few characters in a text.
//
// The converter copies most of a page unchanged and stops only at the few
// characters that can mean something at the point it is at; this finds the
// next one of them. With SSE2 (every x86-64 processor) sixteen characters are
// compared at a time; elsewhere, and with PELLORA_FORCE_PORTABLE, one at a
// time (text/simd.h).
#ifndef PELLORA_WIKI_FIND_ANY_H
#define PELLORA_WIKI_FIND_ANY_H

#include <cstddef>

#include "text/simd.h"

#if defined(PELLORA_SSE2)
#include <emmintrin.h>
#endif

namespace pellora::wiki {

// Membership of every byte value in the set Cs, for the characters that do
// not fill a block of sixteen.
template <char... Cs>
struct CharSet {
  bool in[256] = {};
  constexpr CharSet() { ((in[static_cast<unsigned char>(Cs)] = true), ...); }
};

template <char... Cs>
inline constexpr CharSet<Cs...> kCharSet{};

#if defined(PELLORA_SSE2)
// Sixteen characters compared at once: the one place the converter spells
// the instructions out. A compare gives 0xFF in each byte where it holds;
// Mask gathers those into bit k for byte k.
struct Sixteen {
  __m128i v;
  static Sixteen Load(const char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static Sixteen All(char c) { return {_mm_set1_epi8(c)}; }
  static Sixteen None() { return {_mm_setzero_si128()}; }
  friend Sixteen operator==(Sixteen a, Sixteen b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
  friend Sixteen operator==(Sixteen a, char c) { return a == All(c); }
  friend Sixteen operator|(Sixteen a, Sixteen b) { return {_mm_or_si128(a.v, b.v)}; }
  friend Sixteen operator&(Sixteen a, Sixteen b) { return {_mm_and_si128(a.v, b.v)}; }
  friend Sixteen operator-(Sixteen a, Sixteen b) { return {_mm_sub_epi8(a.v, b.v)}; }
  // Each byte the lesser of the two, unsigned.
  friend Sixteen Min(Sixteen a, Sixteen b) { return {_mm_min_epu8(a.v, b.v)}; }
  // Where each byte is at most limit, unsigned.
  friend Sixteen AtMost(Sixteen a, char limit) { return Min(a, All(limit)) == a; }
  unsigned Mask() const { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};

// The search of text[i, size) sixteen characters at a time that every
// search here shares: hitsAt(at) gives the mask of the sixteen characters
// at `at` that the search stops at (bit k for at + k). True when it has the
// answer in i, the first such character or size; false when fewer than
// sixteen are left in a text shorter than `least`, for the caller to search
// the rest from i one character at a time. In a text of `least` characters
// or more the rest is searched as its last sixteen, without those already
// seen.
template <class HitsAt>
inline bool FindBySixteen(std::size_t& i, std::size_t size, std::size_t least, HitsAt hitsAt) {
  while (i + 16 <= size) {
    const unsigned mask = hitsAt(i);
    if (mask != 0) {
      i += static_cast<std::size_t>(__builtin_ctz(mask));
      return true;
    }
    i += 16;
  }
  if (i == size) return true;
  if (size < least) return false;
  const unsigned mask = hitsAt(size - 16) >> (i - (size - 16));
  i = mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : size;
  return true;
}
#endif

// Which of the sixteen characters at text are one of Cs: bit k for text[k].
template <char... Cs>
inline unsigned MaskOfSixteen(const char* text) {
#if defined(PELLORA_SSE2)
  const Sixteen chunk = Sixteen::Load(text);
  Sixteen hits = Sixteen::None();
  ((hits = hits | (chunk == Cs)), ...);
  return hits.Mask();
#else
  unsigned mask = 0;
  for (unsigned k = 0; k < 16; ++k) {
    if (kCharSet<Cs...>.in[static_cast<unsigned char>(text[k])]) mask |= 1u << k;
  }
  return mask;
#endif
}

// The index of the first character of text[from, size) that is one of Cs,
// or size when there is none.
template <char... Cs>
inline std::size_t FindAnyOf(const char* text, std::size_t from, std::size_t size) {
  std::size_t i = from;
#if defined(PELLORA_SSE2)
  const auto hitsAt = [text](std::size_t at) { return MaskOfSixteen<Cs...>(text + at); };
  if (FindBySixteen(i, size, 16, hitsAt)) return i;
#endif
  // The rest, fewer than sixteen characters on x86-64, through a table.
  for (; i < size; ++i) {
    if (kCharSet<Cs...>.in[static_cast<unsigned char>(text[i])]) return i;
  }
  return size;
}

// Whether c can end a line or is one that the page driver notes in it:
// every character up to CR (0x0D), LF among them, and "<", "=" and ">"
// (0x3C to 0x3E). Two ranges take fewer compares than the five characters
// the driver wants; the few other control characters are passed over by
// the caller.
inline bool IsLineStop(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x0D || static_cast<unsigned char>(u - 0x3C) <= 2;
}

// The index of the first such character of text[from, size), or size.
inline std::size_t FindLineStop(const char* text, std::size_t from, std::size_t size) {
  std::size_t i = from;
#if defined(PELLORA_SSE2)
  const auto hitsAt = [text](std::size_t at) {
    const Sixteen chunk = Sixteen::Load(text + at);
    return (AtMost(chunk, 0x0D) | AtMost(chunk - Sixteen::All(0x3C), 2)).Mask();
  };
  if (FindBySixteen(i, size, 16, hitsAt)) return i;
#endif
  for (; i < size; ++i) {
    if (IsLineStop(text[i])) return i;
  }
  return size;
}

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_FIND_ANY_H
