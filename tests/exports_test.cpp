// The converter's exports as a host sees them, loaded from the shared
// library. Every test installs the record it expects, so that they pass in
// any order; the record in place before any InitWikiPage is the subject of
// exports_defaults_test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports_helpers.h"
#include "pellora/pellora.h"

namespace {

using pellora::test::Convert;
using pellora::test::DefaultRecord;

// Installs the default record before each test.
class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    const WikiConfig defaults = DefaultRecord();
    ASSERT_EQ(InitWikiPage(&defaults), 0);
  }
};

TEST_F(Exports, WikiToHtmlArguments) {
  EXPECT_EQ(Convert(""), "<br>Pellora Format Parsing Error, no content passed.<br>");
  const std::string underlined = "<u>x</u><br>\r\n";
  static const char empty[] = "";
  static const char other[] = "anything";
  EXPECT_EQ(Convert("[http://a x]", "", empty), underlined);
  EXPECT_EQ(Convert("[http://a x]", "", other), underlined);
  EXPECT_EQ(Convert("[http://a x]", "", nullptr), "<a href=\"http://a\">x</a><br>\r\n");
  EXPECT_EQ(Convert("||a||", nullptr), Convert("||a||", ""));
  // Null records are refused without a crash and change nothing.
  EXPECT_EQ(WikiToHtml(nullptr, "", nullptr), 1);
  EXPECT_EQ(InitWikiPage(nullptr), 0);
  EXPECT_EQ(Convert("[/x]"), "<a href=\"HTTP://localhost/x\">/x</a><br>\r\n");
}

TEST_F(Exports, InitWikiPageReplacesTheRecord) {
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  std::memset(config.ServerName, 's', sizeof config.ServerName);  // no zero byte
  std::memcpy(config.IconPath, "i/", 2);
  config.Emoticons = 1;
  EXPECT_EQ(InitWikiPage(&config), 0);
  EXPECT_EQ(Convert("[/x]"), "<a href=\"HTTP://" + std::string(80, 's') + "/x\">/x</a><br>\r\n");
  EXPECT_EQ(Convert("a :) b"),
            "a<img src=\"i/emoticon-smile.gif\" width=\"14\" height=\"12\" alt=\":-)\">b<br>\r\n");
  config.Emoticons = 2;
  EXPECT_EQ(InitWikiPage(&config), 0);
  EXPECT_EQ(Convert("a :) b"), "a :) b<br>\r\n");
}

TEST_F(Exports, WikiToHtmlSizedWritesAtMostOutputSize) {
  const std::string page = "**a**";
  const std::string html = "<b>a</b><br>\r\n";  // 14 bytes
  ASSERT_EQ(Convert(page), html);
  for (std::size_t size : {1u, 2u, 13u, 14u, 15u, 64u}) {
    SCOPED_TRACE(size);
    std::vector<char> buffer(80, '#');
    EXPECT_EQ(WikiToHtmlSized(page.c_str(), "", nullptr, buffer.data(), size), 14);
    const std::size_t kept = size - 1 < html.size() ? size - 1 : html.size();
    EXPECT_EQ(std::string(buffer.data(), kept + 1), html.substr(0, kept) + '\0');
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end()),
              std::string(80 - size, '#'));  // nothing past OutputSize
  }
  // Only the size: no output at all.
  EXPECT_EQ(WikiToHtmlSized(page.c_str(), "", nullptr, nullptr, 0), 14);
  char untouched = '#';
  EXPECT_EQ(WikiToHtmlSized(page.c_str(), "", nullptr, &untouched, 0), 14);
  EXPECT_EQ(untouched, '#');
}

TEST_F(Exports, WikiToHtmlSizedArguments) {
  static const char underline[] = "";
  char out[256];
  const std::string empty = "<br>Pellora Format Parsing Error, no content passed.<br>";
  EXPECT_EQ(WikiToHtmlSized("", nullptr, nullptr, out, sizeof out),
            static_cast<int32_t>(empty.size()));
  EXPECT_EQ(out, empty);
  EXPECT_EQ(WikiToHtmlSized("[http://a x]", "", underline, out, sizeof out), 14);
  EXPECT_STREQ(out, "<u>x</u><br>\r\n");
  EXPECT_EQ(WikiToHtmlSized("||a||", nullptr, nullptr, out, sizeof out),
            static_cast<int32_t>(Convert("||a||", "").size()));
  EXPECT_EQ(out, Convert("||a||", ""));

  // The page's own buffer may take the HTML, as with WikiToHtml.
  char inPlace[64] = "a\n**b**";
  const std::string expected = "a<br>\r\n<b>b</b><br>\r\n";
  EXPECT_EQ(WikiToHtmlSized(inPlace, "", nullptr, inPlace, sizeof inPlace),
            static_cast<int32_t>(expected.size()));
  EXPECT_EQ(inPlace, expected);

  // Refused: nothing to read, or nowhere to write OutputSize bytes.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(WikiToHtmlSized(nullptr, "", nullptr, out, sizeof out), -1);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(WikiToHtmlSized("a", "", nullptr, nullptr, 10), -1);
}

