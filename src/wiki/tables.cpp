// Pellora: tables, written as rows of cells between double vertical bars.
#include <string>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

constexpr std::string_view kTableStartTag =
    "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";

constexpr std::string_view kRowEndTag = "</td></tr>";

char* CopyTo(char* to, std::string_view text) {
  return OutputBuffer::CopyChars(to, text.data(), text.size());
}

// A table line up to its last "||", the blanks at its end going with its
// break; a row when that ends in "||" and holds more than "||" or "|||".
struct RowText {
  std::string_view probe;
  bool isRow;
  std::string_view Cells() const { return probe.substr(2, probe.size() - 4); }
};

RowText ReadRow(std::string_view trimmed) {
  const std::string_view probe = text::TrimTrailing(trimmed);
  return {probe, text::EndsWith(probe, "||") && probe.size() >= 4};
}

// A row of the table: its start tags (and the table's when none is open),
// each cell's text with the separator after it, and the row's end, each
// piece written through one claim of the memory it takes.
void WriteRow(OutputBuffer& out, const RowText& row, const PageSettings& settings,
              bool& tableOpen) {
  const std::string_view rowStart = settings.Table().RowStart;
  const std::string_view separator = settings.Table().Separator;
  char* to = out.Claim(kTableStartTag.size() + rowStart.size());
  if (!tableOpen) {
    to = CopyTo(to, kTableStartTag);
    tableOpen = true;
  }
  // The row's beginning and end hold no "||" that spans into its cells: a
  // "||" is either within the cells or within the (prepared) beginning.
  out.Commit(CopyTo(to, rowStart));
  // A single "|" stays in the cell's text, which is copied on to the next "||".
  const std::string_view cells = row.Cells();
  const std::size_t n = cells.size();
  std::size_t cellFrom = 0;
  for (std::size_t at = 0;;) {
    const std::size_t bar = FindAnyOf<'|'>(cells.data(), at, n);
    if (bar + 1 >= n) break;
    at = bar + 1;
    if (cells[bar + 1] != '|') continue;
    to = out.Claim(bar - cellFrom + separator.size());
    to = OutputBuffer::CopyChars(to, cells.data() + cellFrom, bar - cellFrom);
    out.Commit(CopyTo(to, separator));
    cellFrom = at = bar + 2;
  }
  to = out.Claim(n - cellFrom + kRowEndTag.size());
  to = OutputBuffer::CopyChars(to, cells.data() + cellFrom, n - cellFrom);
  out.Commit(CopyTo(to, kRowEndTag));
}

}  // namespace

bool AppendInertTableRow(OutputBuffer& out, std::string_view trimmed, const PageSettings& settings,
                         bool& tableOpen) {
  // The table's start tag and a row's end hold nothing the scanner stops
  // at; the cells' text stands between markup ending in ">" and markup
  // beginning with "<" in the row as it does between bars in the line.
  const RowText row = ReadRow(trimmed);
  if (!row.isRow || !settings.Table().RowMarkupInert || HoldsTrigger(row.Cells(), settings))
    return false;
  WriteRow(out, row, settings, tableOpen);
  return true;
}

void AppendTableLine(OutputBuffer& out, std::string_view trimmed, const PageSettings& settings,
                     bool& tableOpen) {
  const RowText row = ReadRow(trimmed);
  if (row.isRow) {
    WriteRow(out, row, settings, tableOpen);
    return;
  }
  if (tableOpen) {
    tableOpen = false;
    out += "</table>";
  }
  out += trimmed;
  out += kLineBreak;
}

}  // namespace pellora::wiki
