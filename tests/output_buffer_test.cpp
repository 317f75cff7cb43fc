// The converter's output buffer, and the conversion into a caller's memory.
#include "wiki/output_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wiki/converter.h"
#include "wiki_cases.h"

namespace {

using pellora::wiki::OutputBuffer;

// Random pieces of every short length and some far longer than any step
// (some written through a claim), single characters, tags from sixteen
// bytes and cuts, into a buffer from the heap, one with room already, and
// caller memory small and large; the same operations on a plain string tell
// what must come out. The capacity stays within twice what is written (or
// the first size given).
TEST(OutputBuffer, HoldsExactlyWhatWasWritten) {
  std::mt19937 rng(11);
  for (int start = 0; start < 4; ++start) {
    std::vector<char> caller(start == 2 ? 100 : 300000, '#');
    OutputBuffer heap;
    OutputBuffer sized(1000);
    OutputBuffer inCaller(caller.data(), caller.size());
    OutputBuffer& out = start == 0 ? heap : start == 1 ? sized : inCaller;
    std::string expected;
    for (int step = 0; step < 20000; ++step) {
      const unsigned pick = rng() % 10;
      if (pick < 6) {
        const std::size_t length = rng() % (pick == 0 ? (step % 500 == 0 ? 200000 : 5000) : 40);
        // Every character drawn, so that a piece copied out of order shows.
        std::string piece(length, 'a');
        for (char& c : piece) c = static_cast<char>('a' + rng() % 26);
        if (pick == 1) {
          // In two parts through one claim, as a table row's pieces are.
          char* to = out.Claim(2 * length);
          to = OutputBuffer::CopyChars(to, piece.data(), length);
          out.Commit(OutputBuffer::CopyChars(to, piece.data() + length / 2, length / 2));
          expected += piece + piece.substr(length / 2, length / 2);
        } else {
          out += piece;
          expected += piece;
        }
      } else if (pick < 8) {
        const char c = static_cast<char>(rng() % 256);
        out += c;
        expected += c;
      } else if (pick == 8) {
        char sixteen[16];
        for (char& c : sixteen) c = static_cast<char>('A' + rng() % 26);
        const std::size_t n = rng() % 17;
        out.AppendFromSixteen(sixteen, n);
        expected.append(sixteen, n);
      } else if (out.Size() > 0) {
        const std::size_t keep = out.Size() - rng() % (out.Size() < 64 ? out.Size() + 1 : 64);
        out.Truncate(keep);
        expected.resize(keep);
      }
      ASSERT_EQ(out.Size(), expected.size());
      if (!out.InCallerMemory()) {
        ASSERT_LE(out.Capacity(), 2 * expected.size() + 1000 + 256);
      }
    }
    EXPECT_EQ(out.ToString(), expected);
    if (start == 2) {
      EXPECT_FALSE(out.InCallerMemory()) << "the text outgrew the caller's memory";
    }
  }
}

// Every length, short or not, at every offset from a word's start: exactly
// the n characters are copied, and nothing next to them is touched.
TEST(OutputBuffer, CopiesExactlyTheCharacters) {
  std::string source(100, ' ');
  for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<char>('!' + k % 90);
  for (std::size_t n = 0; n <= 70; ++n) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      std::string target(n + 32, '#');
      char* const end = OutputBuffer::CopyChars(target.data() + 16, source.data() + offset, n);
      EXPECT_EQ(end, target.data() + 16 + n);
      EXPECT_EQ(target, std::string(16, '#') + source.substr(offset, n) + std::string(16, '#'))
          << n << " from " << offset;
    }
  }
}

// In the caller's memory while it holds the text, never a byte past it; the
// text moves to the heap whole when it does not.
TEST(OutputBuffer, WritesIntoCallerMemoryWhileItFits) {
  std::vector<char> memory(64 + 16, '#');
  OutputBuffer out(memory.data(), 64);
  out += std::string(60, 'x');
  EXPECT_TRUE(out.InCallerMemory());
  EXPECT_EQ(out.Data(), memory.data());
  const char tag[16] = {'<', 'b', '>'};
  out.AppendFromSixteen(tag, 3);  // fits, though sixteen would not
  EXPECT_TRUE(out.InCallerMemory());
  out.Truncate(60);
  out += "1234";
  EXPECT_TRUE(out.InCallerMemory());
  out += '5';
  EXPECT_FALSE(out.InCallerMemory());
  EXPECT_EQ(out.ToString(), std::string(60, 'x') + "12345");
  EXPECT_EQ(std::string(memory.begin() + 64, memory.end()), std::string(16, '#'));
  out.Clear();
  out += "again";
  EXPECT_EQ(out.ToString(), "again");
}

// A long append to a buffer whose capacity holds it keeps the memory; one
// that does not grows it to what is needed, never to a multiple of it.
TEST(OutputBuffer, LongAppendsGrowOnlyWhenNeeded) {
  for (const std::size_t length :
       {std::size_t{65 * 1024}, std::size_t{100000}, std::size_t{1} << 20}) {
    OutputBuffer out(20 * length);
    const char* const memory = out.Data();
    const std::string piece(length, 'p');
    for (int k = 0; k < 20; ++k) out += piece;
    EXPECT_EQ(out.Data(), memory) << length;
    EXPECT_EQ(out.Capacity(), 20 * length);
    out += piece;
    EXPECT_EQ(out.Capacity(), 40 * length);
    OutputBuffer empty;
    empty += piece;
    EXPECT_EQ(empty.Capacity(), length);
  }
}

// ConvertPageInto gives what ConvertPage gives, cut snprintf-style to every
// size around the HTML's own, with the caller's memory past the size
// untouched, and also when the output is the page's own buffer.
TEST(ConvertPageInto, GivesConvertPageCutToTheSize) {
  const WikiConfig config = pellora::testing::TestConfig();
  const std::string pages[] = {"", "a",
                               "== x ==\n* a\n  * b\n||a||b||\n{{{\nx\n}}}\n[/a.pdf b] :-) **c",
                               std::string(5000, 'w') + " http://wikihost/x\n"};
  for (const std::string& page : pages) {
    const std::string html = pellora::wiki::ConvertPage(page, config, "grid", false);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, html.size() - 1,
                             html.size(), html.size() + 1, html.size() + 100}) {
      SCOPED_TRACE("page of " + std::to_string(page.size()) + ", output of " +
                   std::to_string(size));
      std::vector<char> output(size + 8, '#');
      const std::size_t length =
          pellora::wiki::ConvertPageInto(page, config, "grid", false, output.data(), size);
      EXPECT_EQ(length, html.size());
      if (size > 0) {
        const std::size_t kept = html.size() < size - 1 ? html.size() : size - 1;
        EXPECT_EQ(std::string(output.data(), kept), html.substr(0, kept));
        EXPECT_EQ(output[kept], '\0');
      }
      EXPECT_EQ(std::string(output.end() - 8, output.end()), std::string(8, '#'));
    }
    // Over the page itself, with room for the HTML.
    std::vector<char> buffer(html.size() + page.size() + 1, '#');
    std::copy(page.begin(), page.end(), buffer.begin());
    buffer[page.size()] = '\0';
    EXPECT_EQ(pellora::wiki::ConvertPageInto(std::string_view(buffer.data(), page.size()), config,
                                             "grid", false, buffer.data(), buffer.size()),
              html.size());
    EXPECT_EQ(std::string(buffer.data()), html);
  }
}

}  // namespace
