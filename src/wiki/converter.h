// Pellora: the wiki converter's C++ entry point.
#ifndef PELLORA_WIKI_CONVERTER_H
#define PELLORA_WIKI_CONVERTER_H

#include <string>
#include <string_view>

#include "pellora/pellora.h"

namespace pellora::wiki {

// Converts one page of wiki markup (Windows-1252 bytes) into an HTML fragment.
// The page ends at its first zero byte, as it does in a caller's buffer. The
// configuration is read, never written; cellClass goes unescaped into the
// class attribute of every table cell; underlineLinks renders links as
// underlined text without anchors. Reentrant: all per-page state is local to
// the call. The empty page gives a fixed error text.
std::string ConvertPage(std::string_view page, const WikiConfig& config,
                        std::string_view cellClass, bool underlineLinks);

// The HTML of the empty page.
inline constexpr std::string_view kEmptyPageHtml =
    "<br>Pellora Format Parsing Error, no content passed.<br>";

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_CONVERTER_H
