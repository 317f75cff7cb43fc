// The converter's exports before any InitWikiPage: the record the library
// installs when it is loaded. Only a fresh process shows it, so this test
// has a program of its own; every test in exports_test installs the record
// it expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports_helpers.h"
#include "pellora/pellora.h"

namespace {

using pellora::test::Convert;
using pellora::test::DefaultRecord;

TEST(Exports, DefaultsAtLoad) {
  // Pages that show every field the converter reads: emoticons, attachment
  // icons, the own server, the session identifier, links carrying it.
  const std::vector<std::string> pages = {
      "a :-) b [/x.pdf y]",
      "http://localhost/p",
      "[/i.gif]",
      "[http://localhost/q.zip z] (Y) ;-)",
  };
  std::vector<std::string> atLoad;
  for (const std::string& page : pages) atLoad.push_back(Convert(page));

  // No emoticons, no icons, no session identifier on bracketed links; the
  // own server is localhost and the session identifier is empty.
  EXPECT_EQ(atLoad[0], "a :-) b <a href=\"HTTP://localhost/x.pdf\">y</a><br>\r\n");
  EXPECT_EQ(atLoad[1], "<a href=\"http://localhost/p&SessionID=\">http://localhost/p</a><br>\r\n");
  EXPECT_EQ(atLoad[2], "<a href=\"HTTP://localhost/i.gif\">/i.gif</a><br>\r\n");

  // The record the other tests install as the defaults converts alike.
  const WikiConfig defaults = DefaultRecord();
  ASSERT_EQ(InitWikiPage(&defaults), 0);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(Convert(pages[i]), atLoad[i]) << pages[i];
  }
}

}  // namespace
