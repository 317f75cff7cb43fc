// Pellora: the block stage of a line.
//
// Escapes the line, gives it its line break, applies headings and routes it
// by its first two characters (after leading blanks) to the table, rule, list
// or code-fence handler; then closes the lists and the table that the line
// ends. The inline scanner runs over the result.
#include <string>

#include "text/text.h"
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

}  // namespace

std::string EscapeAngleBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string RenderHeadings(std::string text, bool codeBlockOpen) {
  if (codeBlockOpen || !Contains(text, "= ")) return text;
  for (const HeadingLevel& h : kHeadings) {
    if (!Contains(text, h.open)) continue;
    // The opening marker counts only when a closing marker follows the
    // replacement somewhere in the line.
    std::string trial = text::ReplaceFirst(text, h.open, h.openTag);
    if (Contains(trial, h.close)) text = text::ReplaceFirst(trial, h.close, h.closeTag);
  }
  return text;
}

std::string RenderRule(std::string text) {
  if (!Contains(text, "----")) return text;
  return text::ReplaceAll(text::ReplaceFirst(text, "----", "<HR>"), "-", "");
}

BlockLine RenderBlock(std::string_view line, ConverterState& state, const PageSettings& settings) {
  ListStack& lists = state.Lists;
  const int depthAtStart = OpenListCount(lists);
  int level = 0;
  bool isTableLine = false;
  BlockLine result;

  std::string text = EscapeAngleBrackets(line);
  text += "<br>\r\n";
  text = RenderHeadings(std::move(text), state.CodeBlockOpen);

  const std::string marker = text::SubText(text::TrimLeading(text), 1, 2);
  const bool codeOpen = state.CodeBlockOpen;
  if (!codeOpen && marker == "||") {
    text = RenderTableLine(text, settings.CellClass, state.TableOpen);
    isTableLine = true;
  } else if (!codeOpen && marker == "--") {
    text = RenderRule(std::move(text));
  } else if (!codeOpen && marker == "* ") {
    ListItem item = RenderBulletItem(std::move(text), lists);
    text = std::move(item.text);
    level = item.level;
  } else if (!codeOpen && marker[1] == '.') {
    ListItem item = RenderNumberedItem(std::move(text), marker, lists);
    text = std::move(item.text);
    level = item.level;
  } else if (marker == "{{" || marker == "&l" || marker == "}}") {
    result.fenceLine = codeOpen;
    text = HandleCodeFence(text, state.CodeBlockOpen, result.tagAt);
  }

  // End tags of the lists this line leaves (innermost first), then of the
  // table, go in front of the line.
  std::string front;
  if (depthAtStart > 0) {
    while (OpenListCount(lists) > level) {
      front += CloseTopList(lists);
      front += "\r\n";
    }
  }
  if (state.TableOpen && !isTableLine) {
    state.TableOpen = false;
    front.insert(0, "</table>\r\n");
  }
  if (!front.empty()) {
    if (result.tagAt != std::string::npos) result.tagAt += front.size();
    front += text;
    text = std::move(front);
  }

  // Inside a code block lines keep only their CR LF.
  if (state.CodeBlockOpen) {
    std::string kept;
    kept.reserve(text.size());
    const std::size_t tagAt = result.tagAt;
    std::size_t from = 0;
    for (std::size_t at = text.find("<br>"); at != std::string::npos;
         at = text.find("<br>", from)) {
      kept.append(text, from, at - from);
      if (tagAt != std::string::npos && at < tagAt) result.tagAt -= 4;
      from = at + 4;
    }
    kept.append(text, from, std::string::npos);
    text = std::move(kept);
  }
  result.text = std::move(text);
  return result;
}

}  // namespace pellora::wiki
