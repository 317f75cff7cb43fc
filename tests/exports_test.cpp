// The converter's exports as a host sees them: loaded from the shared
// library, with the defaults in place before any configuration is installed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellora/pellora.h"

namespace {

std::string Convert(const std::string& page, const char* cellClass = "", const void* underline = nullptr) {
  std::vector<char> buffer(page.size() * 8 + 1024);
  std::memcpy(buffer.data(), page.c_str(), page.size() + 1);
  EXPECT_EQ(WikiToHtml(buffer.data(), cellClass, underline), 1);
  return buffer.data();
}

// Runs first in this binary (tests run in the order of the file), before any
// InitWikiPage.
TEST(Exports, DefaultsAtLoad) {
  // No emoticons, no icons, no session identifier on bracketed links; the
  // own server is localhost and the session identifier is empty.
  EXPECT_EQ(Convert("a :-) b [/x.pdf y]"),
            "a :-) b <a href=\"HTTP://localhost/x.pdf\">y</a><br>\r\n");
  EXPECT_EQ(Convert("http://localhost/p"),
            "<a href=\"http://localhost/p&SessionID=\">http://localhost/p</a><br>\r\n");
  EXPECT_EQ(Convert("[/i.gif]"), "<a href=\"HTTP://localhost/i.gif\">/i.gif</a><br>\r\n");
}

TEST(Exports, WikiToHtmlArguments) {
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

TEST(Exports, InitWikiPageReplacesTheRecord) {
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

}  // namespace
