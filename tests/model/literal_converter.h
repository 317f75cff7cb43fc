// Pellora tests: a literal model of the converter's page driver, inline
// scanner and link renderers.
//
// Written step by step as the behaviour reads, with whole-text searches and
// replacements on a growing buffer and 1-based positions: quadratic on long
// lines, and easy to check by eye. The real scanner must give the same bytes
// on every input; the differential test compares the two. The block stage
// (escaping, headings, lists, tables, fences, links, emoticons) is the
// reference copy in model/reference/, the converter's first straightforward
// version, so the library's tuned block stage is checked as well.
#ifndef PELLORA_TESTS_MODEL_LITERAL_CONVERTER_H
#define PELLORA_TESTS_MODEL_LITERAL_CONVERTER_H

#include <string>
#include <string_view>

#include "model/reference/stages.h"
#include "pellora/pellora.h"

namespace pellora::model {

std::string LiteralConvertPage(std::string_view page, const WikiConfig& config,
                               std::string_view cellClass, bool underlineLinks);

// One line after the block stage, scanned the literal way.
std::string LiteralScanInline(const reference::BlockLine& line, bool codeBlockOpen,
                              const reference::PageSettings& settings);

}  // namespace pellora::model

#endif  // PELLORA_TESTS_MODEL_LITERAL_CONVERTER_H
