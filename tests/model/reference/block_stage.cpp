// Pellora tests: the reference block stage (see stages.h).
//
// The converter's first, straightforward versions of these parts, kept
// unchanged for the literal model, one section per source file of the
// library; the library's own versions are tuned for speed and must give the
// same bytes.
#include <string>

#include "model/reference/stages.h"
#include "model/text_helpers.h"
#include "text/text.h"

namespace pellora::model::reference {

// ***  settings  ***
// The page settings.
PageSettings MakePageSettings(const WikiConfig& config, std::string_view cellClass,
                              bool underlineLinks) {
  PageSettings settings;
  settings.ServerName = text::ReadFixedField(config.ServerName, sizeof config.ServerName);
  settings.IconPath = text::ReadFixedField(config.IconPath, sizeof config.IconPath);
  settings.SessionId = text::ReadFixedField(config.SessionId, sizeof config.SessionId);
  settings.SessionIdInLinks = config.SessionIdInLinks;
  settings.AttachmentIcons = config.AttachmentIcons;
  settings.Emoticons = config.Emoticons == 1;
  settings.CellClass = cellClass;
  settings.UnderlineLinks = underlineLinks;
  // The session identifier may come from a decrypted URL parameter; escaped,
  // it cannot end the attribute it is written into.
  settings.SessionSuffix = kSessionMarker;
  reference::AppendHtmlEscaped(settings.SessionSuffix, settings.SessionId);
  return settings;
}

// ***  blocks  ***
// the block stage of a line.
//
// Escapes the line, gives it its line break, applies headings and routes it
// by its first two characters (after leading blanks) to the table, rule, list
// or code-fence handler; then closes the lists and the table that the line
// ends. The inline scanner runs over the result.
namespace blocks_local {

struct HeadingLevel {
  std::string_view open, openTag, close, closeTag;
};

// Tried from the deepest level up, each on the text the levels before left.
constexpr HeadingLevel kHeadings[] = {
    {"===== ", "<H5> ", " =====", "</H5> "}, {"==== ", "<H4> ", " ====", "</H4> "},
    {"=== ", "<H3> ", " ===", "</H3> "},     {"== ", "<H2> ", " ==", "</H2> "},
    {"= ", "<H1> ", " =", "</H1> "},
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace blocks_local
using namespace blocks_local;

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
    std::string trial = ReplaceFirst(text, h.open, h.openTag);
    if (Contains(trial, h.close)) text = ReplaceFirst(trial, h.close, h.closeTag);
  }
  return text;
}

std::string RenderRule(std::string text) {
  if (!Contains(text, "----")) return text;
  return ReplaceAll(ReplaceFirst(text, "----", "<HR>"), "-", "");
}

BlockLine RenderBlock(std::string_view line, ConverterState& state, const PageSettings& settings) {
  ListStack& lists = state.Lists;
  const int depthAtStart = reference::OpenListCount(lists);
  int level = 0;
  bool isTableLine = false;
  BlockLine result;

  std::string text = reference::EscapeAngleBrackets(line);
  text += "<br>\r\n";
  text = reference::RenderHeadings(std::move(text), state.CodeBlockOpen);

  const std::string marker = text::SubText(text::TrimLeading(text), 1, 2);
  const bool codeOpen = state.CodeBlockOpen;
  if (!codeOpen && marker == "||") {
    text = reference::RenderTableLine(text, settings.CellClass, state.TableOpen);
    isTableLine = true;
  } else if (!codeOpen && marker == "--") {
    text = reference::RenderRule(std::move(text));
  } else if (!codeOpen && marker == "* ") {
    ListItem item = reference::RenderBulletItem(std::move(text), lists);
    text = std::move(item.text);
    level = item.level;
  } else if (!codeOpen && marker[1] == '.') {
    ListItem item = reference::RenderNumberedItem(std::move(text), marker, lists);
    text = std::move(item.text);
    level = item.level;
  } else if (marker == "{{" || marker == "&l" || marker == "}}") {
    result.fenceLine = codeOpen;
    text = reference::HandleCodeFence(text, state.CodeBlockOpen, result.tagAt);
  }

  // End tags of the lists this line leaves (innermost first), then of the
  // table, go in front of the line.
  std::string front;
  if (depthAtStart > 0) {
    while (reference::OpenListCount(lists) > level) {
      front += reference::CloseTopList(lists);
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

// ***  lists  ***
// nested bulleted and numbered lists.
//
// The open lists live on a stack of at most 50 entries. An item opens at most
// one list per line, when fewer lists of its own kind are open than its level
// (its leading spaces halved); the block stage closes deeper lists after it.

namespace lists_local {

bool IsValidKind(ListKind kind) { return kind > NoList && kind < 3; }

std::int32_t& CounterOf(ListStack& lists, ListKind kind) {
  return kind == BulletedList ? lists.BulletedCount : lists.NumberedCount;
}

// Before an item opens a list of its kind at a level that is not above the
// depth: when a list of the other kind is open at that level or deeper, the
// item's list would be pushed and popped at once, leaving its start tag
// unmatched and the other list open. Close those lists first instead; their
// end tags go in front of the item's start tag. Lists of the item's own kind
// keep the plain close-and-reopen, which is balanced.
std::string CloseOtherKindAtLevel(ListStack& lists, ListKind kind, int level) {
  std::string closing;
  const int depth = reference::OpenListCount(lists);
  if (level > depth) return closing;
  bool otherKind = false;
  for (int p = level; p <= depth && p <= kListCapacity; ++p) {
    if (lists.Entries[p] != kind) otherKind = true;
  }
  if (!otherKind) return closing;
  while (reference::OpenListCount(lists) >= level && reference::OpenListCount(lists) > 0) {
    closing += reference::CloseTopList(lists);
    closing += "\r\n";
  }
  return closing;
}

// Opens a list of kind for an item at level when its kind's count is below the
// level; returns what goes in front of the item (end tags, start tag). With
// the stack full no start tag is written, so every start tag gets an end tag.
std::string OpenItemList(ListStack& lists, ListKind kind, int level, std::string_view startTag) {
  std::string front;
  if (reference::OpenListCountOfKind(lists, kind) >= level) return front;
  front = CloseOtherKindAtLevel(lists, kind, level);
  if (reference::OpenListCount(lists) >= kListCapacity) return front;
  front += reference::ListIndent(level - 1);
  front += startTag;
  front += "\r\n";
  reference::PushList(lists, kind);
  return front;
}

}  // namespace lists_local
using namespace lists_local;

int OpenListCount(const ListStack& lists) { return lists.NumberedCount + lists.BulletedCount; }

int OpenListCountOfKind(const ListStack& lists, ListKind kind) {
  if (kind == BulletedList) return lists.BulletedCount;
  if (kind == NumberedList) return lists.NumberedCount;
  return 0;
}

ListKind TopListKind(const ListStack& lists) {
  const int depth = reference::OpenListCount(lists);
  return depth >= 1 && depth <= kListCapacity ? lists.Entries[depth] : NoList;
}

void PushList(ListStack& lists, ListKind kind) {
  const int position = reference::OpenListCount(lists) + 1;
  if (position < 1 || position > kListCapacity || !IsValidKind(kind)) return;
  ++CounterOf(lists, kind);
  lists.Entries[position] = kind;
}

void PopList(ListStack& lists) {
  const int depth = reference::OpenListCount(lists);
  if (depth < 1 || depth > kListCapacity) return;
  const ListKind kind = lists.Entries[depth];
  if (IsValidKind(kind)) --CounterOf(lists, kind);
}

std::string CloseTopList(ListStack& lists) {
  std::string tag;
  switch (reference::TopListKind(lists)) {
    case BulletedList: tag = reference::ListIndent(lists.BulletedCount) + "</ul>"; break;
    case NumberedList: tag = reference::ListIndent(lists.NumberedCount) + "</ol>"; break;
    default: break;
  }
  reference::PopList(lists);
  return tag;
}

std::string ListIndent(int count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count) * 2, ' ') : std::string();
}

int ListLevel(std::string_view line) {
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  return static_cast<int>(spaces / 2);
}

ListItem RenderBulletItem(std::string line, ListStack& lists) {
  const int level = reference::ListLevel(line);
  if (level == 0) return {std::move(line), 0};
  std::string front = OpenItemList(lists, BulletedList, level, "<ul>");
  line = ReplaceFirst(line, "<br>\r\n", "");
  line = ReplaceFirst(line, "* ", "<li>");
  front += line;
  front += "</li>\r\n";
  return {std::move(front), level};
}

ListItem RenderNumberedItem(std::string line, std::string_view marker, ListStack& lists) {
  const char first = marker.empty() ? '\0' : marker[0];
  char type;
  if (first >= '0' && first <= '9') {
    type = '1';
  } else if (first == 'i') {
    type = 'i';
  } else if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    type = 'a';
  } else {
    return {std::move(line), 0};
  }
  const int level = reference::ListLevel(line);
  if (level == 0) return {std::move(line), 0};

  // A start number right behind the marker: "#" and decimal digits.
  std::string startAttribute;
  const std::size_t behind = text::FindText(marker, line) - 1 + marker.size();  // 0-based
  if (behind + 1 < line.size() && line[behind] == '#') {
    std::size_t end = behind + 1;
    while (end + 1 < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end > behind + 1) {
      const std::string digits = line.substr(behind + 1, end - behind - 1);
      line = ReplaceFirst(line, "#" + digits, "");
      startAttribute = " Start=\"" + digits + "\"";
    }
  }

  std::string startTag = "<ol type=\"";
  startTag += type;
  startTag += "\"";
  startTag += startAttribute;
  startTag += ">";
  std::string front = OpenItemList(lists, NumberedList, level, startTag);
  line = ReplaceFirst(line, "<br>\r\n", "");
  line = ReplaceFirst(line, marker, "<li>");
  front += line;
  front += "</li>\r\n";
  return {std::move(front), level};
}

// ***  tables  ***
// tables, written as rows of cells between double vertical bars.
namespace tables_local {

constexpr std::string_view kTableStartTag =
    "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\">";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace tables_local
using namespace tables_local;

std::string RenderTableLine(std::string_view line, std::string_view cellClass, bool& tableOpen) {
  const std::string_view trimmed = text::TrimLeading(line);
  // The row without its line break; also the probe for the row test. "||" and
  // "|||" alone would share their bars with the first cell, so a row needs at
  // least four characters.
  const std::string probe(text::TrimTrailing(ReplaceFirst(trimmed, "<br>", "")));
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

  std::string row = ReplaceFirst(probe, "||", firstCell);
  row.resize(row.size() - 2);
  row += "</td></tr>";
  front += ReplaceAll(row, "||", separator);
  return front;
}

// ***  code blocks  ***
// code blocks, fenced by "{{{" / "}}}" or by code tags.
namespace code_blocks_local {

struct Fence {
  std::string_view marker;
  bool opens;
};

// Tried in this order; the first that begins the trimmed line is taken.
constexpr Fence kFences[] = {
    {"{{{", true},
    {"&lt;code&gt;", true},
    {"}}}", false},
    {"&lt;/code&gt;", false},
};

// Every byte value as a one-character text, for the identity mapping.
struct ByteTable {
  char bytes[256];
  constexpr ByteTable() : bytes() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  }
};
constexpr ByteTable kBytes;

}  // namespace code_blocks_local
using namespace code_blocks_local;

std::string HandleCodeFence(std::string_view line, bool& codeBlockOpen, std::size_t& tagAt) {
  const std::string_view trimmed = text::TrimLeading(line);
  for (const Fence& fence : kFences) {
    if (trimmed.substr(0, fence.marker.size()) != fence.marker) continue;
    codeBlockOpen = fence.opens;
    std::string out(fence.opens ? kCodeOpenTag : kCodeCloseTag);
    out += trimmed.substr(fence.marker.size());
    if (fence.opens) tagAt = 0;
    return out;
  }
  return std::string(trimmed);
}

// Windows-1252: 0xA3 is the pound sign and 0x80 the euro sign.
std::string_view MapCodeCharacter(char ch) {
  switch (static_cast<unsigned char>(ch)) {
    case 0xA3: return "&pound;";
    case 0x80: return "&euro;";
    case '"': return "&quot;";
    default: return {&kBytes.bytes[static_cast<unsigned char>(ch)], 1};
  }
}

// ***  emoticons  ***
// emoticons, small character pictures turned into image tags.
namespace emoticons_local {

struct Emoticon {
  std::string_view detect[2];   // matched against the upper-case text, in order
  std::string_view replace[4];  // replaced in order, first occurrence each
  bool anyCase;                 // replacement texts match letters in either case
  std::string_view file;
  std::string_view alt;
};

// Rows 1 to 30; the code of an emoticon is its row number.
constexpr Emoticon kEmoticons[kEmoticonCount] = {
    {{" :-) ", " :) "}, {" :-) ", " :) "}, false, "emoticon-smile.gif", ":-)"},
    {{" ;-) ", " ;) "}, {" ;-) ", " ;) "}, false, "emoticon-wink.gif", ";-)"},
    {{" :-D ", " :D "}, {" :-D ", " :D ", " :-d ", " :d "}, false, "emoticon-laugh.gif", ":-D"},
    {{" :-O ", " :O "}, {" :-O ", " :O ", " :-o ", " :o "}, false, "emoticon-surprised.gif", ":-O"},
    {{" :-P "}, {" :-P ", " :-p "}, false, "emoticon-tongue-in-cheek.gif", ":-P"},
    {{" :-S ", " :S "}, {" :-S ", " :S ", " :-s ", " :s "}, false, "emoticon-unsure.gif", ":-S"},
    {{" :-| ", " :| "}, {" :-| ", " :| "}, false, "emoticon-ambivalent.gif", ":-|"},
    {{" :-( ", " :( "}, {" :-( ", " :( "}, false, "emoticon-sad.gif", ":-("},
    {{" (Y) "}, {" (Y) "}, true, "emoticon-y.gif", ""},
    {{" (N) "}, {" (N) "}, true, "emoticon-n.gif", ""},
    {{" (U) "}, {" (U) "}, true, "emoticon-u.gif", ""},
    {{" (K) "}, {" (K) "}, true, "emoticon-k.gif", ""},
    {{" (G) "}, {" (G) "}, true, "emoticon-g.gif", ""},
    {{" (F) "}, {" (F) "}, true, "emoticon-f.gif", ""},
    {{" (P) "}, {" (P) "}, true, "emoticon-p.gif", ""},
    {{" (B) "}, {" (B) "}, true, "emoticon-b.gif", ""},
    {{" (D) "}, {" (D) "}, true, "emoticon-d.gif", ""},
    {{" (T) "}, {" (T) "}, true, "emoticon-t.gif", ""},
    {{" (@) "}, {" (@) "}, true, "emoticon-cat.gif", ""},
    {{" (C) "}, {" (C) "}, true, "emoticon-c.gif", ""},
    {{" (I) "}, {" (I) "}, true, "emoticon-i.gif", ""},
    {{" (H) "}, {" (H) "}, true, "emoticon-h.gif", ""},
    {{" (S) "}, {" (S) "}, true, "emoticon-s.gif", ""},
    {{" (*) "}, {" (*) "}, true, "emoticon-star.gif", ""},
    {{" (8) "}, {" (8) "}, true, "emoticon-8.gif", ""},
    {{" (E) "}, {" (E) "}, true, "emoticon-e.gif", ""},
    {{" (M) "}, {" (M) "}, true, "emoticon-m.gif", ""},
    {{" /I\\ "}, {" /I\\ "}, true, "icon-info.gif", ""},
    {{" /W\\ "}, {" /W\\ "}, true, "icon-warning.gif", ""},
    {{" /S\\ "}, {" /S\\ "}, true, "icon-error.gif", ""},
};

// Contains: as in the block stage above.

}  // namespace emoticons_local
using namespace emoticons_local;

int DetectEmoticon(std::string_view text, const PageSettings& settings) {
  if (!settings.Emoticons) return 0;
  // Every detection text begins with one of these pairs; most texts hold none.
  if (!Contains(text, " :") && !Contains(text, " ;") && !Contains(text, " (") &&
      !Contains(text, " /")) {
    return 0;
  }
  const std::string upper = ToUpperAscii(text);
  for (int row = 0; row < kEmoticonCount; ++row) {
    for (std::string_view detect : kEmoticons[row].detect) {
      if (!detect.empty() && Contains(upper, detect)) return row + 1;
    }
  }
  return 0;
}

std::string ReplaceEmoticon(std::string_view text, int code, const PageSettings& settings) {
  if (code < 1 || code > kEmoticonCount) return std::string(text);
  const Emoticon& row = kEmoticons[code - 1];
  std::string tag = "<img src=\"";
  tag += settings.IconPath;
  tag += row.file;
  tag += "\" width=\"14\" height=\"12\" alt=\"";
  tag += row.alt;
  tag += "\">";
  std::string out(text);
  for (std::string_view replace : row.replace) {
    if (replace.empty()) continue;
    out = row.anyCase ? ReplaceFirstNoCase(out, replace, tag) : ReplaceFirst(out, replace, tag);
  }
  return out;
}

// ***  links  ***
// bare and bracketed links, and attachment icons.
//
// The inline scanner hands over a line as soon as a link prefix completes;
// the renderers find where the link ends, write its HTML and say which
// character of the line it consumed last. Every search starts at the prefix
// and ends at the last consumed character (or the end of the line, which
// ends the scan), so links cost time in proportion to what they consume.
namespace links_local {

// The bytes that end a bare link's URL.
struct StopSet {
  bool stops[256];
  constexpr StopSet() : stops() {
    for (unsigned char c : {'\n', '\r', ' ', '"', '(', ')', '<', '>', '[', ']', '`', '{', '}'}) {
      stops[c] = true;
    }
  }
  bool operator()(char c) const { return stops[static_cast<unsigned char>(c)]; }
};
constexpr StopSet kUrlStop;

// File-type icons, first extension found anywhere in the target wins.
constexpr std::string_view kIconExtensions[] = {
    ".zip", ".pdf", ".doc",  ".xls", ".wav", ".txt", ".ppt",
    ".mov", ".mp3", ".mpeg", ".mpg", ".gz",  ".chm", ".avi",
};

void AppendHref(std::string& html, std::string_view scheme, std::string_view rest,
                std::string_view suffix) {
  html += "<a href=\"";
  reference::AppendQuoteEscaped(html, scheme);
  reference::AppendQuoteEscaped(html, rest);
  html += suffix;
  html += "\">";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::LowerAscii(a[i]) != text::LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace links_local
using namespace links_local;

void AppendQuoteEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
}

bool PointsAtOwnServer(std::string_view rest, std::string_view serverName) {
  if (serverName.empty() || rest.size() < serverName.size()) return false;
  if (!EqualNoCase(rest.substr(0, serverName.size()), serverName)) return false;
  if (rest.size() > serverName.size()) {
    const char next = rest[serverName.size()];
    if (next != '/' && next != ':' && next != '?' && next != '#') return false;
  }
  // "user@host" names another host than the one it seems to.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  return host.find('@') == std::string_view::npos;
}

std::string AddAttachmentIcon(std::string linkText, std::string_view target,
                              const PageSettings& settings) {
  const std::string lower = ToLowerAscii(target);
  if (lower.find('.') == std::string::npos) return linkText;
  std::string icon;
  for (std::string_view extension : kIconExtensions) {
    if (lower.find(extension) == std::string::npos) continue;
    icon = "<img src=\"";
    icon += settings.IconPath;
    icon += extension.substr(1);
    icon += ".gif\" width=\"14\" height=\"12\" alt=\"\">";
    break;
  }
  if (settings.AttachmentIcons == 1) return linkText + " " + icon;
  if (settings.AttachmentIcons == 2) return icon + " " + linkText;
  return linkText;
}

RenderedLink RenderBareLink(std::string_view line, std::size_t start, std::size_t prefixLength,
                            const PageSettings& settings) {
  const std::size_t restAt = start + prefixLength;
  std::size_t end = restAt;  // one past the URL's last character
  while (end < line.size() && !kUrlStop(line[end])) ++end;
  const std::string_view scheme = line.substr(start, prefixLength);
  const std::string_view rest = line.substr(restAt, end - restAt);

  RenderedLink link;
  link.last = end - 1;
  std::string& html = link.html;
  if (settings.UnderlineLinks) {
    html += "<u>";
    html += scheme;
    html += rest;
    html += "</u>";
    return link;
  }
  const bool own = reference::PointsAtOwnServer(rest, settings.ServerName);
  AppendHref(html, scheme, rest, own ? std::string_view(settings.SessionSuffix) : "");
  html += scheme;
  html += rest;
  html += "</a>";
  return link;
}

RenderedLink RenderBracketLink(std::string_view line, std::size_t start, std::size_t prefixLength,
                               const PageSettings& settings) {
  const std::size_t restAt = start + prefixLength;
  // The URL ends before the first space, "]" or "<" (a "<" can only be
  // markup added to the line, since the line's own angle brackets are
  // escaped).
  std::size_t end = restAt;
  while (end < line.size() && line[end] != ' ' && line[end] != ']' && line[end] != '<') ++end;
  std::string_view scheme = line.substr(start, prefixLength);
  std::string rest(line.substr(restAt, end - restAt));

  RenderedLink link;
  std::string linkText;
  if (end < line.size() && line[end] == ' ') {
    // Link text: after the space up to the first "]", or to the end of the line.
    const std::size_t close = line.find(']', end);
    const std::size_t textEnd = close == std::string_view::npos ? line.size() : close;
    linkText = line.substr(end + 1, textEnd - end - 1);
    link.last = textEnd;  // the "]", or one past the line, which ends its scan
  } else {
    // No link text: the link shows its URL as written, without the "[". The
    // scan goes on after a "]", or at the "<".
    linkText = line.substr(start + 1, end - start - 1);
    if (end >= line.size()) {
      link.last = line.size() - 1;
    } else {
      link.last = line[end] == ']' ? end : end - 1;
    }
  }

  std::string& html = link.html;
  if (settings.UnderlineLinks) {
    html += "<u>";
    html += linkText;
    html += "</u>";
    return link;
  }
  scheme.remove_prefix(1);  // the "["
  if (scheme == "/") {
    // A path on the own server.
    scheme = "HTTP://";
    std::string full(settings.ServerName);
    full += '/';
    full += rest;
    rest = std::move(full);
  }
  const bool suffix =
      settings.SessionIdInLinks == 1 && reference::PointsAtOwnServer(rest, settings.ServerName);
  if (settings.AttachmentIcons != 0)
    linkText = reference::AddAttachmentIcon(std::move(linkText), rest, settings);
  AppendHref(html, scheme, rest, suffix ? std::string_view(settings.SessionSuffix) : "");
  html += linkText;
  html += "</a>";
  return link;
}

}  // namespace pellora::model::reference
