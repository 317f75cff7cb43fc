// Stage one: every form of the byte classifier against a plain reading of
// the classes, and the windowed index against a plain search.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "wiki/byte_classes.h"

namespace {

using pellora::wiki::ByteIndex;
using pellora::wiki::ClassMasks;

// The classes of byte c after byte before, as the header describes them.
ClassMasks Expected(const unsigned char* data, std::size_t n, unsigned char before) {
  ClassMasks m{};
  for (std::size_t k = 0; k < n; ++k) {
    const char c = static_cast<char>(data[k]);
    const char b = static_cast<char>(k == 0 ? before : data[k - 1]);
    // Bit k stands for byte k of the block, so n may be at most 64; a larger shift would be
    // undefined.
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (c == '\r' || c == '\n') m.lineBreaks |= bit;
    if (c == '<' || c == '>' || c == '=') m.block |= bit;
    // Only the second byte of a doubled pair is marked: "**" at offsets 4 and 5 sets bit 5. If the
    // first star ends the previous block, before carries it and bit 0 is set.
    const bool doubled = (c == '*' || c == '_' || c == '^' || c == 'v' || c == '-') && b == c;
    if (c == ';' || (c == '/' && (b == '/' || b == '[')) || (c == ':' && (b == 'o' || b == 'O')) ||
        doubled) {
      m.markers |= bit;
    }
    // The bit sits on the character after the space, not on the space. The classes may overlap: a
    // ';' after a space is in both markers and pairs.
    if (b == ' ' && (c == ':' || c == ';' || c == '(' || c == '/')) m.pairs |= bit;
    if (c == ' ') m.spaces |= bit;
  }
  return m;
}

void ExpectSame(const ClassMasks& expected, const ClassMasks& actual, const char* form) {
  EXPECT_EQ(expected.lineBreaks, actual.lineBreaks) << form;
  EXPECT_EQ(expected.block, actual.block) << form;
  EXPECT_EQ(expected.markers, actual.markers) << form;
  EXPECT_EQ(expected.pairs, actual.pairs) << form;
  EXPECT_EQ(expected.spaces, actual.spaces) << form;
}

// Blocks drawn mostly from the characters that matter and the ones they
// depend on, with any byte now and then.
std::string RandomText(std::mt19937_64& rng, std::size_t n) {
  static const char kAlphabet[] = "\r\n<>=;/:(*_^v- [oOVx|";
  std::string text(n, ' ');
  for (char& c : text) {
    // One byte in eight can have any value. The alphabet's terminating zero is left out by the -
    // 1.
    c = rng() % 8 == 0 ? static_cast<char>(rng() % 256)
                       : kAlphabet[rng() % (sizeof kAlphabet - 1)];
  }
  return text;
}

TEST(ByteClasses, EveryFormGivesThePlainReading) {
  // A fixed seed makes every run test the same blocks, so a reported round number can be
  // reproduced.
  std::mt19937_64 rng(12);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(rng, 64);
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Every third round has a zero byte in front, the value the index test below uses for the
    // start of a text.
    const auto before = static_cast<unsigned char>(round % 3 == 0 ? 0 : rng() % 256);
    // Even rounds use a full block; odd ones use any length from 0 to 64, so short tail blocks are
    // covered too.
    const std::size_t n = round % 2 == 0 ? 64 : rng() % 65;
    const ClassMasks expected = Expected(data, n, before);
    ExpectSame(expected, pellora::wiki::ClassifyPortable(data, n, before), "portable");
    ExpectSame(expected, pellora::wiki::Classify(data, n, before), "build's form");
    // The SSE2 and AVX2 forms take no length and read 64 bytes, so they can be compared only on
    // full blocks.
    if (n == 64) {
#if defined(__SSE2__)
      ExpectSame(expected, pellora::wiki::sse2::Classify64(data, before), "SSE2");
#endif
      if (pellora::wiki::Avx2Available()) {
        ExpectSame(expected, pellora::wiki::ClassifyAvx2(data, before), "AVX2");
      }
    }
    // Stop at the first bad round and print its input, rather than repeat the failure for
    // thousands of blocks.
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round << ": " << testing::PrintToString(text.substr(0, n))
                    << " after byte " << int{before};
      return;
    }
  }
}

TEST(ByteClasses, IndexFindsWhatAPlainSearchFinds) {
  std::mt19937_64 rng(7);
  // Across several windows, with a tail block, and walked from odd places
  // (also backwards, which loads an earlier window again).
  const std::string text = RandomText(rng, 3 * ByteIndex::kWindow + 1000);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  ByteIndex index(text.data(), text.size());
  // Each value is a set of class flags, so combinations are tried as well as single classes. Zero,
  // which selects nothing, is left out.
  for (unsigned select = 1; select < 32; ++select) {
    // Even sets start at the beginning, odd ones near the end: 5700 bytes before it for 1, 26700
    // for 31. One index serves all the sets, so it must jump back between them. The subtraction is
    // unsigned and needs a text at least that long.
    std::size_t from = select % 2 == 0 ? 0 : text.size() - 5000 - select * 700;
    for (int step = 0; step < 3000 && from < text.size(); ++step) {
      std::size_t expected = from;
      for (; expected < text.size(); ++expected) {
        // One byte is classified at a time with its true predecessor, so windows and block edges
        // play no part in the expected answer.
        const ClassMasks m = Expected(data + expected, 1, expected == 0 ? 0 : data[expected - 1]);
        const std::uint64_t bits = ((select & ByteIndex::kLineBreaks) ? m.lineBreaks : 0) |
                                   ((select & ByteIndex::kBlock) ? m.block : 0) |
                                   ((select & ByteIndex::kMarkers) ? m.markers : 0) |
                                   ((select & ByteIndex::kPairs) ? m.pairs : 0) |
                                   ((select & ByteIndex::kSpaces) ? m.spaces : 0);
        if (bits != 0) break;
      }
      // When nothing more matches, the search above ends at text.size(), and Next must return that
      // as well.
      ASSERT_EQ(index.Next(select, from), expected) << "select " << select << " from " << from;
      // Going on one to three bytes after the hit makes the next search start at odd offsets,
      // sometimes beyond a following match.
      from = expected + 1 + rng() % 3;
    }
  }
  EXPECT_EQ(index.Next(ByteIndex::kBlock, text.size()), text.size());
  ByteIndex empty("", 0);
  EXPECT_EQ(empty.Next(ByteIndex::kSpaces, 0), 0u);
}

}  // namespace
