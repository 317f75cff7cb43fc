// Pellora tests: the reference block stage, the converter's first,
// straightforward version of everything around the inline scanner (escaping,
// headings, rules, lists, tables, code fences, links, emoticons and the page
// settings), kept unchanged in this folder for the literal model. The
// library's versions in src/wiki/ are tuned for speed; the differential test
// holds them to the same bytes. The state types are the library's own.
#ifndef PELLORA_TESTS_MODEL_REFERENCE_STAGES_H
#define PELLORA_TESTS_MODEL_REFERENCE_STAGES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "wiki/stages.h"

namespace pellora::model::reference {

using wiki::BlockLine;
using wiki::BulletedList;
using wiki::ConverterState;
using wiki::kCodeCloseTag;
using wiki::kCodeOpenTag;
using wiki::kEmoticonCount;
using wiki::kListCapacity;
using wiki::kSessionMarker;
using wiki::ListKind;
using wiki::ListStack;
using wiki::NoList;
using wiki::NumberedList;
using wiki::PageSettings;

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
RenderedLink RenderBracketLink(std::string_view line, std::size_t start,
                               std::size_t prefixLength, const PageSettings& settings);
bool PointsAtOwnServer(std::string_view rest, std::string_view serverName);
std::string AddAttachmentIcon(std::string linkText, std::string_view target,
                              const PageSettings& settings);
void AppendQuoteEscaped(std::string& out, std::string_view text);
void AppendHtmlEscaped(std::string& out, std::string_view text);

int DetectEmoticon(std::string_view text, const PageSettings& settings);
std::string ReplaceEmoticon(std::string_view text, int code, const PageSettings& settings);

}  // namespace pellora::model::reference

#endif  // PELLORA_TESTS_MODEL_REFERENCE_STAGES_H
