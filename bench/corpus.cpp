// Pellora benchmarks: generated inputs (see corpus.h).
#include "corpus.h"

#include <cstring>
#include <iterator>
#include <random>

#include "library/process_state.h"

namespace pellora::bench {

namespace {

// Below picks an entry by remainder of the list length, so adding, removing or moving a word
// changes the pages that a given seed produces. Entries hold no spaces or markup characters, which
// lets Word() be placed inside markers, URLs and table cells unchanged.
constexpr std::string_view kWords[] = {
    "the",        "of",         "and",
    "to",         "in",         "a",
    "is",         "that",       "for",
    "it",         "as",         "was",
    "with",       "be",         "by",
    "on",         "not",        "he",
    "this",       "are",        "or",
    "his",        "from",       "at",
    "which",      "but",        "have",
    "an",         "had",        "they",
    "you",        "were",       "their",
    "one",        "all",        "we",
    "can",        "her",        "has",
    "there",      "been",       "if",
    "more",       "when",       "will",
    "would",      "who",        "so",
    "no",         "page",       "server",
    "release",    "meeting",    "project",
    "document",   "version",    "install",
    "network",    "customer",   "schedule",
    "review",     "update",     "configuration",
    "database",   "report",     "team",
    "office",     "budget",     "question",
    "answer",     "problem",    "solution",
    "account",    "password",   "folder",
    "printer",    "training",   "holiday",
    "deadline",   "contract",   "invoice",
    "summary",    "migration",  "backup",
    "monitoring", "deployment", "workflow",
    "template",   "attachment", "calendar",
    "minutes",    "agenda",     "decision",
    "feature",    "request",    "support",
    "ticket",     "change",     "approval",
    "quarterly",  "results",    "draft",
    "final",      "notes",      "overview",
    "details",    "example",    "reference",
    "manual",     "guide",      "introduction",
    "background", "scope",      "goals",
    "risks",      "status",     "next",
    "steps",      "please",     "check",
    "before",     "after",      "during",
    "because",    "however",    "therefore",
    "usually",    "sometimes",  "always",
    "never",      "important",  "optional",
    "required",   "2024",       "15",
    "3.2",        "v1.4",       "Q3",
    "HR",         "IT",         "Monday",
    "Friday",     "January",    "Berlin",
};

// Shared by Writer::Code, which picks lines at random, and the flat code block input, which takes
// them in turn. The price line is split into three literals because a hex escape takes in every
// hex digit after it: written together, \xA3 and the 5 would be one escape. The last entry is
// empty and gives an empty line inside the block.
constexpr std::string_view kCodeLines[] = {
    "int main(int argc, char** argv) {",
    "    for (int i = 0; i < count; ++i) total += values[i];",
    "    if (name == \"admin\") return check(user, \"root\");",
    "    printf(\"%d items, %s\\n\", n, label);  // report",
    "}",
    "SELECT name, price FROM items WHERE price > 100 ORDER BY name;",
    "    x = a ** 2 + b ** 2   # not bold here",
    "    path = \"C:\\\\data\\\\file.txt\"",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "    return http://not.a.link/in/code;",
    "    price = \xA3"
    "5 + \x80"
    "3;",
    "",
};

// "wikihost" is the server name that BenchConfig sets, so about one generated URL in five points
// to the own server under that configuration. None of these hosts equals the server name in
// DemandingConfig.
constexpr std::string_view kHosts[] = {
    "www.example.org", "intranet.example.com", "docs.example.net", "wikihost", "files.example.org",
};

// The spaces around each emoticon belong to the entry, so Sentence can append a word right after
// it without adding a separator.
constexpr std::string_view kEmoticons[] = {" :-) ", " ;-) ",  " :-D ", " (Y) ",
                                           " :( ",  " /I\\ ", " (*) "};

constexpr std::string_view kAttachments[] = {"report.pdf", "budget.xls",  "slides.ppt",
                                             "notes.txt",  "archive.zip", "minutes.doc"};

enum class Syntax { Wiki, Markdown };

// Builds one page by appending blocks to out_, with every choice drawn from a single random
// stream. The two syntax branches of a step draw equally many numbers, so writers with the same
// seed stay in step from block to block; a draw added to one branch alone would make the pages
// differ from there on. Draws sit in separate statements because the operands of a + may be
// evaluated in either order, which would make the output depend on the compiler.
class Writer {
 public:
  Writer(Syntax syntax, std::uint64_t seed) : syntax_(syntax), rng_(seed) {}

