// Pellora: the block stage of a line.
//
// Escapes the line, gives it its line break, applies headings and routes it
// by its first two characters (after leading blanks) to the table, rule, list
// or code-fence handler; then closes the lists and the table that the line
// ends. The inline scanner runs over the result.
#include <cstring>
#include <iterator>
#include <string>

#include "text/text.h"
#include "wiki/fast_text.h"
#include "wiki/find_any.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

struct HeadingLevel {
  std::string_view open, openTag, close, closeTag;
};

// Tried from the deepest level up, each on the text the levels before left.
constexpr HeadingLevel kHeadings[] = {
    {"===== ", "<H5> ", " =====", "</H5> "},
    {"==== ", "<H4> ", " ====", "</H4> "},
    {"=== ", "<H3> ", " ===", "</H3> "},
    {"== ", "<H2> ", " ==", "</H2> "},
    {"= ", "<H1> ", " =", "</H1> "},
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// text.find("<br>", from), looking at the "<" only.
std::size_t FindBreakTag(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'<'>(text.data(), from, n); at < n;
       at = FindAnyOf<'<'>(text.data(), at + 1, n)) {
    if (n - at >= 4 && text[at + 1] == 'b' && text[at + 2] == 'r' && text[at + 3] == '>') return at;
  }
  return std::string::npos;
}

// Whether text holds "= ", the part every heading marker holds.
bool HoldsHeadingMarker(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at + 1 < n;
       at = FindAnyOf<'='>(text.data(), at + 1, n)) {
    if (text[at + 1] == ' ') return true;
  }
  return false;
}

}  // namespace

char* WriteAngleEscaped(char* to, std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t at = FindAnyOf<'<', '>'>(text.data(), i, n);
    std::memcpy(to, text.data() + i, at - i);
    to += at - i;
    if (at == n) break;
    std::memcpy(to, text[at] == '<' ? "&lt;" : "&gt;", 4);
    to += 4;
    i = at + 1;
  }
  return to;
}

void AppendAngleEscaped(std::string& out, std::string_view text) {
  const std::size_t n = text.size();
  const std::size_t length = out.size();
  // Sized for the worst case and cut back after: a short line costs one
  // sizing instead of a call per piece. A long line is sized exactly, so
  // that a few brackets do not make it write four times its length.
  std::size_t most = 4 * n;
  if (n > 4096) {
    most = n;
    for (std::size_t at = FindAnyOf<'<', '>'>(text.data(), 0, n); at < n;
         at = FindAnyOf<'<', '>'>(text.data(), at + 1, n)) {
      most += 3;
    }
  }
  out.resize(length + most);
  char* const begin = out.data() + length;
  out.resize(length + static_cast<std::size_t>(WriteAngleEscaped(begin, text) - begin));
}

std::string RenderHeadings(std::string text, bool codeBlockOpen) {
  if (codeBlockOpen || !Contains(text, "= ")) return text;
  for (const HeadingLevel& h : kHeadings) {
    if (!Contains(text, h.open)) continue;
    // The opening marker counts only when a closing marker follows the
    // replacement somewhere in the line.
    std::string trial = QuickReplaceFirst(text, h.open, h.openTag);
    if (Contains(trial, h.close)) text = QuickReplaceFirst(trial, h.close, h.closeTag);
  }
  return text;
}

namespace {

// The first opening marker of `equals` equals signs in text (that many "="
// and a space), or npos. Such a marker is the end of a run of "=" that a
// space follows and that is at least as long: the first such run holds it.
std::size_t FindOpening(std::string_view text, std::size_t equals) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at < n;) {
    std::size_t end = at;
    while (end < n && text[end] == '=') ++end;
    if (end < n && text[end] == ' ' && end - at >= equals) return end - equals;
    at = FindAnyOf<'='>(text.data(), end, n);
  }
  return std::string::npos;
}

// The first closing marker (a space and `equals` equals signs), or npos:
// the first run of "=" at least that long that follows a space.
std::size_t FindClosing(std::string_view text, std::size_t equals) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at < n;) {
    std::size_t end = at;
    while (end < n && text[end] == '=') ++end;
    if (at > 0 && text[at - 1] == ' ' && end - at >= equals) return at - 1;
    at = FindAnyOf<'='>(text.data(), end, n);
  }
  return std::string::npos;
}

// RenderHeadings in place, with scratch as the memory for the trial text.
void ApplyHeadings(std::string& text, std::string& scratch) {
  if (HoldsZero(text)) {
    text = RenderHeadings(std::move(text), false);
    return;
  }
  for (std::size_t level = 0; level < std::size(kHeadings); ++level) {
    const HeadingLevel& h = kHeadings[level];
    const std::size_t equals = std::size(kHeadings) - level;
    const std::size_t open = FindOpening(text, equals);
    if (open == std::string::npos) continue;
    scratch.assign(text, 0, open);
    scratch += h.openTag;
    scratch.append(text, open + h.open.size(), std::string::npos);
    const std::size_t close = FindClosing(scratch, equals);
    if (close == std::string::npos) continue;
    text.assign(scratch, 0, close);
    text += h.closeTag;
    text.append(scratch, close + h.close.size(), std::string::npos);
  }
}

}  // namespace

