// Inline markup, links and emoticons.
#include <iterator>
#include <random>
#include <string>

#include "wiki/stages.h"
#include "wiki_cases.h"

namespace {

using pellora::test::FillField;
using pellora::testing::ExpectCases;
using pellora::testing::TestConfig;
using pellora::testing::WikiCase;

// Converts short wiki lines and compares the complete HTML, line break included. Most tests build
// a table and hand it to ExpectCases, which runs each line through the internal converter, both
// exports and the C++ interface. They start from TestConfig, with its flags off, and some change a
// flag between tables, so the order of those steps matters. Anchor, Icon and Smiley build the
// expected tags. Two tests go below ExpectCases: one calls the bare-link function itself, the
// other only the internal converter.
std::string Anchor(const std::string& href, const std::string& text) {
  // Nothing is escaped here, so a case that expects an entity has to spell it out in its
  // arguments.
  return "<a href=\"" + href + "\">" + text + "</a>";
}

// The same tag as Smiley with an empty alt text.
std::string Icon(const std::string& file) {
  return "<img src=\"images/" + file + "\" width=\"14\" height=\"12\" alt=\"\">";
}

std::string Smiley(const std::string& file, const std::string& alt) {
  return "<img src=\"images/" + file + "\" width=\"14\" height=\"12\" alt=\"" + alt + "\">";
}

// The first marker opens an element and the next one of its kind closes it. Elements still open at
// the end are closed after the line break, here the innermost first, whereas an open code tag is
// left as it is. Markers are taken from the left, two characters at a time: in "***" the first two
// stars open bold and the third is plain text, and in "savvy" the "vv" disappears into a
// subscript.
TEST(InlineMarkup, Toggles) {
  ExpectCases(
      {
          {"bold", "**bold**", "<b>bold</b><br>\r\n"},
          {"open toggle closed after the line break", "**open", "<b>open<br>\r\n</b>"},
          {"subscript needs two lower-case v", "savvy SAVVY", "sa<sub>y SAVVY<br>\r\n</sub>"},
          {"superscript and underline", "x^^2^^ __u__", "x<sup>2</sup> <u>u</u><br>\r\n"},
          {"unknown scheme slashes are italics", "file://x", "file:<i>x<br>\r\n</i>"},
          {"closing order", "--s vvb ^^p __u //i **b",
           "<strike>s <sub>b <sup>p <u>u <i>i <b>b<br>\r\n</b></i></u></strike></sup></sub>"},
          {"inline code", "a <code>b</code>", "a <code>b</code><br>\r\n"},
          {"inline code is not closed at the end", "x <code>y", "x <code>y<br>\r\n"},
          {"markers inside inline code still count", "x <code>**y**</code>",
           "x <code><b>y</b></code><br>\r\n"},
          {"a third star opens again", "***", "<b>*<br>\r\n</b>"},
          // (Short lines are searched one character at a time, long ones
          // sixteen at a time.)
          {"doubled characters that are no marker", "a::b ((c))", "a::b ((c))<br>\r\n"},
          {"the same in a long line", "a::b ((c)) d.. ++e ;;", "a::b ((c)) d.. ++e ;;<br>\r\n"},
      },
      TestConfig());
}

TEST(Links, BareLinks) {
  WikiConfig config = TestConfig();
  ExpectCases(
      {
          {"own server gets the session identifier", "see HTTP://wikihost/a.txt, then",
           "see " + Anchor("HTTP://wikihost/a.txt,&SessionID=S1", "HTTP://wikihost/a.txt,") +
               " then<br>\r\n"},
          {"parenthesis ends the URL", "(ftp://files/x)",
           "(" + Anchor("ftp://files/x", "ftp://files/x") + ")<br>\r\n"},
          {"line break markup ends the URL", "news://a",
           Anchor("news://a", "news://a") + "<br>\r\n"},
          {"a TAB continues the URL", "mailto:a\tb c",
           Anchor("mailto:a\tb", "mailto:a\tb") + " c<br>\r\n"},
          {"prefix alone", "http:// x", Anchor("http://", "http://") + " x<br>\r\n"},
          {"rest of the line scanned", "see http://a/b **now**",
           "see " + Anchor("http://a/b", "http://a/b") + " <b>now</b><br>\r\n"},
          {"two links of one scheme", "http://a x http://b",
           Anchor("http://a", "http://a") + " x " + Anchor("http://b", "http://b") + "<br>\r\n"},
          {"italics never in a scheme", "//i http://a//b",
           "<i>i " + Anchor("http://a//b", "http://a//b") + "<br>\r\n</i>"},
      },
      config);
  // The tables before this ran with the flag off and still expected the identifier on bare links.
  // The flag matters for bracketed ones.
  config.SessionIdInLinks = 1;
  ExpectCases({{"the flag plays no part for bare links", "http://wikihost",
                Anchor("http://wikihost&SessionID=S1", "http://wikihost") + "<br>\r\n"}},
              config);
}

TEST(Links, BareLinkEndsExactlyAtItsEndingCharacters) {
  // Every byte value after URLs of many lengths, so that it falls in each
  // place of a block of the search and of its last, partial block.
  const std::string ending = "\n\r \"()<>[]`{}";
  const pellora::wiki::RecordSettings record(TestConfig());
  const pellora::wiki::PageSettings settings(record, "", false);
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // Lengths 0 to 39 span more than two blocks of sixteen, so the byte meets each position in a
    // full block as well as a short remainder.
    for (std::size_t length = 0; length < 40; ++length) {
      // The "z" behind the tested byte shows whether the URL went on: it is part of the link
      // exactly when the byte does not end it.
      const std::string line = "http://" + std::string(length, 'a') + c + "z";
      pellora::wiki::OutputBuffer out;
      const std::size_t last = pellora::wiki::AppendBareLink(out, line, 0, 7, settings);
      const bool ends = ending.find(c) != std::string::npos;
      ASSERT_EQ(last, ends ? 6 + length : line.size() - 1)
          << "byte " << byte << ", length " << length;
    }
  }
}