  // Meant for one call per Writer: the text is moved out at the end and the random stream is not
  // rewound. Size is checked between blocks, so a block is never cut, and the two syntaxes can
  // stop after different numbers of blocks because their markup differs in length. A size of 0
  // gives an empty page.
  std::string Page(std::size_t size) {
    // The extra room is for the last block, which starts below size and usually runs past it. It
    // only saves a reallocation; the string still grows if the block is longer.
    out_.reserve(size + 4096);
    while (out_.size() < size) Block();
    // A member is not moved implicitly on return, so without std::move the whole page would be
    // copied.
    return std::move(out_);
  }

 private:
  bool Wiki() const { return syntax_ == Syntax::Wiki; }
  // Takes the remainder directly instead of using a standard distribution, whose results differ
  // between libraries, while the mt19937_64 sequence is fixed by the standard. n must not be 0.
  // The slight bias of the remainder is negligible for the small n used here.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  // The chance is in thousandths: Chance(40) is true for draws 0 to 39, or 4 percent.
  bool Chance(unsigned perMille) { return Below(1000) < perMille; }
  std::string_view Word() { return kWords[Below(std::size(kWords))]; }
  void Line() { out_ += "\r\n"; }

  // Uses three draws, one for the host and two for the path words. Callers rely on both syntax
  // branches calling it equally often.
  void Url() {
    out_ += "http://";
    out_ += kHosts[Below(std::size(kHosts))];
    out_ += '/';
    out_ += Word();
    out_ += '/';
    out_ += Word();
    out_ += ".html";
  }

  // A few words of text with inline markup, then a full stop.
  void Sentence() {
    // Gives 6 to 18 pieces, where a piece is a plain word or one of the inline constructs below.
    const std::size_t n = 6 + Below(13);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out_ += ' ';
      // One draw per piece is compared with rising limits, so the share of a construct is the
      // distance between its limit and the one before. A pick of 52 passes 30 and 50 and falls
      // under 58, giving underline at 8 in 1000. The last branch keeps 871 in 1000 as plain words.
      // Widening one construct means shifting all limits after it.
      const std::size_t pick = Below(1000);
      if (pick < 30) {
        Wrap("**", "**");
      } else if (pick < 50) {
        Wrap(Wiki() ? "//" : "*", Wiki() ? "//" : "*");
      } else if (pick < 58) {
        Wrap(Wiki() ? "__" : "<u>", Wiki() ? "__" : "</u>");
      } else if (pick < 63) {
        Wrap(Wiki() ? "--" : "~~", Wiki() ? "--" : "~~");
      } else if (pick < 66) {
        // The superscript follows its word without a space, as in word^^x^^, so the opening marker
        // is met in the middle of a run of text.
        out_ += Word();
        Wrap(Wiki() ? "^^" : "<sup>", Wiki() ? "^^" : "</sup>");
      } else if (pick < 76) {
        out_ += Wiki() ? "<code>" : "`";
        out_ += Word();
        out_ += " = ";
        out_ += Word();
        out_ += ';';
        out_ += Wiki() ? "</code>" : "`";
      } else if (pick < 96) {
        Url();  // a bare link; autolinked in either syntax
      } else if (pick < 111) {
        // A link with its own text.
        if (Wiki()) {
          out_ += '[';
          Url();
          out_ += ' ';
          out_ += Word();
          out_ += ' ';
          out_ += Word();
          out_ += ']';
        } else {
          // The text comes before the address here and after it in the wiki form. Both use five
          // draws, but in a different order, so the same seed gives this link other words and
          // possibly another host in the two syntaxes.
          out_ += '[';
          out_ += Word();
          out_ += ' ';
          out_ += Word();
          out_ += "](";
          Url();
          out_ += ')';
        }
      } else if (pick < 117) {
        // A page or an attachment on the own server.
        const bool file = Below(2) == 0;
        // Either arm makes exactly one draw. The views are turned into std::string first because a
        // literal and a string_view cannot be joined with +.
        std::string path =
            file ? "/files/" + std::string(kAttachments[Below(std::size(kAttachments))])
                 : "/wiki/" + std::string(Word());
        if (Wiki()) {
          out_ += "[" + path + " ";
          out_ += Word();
          out_ += "]";
        } else {
          out_ += "[";
          out_ += Word();
          // The wiki form links to the bare path, while Markdown gets the full address with the
          // host name that BenchConfig uses as its server name.
          out_ += "](http://wikihost" + path + ")";
        }
      } else if (pick < 119) {
        out_ += "mailto:";
        out_ += Word();
        out_ += "@example.org";
      } else if (pick < 129) {
        out_ += kEmoticons[Below(std::size(kEmoticons))];
        out_ += Word();
      } else {
        out_ += Word();
      }
    }
    // The full stop touches the last piece, so a sentence ending in a bare link yields ".html."
    // and the converter has to decide where the link stops.
    out_ += '.';
  }

