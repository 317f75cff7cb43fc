// Golden outputs: the converter's HTML for fixed sets of pages, each set
// hashed with SHA-256 and compared with the table in hashes.txt. A change to
// the converter that keeps every page's bytes keeps every hash; one that
// changes any byte of any page shows the set it is in.
//
//   golden_test [--full] [--update] [--only SET] [--dump DIR] [--hashes FILE]
//               [--source DIR]
//
// Without --full only the sets marked "ci" run: small enough for ctest under
// the sanitizers and valgrind. --full runs every set (scripted in
// .ci/steps/22-golden.sh, outside memcheck). --only runs the named set(s)
// (repeatable). --dump writes every output as DIR/SET/NNNNNN.html so that two
// builds can be compared page by page with diff -r. --hashes and --source
// name the table and the tree holding examples/ and fuzz/corpus/ (by default
// those of the source tree this program was built from).
//
// Regenerating: --update writes the hashes of the sets that ran into the
// table instead of comparing them (the other sets' lines are kept). Do it
// only for a deliberate change of output, or for a new or changed set, and
// say why in the commit; `golden_test --full --update` rewrites them all.
//
// The page generators below are frozen: changing one changes its set's hash.
// They are kept apart from the differential test's generator, which is meant
// to grow, for that reason. A set's hash covers, for each page in order, the
// output's length (eight bytes, least significant first) and its bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "fuzz_input.h"
#include "golden/sha256.h"
#include "library/process_state.h"
#include "pellora/pellora.hpp"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using pellora::bench::Construct;
using pellora::bench::Form;
using pellora::test::FillField;

struct Page {
  std::string text;
  WikiConfig config;
  std::string cellClass;
  bool underline = false;
};

using Emit = std::function<void(const Page&)>;

struct Options {
  bool full = false;
  bool update = false;
  std::set<std::string> only;
  fs::path dump;
  fs::path hashes = fs::path(PELLORA_SOURCE_DIR) / "tests/golden/hashes.txt";
  fs::path source = PELLORA_SOURCE_DIR;
};

// ---- Seeded random pages over random configurations -----------------------

const char* const kTokens[] = {
    "**",          "*",
    "//",          "/",
    "__",          "_",
    "^^",          "^",
    "vv",          "v",
    "--",          "-",
    "----",        "http://",
    "HTTP://",     "news://",
    "ftp://",      "mailto:",
    "[http://",    "[news://",
    "[ftp://",     "[mailto:",
    "[/",          "[",
    "]",           "[x]",
    " ",           " ",
    " ",           "  ",
    "<",           ">",
    "&",           "&lt;",
    "<code>",      "</code>",
    ";",           " :-) ",
    " :) ",        " ;-) ",
    " :-D ",       " :d ",
    " :-p ",       " :-| ",
    " (y) ",       " (Y) ",
    " (*) ",       " /I\\ ",
    " /w\\ ",      ":-)",
    "(y)",         " :",
    " (",          "\"",
    "'",           "\xA3",
    "\x80",        "\xEE",
    "\xA0",        "\t",
    "\x01",        "\xFF",
    "||",          "|",
    "{{{",         "}}}",
    "{{",          "}}",
    "* ",          "1.",
    "i.",          "a.",
    "#5",          "#007",
    "#",           "= ",
    "== ",         " ==",
    "=== ",        " =",
    "=",           "wikihost",
    "WIKIHOST",    "wikihost/",
    "wikihost:80", "wikihost@evil",
    "evil.org",    "?",
    "@",           ".",
    ".pdf",        ".zip",
    ".doc",        ".gz",
    "x",           "ab",
    "page",        "0",
    "42",          "a.b/c?d=e&f",
};

const char* const kLineStarts[] = {
    "",        "",      "",          " ",     "  ", "   ",          "    ", "      ", "  * ",
    "    * ",  "  1. ", "    a.#3 ", "  i. ", "||", "|| a || b ||", "{{{",  "}}}",    "<code>",
    "</code>", "----",  "-- ",       "== ",   "\t", "        * ",   "  9.", "= ",     "=== ",
};

