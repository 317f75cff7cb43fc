// Pellora command-line program: one page from its bytes to what is written
// for it, shared by the wiki subcommand's single page and its batch mode so
// that both write the same bytes.
#ifndef PELLORA_TOOLS_WIKI_PAGE_H
#define PELLORA_TOOLS_WIKI_PAGE_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/pellora.h"

namespace pellora::tool {

enum class Encoding { kUtf8, kWindows1252 };

// What every page of one run is converted with.
struct PageSettings {
  WikiConfig config{};
  std::string cellClass;  // Windows-1252 bytes
  bool underline = false;
  Encoding encoding = Encoding::kUtf8;
  bool document = false;             // --page: a whole HTML document
  std::optional<std::string> title;  // --title, as given (in the run's encoding)
};

// Takes the output a piece at a time; false when it cannot be written.
using PageSink = std::function<bool(std::string_view)>;

enum class PageOutcome {
  kConverted,
  kInvalidUtf8,  // nothing was written
  kWriteFailed,  // the sink refused a piece
};

// Converts page (its bytes as read) and hands the output to sink: the
// fragment, or with settings.document the whole document titled title (or
// settings.title when given). shownName names the page in the lines added to
// notes, each a whole message without the program's name: a warning for a
// zero byte, the reason for invalid UTF-8.
PageOutcome ConvertPageTo(std::string page, std::string_view shownName, std::string_view title,
                          const PageSettings& settings, const PageSink& sink,
                          std::vector<std::string>& notes);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_WIKI_PAGE_H