  // Puts one or two words between the markers, with equal chance and no space next to either
  // marker. The strings differ between syntaxes, but the draws do not.
  void Wrap(std::string_view open, std::string_view close) {
    out_ += open;
    out_ += Word();
    if (Below(2) == 0) {
      out_ += ' ';
      out_ += Word();
    }
    out_ += close;
  }

  // Joins 1 to 5 sentences on a single line; the text itself has no line breaks.
  void Paragraph() {
    const std::size_t n = 1 + Below(5);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out_ += ' ';
      Sentence();
    }
    Line();
    if (!Wiki()) Line();  // paragraphs are separated by a blank line
  }

  void Heading() {
    const std::size_t level = 1 + Below(3);
    // The title is drawn before the syntax is looked at, which keeps the draws equal. At level 2
    // the wiki line is "== a b ==" and the Markdown line "## a b".
    std::string title(Word());
    title += ' ';
    title += Word();
    if (Wiki()) {
      const std::string marks(level, '=');
      out_ += marks + " " + title + " " + marks;
    } else {
      out_ += std::string(level, '#') + " " + title;
    }
    Line();
    if (!Wiki()) Line();
  }

  // Writes 3 to 8 items of one kind, numbered in about a third of the lists. The depth starts at 1
  // and moves by at most one level between items.
  void List() {
    const std::size_t items = 3 + Below(6);
    const bool numbered = Below(3) == 0;
    std::size_t level = 1;
    for (std::size_t i = 0; i < items; ++i) {
      if (i > 0) {
        // Of the four values, 0 goes deeper, 1 goes back up and the other two stay. At level 3 a 0
        // has no effect, nor does a 1 at level 1, so the level stays within 1 to 3.
        const std::size_t move = Below(4);
        if (move == 0 && level < 3) ++level;
        if (move == 1 && level > 1) --level;
      }
      if (Wiki()) {
        out_ += std::string(level * 2, ' ');
        out_ += numbered ? (level == 2 ? "a. " : "1. ") : "* ";
      } else {
        // A nested Markdown item must be indented to where the text of its parent begins, which is
        // three columns after "1. " and two after "- ". A numbered item at level 3 therefore gets
        // 6 spaces and a bulleted one 4.
        out_ += std::string((level - 1) * (numbered ? 3 : 2), ' ');
        out_ += numbered ? "1. " : "- ";
      }
      const std::size_t words = 2 + Below(8);
      for (std::size_t w = 0; w < words; ++w) {
        if (w > 0) out_ += ' ';
        if (Chance(40)) {
          Wrap("**", "**");
        } else {
          out_ += Word();
        }
      }
      Line();
    }
    if (!Wiki()) Line();
  }

  void Table() {
    const std::size_t rows = 3 + Below(10);
    // The number of cells, 3 to 5, is drawn once for the table, so the rows and the Markdown
    // separator line have equal width.
    const std::size_t cells = 3 + Below(3);
    for (std::size_t r = 0; r < rows; ++r) {
      out_ += Wiki() ? "||" : "|";
      for (std::size_t c = 0; c < cells; ++c) {
        out_ += ' ';
        // The first row holds words only, since it serves as the Markdown header. For that row the
        // test stops at r > 0 and makes no draw, in both syntaxes alike.
        if (r > 0 && Below(3) == 0) {
          out_ += std::to_string(Below(10000));
        } else {
          out_ += Word();
        }
        out_ += Wiki() ? " ||" : " |";
      }
      Line();
      // Markdown recognises a table by the separator line under its header. With three cells it
      // reads "|---|---|---|".
      if (!Wiki() && r == 0) {
        out_ += "|";
        for (std::size_t c = 0; c < cells; ++c) out_ += "---|";
        Line();
      }
    }
    if (!Wiki()) Line();
  }

