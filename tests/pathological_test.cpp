// Pathological pages: long lines, many links, emoticons and markers, deep
// and overfull lists, long tables and code blocks, pages of line breaks. Each
// converts to HTML of a stated shape (exact where it is simple to state, tag
// counts and ends otherwise) that passes the output-safety check. Their speed
// is measured in the benchmarks; ctest's timeout here only guards against a
// hang.
#include <gtest/gtest.h>

#include <string>

#include "html_safety.h"
#include "wiki/stages.h"
#include "wiki_cases.h"

namespace {

using pellora::testing::TestConfig;
using pellora::wiki::ConvertPage;

constexpr std::size_t kMiB = 1024 * 1024;

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::size_t Count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size()))
    ++n;
  return n;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Convert(const std::string& page, const WikiConfig& config,
                    const char* cellClass = "c") {
  std::string html = ConvertPage(page, config, cellClass, false);
  EXPECT_EQ(pellora::testing::FindUnsafeMarkup(html), "");
  return html;
}

TEST(Pathological, FourMebibyteLineOfPlainText) {
  const std::string page =
      Repeat("Plain words, nothing else. ", 4 * kMiB / 27 + 1).substr(0, 4 * kMiB);
  EXPECT_EQ(Convert(page, TestConfig()), page + "<br>\r\n");
}

TEST(Pathological, HundredThousandLinksOnOneLine) {
  const std::string page = Repeat("http://example.org/x ", 100000);
  const std::string anchor = "<a href=\"http://example.org/x\">http://example.org/x</a> ";
  EXPECT_EQ(Convert(page, TestConfig()), Repeat(anchor, 100000) + "<br>\r\n");
}

TEST(Pathological, HundredThousandEmoticons) {
  WikiConfig config = TestConfig();
  config.Emoticons = 1;
  const std::string smile =
      "<img src=\"images/emoticon-smile.gif\" width=\"14\" height=\"12\" alt=\":-)\">";
  EXPECT_EQ(Convert(Repeat("x :-) ", 100000), config), Repeat("x" + smile, 100000) + "<br>\r\n");
}

TEST(Pathological, HundredThousandBoldMarkers) {
  EXPECT_EQ(Convert(Repeat("**", 100000), TestConfig()), Repeat("<b></b>", 50000) + "<br>\r\n");
  // An odd count leaves one open, closed after the line break.
  EXPECT_EQ(Convert(Repeat("**", 100001), TestConfig()),
            Repeat("<b></b>", 50000) + "<b><br>\r\n</b>");
}

TEST(Pathological, MebibyteOfBracketsAndSchemes) {
  // Half a MiB of "[" then "http://" up to a MiB: the last "[" and the first
  // scheme make one bracketed link that runs to the end of the line.
  const std::size_t brackets = kMiB / 2;
  const std::size_t schemes = (kMiB - brackets) / 7;
  const std::string tail = Repeat("http://", schemes);
  EXPECT_EQ(Convert(std::string(brackets, '[') + tail, TestConfig()),
            std::string(brackets - 1, '[') + "<a href=\"" + tail + "\">" + tail + "</a><br>\r\n");
  // Alternating, every "[http://" is swallowed by the first link.
  const std::string alternating = Repeat("[http://", kMiB / 8);
  const std::string html = Convert(alternating, TestConfig());
  EXPECT_EQ(Count(html, "<a href="), 1u);
  EXPECT_EQ(html,
            "<a href=\"" + alternating.substr(1) + "\">" + alternating.substr(1) + "</a><br>\r\n");
}

TEST(Pathological, TenThousandNestedListLines) {
  // Levels 1 to 50 up and down, alternating bullets and numbers at each turn.
  std::string page;
  for (int i = 0; i < 10000; ++i) {
    const int cycle = i % 100;
    const int level = cycle < 50 ? cycle + 1 : 100 - cycle;
    page += std::string(2 * level, ' ') + ((i / 100) % 2 ? "1. item\n" : "* item\n");
  }
  const std::string html = Convert(page, TestConfig());
  EXPECT_EQ(Count(html, "<li>"), 10000u);
  EXPECT_EQ(Count(html, "<ul>") + Count(html, "<ol type=\"1\">"), 5000u);
  EXPECT_EQ(Count(html, "<ul>"), Count(html, "</ul>"));
  EXPECT_EQ(Count(html, "<ol "), Count(html, "</ol>"));
  EXPECT_TRUE(EndsWith(html, "  <li> item</li>\r\n\r\n  </ol>")) << html.substr(html.size() - 40);
}

TEST(Pathological, TenThousandLinesDeeperThanTheListStack) {
  // Level 200 on every line: one list opens per line until the stack is full.
  const std::string html = Convert(Repeat(std::string(400, ' ') + "* deep\n", 10000), TestConfig());
  EXPECT_EQ(Count(html, "<li>"), 10000u);
  EXPECT_EQ(Count(html, "<ul>"), static_cast<std::size_t>(pellora::wiki::kListCapacity));
  EXPECT_EQ(Count(html, "</ul>"), static_cast<std::size_t>(pellora::wiki::kListCapacity));
  EXPECT_TRUE(EndsWith(html, "\r\n  </ul>"));
}

TEST(Pathological, HundredThousandTableRows) {
  const std::string html = Convert(Repeat("|| a || b ||\n", 100000), TestConfig());
  const std::string start =
      "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";
  const std::string row = "<tr><td Class=\"c\"> a </td><td Class=\"c\"> b </td></tr>";
  EXPECT_EQ(html, start + Repeat(row, 100000) + "</table>");
}

TEST(Pathological, UnclosedCodeBlockOfHundredThousandLines) {
  const std::string html = Convert(
      "{{{\n" + Repeat("**x** \"<y>\" \xA3 http://z //w//, still inside the block\n", 100000),
      TestConfig());
  EXPECT_TRUE(StartsWith(html, "<pre class=\"code\">\r\n"));
  EXPECT_TRUE(EndsWith(html, "\r\n</pre>"));
  EXPECT_EQ(Count(html, "<"), 2u);  // the opening and the closing tag only
  EXPECT_EQ(Count(html, "\r\n"), 100001u);
  EXPECT_EQ(Count(html, "&pound;"), 100000u);
}

TEST(Pathological, MebibyteOfLineBreaksInEveryForm) {
  // CR, LF, CR LF, then LF CR (a LF and a lone CR, so an empty line).
  const std::string unit = "x\rx\nx\r\nx\n\r";
  const std::size_t units = kMiB / unit.size();
  EXPECT_EQ(Convert(Repeat(unit, units), TestConfig()),
            Repeat("x<br>\r\nx<br>\r\nx<br>\r\nx<br>\r\n<br>\r\n", units));
  // Breaks alone: LF CR LF CR ... reads LF, then CR LF pairs, then a lone CR.
  const std::size_t pairs = kMiB / 2;
  EXPECT_EQ(Convert(Repeat("\n\r", pairs), TestConfig()), Repeat("<br>\r\n", pairs + 1));
  for (const char* breakForm : {"\r", "\n", "\r\n"}) {
    const std::size_t n = kMiB / std::strlen(breakForm);
    EXPECT_EQ(Convert(Repeat(breakForm, n), TestConfig()), Repeat("<br>\r\n", n))
        << testing::PrintToString(breakForm);
  }
}

}  // namespace
