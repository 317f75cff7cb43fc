// The real converter against the literal model, on random pages, lines and
// configurations built from the markup's own tokens and some odd bytes.
// Set PELLORA_SEED to replay a run; the seed is printed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "library/process_state.h"
#include "model/literal_converter.h"
#include "test_support.h"
#include "wiki/converter.h"
#include "wiki/stages.h"

namespace {

using pellora::model::LiteralConvertPage;
using pellora::model::LiteralScanInline;
using pellora::test::FillField;
using pellora::test::Seed;
using pellora::wiki::ConvertPage;

const char* const kTokens[] = {
    "**",       "*",        "//",       "/",        "__",        "_",           "^^",
    "^",        "vv",       "v",        "V",        "--",        "-",           "----",
    "http://",  "HTTP://",  "Http://",  "news://",  "ftp://",    "FTP://",      "mailto:",
    "MailTo:",  "[http://", "[HTTP://", "[news://", "[ftp://",   "[mailto:",    "[/",
    "[",        "]",        "[x]",      " ",        " ",         " ",           "  ",
    "<",        ">",        "&",        "&lt;",     "<code>",    "</code>",     "&lt;code&gt;",
    ";",        " :-) ",    " :) ",     " ;-) ",    " :-D ",     " :d ",        " :-p ",
    " :P ",     " :-| ",    " (y) ",    " (Y) ",    " (*) ",     " /I\\ ",      " /w\\ ",
    ":-)",      "(y)",      " :",       " (",       "\"",        "\xA3",        "\x80",
    "\xEE",     "\t",       "\x01",     "\xFF",     "||",        "|",           "{{{",
    "}}}",      "{{",       "}}",       "* ",       "1.",        "i.",          "a.",
    "#5",       "#007",     "#",        "= ",       "== ",       " ==",         "=== ",
    " =",       "=",        "wikihost", "WIKIHOST", "wikihost/", "wikihost:80", "wikihost@evil",
    "evil.org", "?",        "#",        "@",        ".",         ".pdf",        ".zip",
    ".mpeg.gz", ".docx",    "x",        "ab",       "page",      "0",           "42",
};

const char* const kLineStarts[] = {
    "",           "",       "",       " ",         "  ",    "   ", "    ",         "      ",
    "  * ",       "    * ", "  1. ",  "    a.#3 ", "  i. ", "||",  "|| a || b ||", "||x||",
    "{{{",        "}}}",    "<code>", "</code>",   "----",  "-- ", "== ",          "\t",
    "        * ", "  9.",
};

const char* const kBreaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};

struct Generator {
  std::mt19937_64 rng;

  explicit Generator(std::uint64_t seed) : rng(seed) {}

  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

  template <std::size_t N>
  const char* Pick(const char* const (&table)[N]) {
    return table[Below(N)];
  }

  std::string Line() {
    std::string line = Pick(kLineStarts);
    const std::size_t tokens = Below(14);
    for (std::size_t t = 0; t < tokens; ++t) {
      if (Below(8) == 0) {
        line += static_cast<char>(1 + Below(255));
      } else {
        line += Pick(kTokens);
      }
    }
    return line;
  }

  std::string Page() {
    std::string page;
    const std::size_t lines = 1 + Below(12);
    for (std::size_t l = 0; l < lines; ++l) {
      page += Line();
      if (l + 1 < lines || Below(2) == 0) page += Pick(kBreaks);
    }
    return page;
  }

