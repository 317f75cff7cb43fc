// Nested bulleted and numbered lists.
#include "wiki_cases.h"

namespace {

using pellora::testing::ExpectCases;
using pellora::testing::TestConfig;
using pellora::testing::WikiCase;

// Matches may overlap, because the search goes on one character after the last hit:
// Count("<ul><ul>", "<ul>") finds hits at 0 and 4 and gives "2". The number comes back as text, so
// callers compare it with another Count or with a string such as "50", not with an integer.
std::string Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return std::to_string(n);
}

// Two spaces of indentation make one level, and an odd space is dropped, so three spaces are level
// 1. In the case of four equal items the six spaces ask for level 3, but a line opens one list at
// most: a, b and c each open one, and d finds three lists open and joins the innermost. The
// expected HTML is compared with its line breaks and indentation, including the blank line before
// the lists that close at the end of the page.
TEST(Lists, Bulleted) {
  ExpectCases(
      {
          {"no leading space is no item", "* a", "* a<br>\r\n"},
          {"three spaces are level 1", "   * a", "<ul>\r\n   <li>a</li>\r\n\r\n  </ul>"},
          {"deeper and back", "  * a\n    * b\n  * c",
           "<ul>\r\n  <li>a</li>\r\n  <ul>\r\n    <li>b</li>\r\n    </ul>\r\n  <li>c</li>\r\n\r\n  "
           "</ul>"},
          {"at most one list opens per line", "      * a\n      * b\n      * c\n      * d",
           "    <ul>\r\n      <li>a</li>\r\n    <ul>\r\n      <li>b</li>\r\n    <ul>\r\n      "
           "<li>c</li>\r\n"
           "      <li>d</li>\r\n\r\n      </ul>\r\n    </ul>\r\n  </ul>"},
          {"markup inside an item", "  * **b**", "<ul>\r\n  <li><b>b</b></li>\r\n\r\n  </ul>"},
      },
      TestConfig());
}

// The character before the dot picks the list type, and the rest of the line is the item's text.
// "* " swallows its space but "1." does not, hence "<li> x" here and "<li>a</li>" among the
// bullets, and "e.g. x" becomes an item with the text "g. x". A start number counts only when "#"
// and a digit directly follow the dot, and its digits are copied as written. On an item that joins
// an open list, as "1.#7 six" does, the number is removed and has no effect.
TEST(Lists, Numbered) {
  ExpectCases(
      {
          {"start number", "  1.#5 five\n  1.#7 six",
           "<ol type=\"1\" Start=\"5\">\r\n  <li> five</li>\r\n  <li> six</li>\r\n\r\n  </ol>"},
          {"start digits keep leading zeros", "  1.#0042 x",
           "<ol type=\"1\" Start=\"0042\">\r\n  <li> x</li>\r\n\r\n  </ol>"},
          {"hash without digits stays", "  1.# x",
           "<ol type=\"1\">\r\n  <li># x</li>\r\n\r\n  </ol>"},
          {"hash not behind the marker stays", "  1. #5 x",
           "<ol type=\"1\">\r\n  <li> #5 x</li>\r\n\r\n  </ol>"},
          {"i gives type i", "  i. x", "<ol type=\"i\">\r\n  <li> x</li>\r\n\r\n  </ol>"},
          {"upper-case I gives type a", "  I. x",
           "<ol type=\"a\">\r\n  <li> x</li>\r\n\r\n  </ol>"},
          {"digits give type 1", "  7. x\n\n  0. y",
           "<ol type=\"1\">\r\n  <li> x</li>\r\n  </ol>\r\n<br>\r\n<ol type=\"1\">\r\n  <li> "
           "y</li>\r\n\r\n  </ol>"},
          {"any letter gives type a", "  e.g. x",
           "<ol type=\"a\">\r\n  <li>g. x</li>\r\n\r\n  </ol>"},
          {"dash is no marker", "  -. x", "  -. x<br>\r\n"},
          {"dot is no marker", "  .. x", "  .. x<br>\r\n"},
          {"nested numbered lists", "  1. a\n    1. b\n    a. c",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  <ol type=\"1\">\r\n    <li> b</li>\r\n    <li> "
           "c</li>\r\n"
           "\r\n    </ol>\r\n  </ol>"},
      },
      TestConfig());
}

