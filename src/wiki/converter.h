// Pellora: the wiki converter's C++ entry point.
#ifndef PELLORA_WIKI_CONVERTER_H
#define PELLORA_WIKI_CONVERTER_H

#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "wiki/output_buffer.h"
#include "wiki/page_settings.h"

namespace pellora::wiki {

// The one conversion of a page (its bytes, zero bytes among them, the empty
// page giving kEmptyPageHtml) under settings, appended to out. The entries
// below are this with the settings made from their arguments, each with its
// own place for the HTML.
void ConvertInto(std::string_view page, const PageSettings& settings, OutputBuffer& out);

// Converts one page of wiki markup (Windows-1252 bytes) into an HTML fragment.
// The page ends at its first zero byte, as it does in a caller's buffer. The
// configuration is read, never written; cellClass goes unescaped into the
// class attribute of every table cell; underlineLinks renders links as
// underlined text without anchors. Reentrant: all per-page state is local to
// the call. The empty page gives a fixed error text.
std::string ConvertPage(std::string_view page, const WikiConfig& config, std::string_view cellClass,
                        bool underlineLinks);

// The same written into the caller's outputSize bytes at output, snprintf
// style: its first outputSize - 1 characters and a zero byte (nothing for an
// outputSize of 0). Returns the length of the whole HTML. The HTML is
// written there directly while it fits; output may hold the page itself.
std::size_t ConvertPageInto(std::string_view page, const WikiConfig& config,
                            std::string_view cellClass, bool underlineLinks, char* output,
                            std::size_t outputSize);

// The same written, with a zero byte, over the zero-terminated page in
// pageBuffer, which must have room for it: the HTML is copied there once,
// after the whole page is converted.
void ConvertPageOver(char* pageBuffer, const WikiConfig& config, std::string_view cellClass,
                     bool underlineLinks);

// The same three under settings derived before (page_settings.h), for
// callers that convert many pages under one configuration.
std::string ConvertPage(std::string_view page, const PageSettings& settings);
std::size_t ConvertPageInto(std::string_view page, const PageSettings& settings, char* output,
                            std::size_t outputSize);
void ConvertPageOver(char* pageBuffer, const PageSettings& settings);

// ConvertPageInto for a page that holds no zero byte (one read from a
// caller's buffer up to its zero), which is not searched for one again.
std::size_t ConvertTextInto(std::string_view page, const PageSettings& settings, char* output,
                            std::size_t outputSize);

// The HTML of the empty page.
inline constexpr std::string_view kEmptyPageHtml =
    "<br>Pellora Format Parsing Error, no content passed.<br>";

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_CONVERTER_H