TEST_F(Exports, WikiToHtmlSizedLongPage) {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "* item **" + std::to_string(i) + "** :-)\n";
  const std::string html = Convert(page);
  ASSERT_GT(html.size(), page.size());
  char small[100];
  const int32_t size = WikiToHtmlSized(page.c_str(), "", nullptr, small, sizeof small);
  EXPECT_EQ(size, static_cast<int32_t>(html.size()));
  EXPECT_EQ(std::string(small), html.substr(0, sizeof small - 1));
  std::vector<char> whole(static_cast<std::size_t>(size) + 1);
  EXPECT_EQ(WikiToHtmlSized(page.c_str(), "", nullptr, whole.data(), whole.size()), size);
  EXPECT_EQ(std::string(whole.data()), html);
}

// The reentrant conversion keeps the settings of the record it was last
// given for the next call: a record changed in place, at the same address,
// still converts under what it holds at each call.
TEST_F(Exports, WikiToHtmlConfiguredFollowsARecordChangedInPlace) {
  const std::string page = "[/f.pdf F] http://own.example/p :-) x\n|| a ||\n";
  WikiConfig record;
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.ServerName, "own.example");
  using Edit = void (*)(WikiConfig&);
  const Edit edits[] = {
      [](WikiConfig&) {},
      [](WikiConfig& r) { std::strcpy(r.SessionId, "S\"1"); },
      [](WikiConfig& r) { r.SessionIdInLinks = 1; },
      [](WikiConfig& r) { r.AttachmentIcons = 1; },
      [](WikiConfig& r) { std::strcpy(r.IconPath, "icons/"); },
      [](WikiConfig& r) { r.Emoticons = 1; },
      [](WikiConfig& r) { std::strcpy(r.ServerName, "other.example"); },
      [](WikiConfig& r) { std::strcpy(r.ServerName, "own.example"); },
      [](WikiConfig& r) { r.AttachmentIcons = 2; },
  };
  std::string previous;
  for (const Edit edit : edits) {
    edit(record);
    ASSERT_EQ(InitWikiPage(&record), 0);
    char expected[1024];
    const int32_t size = WikiToHtmlSized(page.c_str(), "c", nullptr, expected, sizeof expected);
    ASSERT_GT(size, 0);
    ASSERT_LT(size, static_cast<int32_t>(sizeof expected));
    char out[1024];
    EXPECT_EQ(WikiToHtmlConfigured(&record, page.c_str(), "c", nullptr, out, sizeof out), size);
    EXPECT_STREQ(out, expected);
    EXPECT_NE(std::string(expected), previous);  // each edit shows in the HTML
    previous = expected;
  }
}

// The reentrant conversion gives, under its own record, what the bounded one
// gives with that record installed, and neither reads nor changes the
// installed record.
TEST_F(Exports, WikiToHtmlConfiguredConvertsUnderItsOwnRecord) {
  WikiConfig installed;
  std::memset(&installed, 0, sizeof installed);
  std::strcpy(installed.ServerName, "installed.example");
  ASSERT_EQ(InitWikiPage(&installed), 0);
  const std::string page = "[/f.pdf F] http://own.example/p :-)\n|| a ||\n";
  const std::string underInstalled = Convert(page, "c");

  WikiConfig own;
  std::memset(&own, 0, sizeof own);
  std::strcpy(own.ServerName, "own.example");
  std::strcpy(own.IconPath, "own/");
  std::strcpy(own.SessionId, "S1");
  own.SessionIdInLinks = 1;
  own.AttachmentIcons = 2;
  own.Emoticons = 1;
  static const char underline[] = "";
  for (const void* links :
       {static_cast<const void*>(nullptr), static_cast<const void*>(underline)}) {
    SCOPED_TRACE(links == nullptr ? "anchors" : "underlined");
    ASSERT_EQ(InitWikiPage(&own), 0);
    char expected[1024];
    const int32_t size = WikiToHtmlSized(page.c_str(), "c", links, expected, sizeof expected);
    ASSERT_GT(size, 0);
    ASSERT_LT(size, static_cast<int32_t>(sizeof expected));
    ASSERT_EQ(InitWikiPage(&installed), 0);

    char out[1024];
    EXPECT_EQ(WikiToHtmlConfigured(&own, page.c_str(), "c", links, out, sizeof out), size);
    EXPECT_STREQ(out, expected);
    // Bounded as WikiToHtmlSized is: the length, and a cut, terminated text.
    EXPECT_EQ(WikiToHtmlConfigured(&own, page.c_str(), "c", links, nullptr, 0), size);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(WikiToHtmlConfigured(&own, page.c_str(), "c", links, out, 10), size);
    EXPECT_EQ(std::string(out, 11), std::string(expected, 9) + '\0' + '#');
  }
  EXPECT_EQ(Convert(page, "c"), underInstalled);

  // Refused, writing nothing: no record, no page, or nowhere to write.
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(WikiToHtmlConfigured(nullptr, "a", "", nullptr, out, sizeof out), -1);
  EXPECT_EQ(WikiToHtmlConfigured(&own, nullptr, "", nullptr, out, sizeof out), -1);
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
  EXPECT_EQ(WikiToHtmlConfigured(&own, "a", "", nullptr, nullptr, 4), -1);
  char empty[128];
  const std::string emptyHtml = "<br>Pellora Format Parsing Error, no content passed.<br>";
  EXPECT_EQ(WikiToHtmlConfigured(&own, "", nullptr, nullptr, empty, sizeof empty),
            static_cast<int32_t>(emptyHtml.size()));
  EXPECT_EQ(empty, emptyHtml);
}

}  // namespace
