// Pellora tests: running wiki case tables through the C++ entry point and the
// C export alike.
#ifndef PELLORA_TESTS_WIKI_CASES_H
#define PELLORA_TESTS_WIKI_CASES_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "wiki/converter.h"

namespace pellora::testing {

struct WikiCase {
  const char* name;
  std::string page;
  std::string expected;
};

template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// The configuration most cases use: server "wikihost", icons under "images/",
// session identifier "S1", every flag off.
inline WikiConfig TestConfig() {
  WikiConfig config = DefaultWikiConfig();
  SetField(config.ServerName, "wikihost");
  SetField(config.SessionId, "S1");
  return config;
}

// Converts through the export, with the configuration installed first.
inline std::string ConvertThroughExport(const std::string& page, const WikiConfig& config,
                                        const char* cellClass, bool underline) {
  InitWikiPage(&config);
  std::vector<char> buffer(page.size() * 8 + 4096, '\x7f');
  std::memcpy(buffer.data(), page.c_str(), page.size() + 1);
  static const char anything[] = "";
  EXPECT_EQ(WikiToHtml(buffer.data(), cellClass, underline ? anything : nullptr), 1);
  return std::string(buffer.data());
}

inline void ExpectCases(const std::vector<WikiCase>& cases, const WikiConfig& config,
                        const char* cellClass = "grid", bool underline = false) {
  for (const WikiCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wiki::ConvertPage(c.page, config, cellClass ? cellClass : "", underline), c.expected);
    EXPECT_EQ(ConvertThroughExport(c.page, config, cellClass, underline), c.expected);
  }
}

}  // namespace pellora::testing

#endif  // PELLORA_TESTS_WIKI_CASES_H
