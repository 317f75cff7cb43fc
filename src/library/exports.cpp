// Pellora: the converter's C exports, thin wrappers over the C++ interface
// that convert under the process-wide configuration.
#include <climits>
#include <cstring>
#include <string>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "text/text.h"

namespace {

std::string ConvertCallerPage(const char* page, const char* cellClass, const void* underlineLinks) {
  return pellora::ConvertPage(pellora::text::ReadCallerBuffer(page), pellora::ProcessConfig(),
                              pellora::text::ReadCallerBuffer(cellClass),
                              underlineLinks != nullptr ? pellora::LinkStyle::Underlined
                                                        : pellora::LinkStyle::Anchors);
}

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks) {
  if (PageBuffer == nullptr) return 1;  // nowhere to read from or write to
  try {
    const std::string html = ConvertCallerPage(PageBuffer, CellClass, UnderlineLinks);
    std::memcpy(PageBuffer, html.c_str(), html.size() + 1);
  } catch (...) {
    // Out of memory is the only possible failure; the page is left as it was.
  }
  return 1;
}

PELLORA_API int32_t PELLORA_CALL WikiToHtmlSized(const char* Page, const char* CellClass,
                                                 const void* UnderlineLinks, char* Output,
                                                 size_t OutputSize) {
  if (Page == nullptr || (Output == nullptr && OutputSize > 0)) return -1;
  std::string html;
  try {
    html = ConvertCallerPage(Page, CellClass, UnderlineLinks);
  } catch (...) {
    // Out of memory: no HTML to report.
    if (OutputSize > 0) Output[0] = '\0';
    return -1;
  }
  if (html.size() > static_cast<size_t>(INT32_MAX)) {
    if (OutputSize > 0) Output[0] = '\0';
    return -1;
  }
  if (OutputSize > 0) {
    const size_t n = html.size() < OutputSize - 1 ? html.size() : OutputSize - 1;
    std::memcpy(Output, html.data(), n);
    Output[n] = '\0';
  }
  return static_cast<int32_t>(html.size());
}

PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config) {
  if (Config == nullptr) return 0;
  std::memcpy(&pellora::ProcessConfig(), Config, sizeof(WikiConfig));
  return 0;
}

}  // extern "C"
