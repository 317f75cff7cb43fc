// Pellora: the converter's C exports, thin wrappers over the C++ interface.
// WikiToHtml and WikiToHtmlSized convert under the process-wide
// configuration; WikiToHtmlConfigured under the caller's own and touches
// nothing process-wide, so any number of threads may call it at once.
#include <climits>
#include <cstring>
#include <string>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "text/text.h"

namespace {

std::string ConvertCallerPage(const char* page, const WikiConfig& config, const char* cellClass,
                              const void* underlineLinks) {
  return pellora::ConvertPage(pellora::text::ReadCallerBuffer(page), config,
                              pellora::text::ReadCallerBuffer(cellClass),
                              underlineLinks != nullptr ? pellora::LinkStyle::Underlined
                                                        : pellora::LinkStyle::Anchors);
}

// The bounded conversion with the result rules of WikiToHtmlSized, under
// config.
int32_t ConvertBounded(const char* page, const WikiConfig& config, const char* cellClass,
                       const void* underlineLinks, char* output, size_t outputSize) {
  std::string html;
  try {
    html = ConvertCallerPage(page, config, cellClass, underlineLinks);
  } catch (...) {
    // Out of memory: no HTML to report.
    if (outputSize > 0) output[0] = '\0';
    return -1;
  }
  if (html.size() > static_cast<size_t>(INT32_MAX)) {
    if (outputSize > 0) output[0] = '\0';
    return -1;
  }
  if (outputSize > 0) {
    const size_t n = html.size() < outputSize - 1 ? html.size() : outputSize - 1;
    std::memcpy(output, html.data(), n);
    output[n] = '\0';
  }
  return static_cast<int32_t>(html.size());
}

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks) {
  if (PageBuffer == nullptr) return 1;  // nowhere to read from or write to
  try {
    const std::string html =
        ConvertCallerPage(PageBuffer, pellora::ProcessConfig(), CellClass, UnderlineLinks);
    std::memcpy(PageBuffer, html.c_str(), html.size() + 1);
  } catch (...) {
    // Out of memory is the only possible failure. The empty text, never the
    // page: a host serves the buffer as HTML, and the page is not.
    PageBuffer[0] = '\0';
  }
  return 1;
}

PELLORA_API int32_t PELLORA_CALL WikiToHtmlSized(const char* Page, const char* CellClass,
                                                 const void* UnderlineLinks, char* Output,
                                                 size_t OutputSize) {
  if (Page == nullptr || (Output == nullptr && OutputSize > 0)) return -1;
  return ConvertBounded(Page, pellora::ProcessConfig(), CellClass, UnderlineLinks, Output,
                        OutputSize);
}

PELLORA_API int32_t PELLORA_CALL WikiToHtmlConfigured(const WikiConfig* Config, const char* Page,
                                                      const char* CellClass,
                                                      const void* UnderlineLinks, char* Output,
                                                      size_t OutputSize) {
  if (Config == nullptr || Page == nullptr || (Output == nullptr && OutputSize > 0)) return -1;
  return ConvertBounded(Page, *Config, CellClass, UnderlineLinks, Output, OutputSize);
}

PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config) {
  if (Config == nullptr) return 0;
  std::memcpy(&pellora::ProcessConfig(), Config, sizeof(WikiConfig));
  return 0;
}

}  // extern "C"
