// The text exports as a caller that cannot call C++ sees them, loaded from
// the shared library: results, offsets of refused text, snprintf-style
// bounds, and the same bytes as the C++ conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

// Runs the two sized text exports over small texts and checks the returned length or refusal code,
// the bytes written and the offset reported. ToBytes and ToUtf8 hand each export a buffer with a
// guard byte behind it and collect what came back in a Converted, which the table tests compare
// with expected values and with the C++ conversions. The tests of null pointers, zero bytes and
// shared buffers call the exports directly, because the helpers pass a separate, non-null output
// and read it only up to its first zero.
struct Converted {
  int32_t Result;
  std::string Output;  // up to the terminator
  size_t FailedAt;     // kUnset when not written
};

// Larger than any offset in these texts, so finding it afterwards shows that the export left
// FailedAt alone.
constexpr size_t kUnset = 0xDEAD;

Converted ToBytes(const std::string& text, int32_t references, size_t room = 256) {
  // The byte at index room lies beyond the size the export is told. It also keeps the pointer
  // non-null when room is 0.
  std::vector<char> output(room + 1, '#');
  size_t failedAt = kUnset;
  const int32_t result =
      Utf8ToWindows1252Sized(text.data(), text.size(), references, output.data(), room, &failedAt);
  EXPECT_EQ(output[room], '#') << "wrote past OutputSize";
  // With room 0 nothing is terminated, and building a string from the pointer would run past the
  // buffer.
  return {result, room > 0 ? std::string(output.data()) : std::string(), failedAt};
}

Converted ToUtf8(const std::string& bytes, size_t room = 256) {
  std::vector<char> output(room + 1, '#');
  const int32_t result = Windows1252ToUtf8Sized(bytes.data(), bytes.size(), output.data(), room);
  EXPECT_EQ(output[room], '#') << "wrote past OutputSize";
  return {result, room > 0 ? std::string(output.data()) : std::string(), kUnset};
}

TEST(TextExports, Utf8ToWindows1252) {
  struct Case {
    const char* name;
    std::string text;
    int32_t references;
    int32_t result;
    std::string output;
    size_t failedAt;
  };
  // Offsets and results count bytes. With references, the three characters become 6, 9 and 6
  // bytes, which with two spaces makes 23. In the refused text the two-byte \xC3\xA9 fills offsets
  // 3 and 4 and the space 5, so the omega is at 6.
  const Case cases[] = {
      {"ASCII", "a <b> & c", 0, 9, "a <b> & c", kUnset},
      {"Latin-1 and Windows-1252 characters", "caf\xC3\xA9 \xE2\x82\xAC \xC5\x93", 0, 8,
       "caf\xE9 \x80 \x9C", kUnset},
      {"the five undefined bytes", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", 0, 5,
       "\x81\x8D\x8F\x90\x9D", kUnset},
      {"references", "\xCE\xA9 \xF0\x9F\x98\x80 \xC2\x80", 1, 23, "&#937; &#128512; &#128;",
       kUnset},
      {"refused at its offset", "caf\xC3\xA9 \xCE\xA9", 0, PELLORA_TEXT_UNMAPPABLE, "", 6},
      {"U+0080 has no byte", "\xC2\x80", 0, PELLORA_TEXT_UNMAPPABLE, "", 0},
      {"invalid with references too", "ab\xC3", 1, PELLORA_TEXT_INVALID_UTF8, "", 2},
      {"overlong", "\xC0\xAF", 0, PELLORA_TEXT_INVALID_UTF8, "", 0},
      {"surrogate", "x\xED\xA0\x80", 1, PELLORA_TEXT_INVALID_UTF8, "", 1},
      {"empty", "", 0, 0, "", kUnset},
  };
  for (const Case& c : cases) {
    const Converted got = ToBytes(c.text, c.references);
    EXPECT_EQ(got.Result, c.result) << c.name;
    EXPECT_EQ(got.Output, c.output) << c.name;
    EXPECT_EQ(got.FailedAt, c.failedAt) << c.name;
    if (c.result >= 0) {
      const pellora::Utf8Conversion cpp = pellora::Utf8ToWindows1252(
          c.text, c.references ? pellora::Unmappable::Reference : pellora::Unmappable::Refuse);
      EXPECT_EQ(got.Output, cpp.Bytes) << c.name;
    }
  }
}

TEST(TextExports, EveryByteThereAndBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  // A Windows-1252 character takes at most three bytes in UTF-8, so 255 of them need at most 765
  // and a terminator.
  const Converted utf8 = ToUtf8(all, 3 * all.size() + 1);
  ASSERT_EQ(utf8.Result, static_cast<int32_t>(utf8.Output.size()));
  EXPECT_EQ(utf8.Output, pellora::Windows1252ToUtf8(all));
  // References are off, so every character has to find its own byte again. The room of 256 is
  // filled exactly.
  const Converted back = ToBytes(utf8.Output, 0, all.size() + 1);
  EXPECT_EQ(back.Result, static_cast<int32_t>(all.size()));
  EXPECT_EQ(back.Output, all);
}

