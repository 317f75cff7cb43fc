// What the tests of the converter's exports share: a conversion through
// WikiToHtml, and the record the library starts with, written out field by
// field as the README's table gives it.
#ifndef PELLORA_TESTS_EXPORTS_HELPERS_H
#define PELLORA_TESTS_EXPORTS_HELPERS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellora/pellora.h"

namespace pellora::test {

// The page converted in a buffer of room enough; WikiToHtml must return 1.
inline std::string Convert(const std::string& page, const char* cellClass = "",
                           const void* underline = nullptr) {
  std::vector<char> buffer(page.size() * 8 + 1024);
  std::memcpy(buffer.data(), page.c_str(), page.size() + 1);
  EXPECT_EQ(WikiToHtml(buffer.data(), cellClass, underline), 1);
  return buffer.data();
}

// The defaults: the own server localhost, images/ for icons, no session
// identifier, every byte field 0.
inline WikiConfig DefaultRecord() {
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  std::strcpy(config.ServerName, "localhost");
  std::strcpy(config.IconPath, "images/");
  std::strcpy(config.SpareIconPath, "images/");
  std::strcpy(config.BaseUrl, "http://localhost/");
  std::strcpy(config.WikiName, "wiki");
  return config;
}

}  // namespace pellora::test

#endif  // PELLORA_TESTS_EXPORTS_HELPERS_H
