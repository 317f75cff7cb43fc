// Pellora: the converter's stages and the state carried from line to line.
//
// A page is cut into lines (converter.cpp); each line is escaped, given its
// line break and its headings, and routed once by its first characters:
// plain text goes to the inline scanner as it is, a table row to the table
// handler, every other line through the rest of the block stage (rules,
// list items, code fences, closing of lists and tables) first. See
// README.md here. ConverterState carries open lists, an open table and an
// open code block from one line to the next; a fresh one is made for every
// page.
#ifndef PELLORA_WIKI_STAGES_H
#define PELLORA_WIKI_STAGES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/pellora.h"
#include "wiki/output_buffer.h"
#include "wiki/page_settings.h"

namespace pellora::wiki {

// ***  State  ***

enum ListKind : std::int32_t { NoList = 0, NumberedList = 1, BulletedList = 2 };

inline constexpr int kListCapacity = 50;
inline constexpr int kEmoticonCount = 30;

// The open lists, innermost last. The depth is the sum of the two counters;
// entries above the depth are left over and never read.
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

// ***  Lists  ***

inline int OpenListCount(const ListStack& lists) {
  return lists.NumberedCount + lists.BulletedCount;
}
// Appends the end tag of the innermost list, indented by its kind's count,
// to out, and pops it.
void AppendCloseTopList(OutputBuffer& out, ListStack& lists);

// A list item, for a line as the block stage builds it (angle brackets
// escaped, without its line break) whose two-character marker is at
// markerAt, with only blanks before it. The item is written as what front
// receives (the end tags of the lists it closes and its own list's start
// tag), the blanks, "<li>", the line from bodyFrom, and "</li>\r\n" instead
// of its line break. A level of 0 says that the line is no item (and stays
// as it is).
struct ListItem {
  int level = 0;
  std::size_t bodyFrom = 0;
};
ListItem StartBulletItem(std::string_view line, std::size_t markerAt, ListStack& lists,
                         OutputBuffer& front);
ListItem StartNumberedItem(std::string_view line, std::size_t markerAt, ListStack& lists,
                           OutputBuffer& front);

// The markup of a line break outside a code block, which ends every line
// as the block stage sees it.
inline constexpr std::string_view kLineBreak = "<br>\r\n";

// ***  Tables  ***

// A table line written to out, for a line as the block stage builds it,
// without its line break (trimmed begins with "||"): a row (the table's
// start tag first when none is open; the blanks at the line's end and its
// break go), or, when the line does not end in "||" or is "||" or "|||"
// alone, the line itself and its break with the open table's end tag in
// front.
void AppendTableLine(OutputBuffer& out, std::string_view trimmed, const PageSettings& settings,
                     bool& tableOpen);
// The same for a row whose HTML the scanner would leave as it is (its
// markup and its cells' text hold nothing the scanner stops at), which it
// writes; false, with nothing written, for any other line.
bool AppendInertTableRow(OutputBuffer& out, std::string_view trimmed, const PageSettings& settings,
                         bool& tableOpen);

// ***  Code blocks  ***

inline constexpr std::string_view kCodeOpenTag = "<pre class=\"code\">";
inline constexpr std::string_view kCodeCloseTag = "</pre>";

// A line's code fence: the tag its fence marker becomes (empty for a line
// that begins with none) and where the rest of the line begins, after its
// leading blanks and the marker.
struct CodeFence {
  std::string_view tag;
  std::size_t restFrom = 0;
  bool opens = false;
};
CodeFence ReadCodeFence(std::string_view line);

// What one of the characters a code block maps becomes: the pound sign
// (0xA3) and the euro sign (0x80) of Windows-1252 and the double quote are
// written as entities, each padded for a fixed-size copy.
const PaddedText<16>& MapCodeCharacter(char ch);

// ***  Block stage  ***

// Writes text with "<" and ">" as "&lt;" and "&gt;" at to, which has room
// for four times its size; returns the end of what it wrote.
char* WriteAngleEscaped(char* to, std::string_view text);
// The line written to out, with its first "----" as "<HR>" and every other
// "-" removed; a line that holds no "----" as it is.
void AppendRule(OutputBuffer& out, std::string_view line);

// A line as the block stage makes it, after the end tags of the lists and
// the table it leaves and what an item puts in front of itself: lead (the
// blanks before an item's marker), tag ("<li>" or a code block's tag), body
// and end (the line break, or the item's end tag).
struct LineParts {
  std::string_view lead, tag, body, end;
};

// A run of "=" in a line, [from, to), with a space before or after it: a
// heading's opening marker ("=" and a space) ends such a run, a closing
// marker (a space and "=") begins one.
struct EqualsRun {
  std::size_t from, to;
  bool spaceBefore, spaceAfter;
};

// Notes in runs the run of "=" that begins at text[at], in a line that
// begins at text[lineFrom], when a space stands before or after it; size is
// the end of what may be read, where a line ends at the latest (a line ends
// at no "=" and no space). Returns where the run ends.
std::size_t NoteEqualsRun(std::vector<EqualsRun>& runs, const char* text, std::size_t lineFrom,
                          std::size_t at, std::size_t size);

// The memories a page's lines are written into, kept from line to line and
// never cleared: each is written before it is read, and each holds one kind
// of text, so no handler writes where another's text still stands.
struct LineMemory {
  OutputBuffer escaped;               // the line with "<" and ">" escaped
  OutputBuffer headed[2];             // the line with its headings (two for several levels)
  OutputBuffer code;                  // a line inside a code block, written whole
  OutputBuffer row;                   // a table row or a rule
  OutputBuffer closing;               // the end tags of the lists and the table the line leaves
  OutputBuffer front;                 // what an item puts in front of itself
  std::vector<EqualsRun> equalsRuns;  // the line's, where a heading's markers can be
};

// A line after the block stage, ready for the inline scanner. Inside a code
// block it is written whole into memory.code; outside one it stays in its
// parts (memory.closing, memory.front, then parts), which the driver writes
// one after the other, the scanner reading only the body and its end.
struct BlockLine {
  bool fenceLine = false;                 // a fence handled while a block was open
  std::size_t tagAt = std::string::npos;  // the code block's opening tag, if written here
  LineParts parts;
};

// The headings of the five levels applied to a line outside a code block
// (without its line break), as it becomes once escaped when it holds angle
// brackets, memory.equalsRuns holding the line's runs as its search noted
// them: that text with its headings is written once into memory.headed, in
// turn into both when several levels apply; the view returned is the text,
// empty when no level applies. No level's trial text is built.
std::string_view ApplyHeadings(std::string_view line, bool angleBrackets, LineMemory& memory);

// The handler the block stage routes a line to by the first two characters
// after its leading blanks, as the line stands once escaped and given its
// line break; inside a code block only the fences count.
enum class BlockRoute { Text, Table, Rule, BulletItem, NumberedItem, Fence };
inline BlockRoute RouteOf(char m0, char m1, bool codeBlockOpen) {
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

// What a line holds that the block stage must look for: angle brackets to
// escape, and equals signs that may make a heading. False only when it
// holds none, or for the equals signs fewer than two (a heading's opening
// marker and its closing marker each hold at least one, and the opening's
// are gone when the closing is looked for) or inside a code block.
struct LineMarks {
  bool angleBrackets = true;
  bool equalsSigns = true;
};

// The rest of the block stage for a line that needs more than escaping,
// headings and the table handler: body is the line escaped, with any
// headings and without its line break (which is kLineBreak), markerAt the
// index of its first character after leading blanks and route where that
// and the next send it. The result is the line in its parts, and inside a
// code block (as the state is after the line) the line written whole.
void RenderBlockInto(std::string_view body, std::size_t markerAt, BlockRoute route,
                     ConverterState& state, const PageSettings& settings, LineMemory& memory,
                     BlockLine& result);

// ***  Inline scanner  ***

// Scans one line outside a code block and appends its HTML to out: its
// body, then its end (the line break's markup or an item's end tag, or
// nothing). The end begins with "<" and holds no character the scanner acts
// on, so it only follows the body, unless a bracketed link's text runs to
// the end of the body and takes it in.
void ScanInlineText(std::string_view body, const PageSettings& settings, OutputBuffer& out,
                    std::string_view end = {});
// Whether the scanner would stop anywhere in text, taken as if after a
// character that completes nothing: when it would not, it copies the text
// unchanged, and so any text of the same kind put between markup that
// begins with "<" and ends with ">" (nothing before or after such a
// character can complete anything across it).
bool HoldsTrigger(std::string_view text, const PageSettings& settings);
// The same for a line inside a code block: fenceLine maps its first 18
// characters too, and the opening tag at tagAt (npos for none) is not mapped.
void ScanCodeText(std::string_view text, bool fenceLine, std::size_t tagAt, OutputBuffer& out);

// ***  Links  ***

inline constexpr std::string_view kSessionMarker = "&SessionID=";

// Links written into out; start is the 0-based index of the prefix in line,
// prefixLength its length. They return the index of the last character of
// the line that the link consumed.
std::size_t AppendBareLink(OutputBuffer& out, std::string_view line, std::size_t start,
                           std::size_t prefixLength, const PageSettings& settings);
std::size_t AppendBracketLink(OutputBuffer& out, std::string_view line, std::size_t start,
                              std::size_t prefixLength, const PageSettings& settings,
                              std::string_view tail = {});

// Whether a link target, without its scheme, points at the own server: it
// begins with the server name (case folded), followed by its end or one of
// "/:?#", and its host part holds no "@".
bool PointsAtOwnServer(std::string_view rest, std::string_view serverName);

inline constexpr std::string_view kRootLinkHead = "<a href=\"HTTP://";
inline constexpr std::size_t kRootLinkHeadSize = kRootLinkHead.size();

// Fills the settings' RootLink fields from the others, the anchor's start
// written into out, which has room for it (16 characters and six for each of
// the server name's).
void SetRootLinks(RecordFields& settings, OutputBuffer& out);

// Writes text with each double quote as "&quot;".
void AppendQuoteEscaped(OutputBuffer& out, std::string_view text);

// ***  Emoticons  ***

// An emoticon's detection text ending a text: its row (1 to 30, 0 for none)
// and its length. Every detection text begins and ends with a space, and the
// scanner asks at each space that may end one, so what it gathered since its
// last flush holds no other (each would have been replaced at its own end).
// Letters match in either case, as the replacement texts of each row cover.
struct EmoticonMatch {
  int code = 0;
  std::size_t length = 0;
};
EmoticonMatch EmoticonEndingAt(std::string_view text);
// Replaces the emoticon that what out holds from `from` on ends with (match)
// by its image tag, the icon path before its file.
void ReplaceEmoticonAtEnd(OutputBuffer& out, std::size_t from, EmoticonMatch match,
                          const PageSettings& settings);

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_STAGES_H