TEST(Links, BracketedLinks) {
  WikiConfig config = TestConfig();
  ExpectCases(
      {
          {"link text", "Read [http://Wikihost/p Main page] now",
           "Read " + Anchor("http://Wikihost/p", "Main page") + " now<br>\r\n"},
          {"three links in order", "[http://a x] [http://b y] http://c",
           Anchor("http://a", "x") + " " + Anchor("http://b", "y") + " " +
               Anchor("http://c", "http://c") + "<br>\r\n"},
          {"server-relative link", "[/x y] http://z",
           Anchor("HTTP://wikihost/x", "y") + " " + Anchor("http://z", "http://z") + "<br>\r\n"},
          {"second space starts the text", "[http://a/x  two]",
           Anchor("http://a/x", " two") + "<br>\r\n"},
          {"no closing bracket", "[http://a/x text", Anchor("http://a/x", "text<br>\r\n")},
          {"no text shows the URL", "[http://a/x] **b**",
           Anchor("http://a/x", "http://a/x") + " <b>b</b><br>\r\n"},
          {"no text, server-relative", "[/x]", Anchor("HTTP://wikihost/x", "/x") + "<br>\r\n"},
          {"no text at the end of the line", "[ftp://a/x",
           Anchor("ftp://a/x", "ftp://a/x") + "<br>\r\n"},
          {"empty URL", "[mailto:]", Anchor("mailto:", "mailto:") + "<br>\r\n"},
          {"scheme in any case", "[NeWs://g t]", Anchor("NeWs://g", "t") + "<br>\r\n"},
      },
      config);
  // With the flag off, the same link to the own server above had no session identifier. Now it
  // gets one, whatever the case of the host name.
  config.SessionIdInLinks = 1;
  ExpectCases(
      {
          {"own server, any case", "[http://Wikihost/p Main page]",
           Anchor("http://Wikihost/p&SessionID=S1", "Main page") + "<br>\r\n"},
          {"server-relative always own", "[/x]",
           Anchor("HTTP://wikihost/x&SessionID=S1", "/x") + "<br>\r\n"},
          {"other server", "[http://other/wikihost t]",
           Anchor("http://other/wikihost", "t") + "<br>\r\n"},
      },
      config);
}

