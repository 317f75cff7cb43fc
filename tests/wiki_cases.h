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
#include "pellora/pellora.hpp"
#include "test_support.h"
#include "wiki/converter.h"

namespace pellora::testing {

struct WikiCase {
  const char* name;
  std::string page;
  std::string expected;
};

// The configuration most cases use: server "wikihost", icons under "images/",
// session identifier "S1", every flag off.
inline WikiConfig TestConfig() {
  WikiConfig config = DefaultWikiConfig();
  test::FillField(config.ServerName, "wikihost");
  test::FillField(config.SessionId, "S1");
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

// Converts through the bounded export: asks for the size, then converts into
// a buffer of exactly that size with guard bytes behind it.
inline std::string ConvertThroughSizedExport(const std::string& page, const WikiConfig& config,
                                             const char* cellClass, bool underline) {
  InitWikiPage(&config);
  static const char anything[] = "";
  const void* underlineLinks = underline ? anything : nullptr;
  const int32_t size = WikiToHtmlSized(page.c_str(), cellClass, underlineLinks, nullptr, 0);
  if (size < 0) return "(failed)";
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1 + 8, '\x7f');
  EXPECT_EQ(WikiToHtmlSized(page.c_str(), cellClass, underlineLinks, buffer.data(),
                            static_cast<std::size_t>(size) + 1),
            size);
  EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), std::string(8, '\x7f'));
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

// Every case through the internal entry point, both exports and the C++
// interface (with the record turned into a Configuration and back).
inline void ExpectCases(const std::vector<WikiCase>& cases, const WikiConfig& config,
                        const char* cellClass = "grid", bool underline = false) {
  for (const WikiCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wiki::ConvertPage(c.page, config, cellClass ? cellClass : "", underline), c.expected);
    EXPECT_EQ(ConvertThroughExport(c.page, config, cellClass, underline), c.expected);
    EXPECT_EQ(ConvertThroughSizedExport(c.page, config, cellClass, underline), c.expected);
    EXPECT_EQ(
        pellora::ConvertPage(c.page, Configuration::FromRecord(config), cellClass ? cellClass : "",
                             underline ? LinkStyle::Underlined : LinkStyle::Anchors),
        c.expected);
  }
}

}  // namespace pellora::testing

#endif  // PELLORA_TESTS_WIKI_CASES_H