  WikiConfig Config() {
    WikiConfig config = pellora::DefaultWikiConfig();
    static const char* const servers[] = {"wikihost",  "WikiHost",     "",
                                          "wiki host", "x\"y",         "host:8080",
                                          "a@b",       "wikihost/sub", "localhost"};
    static const char* const icons[] = {"images/", "", " :) ", "a (y) b/", " :-d ", "ic\"on/"};
    static const char* const sessions[] = {"S1", "", "a\"b<c>&d", "0123456789ABCDEF"};
    FillField(config.ServerName, servers[Below(std::size(servers))]);
    if (Below(20) == 0) std::memset(config.ServerName, 'w', sizeof config.ServerName);
    FillField(config.IconPath, icons[Below(std::size(icons))]);
    FillField(config.SessionId, sessions[Below(std::size(sessions))]);
    if (Below(20) == 0) std::memset(config.SessionId, '"', sizeof config.SessionId);
    config.SessionIdInLinks = static_cast<std::uint8_t>(Below(3));
    config.AttachmentIcons = static_cast<std::uint8_t>(Below(4));
    config.Emoticons = static_cast<std::uint8_t>(Below(3));
    return config;
  }

  std::string CellClass() {
    static const char* const classes[] = {
        "grid", "",   "a||b",
        "\"x",  "||", "a class name long enough to be kept in memory of its own||**b**||"};
    return classes[Below(std::size(classes))];
  }
};

// What the converter wrote for an input (a page or a line) that differs
// from the model's, for a failure's message.
std::string Mismatch(const char* what, const std::string& input, const std::string& expected,
                     const std::string& actual) {
  return std::string(what) + ":     " + testing::PrintToString(input) +
         "\nexpected: " + testing::PrintToString(expected) +
         "\nactual:   " + testing::PrintToString(actual);
}

TEST(ModelDifferential, RandomPagesMatchTheLiteralModel) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("PELLORA_SEED=" + std::to_string(seed));
  Generator gen(seed);
  for (int round = 0; round < 20000; ++round) {
    const WikiConfig config = gen.Config();
    const std::string cell = gen.CellClass();
    const bool underline = gen.Below(4) == 0;
    const std::string page = gen.Page();
    const std::string expected = LiteralConvertPage(page, config, cell, underline);
    const std::string actual = ConvertPage(page, config, cell, underline);
    if (actual != expected) {
      ADD_FAILURE() << "round " << round << "\n" << Mismatch("page", page, expected, actual);
      return;
    }
  }
}

TEST(ModelDifferential, RandomLinesMatchInAndOutOfCodeBlocks) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("PELLORA_SEED=" + std::to_string(seed));
  Generator gen(seed + 1);
  for (int round = 0; round < 20000; ++round) {
    const WikiConfig config = gen.Config();
    const bool underline = gen.Below(4) == 0;
    pellora::model::reference::BlockLine line;
    line.text = gen.Line() + gen.Line();
    const bool code = gen.Below(3) == 0;
    line.fenceLine = code && gen.Below(2) == 0;
    if (code && gen.Below(2) == 0 && line.text.size() >= 18)
      line.tagAt = gen.Below(line.text.size() - 17);
    const std::string expected = LiteralScanInline(
        line, code, pellora::model::reference::MakePageSettings(config, "c", underline));
    const pellora::wiki::RecordSettings record(config);
    const pellora::wiki::PageSettings settings(record, "c", underline);
    pellora::wiki::OutputBuffer out;
    if (code) {
      pellora::wiki::ScanCodeText(line.text, line.fenceLine, line.tagAt, out);
    } else {
      pellora::wiki::ScanInlineText(line.text, settings, out);
    }
    const std::string actual = out.ToString();
    if (actual != expected) {
      ADD_FAILURE() << "round " << round << "\n" << Mismatch("line", line.text, expected, actual);
      return;
    }
  }
}

// Whether matches(text) holds for every text of 1 to `longest` of the
// characters, shortest first; it stops at the first that does not.
template <class Matches>
bool EveryTextMatches(std::string_view characters, std::size_t longest, Matches matches) {
  const std::size_t base = characters.size();
  std::string text;
  for (std::size_t length = 1, count = base; length <= longest; ++length, count *= base) {
    for (std::size_t number = 0; number < count; ++number) {
      text.clear();
      for (std::size_t rest = number, k = 0; k < length; ++k, rest /= base) {
        text += characters[rest % base];
      }
      if (!matches(text)) return false;
    }
  }
  return true;
}

