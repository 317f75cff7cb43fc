// Page driver, escaping, headings, rules, tables and code blocks.
#include <random>
#include <string>

#include "wiki/stages.h"
#include "wiki_cases.h"

namespace {

using pellora::testing::ExpectCases;
using pellora::testing::TestConfig;
using pellora::testing::WikiCase;

// Converts small pages and compares the complete HTML, so that order, blanks and line breaks count
// as much as the tags. The case tables go through ExpectCases, which sends each page through the
// internal, exported and C++ conversions and expects one result from all. The constants and Cell
// hold the markup that recurs in the expected texts. Two tests work differently: one converts
// several pages in a row to show that nothing carries over, the other calls the bracket escaping
// directly on a guarded buffer.
const std::string kTable =
    "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";
const std::string kPre = "<pre class=\"code\">";

// Gives a whole row with a single cell, so rows with more cells are written out in the tests. The
// class "grid" is the default of ExpectCases; a test that passes another class can't use this
// helper.
std::string Cell(const std::string& content) {
  return "<tr><td Class=\"grid\">" + content + "</td></tr>";
}

// Whatever is still open when the page ends is closed innermost first. Lists get an extra line
// break before their end tags, a table gets none. The zero-byte case passes the length 3, since
// the literal alone would lose everything behind the zero before the conversion saw it.
TEST(PageDriver, LinesAndLineBreaks) {
  ExpectCases(
      {
          {"empty page", "", "<br>Pellora Format Parsing Error, no content passed.<br>"},
          {"one line without a break", "a", "a<br>\r\n"},
          {"final CR LF gives no empty line", "a\r\nb\r\n", "a<br>\r\nb<br>\r\n"},
          {"LF LF holds an empty line", "a\n\nb", "a<br>\r\n<br>\r\nb<br>\r\n"},
          {"lone CR is a break", "a\rb", "a<br>\r\nb<br>\r\n"},
          {"LF CR is two breaks", "a\n\rb", "a<br>\r\n<br>\r\nb<br>\r\n"},
          {"a lone line break", "\n", "<br>\r\n"},
          {"list open at the end", "  * a", "<ul>\r\n  <li>a</li>\r\n\r\n  </ul>"},
          {"two lists open at the end", "  * a\n    * b",
           "<ul>\r\n  <li>a</li>\r\n  <ul>\r\n    <li>b</li>\r\n\r\n    </ul>\r\n  </ul>"},
          {"table open at the end", "||a||", kTable + Cell("a") + "</table>"},
          {"code block open at the end", "{{{\nx", kPre + "\r\nx\r\n</pre>"},
          {"text after a zero byte is not part of the page", std::string("a\0b", 3), "a<br>\r\n"},
      },
      TestConfig());
}

TEST(PageDriver, EachPageStartsClearThroughTheExport) {
  // The first page leaves a list, a table and a code block open.
  const WikiConfig config = TestConfig();
  // The result is dropped, as only the state it might leave matters. The helper installs the
  // configuration before every conversion, so what is tested is that pair of calls, not a second
  // conversion without a new InitWikiPage.
  pellora::testing::ConvertThroughExport("  * a\n||b||\n{{{\nc", config, "grid", false);
  EXPECT_EQ(pellora::testing::ConvertThroughExport("x", config, "grid", false), "x<br>\r\n");
  EXPECT_EQ(pellora::testing::ConvertThroughExport("", config, "grid", false),
            "<br>Pellora Format Parsing Error, no content passed.<br>");
}

// The blank in front of a closing heading marker goes and one follows the end tag, which is why "x
// == y == z" has two blanks before z. In "-----x-y" four dashes make the rule, then the fifth and
// the one between x and y are dropped, leaving "xy".
TEST(BlockMarkup, EscapingHeadingsAndRules) {
  ExpectCases(
      {
          {"angle brackets escaped, ampersand not", "a < b > c & d", "a &lt; b &gt; c & d<br>\r\n"},
          {"heading level 2", "== Title ==", "<H2> Title</H2> <br>\r\n"},
          {"heading levels 1 to 5", "= a = == b == === c === ==== d ==== ===== e =====",
           "<H1> a</H1>  <H2> b</H2>  <H3> c</H3>  <H4> d</H4>  <H5> e</H5> <br>\r\n"},
          {"heading without its closing marker", "== Title", "== Title<br>\r\n"},
          {"heading markers anywhere in the line", "x == y == z", "x <H2> y</H2>  z<br>\r\n"},
          {"rule", "----", "<HR><br>\r\n"},
          {"rule drops every other dash", "-----x-y", "<HR>xy<br>\r\n"},
          {"two dashes are strike-through", "-- a", "<strike> a<br>\r\n</strike>"},
          {"a line starting with < goes to the fence handler", "  <x", "&lt;x<br>\r\n"},
          {"two open lists closed by text", "  * a\n    * b\nplain",
           "<ul>\r\n  <li>a</li>\r\n  <ul>\r\n    <li>b</li>\r\n    </ul>\r\n  "
           "</ul>\r\nplain<br>\r\n"},
      },
      TestConfig());
}

// Texts of every length up to a few blocks of sixteen, with brackets
// sparse, dense and at every place, escaped into exactly four times their
// size: the result is the straightforward replacement, and nothing is
// written past that room.
TEST(BlockMarkup, AngleEscapingAtEveryLengthAndPlace) {
  // A fixed seed gives the same texts on every run, so a failure comes back without noting a seed.
  std::mt19937 rng(5);
  for (std::size_t n = 0; n <= 100; ++n) {
    for (int density = 0; density <= 4; ++density) {
      std::string text(n, 'x');
      for (char& c : text) {
        // Density 0 leaves the text without brackets and density 4 makes every character one,
        // because the remainder is between 0 and 3.
        if (static_cast<int>(rng() % 4) < density) c = rng() % 2 == 0 ? '<' : '>';
      }
      std::string expected;
      for (const char c : text)
        expected += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
      // A bracket grows to four characters, so 4 * n is the largest result. The 16 characters
      // behind it are guards: for n = 3 the text may use 12 of the 28.
      std::string room(4 * n + 16, '#');
      const char* const end = pellora::wiki::WriteAngleEscaped(room.data(), text);
      // c_str is used because both ends of the range must have the same type, and end is a const
      // pointer. The assertion stops the test at the first mismatch instead of repeating it for
      // hundreds of texts.
      ASSERT_EQ(std::string(room.c_str(), end), expected) << text;
      EXPECT_EQ(room.substr(4 * n), std::string(16, '#')) << text;
    }
  }
}

// A row, once its outer blanks are gone, begins and ends with two bars that don't overlap: "||||"
// is one empty cell, "|||" is plain text. Cells are split from left to right, so in "c|||d" the
// first two bars separate and the third belongs to the next cell. A line that starts with bars but
// is no row closes the table without a line break, while ordinary text gets one.
TEST(Tables, Rows) {
  ExpectCases(
      {
          {"first row opens the table", "|| a || b ||",
           kTable + "<tr><td Class=\"grid\"> a </td><td Class=\"grid\"> b </td></tr></table>"},
          {"following row", "|| a ||\n||c||", kTable + Cell(" a ") + Cell("c") + "</table>"},
          {"blanks around a row go", "   ||x||   ", kTable + Cell("x") + "</table>"},
          {"one empty cell", "||||", kTable + Cell("") + "</table>"},
          {"empty middle cell", "||a||||b||",
           kTable + "<tr><td Class=\"grid\">a</td><td Class=\"grid\"></td><td "
                    "Class=\"grid\">b</td></tr></table>"},
          {"not a row closes the table", "||x||\n|| not a row",
           kTable + Cell("x") + "</table>|| not a row<br>\r\n"},
          {"not a row without a table", "  || not a row", "|| not a row<br>\r\n"},
          {"no closing bars", "||a||b", "||a||b<br>\r\n"},
          {"text after the closing bars", "||a|| x", "||a|| x<br>\r\n"},
          {"text line after a row", "x\n||a||\ny",
           "x<br>\r\n" + kTable + Cell("a") + "</table>\r\ny<br>\r\n"},
          {"list closed in front of a row", "  * a\n||b||",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n" + kTable + Cell("b") + "</table>"},
          {"table closed in front of a list", "||b||\n  * a",
           kTable + Cell("b") + "</table>\r\n<ul>\r\n  <li>a</li>\r\n\r\n  </ul>"},
          {"bars alone are no row", "||", "||<br>\r\n"},
          {"three bars alone are no row", "|||", "|||<br>\r\n"},
          {"bars alone close a table", "||a||\n||", kTable + Cell("a") + "</table>||<br>\r\n"},
          {"markup inside cells", "||**b**||", kTable + Cell("<b>b</b>") + "</table>"},
          {"single bars stay in the cells", "|||a|b||c|||d|||",
           kTable + "<tr><td Class=\"grid\">|a|b</td><td Class=\"grid\">c</td><td "
                    "Class=\"grid\">|d|</td></tr></table>"},
      },
      TestConfig());
}

// Only the two exports receive the null pointer; ExpectCases hands the C++ functions an empty
// class instead. The rows are written out because Cell would insert "grid".
TEST(Tables, CellClassIsInsertedAsItIs) {
  const WikiConfig config = TestConfig();
  ExpectCases(
      {{"null class reads as empty", "||a||", kTable + "<tr><td Class=\"\">a</td></tr></table>"}},
      config, nullptr);
  // The separators are put in after the first cell, bars in the class included.
  ExpectCases({{"bars in the class", "||a||b||",
                kTable + "<tr><td Class=\"x</td><td Class=\"x||y\">y\">a</td><td "
                         "Class=\"x||y\">b</td></tr></table>"}},
              config, "x||y");
}

// In the pound case the first sign is character 3 and stays, the second is character 19 and is
// mapped. Its literals are split behind \xA3 because a hexadecimal escape would take in the
// letters d, e and f that follow. A line starting with < is the exception and is mapped from its
// first character.
TEST(CodeBlocks, FencesAndMapping) {
  ExpectCases(
      {
          {"opening fence", "{{{", kPre + "\r\n</pre>"},
          {"opening code tag", "<code>", kPre + "\r\n</pre>"},
          {"blanks before the fence go", "   {{{", kPre + "\r\n</pre>"},
          {"closing fence keeps its line break", "{{{\n}}}", kPre + "\r\n</pre><br>\r\n"},
          {"closing code tag", "<code>\n</code>", kPre + "\r\n</pre><br>\r\n"},
          {"rest of a fence line stays inside", "{{{ a }}}", kPre + " a }}}\r\n</pre>"},
          {"two braces are no fence", "  {{x", "{{x<br>\r\n"},
          {"no markup inside", "{{{\n== x ==\n**x**\n||a||\n* a\n  * b\nhttp://a",
           kPre + "\r\n== x ==\r\n**x**\r\n||a||\r\n* a\r\n  * b\r\nhttp://a\r\n</pre>"},
          {"pound sign mapped from the 19th character",
           "{{{\nab\xA3"
           "defghijklmnopqr\xA3t",
           kPre + "\r\nab\xA3"
                  "defghijklmnopqr&pound;t\r\n</pre>"},
          {"euro sign mapped, i circumflex kept", "{{{\nabcdefghijklmnopqr\x80\xEE\x80",
           kPre + "\r\nabcdefghijklmnopqr&euro;\xEE&euro;\r\n</pre>"},
          {"double quotes from the 19th character", "{{{\nabcd\"efghijklmnopqr\"",
           kPre + "\r\nabcd\"efghijklmnopqr&quot;\r\n</pre>"},
          {"a line starting with < inside a block is mapped whole", "{{{\n<a\"b\n}}}",
           kPre + "\r\n&lt;a&quot;b\r\n</pre><br>\r\n"},
          {"markup after a closing fence", "{{{\n}}} **x**", kPre + "\r\n</pre> <b>x</b><br>\r\n"},
      },
      TestConfig());
}

// The opening tag is 18 characters long, so mapping from the 19th leaves its own quotes alone.
// With a code tag and a quote on one line inside a block, the quote becomes character 19 and is
// mapped. A shorter tag would lose this protection, so its length and the starting position belong
// together.
TEST(CodeBlocks, OpeningTagStaysWhole) {
  ExpectCases(
      {
          {"after a table", "||a||\n{{{\n\"x\"",
           kTable + Cell("a") + "</table>\r\n" + kPre + "\r\n\"x\"\r\n</pre>"},
          {"after a list", "  * a\n{{{",
           "<ul>\r\n  <li>a</li>\r\n  </ul>\r\n" + kPre + "\r\n</pre>"},
          {"fence line inside a block", "{{{\n{{{ \"q\"",
           kPre + "\r\n" + kPre + " &quot;q&quot;\r\n</pre>"},
          {"code tag inside a block", "{{{\n<code>\"", kPre + "\r\n" + kPre + "&quot;\r\n</pre>"},
      },
      TestConfig());
}

}  // namespace