  void Code() {
    out_ += Wiki() ? "{{{" : "```";
    Line();
    // Gives 4 to 20 lines. None of the entries in kCodeLines contains a fence of either syntax, so
    // the block ends at the closing fence written below.
    const std::size_t lines = 4 + Below(17);
    for (std::size_t i = 0; i < lines; ++i) {
      out_ += kCodeLines[Below(std::size(kCodeLines))];
      Line();
    }
    out_ += Wiki() ? "}}}" : "```";
    Line();
    if (!Wiki()) Line();
  }

  // Picks the next block by rising limits out of 100: 8 headings, 52 paragraphs over two branches,
  // 13 empty lines, 12 lists, 7 tables, 6 code blocks and 2 rules. Each block ends its own last
  // line, so the next one starts at the beginning of a line.
  void Block() {
    const std::size_t pick = Below(100);
    if (pick < 8) {
      Heading();
    } else if (pick < 55) {
      Paragraph();
    } else if (pick < 68) {
      Line();  // an empty line
    } else if (pick < 80) {
      List();
    } else if (pick < 87) {
      Table();
    } else if (pick < 93) {
      Code();
    } else if (pick < 95) {
      // Markdown reads "---" directly under text as the underline of a heading. The blank line
      // that ends each Markdown block prevents that, so a new kind of block has to end with one
      // too.
      out_ += Wiki() ? "----" : "---";
      Line();
      if (!Wiki()) Line();
    } else {
      Paragraph();
    }
  }

  Syntax syntax_;
  // The position in this stream is the state that ties the methods together: an extra draw
  // anywhere changes everything generated after it.
  std::mt19937_64 rng_;
  std::string out_;
};

// Repeats unit until the text holds at least size bytes.
std::string Repeat(std::string_view unit, std::size_t size) {
  // Adds whole units only, so 10 bytes of "p/:" become 12. The result is shorter than size plus
  // one unit, which is why the reserve is enough. The unit must not be empty unless size is 0, or
  // the loop would not end.
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  return out;
}

// Repeats the units in turn until the text holds at least size bytes.
template <std::size_t N>
std::string Cycle(const std::string_view (&units)[N], std::size_t size) {
  std::string out;
  out.reserve(size + 256);
  // Stops after a whole unit, possibly partway through the cycle. With one unit the index stays at
  // 0 and the result equals that of Repeat. At least one unit must be non-empty for the text to
  // reach size.
  for (std::size_t i = 0; out.size() < size; i = (i + 1) % N) out += units[i];
  return out;
}

// Indents by two spaces per level, so level 1 has two and level 50 has a hundred. The level must
// not be negative, because the cast would turn it into a huge count. Numbered items all carry "1.
// ", whatever their position.
std::string ListItem(bool numbered, int level, std::string_view text) {
  std::string line(static_cast<std::size_t>(level) * 2, ' ');
  line += numbered ? "1. " : "* ";
  line += text;
  line += "\r\n";
  return line;
}

// Calls add(index) until the page holds enough: `count` items, or `size`
// bytes when count is 0.
template <typename Add>
std::string Lines(std::size_t count, std::size_t size, Add add) {
  std::string out;
  if (size > 0) out.reserve(size + 512);
  // A count above 0 decides alone and size then serves only for the reserve; otherwise the bytes
  // written so far decide. If both are 0 the page is empty. The index passed to add lets a
  // generator work out its place in a pattern without keeping state.
  for (std::size_t i = 0; count > 0 ? i < count : out.size() < size; ++i) out += add(i);
  return out;
}