const char* const kBreaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};

class Random {
 public:
  explicit Random(std::uint64_t seed) : rng_(seed) {}

  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

  template <std::size_t N>
  const char* Pick(const char* const (&table)[N]) {
    return table[Below(N)];
  }

  std::string Line(std::size_t maxTokens) {
    std::string line = Pick(kLineStarts);
    const std::size_t tokens = Below(maxTokens + 1);
    for (std::size_t t = 0; t < tokens; ++t) {
      if (Below(8) == 0) {
        line += static_cast<char>(1 + Below(255));
      } else {
        line += Pick(kTokens);
      }
    }
    return line;
  }

  std::string Text(std::size_t maxLines, std::size_t maxTokens) {
    std::string page;
    const std::size_t lines = 1 + Below(maxLines);
    for (std::size_t l = 0; l < lines; ++l) {
      page += Line(maxTokens);
      if (l + 1 < lines || Below(2) == 0) page += Pick(kBreaks);
    }
    return page;
  }

  WikiConfig Config() {
    WikiConfig config = pellora::DefaultWikiConfig();
    static const char* const servers[] = {"wikihost",  "WikiHost",     "",
                                          "wiki host", "x\"y",         "host:8080",
                                          "a@b",       "wikihost/sub", "localhost"};
    static const char* const icons[] = {"images/", "", " :) ", "a (y) b/", "ic\"on/", "/i/"};
    static const char* const sessions[] = {"S1", "", "a\"b<c>&d", "0123456789ABCDEF"};
    FillField(config.ServerName, servers[Below(std::size(servers))]);
    if (Below(20) == 0) std::memset(config.ServerName, 'w', sizeof config.ServerName);
    FillField(config.IconPath, icons[Below(std::size(icons))]);
    if (Below(20) == 0) std::memset(config.IconPath, 'i', sizeof config.IconPath);
    FillField(config.SessionId, sessions[Below(std::size(sessions))]);
    if (Below(20) == 0) std::memset(config.SessionId, '"', sizeof config.SessionId);
    // Option bytes beyond their meaningful values now and then.
    config.SessionIdInLinks = static_cast<std::uint8_t>(Below(8) == 0 ? Below(256) : Below(2));
    config.AttachmentIcons = static_cast<std::uint8_t>(Below(8) == 0 ? Below(256) : Below(3));
    config.Emoticons = static_cast<std::uint8_t>(Below(8) == 0 ? Below(256) : Below(2));
    return config;
  }

  std::string CellClass() {
    static const char* const classes[] = {"grid", "", "a||b", "\"x", "||", "c d"};
    return classes[Below(std::size(classes))];
  }

  Page Make(std::size_t maxLines, std::size_t maxTokens) {
    Page p;
    p.config = Config();
    p.cellClass = CellClass();
    p.underline = Below(4) == 0;
    p.text = Text(maxLines, maxTokens);
    return p;
  }

 private:
  std::mt19937_64 rng_;
};

void RandomPages(std::uint64_t seed, std::size_t count, std::size_t maxLines, std::size_t maxTokens,
                 const Emit& emit) {
  Random random(seed);
  for (std::size_t i = 0; i < count; ++i) emit(random.Make(maxLines, maxTokens));
}

// ---- Files: the examples and the converter's fuzz corpus ------------------

