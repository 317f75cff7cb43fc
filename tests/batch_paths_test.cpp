// The batch mode's output paths: where each page goes, that no input name
// leads outside the output directory, and which pages clash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_paths.h"
#include "shown_text.h"

namespace {

namespace fs = std::filesystem;
using pellora::tool::BatchPage;
using pellora::tool::FindOutputClash;
using pellora::tool::IsPlainRelative;
using pellora::tool::OutputPathFor;

// Only the last extension ".wiki" is replaced; other names get ".html" appended. A ".." anywhere,
// or a leading "/", drops the directories as a whole instead of resolving them: "a/../../b/x.wiki"
// gives "x.html", not "b/x.html". ".wiki" has no extension in std::filesystem's terms, since its
// one dot leads the name, but "..wiki" has the stem "." and so becomes "..html".
TEST(BatchPaths, OutputPathOfEachKindOfName) {
  struct Case {
    const char* given;
    const char* output;  // "" for none
  };
  const Case cases[] = {
      {"x.wiki", "x.html"},
      {"a/b/x.wiki", "a/b/x.html"},
      {"./a/./x.wiki", "a/x.html"},
      {"a//x.wiki", "a/x.html"},
      {"a/../x.wiki", "x.html"},
      {"../x.wiki", "x.html"},
      {"a/../../b/x.wiki", "x.html"},
      {"../../../../etc/x.wiki", "x.html"},
      {"/etc/x.wiki", "x.html"},
      {"/x.wiki", "x.html"},
      {"README", "README.html"},
      {"x.wiki.bak", "x.wiki.bak.html"},
      {".wiki", ".wiki.html"},
      {"..wiki", "..html"},
      {"a/b/", "a/b.html"},
      {"..", ""},
      {"/", ""},
      {"a/..", ""},
      {".", ""},
  };
  for (const Case& c : cases) {
    // generic_string() writes "/" between directories on every platform, as the table does.
    EXPECT_EQ(OutputPathFor(c.given).generic_string(), c.output) << c.given;
  }
}

TEST(BatchPaths, NoNameLeadsOutsideTheOutputDirectory) {
  // "..." is an ordinary name, and the backslashes in the last entry separate directories only on
  // Windows; the checks below must hold either way.
  const char* hostile[] = {"..",    "../..",      "../a",   "a/../..",     "/",
                           "//x",   "/../x.wiki", "./../x", "a/./../../x", "...",
                           ".../x", "a/.../..",   "-",      "a\\..\\x"};
  const fs::path outDir = "out";
  for (const char* name : hostile) {
    const fs::path output = OutputPathFor(name);
    // An empty path means that the page gets no output file, so there is nothing to join.
    if (output.empty()) continue;
    EXPECT_TRUE(IsPlainRelative(output)) << name;
    // lexically_normal works on the text alone, so "out" need not exist.
    const fs::path joined = (outDir / output).lexically_normal();
    // An escape shows here: "out/../a" normalises to "a", which relative to "out" is "../a".
    EXPECT_NE(*joined.lexically_relative(outDir).begin(), "..") << name << " -> " << joined;
    // Joining an absolute path would replace "out" altogether, so the first component has to be
    // "out" still.
    EXPECT_EQ(*joined.begin(), outDir) << name << " -> " << joined;
  }
}

TEST(BatchPaths, PlainRelativePaths) {
  EXPECT_TRUE(IsPlainRelative("a/b.html"));
  // Leading dots are fine as long as no whole component is "." or "..".
  EXPECT_TRUE(IsPlainRelative("...html"));
  EXPECT_FALSE(IsPlainRelative(""));
  EXPECT_FALSE(IsPlainRelative("/a"));
  EXPECT_FALSE(IsPlainRelative("a/../b"));
  EXPECT_FALSE(IsPlainRelative("./a"));
  // A trailing slash leaves an empty last component, which names no file.
  EXPECT_FALSE(IsPlainRelative("a/"));
}

TEST(BatchPaths, ClashesAreFoundBeforeWriting) {
  const auto page = [](const char* input, const char* output) {
    // The third field is the input's own last component, whatever output is given.
    return BatchPage{input, output, fs::path(input).filename().string()};
  };
  // Whole output paths are compared, so equal file names in different directories do not clash; an
  // empty result means no clash.
  EXPECT_EQ(FindOutputClash({page("a.wiki", "a.html"), page("d/a.wiki", "d/a.html")}, "out"), "");
  EXPECT_EQ(FindOutputClash({page("a.wiki", "a.html"), page("/x/a.wiki", "a.html")}, "out"),
            "a.wiki and /x/a.wiki would both be written to out/a.html");
  // A page's file where another page needs a directory, either way round.
  EXPECT_EQ(
      FindOutputClash({page("d/x.html/p.wiki", "d/x.html/p.html"), page("d/x", "d/x.html")}, "out"),
      "d/x would be written to out/d/x.html, the directory of d/x.html/p.wiki");
  // The message keeps its order when the pages swap: first the page written as a file, then the
  // one that needs the directory.
  EXPECT_EQ(
      FindOutputClash({page("d/x", "d/x.html"), page("d/x.html/p.wiki", "d/x.html/p.html")}, "out"),
      "d/x would be written to out/d/x.html, the directory of d/x.html/p.wiki");
  EXPECT_EQ(FindOutputClash({page("..", "")}, "out"), "..: no file name to write the page under");
}

// A name in a message: controls and bytes of no UTF-8 character escaped,
// characters kept, so that a message is one line and drives no terminal.
TEST(ShownText, ControlsAndInvalidBytesEscapedCharactersKept) {
  // The names are std::string because one holds a zero byte, at which a C string would end.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain/name.wiki", "plain/name.wiki"},
      {"back\\slash", "back\\slash"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"bad\nname\x1b[31mRED", "bad\\nname\\x1b[31mRED"},
      {std::string("t\tr\rz\0d\x7f", 8), "t\\tr\\rz\\x00d\\x7f"},
      {"c1 \xc2\x80 \xc2\x9b \xc2\x9f nbsp \xc2\xa0",
       "c1 \\xc2\\x80 \\xc2\\x9b \\xc2\\x9f nbsp \xc2\xa0"},
      {"raw \x9b \xff", "raw \\x9b \\xff"},
      {"overlong \xc0\xaf \xe0\x80\x80", "overlong \\xc0\\xaf \\xe0\\x80\\x80"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"too high \xf4\x90\x80\x80", "too high \\xf4\\x90\\x80\\x80"},
      {"cut \xe2\x82x \xe2\x82", "cut \\xe2\\x82x \\xe2\\x82"},
  };
  // Validity is judged by character: U+009B is well-formed UTF-8 but a control, so both its bytes
  // are escaped, while U+00A0 stays. In a cut sequence only the bytes that belong to it are
  // escaped, and the "x" after it is kept.
  for (const auto& c : cases) EXPECT_EQ(pellora::tool::ShownText(c.name), c.shown) << c.shown;
}

}  // namespace