std::string ListLines(Form f, std::size_t count, std::size_t size) {
  switch (f) {
    case Form::Flat:
      return Lines(count, size,
                   [](std::size_t) { return ListItem(false, 1, "an item of the list"); });
    case Form::Nested:
      // 1, 2, ..., 50, 49, ..., 2, 1, 2, ...
      return Lines(count, size, [](std::size_t i) {
        // One walk down and up takes 98 items, not 100, because the levels 1 and 50 at the turns
        // are not repeated. Step 49 gives level 50, step 50 gives 98 - 50 + 1 = 49, step 97 gives
        // 2, and the next item starts again at level 1.
        const int step = static_cast<int>(i % 98);
        const int level = step < 50 ? step + 1 : 98 - step + 1;
        return ListItem(false, level, "item");
      });
    case Form::Worst:
    default:
      // Levels 1 to 50 with the kind alternating, then a numbered item at
      // level 1 that closes all of them.
      return Lines(count, size, [](std::size_t i) {
        // The period is 51: steps 0 to 49 climb through the levels and step 50 drops back. Even
        // steps are bullets, so level 1 opens as a bullet and level 50 is numbered. The closing
        // item is numbered, so it differs in kind from the bullet that opened level 1 and from the
        // one that starts the next round.
        const int step = static_cast<int>(i % 51);
        if (step == 50) return ListItem(true, 1, "x");
        return ListItem(step % 2 == 1, step + 1, "x");
      });
  }
}

std::string TableLines(Form f, std::size_t count, std::size_t size) {
  switch (f) {
    case Form::Flat:
      return Lines(count, size,
                   [](std::size_t) { return std::string("|| cell || 42 || text ||\r\n"); });
    case Form::Nested:
      return Lines(count, size, [](std::size_t) {
        return std::string("|| **bold** || [http://example.org/x link] || //it// :-) ||\r\n");
      });
    case Form::Worst:
    default:
      // Rows of many empty cells.
      return Lines(count, size, [](std::size_t) { return std::string(64, '|') + "\r\n"; });
  }
}

}  // namespace

// A new Writer for each call restarts the random stream, so equal arguments give equal pages.
std::string RealisticWiki(std::size_t size, std::uint64_t seed) {
  return Writer(Syntax::Wiki, seed).Page(size);
}

std::string RealisticMarkdown(std::size_t size, std::uint64_t seed) {
  return Writer(Syntax::Markdown, seed).Page(size);
}

std::string_view ConstructName(Construct c) {
  switch (c) {
    case Construct::PlainText: return "plain";
    case Construct::Bold: return "bold";
    case Construct::Links: return "links";
    case Construct::BracketLinks: return "bracket_links";
    case Construct::Emoticons: return "emoticons";
    case Construct::Lists: return "lists";
    case Construct::Tables: return "tables";
    case Construct::CodeBlock: return "code_block";
    case Construct::LineBreaks: return "line_breaks";
  }
  // Reached only for a value outside the enumeration. The names are literals, so the returned
  // views stay valid for the whole run.
  return "?";
}

std::string_view FormName(Form f) {
  switch (f) {
    case Form::Flat: return "flat";
    case Form::Nested: return "nested";
    case Form::Worst: return "worst";
  }
  return "?";
}

