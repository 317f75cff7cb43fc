// Pellora: tables, written as rows of cells between double vertical bars.
#include <string>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

constexpr std::string_view kTableStartTag =
    "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";

// Compared character by character: with the short constant texts below,
// the loops unroll instead of calling memcmp for every row.
bool SameAt(const char* at, std::string_view part) {
  for (std::size_t k = 0; k < part.size(); ++k) {
    if (at[k] != part[k]) return false;
  }
  return true;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameAt(text.data() + text.size() - suffix.size(), suffix);
}

}  // namespace

void AppendTableLine(OutputBuffer& out, std::string_view trimmed, const PageSettings& settings,
                     bool& tableOpen) {
  // The first "<br>" is the line break (the line's own angle brackets are
  // escaped), and the blanks before it go with the CR LF after it.
  const std::string_view probe = text::TrimTrailing(trimmed.substr(0, trimmed.size() - 6));
  if (!EndsWith(probe, "||") || probe.size() < 4) {
    if (tableOpen) {
      tableOpen = false;
      out += "</table>";
    }
    out += trimmed;
    return;
  }
  if (!tableOpen) {
    out += kTableStartTag;
    tableOpen = true;
  }
  // The row's beginning and end hold no "||" that spans into its cells: a
  // "||" is either within the cells or within the (prepared) beginning.
  out += settings.TableRowStart;
  const std::string_view cells = probe.substr(2, probe.size() - 4);
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t bar = FindAnyOf<'|'>(cells.data(), i, n);
    if (bar + 1 >= n) {
      out.Append(cells.data() + i, n - i);
      break;
    }
    if (cells[bar + 1] == '|') {
      out.Append(cells.data() + i, bar - i);
      out += settings.TableSeparator;
      i = bar + 2;
    } else {
      out.Append(cells.data() + i, bar + 1 - i);
      i = bar + 1;
    }
  }
  out += "</td></tr>";
}

}  // namespace pellora::wiki