TEST(TextExports, BoundedAsSnprintf) {
  // The length of the whole result, its first OutputSize - 1 bytes written.
  EXPECT_EQ(ToBytes("\xCE\xA9\xCE\xA9", 1, 8).Result, 12);
  // Two references of 6 bytes make 12. Room 8 holds 7 of them and the terminator, so the cut may
  // fall inside a reference.
  EXPECT_EQ(ToBytes("\xCE\xA9\xCE\xA9", 1, 8).Output, "&#937;&");
  EXPECT_EQ(ToBytes("\xCE\xA9", 1, 1).Output, "");
  EXPECT_EQ(ToUtf8("\x80\x80", 4).Result, 6);
  EXPECT_EQ(ToUtf8("\x80\x80", 4).Output, "\xE2\x82\xAC");
  // Only the length: no output, or a null one of size 0.
  EXPECT_EQ(ToBytes("\xCE\xA9", 1, 0).Result, 6);
  EXPECT_EQ(Utf8ToWindows1252Sized("\xC3\xA9", 2, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(Windows1252ToUtf8Sized("\xE9", 1, nullptr, 0), 2);
  // The bounds the header promises.
  std::string widest;
  for (int i = 0; i < 100; ++i) widest += "\xDF\xBF";  // U+07FF: "&#2047;", 7 bytes for 2
  EXPECT_EQ(ToBytes(widest, 1, 1024).Result, 700);
  EXPECT_EQ(ToUtf8(std::string(50, '\x80'), 1024).Result, 150);
}

TEST(TextExports, ZeroBytesAreCharacters) {
  // The explicit length keeps the zero, at which a plain literal would end.
  const std::string text("a\0\xC3\xA9", 4);
  std::vector<char> output(16, '#');
  ASSERT_EQ(
      Utf8ToWindows1252Sized(text.data(), text.size(), 0, output.data(), output.size(), nullptr),
      3);
  EXPECT_EQ(std::string(output.data(), 4), std::string("a\0\xE9\0", 4));
  // Reads bytes 0 to 2 and writes bytes 4 to 8 of the same vector, so the ranges do not overlap.
  ASSERT_EQ(Windows1252ToUtf8Sized(output.data(), 3, output.data() + 4, 5), 4);
  EXPECT_EQ(std::string(output.data() + 4, 4), std::string("a\0\xC3\xA9", 4));
}

TEST(TextExports, OutputMayBeTheTextsBuffer) {
  char buffer[32] = "\xCE\xA9 \xC3\xA9";
  // The first two bytes grow to six, so output written while the text is still being read would
  // overwrite the rest of it.
  EXPECT_EQ(Utf8ToWindows1252Sized(buffer, 5, 1, buffer, sizeof buffer, nullptr), 8);
  EXPECT_STREQ(buffer, "&#937; \xE9");
  EXPECT_EQ(Windows1252ToUtf8Sized(buffer, 8, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "&#937; \xC3\xA9");
}

TEST(TextExports, NullArgumentsAndFailuresLeaveOutputAsSaid) {
  char output[8] = "keep";
  EXPECT_EQ(Utf8ToWindows1252Sized(nullptr, 1, 0, output, sizeof output, nullptr),
            PELLORA_TEXT_FAILED);
  EXPECT_EQ(Utf8ToWindows1252Sized("a", 1, 0, nullptr, 4, nullptr), PELLORA_TEXT_FAILED);
  EXPECT_EQ(Windows1252ToUtf8Sized(nullptr, 1, output, sizeof output), PELLORA_TEXT_FAILED);
  EXPECT_EQ(Windows1252ToUtf8Sized("a", 1, nullptr, 4), PELLORA_TEXT_FAILED);
  EXPECT_STREQ(output, "keep");
  // A null text of no bytes is the empty text.
  EXPECT_EQ(Utf8ToWindows1252Sized(nullptr, 0, 0, output, sizeof output, nullptr), 0);
  EXPECT_STREQ(output, "");
  // Puts the marker back, since the call before emptied the buffer and the next check would
  // otherwise prove nothing.
  std::strcpy(output, "keep");
  EXPECT_EQ(Windows1252ToUtf8Sized(nullptr, 0, output, sizeof output), 0);
  EXPECT_STREQ(output, "");
  // A refused text: the empty text, FailedAt may be null.
  std::strcpy(output, "keep");
  EXPECT_EQ(Utf8ToWindows1252Sized("\xCE\xA9", 2, 0, output, sizeof output, nullptr),
            PELLORA_TEXT_UNMAPPABLE);
  EXPECT_STREQ(output, "");
}

}  // namespace
