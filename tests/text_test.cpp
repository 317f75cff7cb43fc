// Text primitives: the edge behaviour the converter's output depends on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/text_helpers.h"
#include "pellora/pellora.hpp"
#include "text/text.h"

namespace {

using namespace pellora::text;
using namespace pellora::model;

// Pins down the edge cases of the search, replacement, trimming, number and escaping functions,
// mostly by comparing one call with one literal. Positions count from 1, and 0 means not found.
// Where a zero byte matters, the strings are built with an explicit length, because a plain
// literal would lose what follows it. The tests share no state and can run in any order.
TEST(Text, FindAndSubText) {
  EXPECT_EQ(FindText("", "abc"), 0u);
  EXPECT_EQ(FindText("a", ""), 0u);
  EXPECT_EQ(FindText("b", "abcb"), 2u);
  EXPECT_EQ(FindText("x", "abc"), 0u);
  EXPECT_EQ(SubText("abc", 0, 2), "ab");
  // A start below 1 is moved to 1 without shortening the count, so this still gives two
  // characters.
  EXPECT_EQ(SubText("abc", -5, 2), "ab");
  EXPECT_EQ(SubText("abc", 3, 5), "c");
  EXPECT_EQ(SubText("abc", 4, 1), "");
  EXPECT_EQ(SubText("abc", 2, -1), "");
  EXPECT_EQ(SubText("abc", 2, 0), "");
}

TEST(Text, Replacement) {
  // The replacements run while the table is built, before the loop, so the trace names a failed
  // comparison but not a call that throws.
  struct Case {
    const char* name;
    std::string result, expected;
  };
  // After a match the search goes on behind the inserted text: "aaa" gives "b" for its first two
  // letters and keeps the third. A zero byte ends the search, yet the bytes from there on are
  // kept.
  const Case cases[] = {
      {"first", ReplaceFirst("a-b-c", "-", "+"), "a+b-c"},
      {"all", ReplaceAll("a-b-c", "-", "+"), "a+b+c"},
      {"no overlap", ReplaceAll("aaa", "aa", "b"), "ba"},
      {"inserted text not searched again", ReplaceAll("aa", "a", "aa"), "aaaa"},
      {"empty old", ReplaceAll("abc", "", "x"), "abc"},
      {"empty text", ReplaceAll("", "a", "x"), ""},
      {"no occurrence", ReplaceFirst("abc", "x", "y"), "abc"},
      {"no case", ReplaceFirstNoCase("a (y) b", " (Y) ", "!"), "a!b"},
      {"no case keeps the rest", ReplaceFirstNoCase("Ab aB", "AB", "x"), "x aB"},
      {"search stops at a zero byte", ReplaceAll(std::string("a-\0-", 4), "-", "+"),
       std::string("a+\0-", 4)},
      {"text beginning with zero never matches", ReplaceFirst(std::string("\0a", 2), "a", "b"),
       std::string("\0a", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
}

TEST(Text, TrimCaseAndLineBreaks) {
  EXPECT_EQ(TrimLeading("\t\r\n x "), "x ");
  EXPECT_EQ(TrimTrailing(" x \r\n"), " x");
  // Zero and other control bytes are trimmed like spaces, while 0x7F in the next check stays.
  EXPECT_EQ(TrimLeading(std::string("\0\x01\x20y", 4)), "y");
  EXPECT_EQ(TrimTrailing("\x7f"), "\x7f");
  // "{" follows "z" and, in the next check, "@" precedes "A", so a range one too wide would show.
  EXPECT_EQ(ToUpperAscii("abz\xe9{"), "ABZ\xe9{");
  EXPECT_EQ(ToLowerAscii("ABZ\xc9@"), "abz\xc9@");
  // CR LF is one break but LF CR is two, so "\n\r" becomes two pairs.
  EXPECT_EQ(NormaliseLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(NormaliseLineBreaks("a\r\r\nb"), "a\r\n\r\nb");
  EXPECT_EQ(NormaliseLineBreaks("plain"), "plain");
}

TEST(Text, Integers) {
  constexpr std::optional<std::int32_t> kNone;
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  // Leading spaces are skipped, but a tab or a trailing space refuses the text. Hexadecimal takes
  // no sign and fills the 32 bits as a pattern, so 0xFFFFFFFF is -1 while the decimal 2147483648
  // is out of range. Leading zeros do not count towards the limit: nine digits can still give 1.
  const Case cases[] = {
      {" 42", 42},
      {"42 ", kNone},
      {"007", 7},
      {"0", 0},
      {"+5", 5},
      {"-5", -5},
      {"$1f", 31},
      {"0x1F", 31},
      {"X1f", 31},
      {"x", kNone},
      {"0x", kNone},
      {"-0x1", kNone},
      {"", kNone},
      {"   ", kNone},
      {"-", kNone},
      {"+", kNone},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", kNone},
      {"-2147483649", kNone},
      {"0xFFFFFFFF", -1},
      {"0x7fffffff", INT32_MAX},
      {"0x80000000", INT32_MIN},
      {"0x100000000", kNone},
      {"0x000000001", 1},
      {"1e3", kNone},
      {"\t1", kNone},
      {"12?345", kNone},
      {"00000000000000000000012", 12},
      {"-1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pellora::ParseInteger(c.text), c.expected);
  }
  EXPECT_EQ(FormatInteger(-5), "-5");
  EXPECT_EQ(FormatInteger(0), "0");
  // This value has no positive 32-bit counterpart, so negating it before formatting would
  // overflow.
  EXPECT_EQ(FormatInteger(INT32_MIN), "-2147483648");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexByte(255), "FF");
  EXPECT_EQ(HexByte(0), "00");
}

TEST(Text, EscapeHtml) {
  using namespace std::string_literals;
  EXPECT_EQ(pellora::EscapeHtml(""), "");
  EXPECT_EQ(pellora::EscapeHtml("plain text"), "plain text");
  EXPECT_EQ(pellora::EscapeHtml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // Each character on its own, and an entity is escaped again, not kept.
  EXPECT_EQ(pellora::EscapeHtml("&<>\""), "&amp;&lt;&gt;&quot;");
  EXPECT_EQ(pellora::EscapeHtml("&amp;"), "&amp;amp;");
  // Every other byte passes as it is, zero bytes and Windows-1252 ones too.
  EXPECT_EQ(pellora::EscapeHtml("\x00\x80\xFF\r\n"s), "\x00\x80\xFF\r\n"s);
}

TEST(Text, FixedFieldsAndCallerBuffers) {
  // No terminator here: the reader has to stop at the size it is given.
  const char full[4] = {'a', 'b', 'c', 'd'};
  const char part[4] = {'a', 0, 'c', 'd'};
  EXPECT_EQ(ReadFixedField(full, 4), "abcd");
  EXPECT_EQ(ReadFixedField(part, 4), "a");
  EXPECT_EQ(ReadCallerBuffer(nullptr), "");
  EXPECT_EQ(ReadCallerBuffer("xy"), "xy");
}

}  // namespace
