// Pellora: tables, written as rows of cells between double vertical bars.
#include <string>

#include "text/text.h"
#include "wiki/fast_text.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

constexpr std::string_view kTableStartTag =
    "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string RenderTableLine(std::string_view line, std::string_view cellClass, bool& tableOpen) {
  const std::string_view trimmed = text::TrimLeading(line);
  // The row without its line break; also the probe for the row test. "||" and
  // "|||" alone would share their bars with the first cell, so a row needs at
  // least four characters.
  const std::string probe(text::TrimTrailing(QuickReplaceFirst(trimmed, "<br>", "")));
  if (!StartsWith(trimmed, "||") || !EndsWith(probe, "||") || probe.size() < 4) {
    if (!tableOpen) return std::string(trimmed);
    tableOpen = false;
    std::string out("</table>");
    out += trimmed;
    return out;
  }

  std::string front;
  if (!tableOpen) {
    front = kTableStartTag;
    tableOpen = true;
  }
  std::string firstCell = "<tr><td Class=\"";
  firstCell += cellClass;
  firstCell += "\">";
  std::string separator = "</td><td Class=\"";
  separator += cellClass;
  separator += "\">";

  // The probe begins and ends with "||": the first becomes the first cell's
  // start, the last goes. Then every "||" left, also any in the cell class,
  // separates two cells.
  std::string row = firstCell;
  row.append(probe, 2, probe.size() - 4);
  row += "</td></tr>";
  if (HoldsZero(row) || HoldsZero(separator)) {
    front += text::ReplaceAll(row, "||", separator);
  } else {
    front.reserve(front.size() + row.size() * 2 + separator.size() * 4);
    AppendReplaced(front, row, "||", separator, true);
  }
  return front;
}

}  // namespace pellora::wiki