std::vector<fs::path> FilesIn(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no input files in " + dir.string());
  return files;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every example under the default record, a record with every option on,
// and that one with underlined links and a cell class.
void Examples(const fs::path& source, const Emit& emit) {
  WikiConfig everything = pellora::DefaultWikiConfig();
  FillField(everything.ServerName, "wikihost");
  FillField(everything.SessionId, "3F2A9C01D4E5B6A7");
  everything.SessionIdInLinks = 1;
  everything.AttachmentIcons = 1;
  everything.Emoticons = 1;
  for (const fs::path& file : FilesIn(source / "examples", ".wiki")) {
    const std::string text = ReadFile(file);
    emit(Page{text, pellora::DefaultWikiConfig(), "", false});
    emit(Page{text, everything, "", false});
    WikiConfig before = everything;
    before.AttachmentIcons = 2;
    emit(Page{text, before, "grid", true});
  }
}

// Each seed read as the convert fuzz target reads it.
void FuzzCorpus(const fs::path& source, const Emit& emit) {
  for (const fs::path& file : FilesIn(source / "fuzz/corpus/convert", "")) {
    const std::string bytes = ReadFile(file);
    pellora::fuzz::ByteReader in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const pellora::fuzz::ConvertSetup s = pellora::fuzz::ReadConvertSetup(in);
    emit(Page{s.page, s.config, s.cellClass, s.underline});
  }
}

// ---- The benchmarks' construct inputs --------------------------------------

constexpr Construct kConstructs[] = {
    Construct::PlainText,    Construct::Bold,      Construct::Links,
    Construct::BracketLinks, Construct::Emoticons, Construct::Lists,
    Construct::Tables,       Construct::CodeBlock, Construct::LineBreaks,
};
constexpr Form kForms[] = {Form::Flat, Form::Nested, Form::Worst};

// Every construct in every form at each size, under the benchmark record
// with and without emoticons; list and table pages of `items` lines; and
// realistic pages of `realistic` bytes.
void Constructs(std::initializer_list<std::size_t> sizes, std::size_t items, std::size_t realistic,
                const Emit& emit) {
  for (const bool emoticons : {false, true}) {
    const WikiConfig config = pellora::bench::BenchConfig(emoticons);
    for (const std::size_t size : sizes) {
      for (const Construct c : kConstructs) {
        for (const Form f : kForms)
          emit(Page{pellora::bench::ConstructInput(c, f, size), config, "", false});
      }
    }
    for (const Form f : kForms) {
      emit(Page{pellora::bench::ListPage(f, items), config, "", false});
      emit(Page{pellora::bench::TablePage(f, items), config, "grid", false});
    }
    for (std::uint64_t seed : {1, 2}) {
      emit(Page{pellora::bench::RealisticWiki(realistic, seed), config, "grid", false});
    }
    emit(Page{pellora::bench::RealisticWiki(realistic, 3), config, "", true});
  }
}

// ---- Pages of many long lines ---------------------------------------------

// `lines` lines, each `unit` repeated to at least `length` bytes.
std::string LongLines(std::string_view unit, std::size_t length, std::size_t lines) {
  std::string line;
  while (line.size() < length) line += unit;
  line += "\r\n";
  std::string page;
  page.reserve(line.size() * lines);
  for (std::size_t i = 0; i < lines; ++i) page += line;
  return page;
}

struct LongLineForm {
  const char* unit;
  std::size_t length;
  std::size_t lines;
};

// Each form under the benchmark record with emoticons, and under the
// default record with underlined links and a cell class.
void LongLineForms(std::initializer_list<LongLineForm> forms, const Emit& emit) {
  WikiConfig plain = pellora::DefaultWikiConfig();
  for (const LongLineForm& f : forms) {
    const std::string page = LongLines(f.unit, f.length, f.lines);
    emit(Page{page, pellora::bench::BenchConfig(true), "", false});
    emit(Page{page, plain, "grid", true});
  }
}

// Seeded random lines repeated: each page one random line (tokens, as
// above) made 64 KiB to 1 MiB long and repeated up to `maxBytes`.
void RandomLongLines(std::uint64_t seed, std::size_t count, std::size_t maxBytes,
                     const Emit& emit) {
  Random random(seed);
  for (std::size_t i = 0; i < count; ++i) {
    Page p = random.Make(1, 14);
    std::string unit = random.Line(14);
    if (unit.empty()) unit = "x";
    const std::size_t length = (64 << 10) + random.Below((1 << 20) - (64 << 10));
    const std::size_t lines = 2 + random.Below(maxBytes / length - 1);
    p.text = LongLines(unit, length, lines);
    emit(p);
  }
}

// ---- The sets --------------------------------------------------------------

struct GoldenSet {
  const char* name;
  bool ci;  // part of the small run under ctest
  std::function<void(const Options&, const Emit&)> pages;
};

const std::vector<GoldenSet>& Sets() {
  static const std::vector<GoldenSet> sets = {
      {"random-pages", true,
       [](const Options&, const Emit& emit) { RandomPages(1, 3000, 12, 14, emit); }},
      {"examples", true, [](const Options& o, const Emit& emit) { Examples(o.source, emit); }},
      {"fuzz-corpus", true, [](const Options& o, const Emit& emit) { FuzzCorpus(o.source, emit); }},
      {"constructs-small", true,
       [](const Options&, const Emit& emit) {
         Constructs({4096, 16 * 1024 + 7}, 300, 48 * 1024, emit);
       }},
      {"long-lines-small", true,
       [](const Options&, const Emit& emit) {
         LongLineForms({{"a", 70000, 12},
                        {"|", 66000, 4},
                        {"*", 65600, 12},
                        {"**b** ", 70000, 6},
                        {"http://example.org/x ", 70000, 6},
                        {"[/a.pdf x] ", 70000, 4},
                        {" :-)", 66000, 4},
                        {"<&>\"", 66000, 4},
                        {"|| a || b ", 70000, 4},
                        {"  * ", 70000, 4}},
                       emit);
       }},
      {"random-pages-many", false,
       [](const Options&, const Emit& emit) { RandomPages(2, 300000, 12, 14, emit); }},
      {"random-pages-long", false,
       [](const Options&, const Emit& emit) { RandomPages(3, 2000, 400, 40, emit); }},
      {"constructs-large", false,
       [](const Options&, const Emit& emit) {
         Constructs({pellora::bench::kMiB, 3 * pellora::bench::kMiB + 5}, 100000,
                    4 * pellora::bench::kMiB, emit);
       }},
      {"long-lines-large", false,
       [](const Options&, const Emit& emit) {
         LongLineForms({{"a", 100000, 14},
                        {"x", 65600, 40},
                        {"|", 1 << 20, 15},
                        {"x", 200000, 64},
                        {"*", 1 << 20, 8},
                        {"http://example.org/x ", 1 << 20, 8},
                        {" :-)", 1 << 20, 8},
                        {"[http://wikihost/a b] ", 1 << 20, 4},
                        {"<", 1 << 20, 4}},
                       emit);
       }},
      {"random-long-lines", false,
       [](const Options&, const Emit& emit) { RandomLongLines(4, 40, 4 << 20, emit); }},
  };
  return sets;
}

// ---- Running ---------------------------------------------------------------

std::map<std::string, std::string> ReadTable(const fs::path& path) {
  std::map<std::string, std::string> table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    table[line.substr(0, space)] = line.substr(line.find_first_not_of(' ', space));
  }
  return table;
}