TEST(Links, SessionIdentifierGoesOnlyToTheOwnServer) {
  const WikiConfig config = TestConfig();
  struct Target {
    const char* url;
    bool own;
  };
  const Target targets[] = {
      {"http://wikihost", true},
      {"http://WIKIHOST/x", true},
      {"http://wikihost:8080/x", true},
      {"http://wikihost?a=1", true},
      {"http://wikihost#top", true},
      {"http://wikihost/a@b", true},
      {"http://wikihost.example.org/", false},
      {"http://example.org/?wikihost", false},
      {"http://wikihost@example.org/", false},
      {"http://wikihost:pw@example.org/", false},
      {"http://wikihostx/", false},
      {"http://x/wikihost", false},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.url);
    // These are bare links, which get the identifier without the flag being set.
    const std::string html = pellora::wiki::ConvertPage(t.url, config, "", false);
    EXPECT_EQ(html.find("&SessionID=S1") != std::string::npos, t.own);
  }
  WikiConfig empty = config;
  FillField(empty.ServerName, "");
  // With an empty server name the link is still built, with nothing between the slashes of the
  // host.
  EXPECT_EQ(pellora::wiki::ConvertPage("[/x]", empty, "", false),
            Anchor("HTTP:///x", "/x") + "<br>\r\n");
}

TEST(Links, AttributesCannotBeClosed) {
  WikiConfig config = TestConfig();
  config.SessionIdInLinks = 1;
  // The identifier holds each character that needs escaping in an attribute. Only the identifier
  // itself is escaped, and the "&" in front of "SessionID" stays as it is. A quote ends a bare URL
  // but not a bracketed one, which is why the first case has to expect it as an entity.
  FillField(config.SessionId, "a\"b<c>&d");
  ExpectCases(
      {
          {"quote in a bracketed URL", "[http://a/\"onclick=x y]",
           Anchor("http://a/&quot;onclick=x", "y") + "<br>\r\n"},
          {"session identifier escaped", "http://wikihost/",
           Anchor("http://wikihost/&SessionID=a&quot;b&lt;c&gt;&amp;d", "http://wikihost/") +
               "<br>\r\n"},
      },
      config);
}

TEST(Links, UnderlineMode) {
  WikiConfig config = TestConfig();
  // Both flags are on to show that they have no effect here: without an anchor there is neither a
  // session identifier nor an icon.
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  ExpectCases(
      {
          {"bare", "http://wikihost/a.pdf", "<u>http://wikihost/a.pdf</u><br>\r\n"},
          {"bracketed", "[http://a/x.pdf Go]", "<u>Go</u><br>\r\n"},
          {"bracketed without text", "[http://a/x]", "<u>http://a/x</u><br>\r\n"},
      },
      config, "", true);
}