std::string RenderRule(std::string text) {
  if (!Contains(text, "----")) return text;
  return QuickReplaceAll(QuickReplaceFirst(text, "----", "<HR>"), "-", "");
}

BlockRoute RouteOf(char m0, char m1, bool codeBlockOpen) {
  if (!codeBlockOpen) {
    if (m0 == '|' && m1 == '|') return BlockRoute::Table;
    if (m0 == '-' && m1 == '-') return BlockRoute::Rule;
    if (m0 == '*' && m1 == ' ') return BlockRoute::BulletItem;
    if (m1 == '.') return BlockRoute::NumberedItem;
  }
  if ((m0 == '{' && m1 == '{') || (m0 == '&' && m1 == 'l') || (m0 == '}' && m1 == '}')) {
    return BlockRoute::Fence;
  }
  return BlockRoute::Text;
}

LineMarks MarksOf(std::string_view line) {
  LineMarks marks;
  marks.angleBrackets = FindAnyOf<'<', '>'>(line.data(), 0, line.size()) < line.size();
  const std::size_t first = FindAnyOf<'='>(line.data(), 0, line.size());
  marks.equalsSigns =
      first < line.size() && FindAnyOf<'='>(line.data(), first + 1, line.size()) < line.size();
  return marks;
}

void RenderBlockInto(std::string_view line, ConverterState& state, const PageSettings& settings,
                     BlockLine& result, LineMarks marks) {
  ListStack& lists = state.Lists;
  const int depthAtStart = OpenListCount(lists);
  int level = 0;
  bool isTableLine = false;
  result.fenceLine = false;
  result.tagAt = std::string::npos;

  // The line's text is built in the result's own memory, kept from the line
  // before.
  std::string& text = result.text;
  if (!marks.angleBrackets) {
    text.assign(line.data(), line.size());
  } else {
    text.clear();
    AppendAngleEscaped(text, line);
  }
  text.append("<br>\r\n", 6);
  // The escaping and the line break add no "= ", so the line tells.
  if (!state.CodeBlockOpen && marks.equalsSigns && HoldsHeadingMarker(line)) {
    ApplyHeadings(text, result.scratch);
  }

  // The first two characters after the leading blanks. The text holds no zero
  // byte and ends in its line break, which is not blank, so two are there.
  std::size_t markerAt = 0;
  while (markerAt < text.size() && text::IsBlank(text[markerAt])) ++markerAt;
  const char m0 = markerAt < text.size() ? text[markerAt] : '\0';
  const char m1 = markerAt + 1 < text.size() ? text[markerAt + 1] : '\0';
  const bool codeOpen = state.CodeBlockOpen;
  const BlockRoute route = RouteOf(m0, m1, codeOpen);
  switch (route) {
    case BlockRoute::Table: {
      // The row is written into memory kept from row to row, and copied
      // into the line's text.
      OutputBuffer& row = result.row;
      row.Clear();
      AppendTableLine(row, std::string_view(text).substr(markerAt), settings, state.TableOpen);
      text.assign(row.Data(), row.Size());
      isTableLine = true;
      break;
    }
    case BlockRoute::Rule:
      text = RenderRule(std::move(text));
      break;
    case BlockRoute::BulletItem:
      level = RenderBulletItemInPlace(text, markerAt, lists);
      break;
    case BlockRoute::NumberedItem:
      level = RenderNumberedItemInPlace(text, markerAt, lists);
      break;
    case BlockRoute::Fence:
      result.fenceLine = codeOpen;
      HandleCodeFence(text, state.CodeBlockOpen, result.tagAt);
      break;
    case BlockRoute::Text: break;
  }
  // Whether the text is still the escaped line and its line break.
  bool asEscaped = route == BlockRoute::Text;

  // End tags of the lists this line leaves (innermost first), then of the
  // table, go in front of the line.
  std::string front;
  if (depthAtStart > 0) {
    while (OpenListCount(lists) > level) {
      AppendCloseTopList(front, lists);
      front += "\r\n";
    }
  }
  if (state.TableOpen && !isTableLine) {
    state.TableOpen = false;
    front.insert(0, "</table>\r\n");
  }
  if (!front.empty()) {
    if (result.tagAt != std::string::npos) result.tagAt += front.size();
    text.insert(0, front);  // in the line's own memory, kept from line to line
    asEscaped = false;
  }

  // Inside a code block lines keep only their CR LF: every "<br>" goes, the
  // rest moves up in place. An escaped line holds no "<" of its own, so its
  // only "<br>" is its line break's.
  if (state.CodeBlockOpen && asEscaped) {
    text.resize(text.size() - 6);
    text.append("\r\n", 2);
  } else if (state.CodeBlockOpen) {
    const std::size_t tagAt = result.tagAt;
    std::size_t write = 0;
    std::size_t from = 0;
    for (std::size_t at = FindBreakTag(text, 0); at != std::string::npos;
         at = FindBreakTag(text, from)) {
      if (write != from) std::memmove(&text[write], &text[from], at - from);
      write += at - from;
      if (tagAt != std::string::npos && at < tagAt) result.tagAt -= 4;
      from = at + 4;
    }
    if (from > 0) {
      const std::size_t rest = text.size() - from;
      std::memmove(&text[write], &text[from], rest);
      text.resize(write + rest);
    }
  }
}

}  // namespace pellora::wiki