// Every line up to a length over a few characters, after a line that leaves
// something open or nothing: the headings' five levels (each tried on what
// the deeper ones left, a marker's space shared with the next), list items
// and table rows meet in short lines that random pages rarely hold.
TEST(ModelDifferential, EveryShortLineOfBlockCharactersMatches) {
  struct Alphabet {
    const char* before;  // the page's first line, with its break
    std::string_view characters;
    std::size_t longest;
  };
  const Alphabet alphabets[] = {
      {"", "= ", 12},
      {"", "= x", 7},
      {"  * a\r\n", "= x", 6},
      {"", " *.1|", 5},
      {"    1. a\r\n", " *a.#", 5},
      {"|| a ||\r\n", "| x", 7},
  };
  const WikiConfig config = pellora::DefaultWikiConfig();
  for (const Alphabet& a : alphabets) {
    const bool matched = EveryTextMatches(a.characters, a.longest, [&](const std::string& line) {
      const std::string page = a.before + line + "\r\nx";
      const std::string expected = LiteralConvertPage(page, config, "c", false);
      const std::string actual = ConvertPage(page, config, "c", false);
      if (actual == expected) return true;
      ADD_FAILURE() << Mismatch("page", page, expected, actual);
      return false;
    });
    if (!matched) return;
  }
}

// Rows whose cells hold what the scanner acts on, or only nearly, next to
// the bars: a row whose cells and markup hold nothing of it is written
// without a scan, so what stands at a cell's edges, and a cell class that
// holds such characters itself, must still be scanned.
TEST(ModelDifferential, TableRowsWithMarkupAtTheirCellsEdgesMatch) {
  const char* const classes[] = {"c", "a :(", "x//y", "v||v"};
  for (const char* cellClass : classes) {
    for (const std::uint8_t emoticons : {0, 1}) {
      WikiConfig config = pellora::DefaultWikiConfig();
      config.Emoticons = emoticons;
      const bool matched = EveryTextMatches("|/:*( e", 4, [&](const std::string& cells) {
        const std::string page = "|| a ||\r\n||" + cells + "||\r\nx";
        const std::string expected = LiteralConvertPage(page, config, cellClass, false);
        const std::string actual = ConvertPage(page, config, cellClass, false);
        if (actual == expected) return true;
        ADD_FAILURE() << "class " << cellClass << ", emoticons " << int{emoticons} << "\n"
                      << Mismatch("page", page, expected, actual);
        return false;
      });
      if (!matched) return;
    }
  }
}

// A bracketed link's target and text are found a block of characters at a
// time: every length of target across the blocks' edges, with an extension
// or a double quote at every place in it, the link ending the line or not,
// in lines shorter and longer than a block.
TEST(ModelDifferential, BracketedLinksOfEveryLengthMatch) {
  WikiConfig config = pellora::DefaultWikiConfig();
  FillField(config.ServerName, "wikihost");
  config.SessionIdInLinks = 1;
  const char* const notes[] = {".zip", "\"", ".x", "."};
  const char* const texts[] = {"]", " t]", " a.pdf b", "", " t] and on past a block of text"};
  for (const std::uint8_t icons : {1, 2}) {
    config.AttachmentIcons = icons;
    for (std::size_t length = 0; length <= 72; ++length) {
      const std::string plain(length, 'w');
      for (std::size_t at = 0; at <= length; ++at) {
        for (const char* note : notes) {
          const std::string target = plain.substr(0, at) + note + plain.substr(at);
          for (const char* text : texts) {
            for (const char* start : {"[http://", "[/", "x [http://wikihost/"}) {
              const std::string page = start + target + text;
              const std::string expected = LiteralConvertPage(page, config, "", false);
              const std::string actual = ConvertPage(page, config, "", false);
              if (actual != expected) {
                ADD_FAILURE() << "icons " << int{icons} << "\n"
                              << Mismatch("page", page, expected, actual);
                return;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
