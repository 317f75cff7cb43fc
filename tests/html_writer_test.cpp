// The converter's output writer: what it leaves in its string.
#include "wiki/html_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using pellora::wiki::HtmlWriter;

// Random pieces, cuts and single characters, across many growth steps, into
// strings that start empty, with content, or reused with memory to spare;
// the same operations on a plain string tell what must come out.
TEST(HtmlWriter, LeavesExactlyWhatWasWritten) {
  std::mt19937 rng(11);
  const std::string starts[] = {"", "kept", std::string(100, 'p')};
  for (const std::string& start : starts) {
    for (bool reused : {false, true}) {
      std::string storage = start;
      if (reused) storage.reserve(300000);
      std::string expected = start;
      {
        HtmlWriter out(storage);
        for (int step = 0; step < 20000; ++step) {
          const unsigned pick = rng() % 10;
          if (pick < 6) {
            const std::string piece(rng() % (pick == 0 ? 5000 : 40), static_cast<char>('a' + rng() % 26));
            out += piece;
            expected += piece;
          } else if (pick < 8) {
            const char c = static_cast<char>(rng() % 256);
            out += c;
            expected += c;
          } else if (pick == 8) {
            // A tag held in sixteen bytes, of which the first n are written.
            char sixteen[16];
            for (char& c : sixteen) c = static_cast<char>('A' + rng() % 26);
            const std::size_t n = rng() % 17;
            out.AppendFromSixteen(sixteen, n);
            expected.append(sixteen, n);
          } else if (out.Size() > start.size()) {
            // Cut back a little, as the scanner does when it replaces a marker.
            const std::size_t written = out.Size() - start.size();
            const std::size_t keep = out.Size() - rng() % (written < 64 ? written + 1 : 64);
            out.Truncate(keep);
            expected.resize(keep);
          }
          ASSERT_EQ(out.Size(), expected.size());
        }
        ASSERT_EQ(std::string(out.View(0)), expected);
      }
      EXPECT_EQ(storage, expected);
    }
  }
}

// Memory reused from text to text: writing over a string from a position on
// keeps what comes before it, whatever the string held after it; Release
// leaves the written text at the front, and Finish cuts the string to it.
TEST(HtmlWriter, WritesOverReusedMemory) {
  std::mt19937 rng(12);
  std::string storage;
  for (int text = 0; text < 200; ++text) {
    const std::size_t keep = rng() % 3 == 0 ? rng() % (storage.size() + 1) : 0;
    std::string expected = storage.substr(0, keep);
    const bool release = rng() % 2 == 0;
    {
      HtmlWriter out(storage, keep);
      const int pieces = static_cast<int>(rng() % 40);
      for (int k = 0; k < pieces; ++k) {
        const std::string piece(rng() % 300, static_cast<char>('a' + rng() % 26));
        out += piece;
        expected += piece;
      }
      ASSERT_EQ(std::string(out.View(0)), expected);
      if (release) out.Release();
    }
    if (release) {
      ASSERT_GE(storage.size(), expected.size());
      ASSERT_EQ(storage.substr(0, expected.size()), expected);
    } else {
      ASSERT_EQ(storage, expected);
    }
  }
}

// Pieces longer than the growth step: a capacity that holds them is kept,
// and one that does not grows geometrically, to at most twice what is
// written.
TEST(HtmlWriter, LongPiecesGrowGeometricallyAndKeepASufficientCapacity) {
  for (const std::size_t length : {std::size_t{65 * 1024}, std::size_t{100000}, std::size_t{1} << 20}) {
    SCOPED_TRACE("pieces of " + std::to_string(length));
    const std::string piece(length, 'q');
    std::string reserved;
    reserved.reserve(24 * length);
    const std::size_t capacity = reserved.capacity();
    std::string grown;
    std::size_t moves = 0;
    {
      HtmlWriter kept(reserved);
      HtmlWriter out(grown);
      for (int k = 0; k < 20; ++k) {
        kept += piece;
        kept += '.';
        EXPECT_EQ(reserved.capacity(), capacity);
        const char* before = grown.data();
        out += piece;
        out += '.';
        if (grown.data() != before) ++moves;
        EXPECT_LE(grown.capacity(), 2 * out.Size() + 2 * length);
      }
    }
    EXPECT_EQ(reserved, grown);
    EXPECT_EQ(grown.size(), 20 * (length + 1));
    EXPECT_LE(moves, 6u);
  }
}

}  // namespace
