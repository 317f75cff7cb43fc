// UTF-8 and Windows-1252: the mapping of every byte, references for what
// Windows-1252 lacks, invalid UTF-8 refused at its offset, and a page as the
// converter takes it.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/reference/encoding_reference.h"
#include "pellora/pellora.hpp"
#include "text/encoding.h"

namespace {

using namespace pellora;
using pellora::text::CodePointToWindows1252;
using pellora::text::Windows1252ToCodePoint;

// All 256 values go through as one std::string, so the zero byte travels inside the text instead
// of ending it. With Refuse, a character that had no byte to return to would set UnmappableAt
// rather than turn into a reference, so the round trip has to be exact.
TEST(Encoding, EveryByteSurvivesUtf8AndBack) {
  std::string all;
  // The counter is an int because an unsigned char would wrap at 255 and the loop would never end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Windows1252ToUtf8(all);
  const Utf8Conversion back = Utf8ToWindows1252(utf8, Unmappable::Refuse);
  EXPECT_FALSE(back.InvalidAt);
  EXPECT_FALSE(back.UnmappableAt);
  EXPECT_EQ(back.Bytes, all);
}

TEST(Encoding, HighBytesAreTheirWindows1252Characters) {
  struct Case {
    unsigned char byte;
    char32_t codePoint;
  };
  // The first ten rows are bytes whose code point differs from their value; in the others the two
  // are equal.
  const Case cases[] = {
      {0x80, 0x20AC},
      {0x82, 0x201A},
      {0x85, 0x2026},
      {0x8A, 0x0160},
      {0x8C, 0x0152},
      {0x91, 0x2018},
      {0x93, 0x201C},
      {0x96, 0x2013},
      {0x99, 0x2122},
      {0x9F, 0x0178},
      // The five Windows-1252 leaves undefined stand for the controls.
      {0x81, 0x81},
      {0x8D, 0x8D},
      {0x8F, 0x8F},
      {0x90, 0x90},
      {0x9D, 0x9D},
      {0xA0, 0xA0},
      {0xA3, 0xA3},
      {0xFF, 0xFF},
      {0x7F, 0x7F},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the byte as a number, not as a raw character.
    EXPECT_EQ(Windows1252ToCodePoint(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(CodePointToWindows1252(c.codePoint), c.byte) << int(c.byte);
  }
  // 0x80 becomes U+20AC, three bytes in UTF-8, and 0xA3 stays U+00A3, two bytes.
  EXPECT_EQ(Windows1252ToUtf8("\x80\xA3"), "\xE2\x82\xAC\xC2\xA3");
}

TEST(Encoding, CharactersWindows1252LacksBecomeReferences) {
  // Omega (2 bytes), a check mark (3 bytes), an emoji (4 bytes), a control
  // whose byte position Windows-1252 gives to another character.
  const Utf8Conversion c = Utf8ToWindows1252(
      "a\xCE\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 \xC2\x80 \xE2\x82\xAC", Unmappable::Reference);
  EXPECT_FALSE(c.InvalidAt);
  // CE A9 decodes to 14 * 64 + 41 = 937. U+0080 must become a reference because byte 0x80 is the
  // euro sign, which the last character shows.
  EXPECT_EQ(c.Bytes, "a&#937; &#10003; &#128512; &#128; \x80");

  const Utf8Conversion refused = Utf8ToWindows1252("ab\xCE\xA9", Unmappable::Refuse);
  // The offset counts input bytes: "ab" fills 0 and 1, so the omega starts at 2.
  EXPECT_EQ(refused.UnmappableAt, 2u);
  EXPECT_FALSE(refused.InvalidAt);
}

TEST(Encoding, InvalidUtf8IsRefusedAtItsOffset) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t offset;
  };
  // Each offset is that of the faulty sequence's first byte, not of the byte where it breaks:
  // "x\xE2\x82" gives 1. In the last row the euro sign takes 3 bytes and the omega 2, so the lone
  // lead is at 5. C0 AF would decode to 0x2F, which has a one-byte form.
  const Case cases[] = {
      {"lone continuation byte", "ab\x80", 2},
      {"Windows-1252 pound sign", "price \xA3!", 6},
      {"sequence cut short by the end", "x\xE2\x82", 1},
      {"sequence cut short by ASCII", "x\xE2\x82y", 1},
      {"overlong slash", "\xC0\xAF", 0},
      {"overlong three-byte form", "ok\xE0\x80\xAF", 2},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
      {"surrogate", "a\xED\xA0\x80", 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"FF", "\xC3\xA9\xFF", 2},
      {"after valid characters", "\xE2\x82\xAC\xCE\xA9\xC3", 5},
  };
  for (const Case& c : cases) {
    const Utf8Conversion r = Utf8ToWindows1252(c.text, Unmappable::Reference);
    // ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(r.InvalidAt) << c.name;
    EXPECT_EQ(*r.InvalidAt, c.offset) << c.name;
  }
  // The largest and smallest forms of each length are fine.
  EXPECT_FALSE(
      Utf8ToWindows1252("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                        Unmappable::Reference)
          .InvalidAt);
}

TEST(Encoding, SanitiseAndBom) {
  // The literal is split because a hex escape would take the following "b" as another digit.
  EXPECT_EQ(SanitiseUtf8("a\xFF"
                         "b\xC3\xA9"),
            "a\xEF\xBF\xBD"
            "b\xC3\xA9");
  EXPECT_EQ(Utf8BomLength("\xEF\xBB\xBFx"), 3u);
  EXPECT_EQ(Utf8BomLength("\xEF\xBB"), 0u);
}

// A page as `pellora wiki` and the browser module hand it to the converter.
TEST(Encoding, PageDropsItsByteOrderMarkAndEndsAtZero) {
  struct Case {
    const char* name;
    std::string page;
    // What was converted before the end or the first invalid sequence.
    std::string bytes;
    std::optional<std::size_t> invalidAt;
  };
  // Pages with a zero byte are built with an explicit length, or the string would stop there. The
  // 0xFF behind the zero goes unreported. A second mark is U+FEFF, hence 65279, and the failing
  // offset is 3 + 2 = 5.
  const Case cases[] = {
      {"byte order mark dropped", "\xEF\xBB\xBF\xCE\xA9 \xE2\x82\xAC", "&#937; \x80", {}},
      {"only the first one", "\xEF\xBB\xBF\xEF\xBB\xBFx", "&#65279;x", {}},
      {"ends at its first zero byte", std::string("a\0\xFF", 3), "a", {}},
      {"zero before the mark is complete", std::string("\xEF\0", 2), "", 0},
      {"offset counts the mark",
       "\xEF\xBB\xBF"
       "ab\x80",
       "ab", 5},
      {"empty", "", "", {}},
  };
  for (const Case& c : cases) {
    const Utf8Conversion r = Utf8PageToWindows1252(c.page);
    EXPECT_EQ(r.Bytes, c.bytes) << c.name;
    EXPECT_EQ(r.InvalidAt, c.invalidAt) << c.name;
    EXPECT_FALSE(r.UnmappableAt) << c.name;
  }
}

// The conversions against the byte-at-a-time reference, on texts made of
// pieces that land on every offset of the sixteen-byte blocks: ASCII runs of
// every length around a block, every kind of character, and every kind of
// invalid form, cut short at the end too.
TEST(Encoding, ConversionsAgreeWithTheByteAtATimeReference) {
  std::vector<std::string> pieces = {
      "a",
      "bc",
      "defghij",
      std::string(15, 'x'),
      std::string(16, 'y'),
      std::string(17, 'z'),
      std::string(33, 'w'),
      "\x7F",
      "\r\n",
      "\xC3\xA9",
      "\xC2\x81",
      "\xC2\xA0",
      "\xE2\x82\xAC",
      "\xCB\x9C",  // Windows-1252 has them
      "\xCE\xA9",
      "\xE2\x80\x8B",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",  // it lacks them
      "\x80",
      "\xBF",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x80\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xC3",  // invalid, or cut short
  };
  std::mt19937 random(23);
  for (int n = 0; n < 40000; ++n) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 10);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    for (const Unmappable mode : {Unmappable::Refuse, Unmappable::Reference}) {
      const Utf8Conversion got = Utf8ToWindows1252(text, mode);
      const Utf8Conversion want = reference::Utf8ToWindows1252(text, mode);
      ASSERT_EQ(got.InvalidAt, want.InvalidAt) << testing::PrintToString(text);
      ASSERT_EQ(got.UnmappableAt, want.UnmappableAt) << testing::PrintToString(text);
      ASSERT_EQ(got.Bytes, want.Bytes) << testing::PrintToString(text);
    }
    // Any bytes are Windows-1252 text.
    ASSERT_EQ(Windows1252ToUtf8(text), reference::Windows1252ToUtf8(text))
        << testing::PrintToString(text);
  }
}

}  // namespace