TEST(Links, AttachmentIcons) {
  WikiConfig config = TestConfig();
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  // The extension is searched for in the whole target, regardless of case, and the table's order
  // decides, not the position in the URL. So "docs.zipfiles/a.pdf" gets the zip icon and ".DOCX"
  // the one for doc. A dot anywhere in the target already adds the separating space, even when no
  // extension is then found, which leaves "Page " with a space at its end.
  ExpectCases(
      {
          {"icon after the text", "[/docs/guide.pdf Guide]",
           Anchor("HTTP://wikihost/docs/guide.pdf&SessionID=S1", "Guide " + Icon("pdf.gif")) +
               "<br>\r\n"},
          {"no dot, no icon", "[http://wikihost/page Page]",
           Anchor("http://wikihost/page&SessionID=S1", "Page") + "<br>\r\n"},
          {"dot without extension adds a space", "[http://a/rel1.2/page Page]",
           Anchor("http://a/rel1.2/page", "Page ") + "<br>\r\n"},
          {"first extension of the table wins", "[http://a/x.mpeg.gz Clip]",
           Anchor("http://a/x.mpeg.gz", "Clip " + Icon("mpeg.gif")) + "<br>\r\n"},
          {"extension anywhere in the target", "[http://docs.zipfiles/a.pdf A]",
           Anchor("http://docs.zipfiles/a.pdf", "A " + Icon("zip.gif")) + "<br>\r\n"},
          {"doc matches docx", "[http://a/b.DOCX B]",
           Anchor("http://a/b.DOCX", "B " + Icon("doc.gif")) + "<br>\r\n"},
          {"no text: the URL with its icon", "[http://a/b.avi]",
           Anchor("http://a/b.avi", "http://a/b.avi " + Icon("avi.gif")) + "<br>\r\n"},
          {"bare links get no icon", "http://a/b.pdf",
           Anchor("http://a/b.pdf", "http://a/b.pdf") + "<br>\r\n"},
      },
      config);
  // The value picks the place: 1 puts the icon behind the text, 2 in front of it, with a space
  // between them either way.
  config.AttachmentIcons = 2;
  ExpectCases({{"icon before the text", "[/docs/guide.pdf Guide]",
                Anchor("HTTP://wikihost/docs/guide.pdf&SessionID=S1", Icon("pdf.gif") + " Guide") +
                    "<br>\r\n"}},
              config);
  config.AttachmentIcons = 3;
  ExpectCases({{"other values show no icon", "[http://a/b.pdf B]",
                Anchor("http://a/b.pdf", "B") + "<br>\r\n"}},
              config);
}

TEST(Emoticons, InLines) {
  WikiConfig config = TestConfig();
  config.Emoticons = 1;
  // The spaces on both sides are part of the match and disappear with it, so "a :-) b" has none
  // left around the image. In "a :) :) b" the first match uses up the space that the second would
  // need, and the second stays text. The start and end of a line do not count as spaces. Short and
  // lower-case forms give the alt text of the full form.
  ExpectCases(
      {
          {"smile", "a :-) b", "a" + Smiley("emoticon-smile.gif", ":-)") + "b<br>\r\n"},
          {"short smile", "a :) b", "a" + Smiley("emoticon-smile.gif", ":-)") + "b<br>\r\n"},
          {"lower-case tongue", "x :-p y",
           "x" + Smiley("emoticon-tongue-in-cheek.gif", ":-P") + "y<br>\r\n"},
          {"tongue has no short form", "x :P y :p z", "x :P y :p z<br>\r\n"},
          {"lower-case laugh keeps the upper-case alt", "x :d y",
           "x" + Smiley("emoticon-laugh.gif", ":-D") + "y<br>\r\n"},
          {"letter codes in either case", "x (y) z",
           "x" + Smiley("emoticon-y.gif", "") + "z<br>\r\n"},
          {"needs a space on both sides", ":-) a :-)", ":-) a :-)<br>\r\n"},
          {"one after another", "a (Y) b :-) c :-) d",
           "a" + Smiley("emoticon-y.gif", "") + "b" + Smiley("emoticon-smile.gif", ":-)") + "c" +
               Smiley("emoticon-smile.gif", ":-)") + "d<br>\r\n"},
          {"warning sign", "a /W\\ b", "a" + Smiley("icon-warning.gif", "") + "b<br>\r\n"},
          {"a space ends one emoticon, not the next too", "a :) :) b",
           "a" + Smiley("emoticon-smile.gif", ":-)") + ":) b<br>\r\n"},
          {"each of two codes in a row", "a :-D b :d c",
           "a" + Smiley("emoticon-laugh.gif", ":-D") + "b" + Smiley("emoticon-laugh.gif", ":-D") +
               "c<br>\r\n"},
      },
      config);
  // Unlike AttachmentIcons, where 2 has a meaning of its own, this setting has no second mode.
  config.Emoticons = 2;
  ExpectCases({{"only the value 1 turns them on", "a :-) b", "a :-) b<br>\r\n"}}, config);
}

}  // namespace
