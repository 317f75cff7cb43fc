// Pellora: the converter's C exports, thin wrappers over the C++ entry point.
#include <cstring>
#include <string>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "text/text.h"
#include "wiki/converter.h"

extern "C" {

PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks) {
  if (PageBuffer == nullptr) return 1;  // nowhere to read from or write to
  try {
    const std::string html =
        pellora::wiki::ConvertPage(pellora::text::ReadCallerBuffer(PageBuffer),
                                   pellora::ProcessConfig(),
                                   pellora::text::ReadCallerBuffer(CellClass),
                                   UnderlineLinks != nullptr);
    std::memcpy(PageBuffer, html.c_str(), html.size() + 1);
  } catch (...) {
    // Out of memory is the only possible failure; the page is left as it was.
  }
  return 1;
}

PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config) {
  if (Config == nullptr) return 0;
  std::memcpy(&pellora::ProcessConfig(), Config, sizeof(WikiConfig));
  return 0;
}

}  // extern "C"
