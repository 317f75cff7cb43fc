// Pellora tests: the output-safety check shared by the tests and the fuzz
// targets.
//
// The converter writes a fixed set of tags with a fixed set of attributes;
// everything a page's author writes reaches the HTML as text or inside the
// attribute values of those tags. The check parses every "<" of a converted
// page as one of those tags and fails on anything else: another tag name, an
// attribute the converter never writes, an attribute value that holds "<" or
// ">" or that a raw double quote ends early (what follows is then no
// attribute), or a link address without one of the link schemes.
#ifndef PELLORA_TESTS_HTML_SAFETY_H
#define PELLORA_TESTS_HTML_SAFETY_H

#include <optional>
#include <string>
#include <string_view>

namespace pellora::testing {

struct SafetyExpectations {
  // When set, every image source must begin with it (the configured icon path).
  std::optional<std::string_view> iconPath;
};

// An empty text when the HTML is safe; otherwise what is wrong, where.
std::string FindUnsafeMarkup(std::string_view html, const SafetyExpectations& expect = {});

}  // namespace pellora::testing

#endif  // PELLORA_TESTS_HTML_SAFETY_H