void WriteTable(const fs::path& path, const std::map<std::string, std::string>& table) {
  std::ofstream out(path, std::ios::trunc);
  out << "# SHA-256 of each golden set's outputs (tests/golden/golden_test.cpp).\n"
         "# Written by golden_test --update; change only for a deliberate change of output.\n";
  for (const GoldenSet& set : Sets()) {
    const auto found = table.find(set.name);
    if (found != table.end()) out << set.name << ' ' << found->second << '\n';
  }
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The known-answer vectors of FIPS 180-4 and of the NIST examples.
bool Sha256Works() {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [text, digest] : vectors) {
    if (pellora::testing::Sha256Hex(text) != digest) return false;
  }
  // The same text fed in uneven pieces.
  pellora::testing::Sha256 pieces;
  const std::string text(1000000, 'a');
  for (std::size_t at = 0, n = 1; at < text.size(); at += n, n = n * 3 % 1000 + 1) {
    pieces.Update(text.data() + at, std::min(n, text.size() - at));
  }
  return pieces.HexDigest() == vectors[3].second;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: golden_test [--full] [--update] [--only SET]... [--dump DIR] [--hashes FILE] "
      "[--source DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--full") {
      options.full = true;
    } else if (arg == "--update") {
      options.update = true;
    } else if (arg == "--only" && hasValue) {
      options.only.insert(argv[++i]);
    } else if (arg == "--dump" && hasValue) {
      options.dump = argv[++i];
    } else if (arg == "--hashes" && hasValue) {
      options.hashes = argv[++i];
    } else if (arg == "--source" && hasValue) {
      options.source = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!Sha256Works()) {
    std::fprintf(stderr,
                 "golden_test: the SHA-256 implementation fails its known-answer vectors\n");
    return 1;
  }
  for (const std::string& name : options.only) {
    if (std::none_of(Sets().begin(), Sets().end(),
                     [&](const GoldenSet& s) { return name == s.name; })) {
      std::fprintf(stderr, "golden_test: no set named %s\n", name.c_str());
      return 2;
    }
  }

  std::map<std::string, std::string> table = ReadTable(options.hashes);
  int differing = 0;
  try {
    for (const GoldenSet& set : Sets()) {
      const bool chosen =
          options.only.empty() ? (set.ci || options.full) : options.only.count(set.name) > 0;
      if (!chosen) continue;
      pellora::testing::Sha256 hash;
      std::size_t pages = 0;
      std::uint64_t bytes = 0;
      const fs::path dumpDir = options.dump.empty() ? fs::path() : options.dump / set.name;
      if (!dumpDir.empty()) fs::create_directories(dumpDir);
      set.pages(options, [&](const Page& page) {
        const std::string html = pellora::ConvertPage(
            page.text, page.config, page.cellClass,
            page.underline ? pellora::LinkStyle::Underlined : pellora::LinkStyle::Anchors);
        std::uint8_t length[8];
        for (int b = 0; b < 8; ++b)
          length[b] = static_cast<std::uint8_t>(std::uint64_t{html.size()} >> (8 * b));
        hash.Update(length, sizeof length);
        hash.Update(html);
        if (!dumpDir.empty()) {
          char name[32];
          std::snprintf(name, sizeof name, "%06zu.html", pages);
          std::ofstream(dumpDir / name, std::ios::binary) << html;
        }
        ++pages;
        bytes += html.size();
      });
      const std::string digest = hash.HexDigest();
      const auto recorded = table.find(set.name);
      if (options.update) {
        std::printf("written   %-20s %s (%zu pages, %llu bytes of HTML)\n", set.name,
                    digest.c_str(), pages, static_cast<unsigned long long>(bytes));
        table[set.name] = digest;
      } else if (recorded == table.end()) {
        std::printf("NO HASH   %-20s %s (%zu pages): record it with --update\n", set.name,
                    digest.c_str(), pages);
        ++differing;
      } else if (recorded->second != digest) {
        std::printf("DIFFERS   %-20s %s, recorded %s (%zu pages)\n", set.name, digest.c_str(),
                    recorded->second.c_str(), pages);
        ++differing;
      } else {
        std::printf("same      %-20s (%zu pages, %llu bytes of HTML)\n", set.name, pages,
                    static_cast<unsigned long long>(bytes));
      }
      std::fflush(stdout);
    }
    if (options.update) WriteTable(options.hashes, table);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "golden_test: %s\n", e.what());
    return 1;
  }
  if (differing > 0) {
    std::printf(
        "%d golden set(s) differ; --dump DIR on this build and on one that matches, then diff -r\n",
        differing);
    return 1;
  }
  return 0;
}