// Flat and nested forms mostly cycle through short units and worst forms repeat one dense unit, so
// inputs end on a whole unit and can pass size by a little. Lists and tables are handed to the
// helpers that also serve ListPage and TablePage.
std::string ConstructInput(Construct c, Form f, std::size_t size) {
  switch (c) {
    case Construct::PlainText: {
      // Worst: characters that make the scanner test for a marker or a link
      // prefix at every step, without ever completing one.
      static constexpr std::string_view flat[] = {"plain words of an ordinary sentence, ",
                                                  "and some more of them. "};
      static constexpr std::string_view nested[] = {"a*b/c_d-e^f v: (x) [y] ", "h:/ t// n:-; "};
      if (f == Form::Flat) return Cycle(flat, size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat("p/:", size);
    }
    case Construct::Bold: {
      static constexpr std::string_view flat[] = {"some **bold** text "};
      // Six markers open around one word and close in reverse order, so the nesting is correct and
      // ends before the next unit begins.
      static constexpr std::string_view nested[] = {"**//__--^^vvdeep vv^^--__//** "};
      if (f == Form::Flat) return Cycle(flat, size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat("**", size);  // every pair toggles
    }
    case Construct::Links: {
      static constexpr std::string_view flat[] = {"see http://www.example.org/page/1.html now "};
      // Further schemes appear inside the query and path of an address that has already begun, so
      // the place where a link ends matters as much as where it starts.
      static constexpr std::string_view nested[] = {
          "http://wikihost/a?next=http://example.org/b&c=mailto:x ftp://f/http://g "};
      if (f == Form::Flat) return Cycle(flat, size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat("http:// ", size);  // as many links as fit
    }
    case Construct::BracketLinks: {
      static constexpr std::string_view flat[] = {"see [http://example.org/docs the docs] now "};
      static constexpr std::string_view nested[] = {
          "[/files/a.pdf the **a** http://b/ //c// [http://d e]] "};
      if (f == Form::Flat) return Cycle(flat, size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat("[/]", size);  // a link to the own server every three characters
    }
    case Construct::Emoticons: {
      static constexpr std::string_view flat[] = {"fine :-) work "};
      static constexpr std::string_view nested[] = {" :-) (Y) ;-) /I\\ (*) :-D "};
      if (f == Form::Flat) return Cycle(flat, size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat(" :)", size);  // an emoticon at every space
    }
    // A count of 0 makes the helpers fill up to size bytes instead of a number of items.
    case Construct::Lists: return ListLines(f, 0, size);
    case Construct::Tables: return TableLines(f, 0, size);
    case Construct::CodeBlock: {
      std::string page = "{{{\r\n";
      if (f == Form::Flat) {
        // The test uses the length of the page including the opening fence, whereas the other two
        // forms add a full size bytes after it. The empty entry in kCodeLines still adds its CR
        // LF, so each round makes progress.
        for (std::size_t i = 0; page.size() < size; i = (i + 1) % std::size(kCodeLines)) {
          page += kCodeLines[i];
          page += "\r\n";
        }
      } else if (f == Form::Nested) {
        // Markup and fences of the other kind inside the block.
        page += Repeat("**a** //b// http://c/ [/d] :-) || x || {{{ <code>\r\n", size);
      } else {
        page += Repeat("\"\xA3\x80", size);  // one line, every character becomes an entity
      }
      // The leading CR LF puts the closing fence on a line of its own. The worst form needs it
      // because its content has no line break; in the other two it adds an empty line.
      page += "\r\n}}}\r\n";
      return page;
    }
    case Construct::LineBreaks: {
      // The units also combine where they meet: the lone CR and the LF that starts the next unit
      // form one CR LF. A full cycle of 9 bytes therefore reads as CR LF, LF, CR LF, CR, CR, CR
      // LF.
      static constexpr std::string_view nested[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
      if (f == Form::Flat) return Repeat("\r\n", size);
      if (f == Form::Nested) return Cycle(nested, size);
      return Repeat("\r", size);  // a lone CR becomes a whole CR LF line
    }
  }
  return {};
}

// A size of 0 leaves the number of items in charge. With 0 items as well, the page is empty.
std::string ListPage(Form f, std::size_t items) { return ListLines(f, items, 0); }

std::string TablePage(Form f, std::size_t rows) { return TableLines(f, rows, 0); }

// Builds one line and repeats it, so the page passes size by less than one line. The unit must not
// be empty unless lineLength is 0, which gives bare line breaks.
std::string ManyLongLines(std::string_view unit, std::size_t lineLength, std::size_t size) {
  std::string line;
  while (line.size() < lineLength) line += unit;
  line.resize(lineLength);
  line += "\r\n";
  std::string page;
  page.reserve(size + line.size());
  while (page.size() < size) page += line;
  return page;
}

// The lambdas capture nothing, which is what allows them to convert to the plain function pointer
// in WorstForm. Some entries call ConstructInput so that they share its patterns instead of
// repeating them.
const WorstForm kWorstForms[] = {
    {"emoticon starts ' ( ( ('", [](std::size_t n) { return Repeat(" (", n); }},
    {"' : ; : ;'", [](std::size_t n) { return Repeat(" : ;", n); }},
    {"lone markers '* / _ ^ v -'", [](std::size_t n) { return Repeat("* / _ ^ v - ", n); }},
    {"emoticons ' :) '", [](std::size_t n) { return Repeat(" :) ", n); }},
    {"emoticon pairs ' :)' (no space between)", [](std::size_t n) { return Repeat(" :)", n); }},
    {"own-server links '[/a b]'", [](std::size_t n) { return Repeat("[/a b]", n); }},
    {"own-server links '[/]'", [](std::size_t n) { return Repeat("[/]", n); }},
    {"bracket links '[http://a b] '", [](std::size_t n) { return Repeat("[http://a b] ", n); }},
    {"bare links 'http://a '", [](std::size_t n) { return Repeat("http://a ", n); }},
    {"link prefixes 'http:// '", [](std::size_t n) { return Repeat("http:// ", n); }},
    {"schemes 'HTTP:// NEWS:// FTP:// MAILTO:'",
     [](std::size_t n) { return Repeat("HTTP:// NEWS:// FTP:// MAILTO: ", n); }},
    {"angle brackets '<<>>'", [](std::size_t n) { return Repeat("<<>>", n); }},
    {"code tags '<code>a</code> '", [](std::size_t n) { return Repeat("<code>a</code> ", n); }},
    {"bold pairs '**a** '", [](std::size_t n) { return Repeat("**a** ", n); }},
    {"bold markers '**'", [](std::size_t n) { return Repeat("**", n); }},
    {"plain 'p/:'", [](std::size_t n) { return Repeat("p/:", n); }},
    {"headings '== a =='", [](std::size_t n) { return Repeat("== a ==\r\n", n); }},
    {"table rows '||a||b||'", [](std::size_t n) { return Repeat("||a||b||\r\n", n); }},
    {"table rows of 64 bars",
     [](std::size_t n) { return ConstructInput(Construct::Tables, Form::Worst, n); }},
    {"list walk through every depth",
     [](std::size_t n) { return ConstructInput(Construct::Lists, Form::Nested, n); }},
    {"alternating list kinds",
     [](std::size_t n) { return ConstructInput(Construct::Lists, Form::Worst, n); }},
    {"code fences", [](std::size_t n) { return Repeat("{{{\r\n}}}\r\n", n); }},
    {"code block of entities",
     [](std::size_t n) { return ConstructInput(Construct::CodeBlock, Form::Worst, n); }},
    {"line breaks (empty lines)", [](std::size_t n) { return Repeat("\r\n", n); }},
    {"lone CRs",
     [](std::size_t n) { return ConstructInput(Construct::LineBreaks, Form::Worst, n); }},
    {"long lines of text", [](std::size_t n) { return ManyLongLines("a", 200000, n); }},
    {"long lines of '|'", [](std::size_t n) { return ManyLongLines("|", 200000, n); }},
    {"long lines of '*'", [](std::size_t n) { return ManyLongLines("*", 200000, n); }},
    {"long lines of links",
     [](std::size_t n) { return ManyLongLines("http://example.org/x ", 200000, n); }},
    {"long lines of emoticons", [](std::size_t n) { return ManyLongLines(" :-)", 200000, n); }},
};
// The header declares the array without a length, so other source files cannot take its size and
// need this count. It follows the table when entries are added or removed.
const std::size_t kWorstFormCount = std::size(kWorstForms);

WikiConfig DemandingConfig(bool emoticons) {
  WikiConfig config = DefaultWikiConfig();
  // Clears the whole field before copying, so nothing of a longer default value remains behind the
  // new text. A text longer than the field is cut at size. The pointer carries no length, so each
  // call passes sizeof of the field itself.
  auto fill = [](char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
  };
  fill(config.ServerName, sizeof config.ServerName, "wiki.example.org");
  fill(config.IconPath, sizeof config.IconPath, "/static/icons/");
  fill(config.SpareIconPath, sizeof config.SpareIconPath, "/static/icons/");
  fill(config.SessionId, sizeof config.SessionId, "0123456789ABCDEF0123456789ABCDEF01234567");
  fill(config.BaseUrl, sizeof config.BaseUrl, "http://wiki.example.org/");
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  config.Emoticons = emoticons ? 1 : 0;
  return config;
}

// Sets only the server name, the session identifier and the three switches; the icon paths and the
// base URL keep the values from DefaultWikiConfig, unlike in DemandingConfig. The server name has
// to match the "wikihost" used in the generated links for these to count as links to the own
// server.
WikiConfig BenchConfig(bool emoticons) {
  WikiConfig config = DefaultWikiConfig();
  auto fill = [](char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
  };
  fill(config.ServerName, sizeof config.ServerName, "wikihost");
  fill(config.SessionId, sizeof config.SessionId, "3F2A9C01D4E5B6A7");
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  config.Emoticons = emoticons ? 1 : 0;
  return config;
}

}  // namespace pellora::bench
