// Uses the installed C++ interface: a configuration, a page, a text and a
// session identifier. Exits 0 when every result is the expected one.
#include <cstdio>
#include <cstring>
#include <string>

#include <pellora/pellora.hpp>

namespace {

// Exercises the installed C++ interface through Expect, which reports a mismatch on stderr and
// counts it in failures without stopping, so one run can name several. Results are fed forward:
// the ciphertext goes into DecryptText and the session identifier into DecryptSessionNumbers, each
// under the key it was made with. The exit status comes from the count at the end.
int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "cpp_consumer: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  Expect(std::strcmp(PACKAGE_VERSION, PELLORA_VERSION_STRING) == 0,
         "the package version is the header's version");

  pellora::Configuration config;
  config.ServerName = "wiki.example.org";
  config.IconPath = "/icons/";
  config.Emoticons = pellora::Flag::On;
  // The image replaces the smiley together with the space on either side of it. Its address is
  // IconPath put directly before the file name, so the path must bring its own final slash.
  const std::string html = pellora::ConvertPage("**Hello** :-) there", config);
  Expect(html ==
             "<b>Hello</b><img src=\"/icons/emoticon-smile.gif\" width=\"14\" height=\"12\" "
             "alt=\":-)\">there<br>\r\n",
         "ConvertPage");

  const WikiConfig record = config.ToRecord();
  Expect(pellora::Configuration::FromRecord(record) == config, "record round trip");

  const pellora::CryptResult sealed = pellora::EncryptText("Two One Nine Two", "Thats my Kung Fu");
  // The digits 10000000 are the length 16, low byte first; one 16-byte block follows as 32 digits.
  Expect(sealed.Code == pellora::CryptCode::Ok &&
             sealed.Text == std::string("1000000029C3505F571420F6402299B31A02D73A"),
         "EncryptText");
  const pellora::CryptResult opened = pellora::DecryptText(*sealed.Text, "Thats my Kung Fu");
  Expect(opened.Code == pellora::CryptCode::Ok && opened.Text == std::string("Two One Nine Two"),
         "DecryptText");
  Expect(pellora::DecryptText("xyz", "k").Code == pellora::CryptCode::NotHex, "DecryptText code");

  const std::string id = pellora::EncryptSessionNumbers(42, 7, config.ServerName);
  const pellora::SessionNumbers numbers = pellora::DecryptSessionNumbers(id, config.ServerName);
  Expect(numbers.Code == pellora::SessionCode::Ok && numbers.First == 42 && numbers.Second == 7,
         "session identifier round trip");

  if (failures == 0) std::printf("cpp_consumer: Pellora %s works\n", PELLORA_VERSION_STRING);
  return failures == 0 ? 0 : 1;
}
