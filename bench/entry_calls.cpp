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
// or sample20 (examples/welcome.wiki repeated to at least 2.2 or 20 KB) or
// realistic (the 1 MiB realistic page); the configuration is the bench one,
// or with --demanding the demanding one, emoticons on unless
// --emoticons-off. Each output goes into memory kept from call to call.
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
               "usage: pellora_entry_calls [--demanding] [--emoticons-off] "
               "sized|configured|over|page|object|object-string "
               "one|sample|sample20|realistic COUNT\n");
  return 2;
}

std::string SamplePage(std::size_t atLeast) {
  std::ifstream file(PELLORA_SOURCE_DIR "/examples/welcome.wiki", std::ios::binary);
  const std::string one((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string page;
  while (!one.empty() && page.size() < atLeast) page += one;
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool demanding = false, emoticons = true;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--demanding") == 0) {
      demanding = true;
    } else if (std::strcmp(argv[arg], "--emoticons-off") == 0) {
      emoticons = false;
    } else {
      return Usage();
    }
  }
  if (argc != arg + 3) return Usage();
  const std::string entry = argv[arg];
  const std::string which = argv[arg + 1];
  const long count = std::atol(argv[arg + 2]);

  const WikiConfig config = demanding ? pellora::bench::DemandingConfig(emoticons)
                                      : pellora::bench::BenchConfig(emoticons);
  std::string page;
  if (which == "one") {
    page = "a";
  } else if (which == "sample") {
    page = SamplePage(2200);
  } else if (which == "sample20") {
    page = SamplePage(20000);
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
