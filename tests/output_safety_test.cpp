// Output safety: whatever a page and the session identifier hold, the HTML
// holds only the converter's own tags and attributes, and no attribute value
// that a double quote ends early. The configuration's other texts are the
// host's and take ordinary host values here. Set PELLORA_SEED to replay a run.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "html_safety.h"
#include "wiki_cases.h"

namespace {

using pellora::test::FillField;
using pellora::test::Seed;
using pellora::testing::FindUnsafeMarkup;
using pellora::testing::SafetyExpectations;

// Guards the checker itself against false alarms, so that a problem reported by the random test
// below points at the converter's HTML. The cases include look-alikes that must pass: a bare
// double quote in text, an escaped one inside an href, and a scheme in capitals.
TEST(SafetyCheck, AcceptsTheConvertersOwnMarkup) {
  for (const char* html : {
           "<b>x</b><i>y</i><u></u><strike></strike><sup></sup><sub></sub><code></code><br>\r\n",
           "<H1> a</H1> <H5> b</H5> <HR><br>",
           "<ul>\r\n  <li>a</li>\r\n</ul><ol type=\"1\" Start=\"3\"><li>b</li></ol>",
           "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\"><tr><td "
           "Class=\"g\">a</td></tr></table>",
           "<pre class=\"code\">&quot;</pre>",
           "<a href=\"HTTP://wikihost/x&SessionID=a&quot;&lt;\">t</a><a href=\"mailto:x\">m</a>",
           "<img src=\"images/pdf.gif\" width=\"14\" height=\"12\" alt=\"\">",
           "a &lt;script&gt; \" b",
       }) {
    EXPECT_EQ(FindUnsafeMarkup(html), "") << html;
  }
}

// The counterpart: a checker that accepted everything would make the random test pass for nothing.
// Several cases are one step away from accepted markup, such as "<B>" beside "<b>", since tag
// names are matched by exact case.
TEST(SafetyCheck, RejectsMarkupTheConverterNeverWrites) {
  for (const char* html : {
           "<script>x</script>",
           "<b onclick=\"x\">",
           "<a href=\"http://x\" onmouseover=\"y\">",
           "<a href=\"http://x\"\" onmouseover=\"y\">",
           "<a href=\"http://x\"y\">",
           "<a href=\"javascript:x\">",
           "<td Class=\"<a href=\">",
           "<img src=\"x\" width=\"14\" height=\"12\" alt=\"\">",
           "<br/>",
           "</br>",
           "<a href=\"http://x",
           "<",
           "<B>",
       }) {
    SafetyExpectations expect;
    // Needed for the image case: its src of "x" is the only difference from the accepted image, so
    // it can fail only because it doesn't start with this path.
    expect.iconPath = "images/";
    EXPECT_NE(FindUnsafeMarkup(html, expect), "") << html;
  }
}

// Pages of markup tokens and hostile bytes, session identifiers of any bytes.
struct HostileGenerator {
  std::mt19937_64 rng;
  explicit HostileGenerator(std::uint64_t seed) : rng(seed) {}

  // Gives 0 to n - 1; n must not be 0, as the remainder would be undefined.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

  std::string Token() {
    static const char* const kTokens[] = {
        "\"",         "<",           ">",      "&",        "'",        "<script>", "\" onclick=\"",
        "\"><b x=\"", "javascript:", "]",      "[",        "[http://", "[/",       "http://",
        "mailto:",    "news://",     "ftp://", "wikihost", "/",        " ",        "  ",
        "**",         "//",          "__",     "^^",       "vv",       "--",       "----",
        "||",         "{{{",         "}}}",    "<code>",   "</code>",  "* ",       "  * ",
        "  1.#",      "  a.",        "= ",     " =",       "== ",      " ==",      " :-) ",
        " (Y) ",      " /I\\ ",      ".pdf",   ".zip",     "?",        "#",        "@",
        "\r\n",       "\n",          "\r",     "\x80",     "\xA3",     "x",
    };
    // One token in six is a single byte from 1 to 255, so a zero byte is never produced.
    if (Below(6) == 0) return std::string(1, static_cast<char>(1 + Below(255)));
    return kTokens[Below(std::size(kTokens))];
  }

  std::string Page() {
    std::string page;
    // The count is drawn once, before the loop: 1 to 60 tokens, so a page is never empty.
    for (std::size_t n = 1 + Below(60); n > 0; --n) page += Token();
    return page;
  }

  // Draws 0 to most pieces. A token piece can be several bytes long, so the text may exceed the
  // limit and is cut at the end, possibly in the middle of a token; with no pieces it is empty.
  std::string AnyBytes(std::size_t most) {
    std::string text;
    for (std::size_t n = Below(most + 1); n > 0; --n) {
      text += Below(3) == 0 ? Token() : std::string(1, static_cast<char>(1 + Below(255)));
    }
    return text.substr(0, most);
  }
};

TEST(OutputSafety, HostilePagesAndSessionIdentifiers) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("PELLORA_SEED=" + std::to_string(seed));
  // Every random choice of the run comes from this one generator, so adding or moving a draw
  // changes what a given seed produces from there on.
  HostileGenerator gen(seed);
  static const char* const kServers[] = {"wikihost", "localhost", "WikiHost:8080",
                                         "a",        "",          "www.example.org/wiki"};
  static const char* const kIcons[] = {"images/", "", "/static/icons/", "http://cdn.example/i/"};
  static const char* const kClasses[] = {"grid", "", "table-cell", "a_b.c"};
  for (int round = 0; round < 20000; ++round) {
    // Built afresh each round, so no setting carries over from the one before.
    WikiConfig config = pellora::DefaultWikiConfig();
    FillField(config.ServerName, kServers[gen.Below(std::size(kServers))]);
    // Kept in a string because the checker must later expect the same path that the converter was
    // given.
    const std::string icons = kIcons[gen.Below(std::size(kIcons))];
    FillField(config.IconPath, icons);
    FillField(config.SessionId, gen.AnyBytes(120));
    config.SessionIdInLinks = static_cast<std::uint8_t>(gen.Below(3));
    config.AttachmentIcons = static_cast<std::uint8_t>(gen.Below(4));
    config.Emoticons = static_cast<std::uint8_t>(gen.Below(2));
    const std::string page = gen.Page();
    const std::string html = pellora::wiki::ConvertPage(
        page, config, kClasses[gen.Below(std::size(kClasses))], gen.Below(4) == 0);
    SafetyExpectations expect;
    expect.iconPath = icons;
    const std::string problem = FindUnsafeMarkup(html, expect);
    if (!problem.empty()) {
      // PrintToString escapes unprintable bytes, which keeps hostile input readable in the log.
      // The session is printed as a fixed 120 bytes, the most that AnyBytes was asked for,
      // whatever its real length.
      ADD_FAILURE() << "round " << round << ": " << problem
                    << "\npage: " << testing::PrintToString(page)
                    << "\nsession: " << testing::PrintToString(std::string(config.SessionId, 120));
      // ADD_FAILURE doesn't end the test, so without this return a single defect could be reported
      // in thousands of rounds.
      return;
    }
  }
}

}  // namespace
