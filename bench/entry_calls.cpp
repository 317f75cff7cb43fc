// Pellora benchmarks: one conversion entry called again and again, for
// counting its instructions per call under callgrind (see README.md here):
//
//   valgrind --tool=callgrind --toggle-collect=WikiToHtmlSized
//       build/bench/pellora_entry_calls sized one 1000
//
// ENTRY is sized (WikiToHtmlSized after InitWikiPage), configured
// (WikiToHtmlConfigured), over (WikiToHtml), page (pellora::ConvertPage),
// object (pellora::Converter::ConvertInto) or object-string
// (pellora::Converter::Convert); PAGE is one (a one-character page), sample
// (examples/welcome.wiki repeated to 2.2 KB) or realistic (the 1 MiB
// realistic page); the configuration is the bench one, emoticons on, or
// with --demanding the demanding one. Each output goes into memory kept
// from call to call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pellora_entry_calls [--demanding] "
               "sized|configured|over|page|object|object-string one|sample|realistic COUNT\n");
  return 2;
}

std::string SamplePage() {
  std::ifstream file(PELLORA_SOURCE_DIR "/examples/welcome.wiki", std::ios::binary);
  const std::string one((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string page;
  while (!one.empty() && page.size() < 2200) page += one;
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool demanding = argc > arg && std::strcmp(argv[arg], "--demanding") == 0;
  if (demanding) ++arg;
  if (argc != arg + 3) return Usage();
  const std::string entry = argv[arg];
  const std::string which = argv[arg + 1];
  const long count = std::atol(argv[arg + 2]);

  const WikiConfig config =
      demanding ? pellora::bench::DemandingConfig(true) : pellora::bench::BenchConfig(true);
  std::string page;
  if (which == "one") {
    page = "a";
  } else if (which == "sample") {
    page = SamplePage();
  } else if (which == "realistic") {
    page = pellora::bench::RealisticWiki(pellora::bench::kMiB);
  } else {
    return Usage();
  }
  if (page.empty()) return Usage();
  InitWikiPage(&config);
  const pellora::Converter converter(config);
  std::vector<char> output(page.size() * 3 + 4096);
  long total = 0;
  for (long i = 0; i < count; ++i) {
    if (entry == "sized") {
      total += WikiToHtmlSized(page.c_str(), nullptr, nullptr, output.data(), output.size());
    } else if (entry == "configured") {
      total += WikiToHtmlConfigured(&config, page.c_str(), nullptr, nullptr, output.data(),
                                    output.size());
    } else if (entry == "over") {
      std::memcpy(output.data(), page.c_str(), page.size() + 1);
      total += WikiToHtml(output.data(), nullptr, nullptr);
    } else if (entry == "page") {
      total += static_cast<long>(pellora::ConvertPage(page, config).size());
    } else if (entry == "object") {
      total += static_cast<long>(converter.ConvertInto(page, output.data(), output.size()));
    } else if (entry == "object-string") {
      total += static_cast<long>(converter.Convert(page).size());
    } else {
      return Usage();
    }
  }
  std::printf("%ld\n", total);
  return 0;
}
