// Pellora benchmarks: the converter.
//
// Every benchmark converts a whole page through ConvertPage and counts the
// page's bytes (SetBytesProcessed). Inputs are made once, on first use.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "corpus.h"
#include "model/literal_converter.h"
#include "wiki/converter.h"

namespace {

using pellora::bench::Construct;
using pellora::bench::Form;
using pellora::bench::kMiB;

// Builds the configuration once, outside the timed loop, then converts the page afresh in each
// iteration. The HTML string is created and destroyed inside the loop, so its allocation and
// release count towards the time.
void Convert(benchmark::State& state, const std::string& page, bool emoticons) {
  const WikiConfig config = pellora::bench::BenchConfig(emoticons);
  // Declared outside the loop so that the size from the last iteration survives for the out_MiB
  // counter.
  std::size_t outSize = 0;
  for (auto _ : state) {
    std::string html = pellora::wiki::ConvertPage(page, config, "grid", false);
    outSize = html.size();
    // Uses the result's buffer, so the compiler cannot treat the conversion as dead work and drop
    // it.
    benchmark::DoNotOptimize(html.data());
  }
  // Counts input bytes, not the HTML written: 10 iterations over a 2000-byte page report 20000
  // bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["in_MiB"] = static_cast<double>(page.size()) / kMiB;
  state.counters["out_MiB"] = static_cast<double>(outSize) / kMiB;
}

// Inputs are big; each is made on first use and kept for the process.
const std::string& Cached(const std::string& key, std::string (*make)(const std::string&)) {
  // The key alone decides which text is returned, so two callers with different makers must not
  // share a key. Nothing locks the map; it relies on the benchmarks using it from one thread.
  static std::map<std::string, std::unique_ptr<std::string>> cache;
  // A new key inserts a null pointer, which the next line takes as "not made yet". If make throws,
  // the slot stays null and a later call tries again.
  auto& slot = cache[key];
  if (!slot) slot = std::make_unique<std::string>(make(key));
  return *slot;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are stored, so the byte count matches the file's size.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr Construct kInlineConstructs[] = {Construct::PlainText, Construct::Bold, Construct::Links,
                                           Construct::BracketLinks, Construct::Emoticons};
constexpr Construct kBlockConstructs[] = {Construct::Lists, Construct::Tables, Construct::CodeBlock,
                                          Construct::LineBreaks};
constexpr Form kForms[] = {Form::Flat, Form::Nested, Form::Worst};

// The literal model against the real converter, one long line; the model
// is quadratic, so the sizes stay small.
template <bool Literal>
void ScanLine(benchmark::State& state, Construct construct) {
  const WikiConfig config = pellora::bench::BenchConfig(true);
  const std::string line = pellora::bench::ConstructInput(construct, Form::Flat,
                                                          static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Chosen at compile time: each instantiation contains just one of the two calls, and the timed
    // loop carries no extra branch.
    if constexpr (Literal) {
      std::string out = pellora::model::LiteralConvertPage(line, config, "", false);
      benchmark::DoNotOptimize(out.data());
    } else {
      std::string html = pellora::wiki::ConvertPage(line, config, "", false);
      benchmark::DoNotOptimize(html.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

int RegisterAll() {
  // The sample pages, as they are, with emoticons on.
  const std::filesystem::path examples = std::filesystem::path(PELLORA_SOURCE_DIR) / "examples";
  // Without this test a missing directory would make directory_iterator throw during static
  // initialisation, ending the program before any benchmark ran.
  if (std::filesystem::is_directory(examples)) {
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
      if (entry.path().extension() != ".wiki") continue;
      // Copied into the closure because entry is gone by the time the benchmark runs.
      const std::string path = entry.path().string();
      benchmark::RegisterBenchmark(
          ("Example/" + entry.path().filename().string()).c_str(), [path](benchmark::State& s) {
            Convert(s, Cached(path, [](const std::string& p) { return ReadFile(p); }), true);
          });
    }
  }

  // The realistic page at 1 and 16 MiB, emoticons on and off.
  for (int mib : {1, 16}) {
    for (bool emoticons : {true, false}) {
      const std::string name =
          "Realistic/" + std::to_string(mib) + "MiB/emoticons_" + (emoticons ? "on" : "off");
      benchmark::RegisterBenchmark(name.c_str(), [mib, emoticons](benchmark::State& s) {
        Convert(s,
                Cached("realistic" + std::to_string(mib),
                       [](const std::string& key) {
                         // Cached takes a plain function pointer, so this lambda cannot capture
                         // mib and reads it back from the key: "realistic" has 9 letters, so
                         // "realistic16" yields 16. The runs with emoticons on and off share the
                         // key and thus the page.
                         return pellora::bench::RealisticWiki(std::stoul(key.substr(9)) * kMiB);
                       }),
                emoticons);
      })->Unit(benchmark::kMillisecond);
    }
  }

  // Every construct in every form at 1, 4 and 16 MiB.
  auto registerConstruct = [](Construct c, Form f, int mib) {
    const std::string name = "Construct/" + std::string(pellora::bench::ConstructName(c)) + "/" +
                             std::string(pellora::bench::FormName(f)) + "/" + std::to_string(mib) +
                             "MiB";
    benchmark::RegisterBenchmark(name.c_str(), [c, f, mib, name](benchmark::State& s) {
      // One input at a time: the repetitions of a benchmark run together.
      static std::string lastName;
      // The closures made here all have one type and so share these two statics. A different name
      // replaces the page, which keeps at most one of these inputs in memory.
      static std::string page;
      if (lastName != name) {
        page = pellora::bench::ConstructInput(c, f, static_cast<std::size_t>(mib) * kMiB);
        lastName = name;
      }
      Convert(s, page, true);
    })->Unit(benchmark::kMillisecond);
  };
  // Five inline constructs in three forms and three sizes give 45 benchmarks; the four block
  // constructs below add 36.
  for (Construct c : kInlineConstructs) {
    for (Form f : kForms) {
      for (int mib : {1, 4, 16}) registerConstruct(c, f, mib);
    }
  }
  for (Construct c : kBlockConstructs) {
    for (Form f : kForms) {
      for (int mib : {1, 4, 16}) registerConstruct(c, f, mib);
    }
  }

  // 100k list items and 100k table rows.
  for (Form f : kForms) {
    const std::string form(pellora::bench::FormName(f));
    benchmark::RegisterBenchmark(("ListItems/" + form + "/100k").c_str(), [f](benchmark::State& s) {
      static const std::string page = pellora::bench::ListPage(f, 100000);
      Convert(s, page, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TableRows/" + form + "/100k").c_str(), [f](benchmark::State& s) {
      static const std::string page = pellora::bench::TablePage(f, 100000);
      Convert(s, page, true);
    })->Unit(benchmark::kMillisecond);
  }

  // Growth of the literal model against the scanner on the same lines.
  for (Construct c : {Construct::PlainText, Construct::Links}) {
    const std::string construct(pellora::bench::ConstructName(c));
    // Multiplier 4 from 1 KiB to 64 KiB runs lines of 1024, 4096, 16384 and 65536 bytes. At each
    // step a quadratic converter takes about 16 times as long, a linear one about 4 times.
    benchmark::RegisterBenchmark(("ScanModel/literal/" + construct).c_str(),
                                 [c](benchmark::State& s) { ScanLine<true>(s, c); })
        ->RangeMultiplier(4)
        ->Range(1 << 10, 64 << 10)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ScanModel/scanner/" + construct).c_str(),
                                 [c](benchmark::State& s) { ScanLine<false>(s, c); })
        ->RangeMultiplier(4)
        ->Range(1 << 10, 64 << 10)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}

// The returned value means nothing; initialising this constant is what runs the registration
// before main starts. Just names and closures are stored then, and the inputs wait until a
// benchmark runs.
const int registered = RegisterAll();

}  // namespace
