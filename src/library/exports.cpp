// Pellora: the converter's C exports, thin wrappers over the converter.
// WikiToHtml and WikiToHtmlSized convert under the process-wide
// configuration, with the settings InitWikiPage derived from it, and only
// read it; WikiToHtmlConfigured derives them from the caller's own record
// (keeping the last ones for the next call with the same record) and
// touches no configuration of the process, so any number of threads may
// call it at once.
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "text/text.h"
#include "wiki/converter.h"

namespace {

using pellora::conversion::PageSettings;
using pellora::conversion::RecordFields;

// The bounded conversion with the result rules of WikiToHtmlSized, under
// the record's settings: the HTML is written straight into output while it
// fits.
int32_t ConvertBounded(const char* page, const RecordFields& record, const char* cellClass,
                       const void* underlineLinks, char* output, size_t outputSize) {
  size_t length = 0;
  try {
    const PageSettings settings(record, pellora::text::ReadCallerBuffer(cellClass),
                                underlineLinks != nullptr);
    length = pellora::wiki::ConvertTextInto(pellora::text::ReadCallerBuffer(page), settings, output,
                                            outputSize);
  } catch (...) {
    // Out of memory: no HTML to report.
    if (outputSize > 0) output[0] = '\0';
    return -1;
  }
  if (length > static_cast<size_t>(INT32_MAX)) {
    if (outputSize > 0) output[0] = '\0';
    return -1;
  }
  return static_cast<int32_t>(length);
}

// The settings of the record WikiToHtmlConfigured converted under last,
// for the next call with the same record (most hosts pass one record
// again and again). One call at a time holds them, for its whole
// conversion; a call that finds them held derives its own, so calls never
// wait for one another.
struct LastRecord {
  std::atomic_flag held = ATOMIC_FLAG_INIT;
  bool derived = false;
  WikiConfig record;
  pellora::conversion::RecordSettings settings;
};
LastRecord g_lastRecord;

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL WikiToHtml(char* PageBuffer, const char* CellClass,
                                            const void* UnderlineLinks) {
  if (PageBuffer == nullptr) return 1;  // nowhere to read from or write to
  try {
    const PageSettings settings(pellora::ProcessSettings(),
                                pellora::text::ReadCallerBuffer(CellClass),
                                UnderlineLinks != nullptr);
    pellora::wiki::ConvertPageOver(PageBuffer, settings);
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
  return ConvertBounded(Page, pellora::ProcessSettings(), CellClass, UnderlineLinks, Output,
                        OutputSize);
}

PELLORA_API int32_t PELLORA_CALL WikiToHtmlConfigured(const WikiConfig* Config, const char* Page,
                                                      const char* CellClass,
                                                      const void* UnderlineLinks, char* Output,
                                                      size_t OutputSize) {
  if (Config == nullptr || Page == nullptr || (Output == nullptr && OutputSize > 0)) return -1;
  if (!g_lastRecord.held.test_and_set(std::memory_order_acquire)) {
    struct Release {
      ~Release() { g_lastRecord.held.clear(std::memory_order_release); }
    } release;
    if (!g_lastRecord.derived ||
        std::memcmp(&g_lastRecord.record, Config, sizeof(WikiConfig)) != 0) {
      std::memcpy(&g_lastRecord.record, Config, sizeof(WikiConfig));
      g_lastRecord.settings.Derive(g_lastRecord.record);
      g_lastRecord.derived = true;
    }
    return ConvertBounded(Page, g_lastRecord.settings, CellClass, UnderlineLinks, Output,
                          OutputSize);
  }
  const pellora::conversion::RecordSettings record(*Config);
  return ConvertBounded(Page, record, CellClass, UnderlineLinks, Output, OutputSize);
}

PELLORA_API int32_t PELLORA_CALL InitWikiPage(const WikiConfig* Config) {
  if (Config == nullptr) return 0;
  pellora::SetProcessConfig(*Config);
  return 0;
}

}  // extern "C"
