// The encryption and session-identifier exports as a host sees them: loaded
// from the shared library, keyed by the configuration InitWikiPage installs,
// and the stored session identifier reaching the converter's links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellora/pellora.h"

namespace {

WikiConfig ConfigFor(const char* serverName) {
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  std::strcpy(config.ServerName, serverName);
  std::strcpy(config.IconPath, "images/");
  return config;
}

std::string Convert(const std::string& page) {
  std::vector<char> buffer(page.size() * 8 + 1024);
  std::memcpy(buffer.data(), page.c_str(), page.size() + 1);
  WikiToHtml(buffer.data(), "", nullptr);
  return buffer.data();
}

TEST(CryptExports, TextRoundTrip) {
  char hex[64];
  ASSERT_EQ(AESEncrypt("Two One Nine Two", "Thats my Kung Fu", hex), 0);
  EXPECT_STREQ(hex, "1000000029C3505F571420F6402299B31A02D73A");
  char plain[32];
  ASSERT_EQ(AESDecrypt("1000000029c3505f571420f6402299b31a02d73a", "Thats my Kung Fu", plain), 0);
  EXPECT_STREQ(plain, "Two One Nine Two");
  EXPECT_EQ(AESDecrypt("not hex", "k", plain), 8);
  EXPECT_EQ(AESEncrypt(nullptr, "k", hex), 7);
}

// A host may encrypt a text in its own buffer, or into memory that begins
// inside the text: the result is the same as into a buffer of its own.
TEST(CryptExports, EncryptionIntoMemoryThePlaintextSharesGivesTheSameText) {
  for (std::size_t n = 1; n <= 40; ++n) {
    std::string plain;
    for (std::size_t i = 0; i < n; ++i) plain += static_cast<char>('a' + i % 26);
    std::vector<char> separate(8 + 32 * ((n + 15) / 16) + 1);
    ASSERT_EQ(AESEncrypt(plain.c_str(), "key", separate.data()), 0);
    for (std::size_t offset : {std::size_t{0}, n / 2, n}) {
      std::vector<char> shared(offset + separate.size() + 64, '\x55');
      std::memcpy(shared.data(), plain.c_str(), n + 1);
      ASSERT_EQ(AESEncrypt(shared.data(), "key", shared.data() + offset), 0);
      EXPECT_STREQ(shared.data() + offset, separate.data()) << "n=" << n << " offset=" << offset;
    }
  }
}

TEST(CryptExports, SessionIdentifierUnderTheInstalledServerName) {
  const WikiConfig config = ConfigFor("wikihost");
  ASSERT_EQ(InitWikiPage(&config), 0);

  SessionIdRecord record;
  std::memset(&record, 0, sizeof record);
  record.FirstNumber = 12;
  record.SecondNumber = 345;
  ASSERT_EQ(EncryptSessionId(&record), 0);
  char expected[64];
  ASSERT_EQ(AESEncrypt("12?345", "wikihost", expected), 0);
  EXPECT_STREQ(record.CipherText, expected);

  // The converter appends the stored identifier to links to the own server.
  EXPECT_EQ(Convert("http://wikihost/p"), std::string("<a href=\"http://wikihost/p&SessionID=") +
                                              expected + "\">http://wikihost/p</a><br>\r\n");

  SessionIdRecord back;
  std::memset(&back, 0, sizeof back);
  std::strcpy(back.CipherText, expected);
  EXPECT_EQ(DecryptSessionId(&back), 0);
  EXPECT_EQ(back.FirstNumber, 12);
  EXPECT_EQ(back.SecondNumber, 345);

  // A new server name is a new key: the old identifier no longer decrypts,
  // and what the failed decryption leaves becomes the identifier in links.
  const WikiConfig other = ConfigFor("otherhost");
  ASSERT_EQ(InitWikiPage(&other), 0);
  std::strcpy(back.CipherText, "XYZ");
  EXPECT_EQ(DecryptSessionId(&back), 1);
  EXPECT_EQ(back.FirstNumber, -1);
  EXPECT_EQ(back.SecondNumber, -1);
  EXPECT_EQ(Convert("http://otherhost/p"),
            "<a href=\"http://otherhost/p&SessionID=XYZ\">http://otherhost/p</a><br>\r\n");
}

// The session exports keyed by the caller's server name change the record as
// the ones keyed by the installed name do, and store nothing: links keep the
// installed identifier.
TEST(CryptExports, SessionIdentifierUnderTheCallersServerName) {
  WikiConfig config = ConfigFor("wikihost");
  std::strcpy(config.SessionId, "KEEP");
  SessionIdRecord installed;
  std::memset(&installed, '.', sizeof installed);
  installed.FirstNumber = 9;
  installed.SecondNumber = -3;
  installed.CipherText[0] = '\0';
  SessionIdRecord with = installed;
  ASSERT_EQ(InitWikiPage(&config), 0);
  ASSERT_EQ(EncryptSessionId(&installed), 0);

  // Another server installed: the key is the argument, and the installed
  // identifier stays.
  WikiConfig other = ConfigFor("otherhost");
  std::strcpy(other.SessionId, "KEEP");
  ASSERT_EQ(InitWikiPage(&other), 0);
  const std::string link = Convert("http://otherhost/p");
  ASSERT_NE(link.find("KEEP"), std::string::npos);
  EXPECT_EQ(EncryptSessionIdWith("wikihost", &with), 0);
  EXPECT_EQ(std::memcmp(&with, &installed, sizeof with), 0);
  EXPECT_EQ(Convert("http://otherhost/p"), link);

  // Decryption: the numbers, the rewrite of CipherText by a plaintext
  // without "?", and failures, each as under the installed name.
  char noMark[64];
  ASSERT_EQ(AESEncrypt("no mark here", "wikihost", noMark), 0);
  for (const char* cipher : {static_cast<const char*>(installed.CipherText),
                             static_cast<const char*>(noMark), "XYZ", ""}) {
    SCOPED_TRACE(cipher);
    SessionIdRecord a;
    std::memset(&a, '.', sizeof a);
    std::strcpy(a.CipherText, cipher);
    SessionIdRecord b = a;
    ASSERT_EQ(InitWikiPage(&config), 0);
    const int32_t expected = DecryptSessionId(&a);
    ASSERT_EQ(InitWikiPage(&other), 0);
    EXPECT_EQ(DecryptSessionIdWith("wikihost", &b), expected);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(Convert("http://otherhost/p"), link);
  }

  EXPECT_EQ(EncryptSessionIdWith("wikihost", nullptr), 1);
  EXPECT_EQ(DecryptSessionIdWith("wikihost", nullptr), 1);
  // A null server name is the empty key text.
  SessionIdRecord a = installed;
  SessionIdRecord b = installed;
  EXPECT_EQ(EncryptSessionIdWith(nullptr, &a), 0);
  EXPECT_EQ(EncryptSessionIdWith("", &b), 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_NE(std::memcmp(&a, &installed, sizeof a), 0);
}

}  // namespace
