// Pellora benchmarks: generated inputs.
//
// RealisticWiki and RealisticMarkdown write the same kind of page in the two
// syntaxes from the same random decisions: paragraphs with inline markup,
// headings, bulleted and numbered lists up to three levels, tables, code
// blocks, links of every kind and emoticons, in the proportions of an
// ordinary wiki page. The construct inputs are single constructs in three
// forms: flat (the construct between plain words), nested (constructs inside
// each other or stacked deep) and worst (the densest form the scanner has to
// handle). Every generator is deterministic for its arguments.
#ifndef PELLORA_BENCH_CORPUS_H
#define PELLORA_BENCH_CORPUS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pellora/pellora.h"

namespace pellora::bench {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// A page of about `size` bytes (never shorter, at most one block longer).
std::string RealisticWiki(std::size_t size, std::uint64_t seed = 1);
std::string RealisticMarkdown(std::size_t size, std::uint64_t seed = 1);

enum class Construct {
  PlainText,
  Bold,
  Links,
  BracketLinks,
  Emoticons,
  Lists,
  Tables,
  CodeBlock,
  LineBreaks
};
enum class Form { Flat, Nested, Worst };

std::string_view ConstructName(Construct c);
std::string_view FormName(Form f);

// One input of about `size` bytes. The inline constructs (plain text to
// emoticons) are a single line without a line break; the others are pages of
// many lines.
std::string ConstructInput(Construct c, Form f, std::size_t size);

// A page of `items` list items (flat: all at the first level; nested: up and
// down through every depth from 1 to 50; worst: climbing all 50 levels with
// alternating kinds, then one item of the other kind that closes them all).
std::string ListPage(Form f, std::size_t items);
// A page of `rows` table rows.
std::string TablePage(Form f, std::size_t rows);

// The configuration the benchmarks convert with: a server name, icons after
// links, session identifiers in links, and emoticons as asked.
WikiConfig BenchConfig(bool emoticons);

// A more demanding one: server "wiki.example.org", icons under
// "/static/icons/", a 40-character session identifier, base URL
// "http://wiki.example.org/", session identifiers in links, icons after
// links, emoticons as asked (no cell class, links as anchors, as the caller
// passes them).
WikiConfig DemandingConfig(bool emoticons = true);

// Lines of unit repeated to lineLength bytes, each ended by CR LF, until the
// page holds at least size bytes.
std::string ManyLongLines(std::string_view unit, std::size_t lineLength, std::size_t size);

// The worst forms: pages of about `size` bytes, each the densest input of
// one kind (a unit repeated, or lines of it) that the converter meets.
struct WorstForm {
  const char* name;
  std::string (*make)(std::size_t size);
};
extern const WorstForm kWorstForms[];
extern const std::size_t kWorstFormCount;

}  // namespace pellora::bench

#endif  // PELLORA_BENCH_CORPUS_H
