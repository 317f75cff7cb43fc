// Pellora tests: the reference block stage, the converter's first,
// straightforward version of everything around the inline scanner (escaping,
// headings, rules, lists, tables, code fences, links, emoticons and the page
// settings), kept unchanged in this folder for the literal model. The
// library's versions in src/wiki/ are tuned for speed; the differential test
// holds them to the same bytes. The types are the model's own, so that the
// library's may change with its code.
#ifndef PELLORA_TESTS_MODEL_REFERENCE_STAGES_H
#define PELLORA_TESTS_MODEL_REFERENCE_STAGES_H

#include <cstddef>
#include <string>
#include <string_view>

#include <cstdint>

#include "pellora/pellora.h"

namespace pellora::model::reference {

enum ListKind : std::int32_t { NoList = 0, NumberedList = 1, BulletedList = 2 };

inline constexpr int kListCapacity = 50;
inline constexpr int kEmoticonCount = 30;
inline constexpr std::string_view kCodeOpenTag = "<pre class=\"code\">";
inline constexpr std::string_view kCodeCloseTag = "</pre>";
inline constexpr std::string_view kSessionMarker = "&SessionID=";

// The open lists, innermost last; the depth is the sum of the counters.
struct ListStack {
  std::int32_t BulletedCount = 0;
  std::int32_t NumberedCount = 0;
  ListKind Entries[kListCapacity + 1] = {};  // positions 1 to 50
};

struct ConverterState {
  bool TableOpen = false;
  bool CodeBlockOpen = false;
  ListStack Lists;
};

// What a page's conversion reads from the configuration.
struct PageSettings {
  std::string_view ServerName;
  std::string_view IconPath;
  std::string_view SessionId;
  std::uint8_t SessionIdInLinks = 0;
  std::uint8_t AttachmentIcons = 0;
  bool Emoticons = false;
  std::string_view CellClass;
  bool UnderlineLinks = false;
  std::string SessionSuffix;  // "&SessionID=" and the HTML-escaped SessionId
};

// A line after the block stage, ready for the inline scan.
struct BlockLine {
  std::string text;
  bool fenceLine = false;                 // a fence handled while a block was open
  std::size_t tagAt = std::string::npos;  // the code block's opening tag, if written here
};

// A rendered link: its HTML and the 0-based index of the last character of
// the line that it consumed.
struct RenderedLink {
  std::string html;
  std::size_t last = 0;
};

PageSettings MakePageSettings(const WikiConfig& config, std::string_view cellClass,
                              bool underlineLinks);

int OpenListCount(const ListStack& lists);
int OpenListCountOfKind(const ListStack& lists, ListKind kind);
ListKind TopListKind(const ListStack& lists);
void PushList(ListStack& lists, ListKind kind);
void PopList(ListStack& lists);
std::string CloseTopList(ListStack& lists);
std::string ListIndent(int count);
int ListLevel(std::string_view line);

struct ListItem {
  std::string text;
  int level = 0;
};
ListItem RenderBulletItem(std::string line, ListStack& lists);
ListItem RenderNumberedItem(std::string line, std::string_view marker, ListStack& lists);

std::string RenderTableLine(std::string_view line, std::string_view cellClass, bool& tableOpen);

std::string HandleCodeFence(std::string_view line, bool& codeBlockOpen, std::size_t& tagAt);
std::string_view MapCodeCharacter(char ch);

std::string EscapeAngleBrackets(std::string_view text);
std::string RenderHeadings(std::string text, bool codeBlockOpen);
std::string RenderRule(std::string text);
BlockLine RenderBlock(std::string_view line, ConverterState& state, const PageSettings& settings);

RenderedLink RenderBareLink(std::string_view line, std::size_t start, std::size_t prefixLength,
                            const PageSettings& settings);
RenderedLink RenderBracketLink(std::string_view line, std::size_t start, std::size_t prefixLength,
                               const PageSettings& settings);
bool PointsAtOwnServer(std::string_view rest, std::string_view serverName);
std::string AddAttachmentIcon(std::string linkText, std::string_view target,
                              const PageSettings& settings);
void AppendQuoteEscaped(std::string& out, std::string_view text);
void AppendHtmlEscaped(std::string& out, std::string_view text);

int DetectEmoticon(std::string_view text, const PageSettings& settings);
std::string ReplaceEmoticon(std::string_view text, int code, const PageSettings& settings);

}  // namespace pellora::model::reference

#endif  // PELLORA_TESTS_MODEL_REFERENCE_STAGES_H
