// Pellora: the block stage of a line.
//
// Escapes a line and gives it its line break (WriteAngleEscaped, for the
// driver's line memory), applies headings, routes the line by its first two
// characters after leading blanks (RouteOf, once a line, in the driver), and
// for the lines that need more than that (RenderBlockInto): hands it to the
// rule, list or code-fence handler (or the table handler, when lists are
// open), then closes the lists and the table that the line ends. The inline
// scanner runs over the result.
#include <cstring>
#include <iterator>
#include <string>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

struct HeadingLevel {
  std::string_view open, openTag, close, closeTag;
};

// Tried from the deepest level up, each on the text the levels before left.
constexpr HeadingLevel kHeadings[] = {
    {"===== ", "<H5> ", " =====", "</H5> "}, {"==== ", "<H4> ", " ====", "</H4> "},
    {"=== ", "<H3> ", " ===", "</H3> "},     {"== ", "<H2> ", " ==", "</H2> "},
    {"= ", "<H1> ", " =", "</H1> "},
};

// text.find("<br>", from), looking at the "<" only.
std::size_t FindBreakTag(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'<'>(text.data(), from, n); at < n;
       at = FindAnyOf<'<'>(text.data(), at + 1, n)) {
    if (n - at >= 4 && text[at + 1] == 'b' && text[at + 2] == 'r' && text[at + 3] == '>') return at;
  }
  return std::string::npos;
}

}  // namespace

bool HoldsHeadingMarker(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at + 1 < n;
       at = FindAnyOf<'='>(text.data(), at + 1, n)) {
    if (text[at + 1] == ' ') return true;
  }
  return false;
}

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

namespace {

// The longest run of "=" that a space follows: no level deeper than that has
// an opening marker, and applying a level never lengthens such a run (the
// tags begin with "<" and their spaces follow ">").
std::size_t LongestOpeningRun(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t longest = 0;
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at < n;) {
    std::size_t end = at;
    while (end < n && text[end] == '=') ++end;
    if (end < n && text[end] == ' ' && end - at > longest) longest = end - at;
    at = FindAnyOf<'='>(text.data(), end, n);
  }
  return longest;
}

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

// Where the first closing marker's "=" begin (a space and `equals` equals
// signs), or npos: the first run of "=" at least that long that follows a
// space. spaceBefore says whether a space stands before the text, for a run
// at its start.
std::size_t FindClosingRun(std::string_view text, std::size_t equals, bool spaceBefore) {
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at < n;) {
    std::size_t end = at;
    while (end < n && text[end] == '=') ++end;
    const bool afterSpace = at > 0 ? text[at - 1] == ' ' : spaceBefore;
    if (afterSpace && end - at >= equals) return at;
    at = FindAnyOf<'='>(text.data(), end, n);
  }
  return std::string::npos;
}

// One level, as the markup defines it: the first opening marker becomes the
// start tag and counts only when the text that gives (the trial text) holds
// a closing marker, whose first then becomes the end tag. The trial text is
// never built: it is the text before the marker (where the opening's run now
// ends), the start tag, whose last character is a space, and the text after
// the marker, and its first closing marker is found in those parts.
void ApplyHeadingLevel(std::string& text, const HeadingLevel& h, std::size_t equals) {
  const std::size_t open = FindOpening(text, equals);
  if (open == std::string::npos) return;
  const std::string_view view(text);
  const std::size_t before = FindClosingRun(view.substr(0, open), equals, false);
  if (before != std::string::npos) {
    text.replace(open, equals + 1, h.openTag);
    text.replace(before - 1, equals + 1, h.closeTag);
    return;
  }
  const std::size_t restAt = open + equals + 1;
  const std::size_t after = FindClosingRun(view.substr(restAt), equals, true);
  if (after == std::string::npos) return;
  if (after == 0) {
    // The closing marker begins with the start tag's space, which was the
    // opening marker's.
    text.replace(restAt - 1, equals + 1, h.closeTag);
    text.replace(open, equals, h.openTag.substr(0, h.openTag.size() - 1));
  } else {
    text.replace(restAt + after - 1, equals + 1, h.closeTag);
    text.replace(open, equals + 1, h.openTag);
  }
}

}  // namespace

void ApplyHeadings(std::string& text, std::string& /*scratch: no trial text is built*/) {
  // Tried from the deepest level up, each on the text the levels before left.
  const std::size_t longest = LongestOpeningRun(text);
  for (std::size_t equals = longest < 5 ? longest : 5; equals >= 1; --equals) {
    ApplyHeadingLevel(text, kHeadings[std::size(kHeadings) - equals], equals);
  }
}

std::string RenderRule(std::string text) {
  // The first "----" becomes "<HR>", then every "-" left goes.
  const std::size_t rule = text.find("----");
  if (rule == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == rule) {
      out += "<HR>";
      i += 3;
    } else if (text[i] != '-') {
      out += text[i];
    }
  }
  return out;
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

namespace {

// The end of a line's block stage: the end tags of the lists it leaves
// (innermost first) and of the table go in front of it, and inside a code
// block it keeps only the CR LF of its line break.
void CloseAndBreak(BlockLine& result, ConverterState& state, int depthAtStart, int level,
                   bool isTableLine, bool asEscaped) {
  std::string& text = result.text;
  ListStack& lists = state.Lists;
  std::string& front = result.front;
  front.clear();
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

}  // namespace

void RenderBlockInto(std::string_view prepared, std::size_t markerAt, BlockRoute route,
                     ConverterState& state, const PageSettings& settings, BlockLine& result) {
  ListStack& lists = state.Lists;
  const int depthAtStart = OpenListCount(lists);
  int level = 0;
  bool isTableLine = false;
  const bool codeOpen = state.CodeBlockOpen;
  result.fenceLine = false;
  result.tagAt = std::string::npos;
  // The line's text, in the result's own memory kept from the line before
  // (where the headings already put it).
  std::string& text = result.text;
  if (prepared.data() != text.data()) text.assign(prepared.data(), prepared.size());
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
    case BlockRoute::Rule: text = RenderRule(std::move(text)); break;
    case BlockRoute::BulletItem:
      level = RenderBulletItemInPlace(text, markerAt, lists, result.front);
      break;
    case BlockRoute::NumberedItem:
      level = RenderNumberedItemInPlace(text, markerAt, lists, result.front);
      break;
    case BlockRoute::Fence:
      result.fenceLine = codeOpen;
      HandleCodeFence(text, state.CodeBlockOpen, result.tagAt);
      break;
    case BlockRoute::Text: break;
  }
  // Whether the text is still the prepared line, whose only "<br>" is its
  // line break's (the line's own angle brackets are escaped, and a line
  // inside a code block has no heading).
  const bool asEscaped = route == BlockRoute::Text;
  CloseAndBreak(result, state, depthAtStart, level, isTableLine, asEscaped);
}

}  // namespace pellora::wiki
