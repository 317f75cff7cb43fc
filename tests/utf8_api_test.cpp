// The UTF-8 entries of pellora.hpp. Their conversions of ordinary texts are
// cases of tests/surfaces/cases.json, run on every surface; here are the
// refusals and the round trip.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pellora/pellora.hpp"

namespace {

using pellora::CryptCode;

// The message of the std::invalid_argument that call throws, or "".
template <typename Call>
std::string Refusal(Call call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

TEST(Utf8Api, PageThatIsNotUtf8IsRefusedWithItsOffset) {
  const pellora::Configuration config;
  // After a byte order mark and "ab", a lead byte with no continuation.
  EXPECT_EQ(Refusal([&] {
              pellora::ConvertPageUtf8(
                  "\xEF\xBB\xBF"
                  "ab\xC3(",
                  config);
            }),
            "ConvertPageUtf8: the page: invalid UTF-8 at byte offset 5");
  EXPECT_EQ(Refusal([&] { pellora::ConvertPageUtf8("\xED\xA0\x80", config); }),
            "ConvertPageUtf8: the page: invalid UTF-8 at byte offset 0");  // a surrogate
}

TEST(Utf8Api, PageIsTheWindows1252ConversionBetweenItsTwoEncodings) {
  pellora::Configuration config;
  config.Emoticons = pellora::Flag::On;
  // The UTF-8 entry gives what the byte entry gives for the same page, each
  // in its own encoding: "\xE9" is é in Windows-1252, \xC3\xA9 in UTF-8.
  const std::string bytes = pellora::ConvertPage("**caf\xE9** :-) |x|\n", config, "c");
  EXPECT_EQ(pellora::ConvertPageUtf8("**caf\xC3\xA9** :-) |x|\n", config, "c"),
            pellora::Windows1252ToUtf8(bytes));
  // A zero byte ends the page, as for the exports.
  EXPECT_EQ(pellora::ConvertPageUtf8(std::string("a\0\xFF", 3), config),
            pellora::ConvertPageUtf8("a", config));
}

TEST(Utf8Api, TextEncryptionRefusesWhatItCouldNotGiveBack) {
  const auto encrypt = [](std::string text, std::string key) {
    return Refusal([&] { pellora::EncryptTextUtf8(text, key); });
  };
  EXPECT_EQ(encrypt("x\xCE\xA9", "k"),
            "EncryptTextUtf8: the text: a character Windows-1252 lacks (U+03A9) at byte offset 1");
  EXPECT_EQ(encrypt("\xF0\x9F\x98\x80", "k"),
            "EncryptTextUtf8: the text: a character Windows-1252 lacks (U+1F600) at byte offset 0");
  EXPECT_EQ(encrypt("x", "\xE2\x82"), "EncryptTextUtf8: the key: invalid UTF-8 at byte offset 0");
  EXPECT_EQ(encrypt(std::string("a\0b", 3), "k"),
            "EncryptTextUtf8: the text holds a zero at byte offset 1, where decryption would end");
  EXPECT_EQ(Refusal([] { pellora::DecryptTextUtf8("00", "\xCE\xA9"); }),
            "DecryptTextUtf8: the key: a character Windows-1252 lacks (U+03A9) at byte offset 0");
}

TEST(Utf8Api, TextEncryptionRoundTripsEveryCharacterOfWindows1252) {
  // Every character Windows-1252 has but the zero character, under a key
  // with characters beyond ASCII: the UTF-8 text comes back as it went in.
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string text = pellora::Windows1252ToUtf8(bytes);
  const std::string key = "cl\xC3\xA9\xE2\x82\xAC";  // "clé€"
  const pellora::CryptResult sealed = pellora::EncryptTextUtf8(text, key);
  ASSERT_EQ(sealed.Code, CryptCode::Ok);
  // The ciphertext is the byte entry's under the key's Windows-1252 bytes.
  EXPECT_EQ(sealed.Text, pellora::EncryptText(bytes, "cl\xE9\x80").Text);
  const pellora::CryptResult opened = pellora::DecryptTextUtf8(*sealed.Text, key);
  EXPECT_EQ(opened.Code, CryptCode::Ok);
  EXPECT_EQ(opened.Text, text);
  // Result codes pass through: an empty text, digits that are not hex.
  EXPECT_EQ(pellora::EncryptTextUtf8("", key).Code, CryptCode::EmptyInput);
  EXPECT_EQ(pellora::DecryptTextUtf8("zz", key).Code, CryptCode::NotHex);
}

}  // namespace
