// Pellora tests: the literal model (see literal_converter.h).
#include "model/literal_converter.h"

#include <cstdint>

#include "model/reference/stages.h"
#include "model/text_helpers.h"
#include "text/text.h"

namespace pellora::model {

namespace {

using reference::PageSettings;
using text::FindText;
using text::SubText;

using Int = std::int64_t;

// LiteralScanInline takes text as its new buffer and resume as its loop index; the loop's own
// increment then moves on to the character after the link.
struct LinkResult {
  std::string text;  // replaces the buffer
  Int resume;        // 1-based position of the last character consumed
};

bool Contains(std::string_view text, std::string_view part) { return FindText(part, text) != 0; }

// There is no bounds check: position must lie between 1 and the length of the line.
char At(std::string_view line, Int position) {
  return line[static_cast<std::size_t>(position - 1)];
}

// Double quotes in url are written as entities so that none ends the attribute early; a bracketed
// target can hold one, since BracketLink does not stop there. The suffix goes in unchanged.
std::string Href(const std::string& url, std::string_view suffix) {
  std::string out = "<a href=\"";
  for (char c : url) out += c == '"' ? std::string("&quot;") : std::string(1, c);
  out += suffix;
  out += "\">";
  return out;
}

bool IsUrlStop(char c) {
  return std::string_view("\n\r \"()<>[]`{}").find(c) != std::string_view::npos;
}

LinkResult BareLink(std::string_view line, const std::string& buffer, Int position,
                    Int prefixLength, const PageSettings& s) {
  const Int length = static_cast<Int>(line.size());
  Int e = length;
  for (Int k = position + prefixLength; k <= length; ++k) {
    if (IsUrlStop(At(line, k))) {
      e = k - 1;
      break;
    }
  }
  const std::string p = SubText(line, position, prefixLength);
  const std::string r = SubText(line, position + prefixLength, e - position - prefixLength + 1);
  // The buffer ends with the prefix just completed; taking it out leaves the text that must stay
  // in front of the link.
  const std::string rest = ReplaceFirst(buffer, p, "");
  if (s.UnderlineLinks) return {rest + "<u>" + p + r + "</u>", e};
  const std::string suffix = reference::PointsAtOwnServer(r, s.ServerName) ? s.SessionSuffix : "";
  return {rest + Href(p + r, suffix) + p + r + "</a>", e};
}

LinkResult BracketLink(std::string_view line, const std::string& buffer, Int position,
                       Int prefixLength, const PageSettings& s) {
  const Int length = static_cast<Int>(line.size());
  Int stop = 0;  // the first space, "]" or "<" after the prefix
  for (Int k = position + prefixLength; k <= length && stop == 0; ++k) {
    const char c = At(line, k);
    if (c == ' ' || c == ']' || c == '<') stop = k;
  }
  Int b;
  Int resume;
  std::string linkText;
  if (stop != 0 && At(line, stop) == ' ') {
    b = stop - 1;
    const Int close = FindText("]", SubText(line, b + 1, length));
    const Int c = close == 0 ? length : b + close - 1;
    linkText = SubText(line, b + 2, c - b - 1);
    resume = c + 1;
  } else {
    // With no space, the target without its "[" doubles as link text. A closing "]" is consumed,
    // but a "<" is left for the scan to output. With neither, resume lies one past the line and
    // ends the scan.
    b = stop == 0 ? length : stop - 1;
    linkText = SubText(line, position + 1, b - position);
    resume = stop == 0 ? length + 1 : (At(line, stop) == ']' ? stop : stop - 1);
  }
  std::string p = SubText(line, position, prefixLength);
  std::string r = SubText(line, position + prefixLength, b - position - prefixLength + 1);
  // Done before "[" is dropped from p, because the buffer still holds the bracket.
  const std::string rest = ReplaceFirst(buffer, p, "");
  p = ReplaceFirst(p, "[", "");
  if (s.UnderlineLinks) return {rest + "<u>" + linkText + "</u>", resume};
  // Only the "[/" prefix comes down to "/". The server name is put in front of r here, so the
  // own-server test and the icon lookup below see the full address.
  if (p == "/") {
    p = "HTTP://";
    r = std::string(s.ServerName) + "/" + r;
  }
  const bool withSuffix = s.SessionIdInLinks == 1 && reference::PointsAtOwnServer(r, s.ServerName);
  if (s.AttachmentIcons != 0) linkText = reference::AddAttachmentIcon(linkText, r, s);
  return {rest + Href(p + r, withSuffix ? s.SessionSuffix : "") + linkText + "</a>", resume};
}

struct Prefix {
  const char* text;
  bool bracketed;
};

constexpr Prefix kPrefixes[] = {
    {"[HTTP://", true}, {"[NEWS://", true}, {"[FTP://", true}, {"[MAILTO:", true}, {"[/", true},
    {"HTTP://", false}, {"NEWS://", false}, {"FTP://", false}, {"MAILTO:", false},
};

struct ToggleRow {
  const char* marker;
  const char* open;
  const char* close;
};

// In the order of the scan's tests after bold and links; bold is index 0.
constexpr ToggleRow kToggles[] = {
    {"**", "<b>", "</b>"},     {"//", "<i>", "</i>"},     {"__", "<u>", "</u>"},
    {"^^", "<sup>", "</sup>"}, {"vv", "<sub>", "</sub>"}, {"--", "<strike>", "</strike>"},
};

// Closing order at the end of a line: bold, italic, underline, strike, sup, sub.
constexpr int kClosingOrder[] = {0, 1, 2, 5, 3, 4};

}  // namespace

// Characters gather in buffer until they complete some markup, which is replaced there and flushed
// to output. For "a**b**", the third character turns the buffer into "a<b>" and the sixth turns
// "b**" into "b</b>".
std::string LiteralScanInline(const reference::BlockLine& line, bool codeBlockOpen,
                              const PageSettings& settings) {
  const std::string& text = line.text;
  const Int n = static_cast<Int>(text.size());
  std::string output, buffer, bufferShadow;
  bool on[6] = {};
  bool markupFound = false;

  auto toggle = [&](int t) {
    buffer = ReplaceFirst(buffer, kToggles[t].marker, on[t] ? kToggles[t].close : kToggles[t].open);
    on[t] = !on[t];
    markupFound = true;
  };

  for (Int i = 1; i <= n; ++i) {
    std::string ch = SubText(text, i, 1);
    // The npos test has to stay: cast to Int, npos is -1, and positions 1 to 17 would then count
    // as inside the tag.
    const bool inTag = line.tagAt != std::string::npos && i > static_cast<Int>(line.tagAt) &&
                       i <= static_cast<Int>(line.tagAt) + 18;
    if (codeBlockOpen && (i > 18 || line.fenceLine) && !inTag) {
      ch = std::string(reference::MapCodeCharacter(ch[0]));
    }
    buffer += ch;
    bufferShadow += ToUpperAscii(ch);

    if (!codeBlockOpen) {
      bool linkHandled = false;
      // Restores an escaped code tag. markupFound stays false, so the buffer is kept and goes on
      // growing.
      if (ch == ";") {
        if (Contains(buffer, "&lt;code&gt;")) {
          buffer = ReplaceFirst(buffer, "&lt;code&gt;", "<code>");
        } else if (Contains(buffer, "&lt;/code&gt;")) {
          buffer = ReplaceFirst(buffer, "&lt;/code&gt;", "</code>");
        }
      } else if (Contains(buffer, "**")) {
        toggle(0);
      } else {
        // Links are tried before the toggles, or the "//" of an address would switch italics.
        for (const Prefix& prefix : kPrefixes) {
          if (!Contains(bufferShadow, prefix.text)) continue;
          // The prefix that the current character completed.
          const Int length = static_cast<Int>(std::string_view(prefix.text).size());
          const Int position = i - length + 1;
          const LinkResult link = prefix.bracketed
                                      ? BracketLink(text, buffer, position, length, settings)
                                      : BareLink(text, buffer, position, length, settings);
          buffer = link.text;
          // May be n + 1; the flush test below uses >= and still writes the buffer out.
          i = link.resume;
          markupFound = true;
          linkHandled = true;
          break;
        }
        if (!linkHandled) {
          bool toggled = false;
          for (int t = 1; t <= 4 && !toggled; ++t) {
            if (Contains(buffer, kToggles[t].marker)) {
              toggle(t);
              toggled = true;
            }
          }
          if (!toggled) {
            // Tried before "--", so a detected emoticon wins over strike.
            if (const int code = reference::DetectEmoticon(buffer, settings)) {
              buffer = reference::ReplaceEmoticon(buffer, code, settings);
              markupFound = true;
            } else if (Contains(buffer, "--")) {
              toggle(5);
            }
          }
        }
      }
    }
    // Clearing both buffers keeps used characters from matching again: in "***" the third star
    // starts afresh. At the end of the line an unfinished marker goes out as plain text.
    if (markupFound || i >= n) {
      output += buffer;
      buffer.clear();
      bufferShadow.clear();
      markupFound = false;
    }
  }
  // The flags are local to the call, so a style left open ends with its line.
  for (int t : kClosingOrder) {
    if (on[t]) output += kToggles[t].close;
  }
  return output;
}

// Both texts are cut at their first NUL character; a page that is empty after that gives only the
// error message.
std::string LiteralConvertPage(std::string_view page, const WikiConfig& config,
                               std::string_view cellClass, bool underlineLinks) {
  std::string rest(page.substr(0, page.find('\0')));
  if (rest.empty()) return "<br>Pellora Format Parsing Error, no content passed.<br>";
  const std::string cell(cellClass.substr(0, cellClass.find('\0')));
  const PageSettings settings = reference::MakePageSettings(config, cell, underlineLinks);
  rest = NormaliseLineBreaks(rest);
  reference::ConverterState state;
  std::string result;

  auto renderLine = [&](const std::string& line) {
    // Runs before the scan because it may change state, whose CodeBlockOpen the scan then reads.
    const reference::BlockLine block = reference::RenderBlock(line, state, settings);
    result += LiteralScanInline(block, state.CodeBlockOpen, settings);
  };
  Int p = FindText("\n", rest);
  // Taking p - 2 characters drops the newline and the character before it: "ab\r\n" has p = 4 and
  // gives "ab". A page ending in a line break leaves rest empty and adds no further line.
  while (p > 1) {
    renderLine(SubText(rest, 1, p - 2));
    rest = SubText(rest, p + 1, static_cast<Int>(rest.size()));
    p = FindText("\n", rest);
  }
  if (!rest.empty()) renderLine(rest);

  // Whatever the last line left open is closed here: lists from the top down, then the table, then
  // the code block.
  while (reference::OpenListCount(state.Lists) > 0) {
    result += "\r\n";
    result += reference::CloseTopList(state.Lists);
  }
  if (state.TableOpen) result += "</table>";
  if (state.CodeBlockOpen) result += "</pre>";
  return result;
}

}  // namespace pellora::model