// A change of kind closes lists only down to the item's own level, so outer lists stay open. In
// the last case d is a level 2 bullet: the numbered lists at levels 3 and 2 close, the bulleted
// list at level 1 stays, and a new bulleted list opens inside it.
TEST(Lists, MixedKinds) {
  ExpectCases(
      {
          // Same kind at the item's level: closed and reopened, balanced.
          {"bullets under a numbered item", "  1. one\n    * sub a\n    * sub b\n  2. two",
           "<ol type=\"1\">\r\n  <li> one</li>\r\n  <ul>\r\n    <li>sub a</li>\r\n"
           "    </ul>\r\n  <ul>\r\n    <li>sub b</li>\r\n  </ul>\r\n  <li> two</li>\r\n\r\n  "
           "</ol>"},
          // The other kind at the item's level: closed first, then the item's list opens.
          {"numbered item after a bulleted one", "  * a\n  1. b",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n<ol type=\"1\">\r\n  <li> b</li>\r\n\r\n  </ol>"},
          {"bulleted item after a numbered one", "  1. a\n  * b",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  </ol>\r\n<ul>\r\n  <li>b</li>\r\n\r\n  </ul>"},
          {"other kind one level down", "  * a\n    1. b\n    * c",
           "<ul>\r\n  <li>a</li>\r\n  <ol type=\"1\">\r\n    <li> b</li>\r\n  </ol>\r\n  <ul>\r\n  "
           "  <li>c</li>\r\n"
           "\r\n    </ul>\r\n  </ul>"},
          {"deeper lists of the other kind go too", "  * a\n    1. b\n      1. c\n    * d",
           "<ul>\r\n  <li>a</li>\r\n  <ol type=\"1\">\r\n    <li> b</li>\r\n    <ol "
           "type=\"1\">\r\n      <li> c</li>\r\n"
           "    </ol>\r\n  </ol>\r\n  <ul>\r\n    <li>d</li>\r\n\r\n    </ul>\r\n  </ul>"},
      },
      TestConfig());
}

// Items that continue the open list at its depth, and their near misses:
// blanks that are no spaces, a table or a list of the other kind between,
// a deeper first item, start numbers, lines that only look like items.
TEST(Lists, ItemsAtTheOpenDepth) {
  // A line that is no item ends the list and is printed as text with its leading blanks, so the
  // next item has to open a new list. What counts as the open depth is the number of open lists,
  // not the indentation of the first item: "    * a" asks for level 2 but opens one list, and "  *
  // b" at level 1 then continues it. The marker's type matters only when a list opens, so "i." and
  // "Z." join a list of type 1 unchanged.
  ExpectCases(
      {
          {"a tab before the marker is no item", "  * a\n\t * b\n  * c",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n\t * b<br>\r\n<ul>\r\n  <li>c</li>\r\n\r\n  "
           "</ul>"},
          {"a table between closes the list", "  * a\n|| x ||\n  * b",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n<table cellspacing=\"1\" cellpadding=\"2\" "
           "border=\"1\" width=\"100%\"><tr><td Class=\"grid\"> x </td></tr></table>\r\n<ul>\r\n  "
           "<li>b</li>\r\n\r\n  </ul>"},
          {"inline markup in a continuing item", "  * a\n  * b //c// [http://x.org y]\n  * d",
           "<ul>\r\n  <li>a</li>\r\n  <li>b <i>c</i> <a href=\"http://x.org\">y</a></li>\r\n  "
           "<li>d</li>\r\n\r\n  </ul>"},
          {"after a numbered list", "  1. a\n  * b\n  * c",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  </ol>\r\n<ul>\r\n  <li>b</li>\r\n  "
           "<li>c</li>\r\n\r\n  </ul>"},
          {"a deeper first item opens one list", "    * a\n  * b\n  * c",
           "  <ul>\r\n    <li>a</li>\r\n  <li>b</li>\r\n  <li>c</li>\r\n\r\n  </ul>"},
          {"a numbered list inside closes", "  * a\n    1. b\n  * c",
           "<ul>\r\n  <li>a</li>\r\n  <ol type=\"1\">\r\n    <li> b</li>\r\n  </ol>\r\n  "
           "<li>c</li>\r\n\r\n  </ul>"},
          {"continuing numbered items and their start numbers", "  1. a\n  1.# b\n  1.#12 c",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  <li># b</li>\r\n  <li> c</li>\r\n\r\n  "
           "</ol>"},
          {"letters continue a numbered list", "  1. a\n  i. b\n  Z. c",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  <li> b</li>\r\n  <li> c</li>\r\n\r\n  "
           "</ol>"},
          {"a dash continues no numbered list", "  1. a\n  -. b",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  </ol>\r\n  -. b<br>\r\n"},
          {"a tab before a numbered marker", "  1. a\n\t1. b",
           "<ol type=\"1\">\r\n  <li> a</li>\r\n  </ol>\r\n\t1. b<br>\r\n"},
          {"no space after the star", "  * a\n  *b\n  * c",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n  *b<br>\r\n<ul>\r\n  <li>c</li>\r\n\r\n  "
           "</ul>"},
      },
      TestConfig());
}

// These pages are too deep to write out their HTML, so the test compares numbers of tags. Each
// page goes past the fifty lists that the converter keeps open; if that limit grows, the pages
// must grow with it or they no longer reach it.
TEST(Lists, StartAndEndTagsBalanceOnDeepPages) {
  const WikiConfig config = TestConfig();
  struct Deep {
    const char* name;
    std::string page;
  };
  std::vector<Deep> pages;
  std::string fill, deeper, alternating;
  // One item per level, from two spaces up to 120, so every line may open the one list it is
  // allowed.
  for (int level = 1; level <= 60; ++level) fill += std::string(level * 2, ' ') + "* x\n";
  // Every line asks for level 60 from the start, so the depth climbs by one list per line and the
  // wanted level is never reached.
  for (int i = 0; i < 60; ++i) deeper += std::string(120, ' ') + "* x\n";
  // Odd levels are bulleted and even ones numbered, so each new list is of another kind than the
  // one around it.
  for (int level = 1; level <= 55; ++level) {
    alternating += std::string(level * 2, ' ') + (level % 2 ? "* x\n" : "1. x\n");
  }
  // The way back up goes from level 55 to level 1 in steps of three, 19 items in all, so an item
  // can have several lists to close at once.
  for (int level = 55; level >= 1; level -= 3) {
    alternating += std::string(level * 2, ' ') + (level % 3 ? "i. x\n" : "* x\n");
  }
  pages.push_back({"sixty levels", fill});
  pages.push_back({"sixty items deeper than the stack", deeper});
  pages.push_back({"alternating kinds", alternating});
  for (const Deep& d : pages) {
    SCOPED_TRACE(d.name);
    const std::string html = pellora::wiki::ConvertPage(d.page, config, "", false);
    // "<ol " is searched with its space because a numbered list always carries a type attribute in
    // the expected HTML above; a search for "<ol>" would find nothing.
    EXPECT_EQ(Count(html, "<ul>"), Count(html, "</ul>"));
    EXPECT_EQ(Count(html, "<ol "), Count(html, "</ol>"));
  }
  // The stack holds fifty lists: a deeper item opens none.
  const std::string html = pellora::wiki::ConvertPage(fill, config, "", false);
  // Equal counts alone would also hold if no list opened, so the number itself is checked too.
  EXPECT_EQ(Count(html, "<ul>"), "50");
}

}  // namespace
