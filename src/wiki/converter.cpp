// Pellora: the page driver.
//
// Cuts the page into lines at every line break (CR LF, lone CR, lone LF),
// prepares and routes each line once (RenderLine: escaping, line break,
// headings, route; plain text straight to the scanner, rows to the table
// handler, the rest through the block stage first) and closes at the end of
// the page whatever is still open. Lines are joined with nothing between
// them: each rendered line carries its own line break. A page that ends in a
// line break has no empty last line. README.md here describes the stages.
#include "wiki/converter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/output_buffer.h"
#include "wiki/stages.h"

#if defined(PELLORA_WIKI_DISPATCH)
#include <cpuid.h>

// The same converter compiled with SSE2 (the 32-bit DLL's build, see
// cmake/PelloraWindows.cmake): this portable one hands each page to it when
// the processor has SSE2.
namespace pellora::wiki_sse2 {
using conversion::PageSettings;
std::string ConvertPage(std::string_view page, const PageSettings& settings);
std::size_t ConvertTextInto(std::string_view page, const PageSettings& settings, char* output,
                            std::size_t outputSize);
void ConvertPageOver(char* pageBuffer, const PageSettings& settings);
}  // namespace pellora::wiki_sse2

namespace {

bool HasSse2() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
  }();
  return has;
}

}  // namespace
#endif

namespace pellora::wiki {

namespace {

// The line with "<" and ">" escaped, in line memory.
std::string_view Escaped(std::string_view line, OutputBuffer& memory) {
  memory.Clear();
  memory.Commit(WriteAngleEscaped(memory.Claim(4 * line.size()), line));
  return memory.View(0);
}

// A table line with no list open, from its first "||" on: scanned from row
// memory, or, as a row that the scanner would leave as it is, written by
// the table handler straight into the output.
void WriteTableLine(std::string_view trimmed, ConverterState& state, const PageSettings& settings,
                    OutputBuffer& row, OutputBuffer& out) {
  if (AppendInertTableRow(out, trimmed, settings, state.TableOpen)) return;
  row.Clear();
  AppendTableLine(row, trimmed, settings, state.TableOpen);
  ScanInlineText(row.View(0), settings, out);
}

// The characters a line's route may depend on in its first place: the
// blanks before a marker and the first characters of the markers.
struct BlockStarts {
  bool of[256] = {};
  constexpr BlockStarts() {
    for (int c = 0; c <= ' '; ++c) of[c] = true;
    for (unsigned char c : {'|', '-', '*', '{', '&', '}'}) of[c] = true;
  }
};
constexpr BlockStarts kMayBeginBlock;

// Whether an item of a kind whose marker is at markerAt, after spaces only,
// is at the depth of the open lists, all of them of its kind (the item's
// level is its leading spaces halved).
bool ContinuesList(std::string_view body, std::size_t markerAt, const ListStack& lists,
                   ListKind kind) {
  const auto level = static_cast<std::int32_t>(markerAt / 2);
  const std::int32_t own = kind == BulletedList ? lists.BulletedCount : lists.NumberedCount;
  const std::int32_t other = kind == BulletedList ? lists.NumberedCount : lists.BulletedCount;
  if (level == 0 || own != level || other != 0) return false;
  for (std::size_t k = 0; k < markerAt; ++k) {
    if (body[k] != ' ') return false;
  }
  return true;
}

// Where the text of a numbered item whose marker is at markerAt begins, or
// 0 when its marker's character makes it no item (only a digit or an ASCII
// letter does): after the marker and a start number right behind it ("#"
// and decimal digits).
std::size_t NumberedItemText(std::string_view body, std::size_t markerAt) {
  const char first = body[markerAt];
  const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  if (!letter && !(first >= '0' && first <= '9')) return 0;
  const std::size_t behind = markerAt + 2;
  if (behind >= body.size() || body[behind] != '#') return behind;
  std::size_t end = behind + 1;
  while (end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
  return end > behind + 1 ? end : behind;
}

// The route of a line (its body; its end is the line break, which is not
// blank) and the index of its first character after leading blanks.
BlockRoute ReadRoute(std::string_view body, bool codeOpen, std::size_t& markerAt) {
  const auto at = [body](std::size_t k) {
    return k < body.size() ? body[k] : kLineBreak[k - body.size()];
  };
  markerAt = 0;
  while (markerAt < body.size() && text::IsBlank(body[markerAt])) ++markerAt;
  return markerAt + 1 < body.size() ? RouteOf(body[markerAt], body[markerAt + 1], codeOpen)
                                    : RouteOf(at(markerAt), at(markerAt + 1), codeOpen);
}

void RenderLine(std::string_view line, LineMarks marks, ConverterState& state,
                const PageSettings& settings, LineMemory& memory, OutputBuffer& out) {
  const bool codeOpen = state.CodeBlockOpen;
  if (line.empty() && !codeOpen && !state.TableOpen && OpenListCount(state.Lists) == 0) {
    out += kLineBreak;  // what the whole converter makes of an empty line here
    return;
  }
  // The line's body: the line escaped, then given its headings (which may
  // change its first characters), the text its route is read from. A line
  // with no angle bracket and no heading is read where it stands in the
  // page; a line with headings is written with them, escaped, once. Its end
  // is the line break's markup.
  const std::string_view headed = !codeOpen && marks.equalsSigns
                                      ? ApplyHeadings(line, marks.angleBrackets, memory)
                                      : std::string_view();
  const std::string_view body = !headed.empty()       ? headed
                                : marks.angleBrackets ? Escaped(line, memory.escaped)
                                                      : line;
  // A line whose first character begins no block marker and is no blank,
  // and whose second is no ".", is text: told by one look-up.
  std::size_t markerAt = 0;
  const bool plain = !body.empty() && !kMayBeginBlock.of[static_cast<unsigned char>(body[0])] &&
                     (body.size() < 2 || body[1] != '.');
  const BlockRoute route = plain ? BlockRoute::Text : ReadRoute(body, codeOpen, markerAt);

  // Most lines are text in a paragraph or in a code block: with nothing open
  // that they would close and no block marker, the body is what the scanner
  // gets (inside a code block with CR LF for its line break).
  const bool listsOpen = OpenListCount(state.Lists) > 0;
  if (route == BlockRoute::Text && !state.TableOpen && !listsOpen) {
    if (codeOpen) {
      ScanCodeText(body, false, std::string_view::npos, out);
      out += "\r\n";
    } else {
      ScanInlineText(body, settings, out, kLineBreak);
    }
    return;
  }
  // A table line with no list open (outside a code block, which is the only
  // way to the table route): the row and nothing in front of it.
  if (route == BlockRoute::Table && !listsOpen) {
    WriteTableLine(body.substr(markerAt), state, settings, memory.row, out);
    return;
  }
  // An item of the list open at its level, with only lists of its kind
  // open and no table: it opens and closes nothing, and is its blanks,
  // "<li>" and its text.
  if (!state.TableOpen) {
    std::size_t textFrom = 0;
    if (route == BlockRoute::BulletItem &&
        ContinuesList(body, markerAt, state.Lists, BulletedList)) {
      textFrom = markerAt + 2;
    } else if (route == BlockRoute::NumberedItem &&
               ContinuesList(body, markerAt, state.Lists, NumberedList)) {
      textFrom = NumberedItemText(body, markerAt);
    }
    if (textFrom != 0) {
      out += body.substr(0, markerAt);
      out += "<li>";
      ScanInlineText(body.substr(textFrom), settings, out, "</li>\r\n");
      return;
    }
  }
  BlockLine block;
  RenderBlockInto(body, markerAt, route, state, settings, memory, block);
  if (state.CodeBlockOpen) {
    ScanCodeText(memory.code.View(0), block.fenceLine, block.tagAt, out);
    return;
  }
  // What stands before the body is markup of the block stage (end tags,
  // start tags, an item's blanks) that ends in ">" or a line break: nothing
  // in it completes a marker, and no marker of the body begins in it, so
  // the scanner reads only the body, with the line's end after it.
  const LineParts& parts = block.parts;
  out += memory.closing.View(0);
  out += memory.front.View(0);
  out += parts.lead;
  out += parts.tag;
  ScanInlineText(parts.body, settings, out, parts.end);
}

// The search of a line for its end, noting on the way what the block stage
// needs to know of it: its angle brackets, and outside a code block its
// runs of "=" for the headings. Returns the index of the line's break (or
// the page's end).
std::size_t FindLineEnd(const char* data, std::size_t from, std::size_t size, bool codeOpen,
                        LineMarks& marks, std::vector<EqualsRun>& runs) {
  marks = {false, false};
  std::size_t equals = 0;
  std::size_t at = FindLineStop(data, from, size);
  for (; at < size; at = FindLineStop(data, at + 1, size)) {
    const char c = data[at];
    if (c == '\r' || c == '\n') break;
    if (c == '=' && !codeOpen) {
      // A heading's "="; the runs noted until the first are an earlier line's.
      if (equals == 0) runs.clear();
      const std::size_t end = NoteEqualsRun(runs, data, from, at, size);
      equals += end - at;
      at = end - 1;  // the search goes on after the run
    } else if (c == '<' || c == '>') {
      marks.angleBrackets = true;
    }
  }
  marks.equalsSigns = equals >= 2;
  return at;
}

// Where the last `lines` lines of page begin, 0 when it has no more. A line
// begins at the page's start and after every line break (LF, CR LF, a lone
// CR) that does not end the page.
std::size_t StartOfLastLines(std::string_view page, std::size_t lines) {
  const char* const data = page.data();
  const std::size_t size = page.size();
  // Whether a line begins after the character at p, which is CR or LF.
  const auto beginsAfter = [data, size](std::size_t p) {
    return p + 1 < size && (data[p] == '\n' || data[p + 1] != '\n');
  };
  std::size_t i = size;
  for (; i >= 16; i -= 16) {
    for (unsigned breaks = MaskOfSixteen<'\r', '\n'>(data + i - 16); breaks != 0;) {
      const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(breaks));
      breaks &= ~(1u << bit);
      const std::size_t p = i - 16 + bit;
      if (beginsAfter(p) && --lines == 0) return p + 1;
    }
  }
  for (; i > 0; --i) {
    const char c = data[i - 1];
    if ((c == '\r' || c == '\n') && beginsAfter(i - 1) && --lines == 0) return i;
  }
  return 0;
}

}  // namespace

void ConvertInto(std::string_view page, const PageSettings& settings, OutputBuffer& out) {
  if (page.empty()) {
    out += kEmptyPageHtml;
    return;
  }
  ConverterState state;
  LineMemory memory;
  memory.equalsRuns.reserve(16);  // room for the runs of most lines
  const char* const data = page.data();
  const std::size_t size = page.size();
  // In the caller's memory the last lines are written exactly: every line
  // gives at least two characters of HTML, so they overwrite all that wider
  // stores before them wrote past their pieces, and nothing after the HTML
  // is touched.
  const std::size_t exactFrom =
      out.InCallerMemory() ? StartOfLastLines(page, OutputBuffer::kStoreReach / 2) : size;
  for (std::size_t from = 0; from < size;) {
    if (from >= exactFrom) out.WriteExactly();
    LineMarks marks;
    std::size_t at = FindLineEnd(data, from, size, state.CodeBlockOpen, marks, memory.equalsRuns);
    // The line without its line break.
    RenderLine(page.substr(from, at - from), marks, state, settings, memory, out);
    if (at + 1 < size && data[at] == '\r' && data[at + 1] == '\n') ++at;
    from = at + 1;
  }
  while (OpenListCount(state.Lists) > 0) {
    out += "\r\n";
    AppendCloseTopList(out, state.Lists);
  }
  if (state.TableOpen) out += "</table>";
  if (state.CodeBlockOpen) out += kCodeCloseTag;
}

namespace {

// The page up to its first zero byte, as in a caller's buffer.
std::string_view ReadPage(std::string_view page) { return page.substr(0, page.find('\0')); }

// Heap memory for a page's HTML: most pages' HTML is at most half as long
// again; longer HTML grows it.
std::size_t FirstCapacity(std::string_view page) { return page.size() + page.size() / 2 + 64; }

}  // namespace

std::string ConvertPage(std::string_view page, const PageSettings& settings) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) return wiki_sse2::ConvertPage(page, settings);
#endif
  page = ReadPage(page);
  if (page.empty()) return std::string(kEmptyPageHtml);
  OutputBuffer out(FirstCapacity(page));
  ConvertInto(page, settings, out);
  return out.ToString();  // the one copy, into the string the interface returns
}

void ConvertPageOver(char* pageBuffer, const PageSettings& settings) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) return wiki_sse2::ConvertPageOver(pageBuffer, settings);
#endif
  const std::string_view page = text::ReadCallerBuffer(pageBuffer);
  OutputBuffer out(FirstCapacity(page));
  if (page.empty()) {
    out += kEmptyPageHtml;
  } else {
    ConvertInto(page, settings, out);
  }
  std::memcpy(pageBuffer, out.Data(), out.Size());  // the one copy, over the page
  pageBuffer[out.Size()] = '\0';
}

std::size_t ConvertPageInto(std::string_view page, const PageSettings& settings, char* output,
                            std::size_t outputSize) {
  return ConvertTextInto(ReadPage(page), settings, output, outputSize);
}

std::size_t ConvertTextInto(std::string_view page, const PageSettings& settings, char* output,
                            std::size_t outputSize) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) return wiki_sse2::ConvertTextInto(page, settings, output, outputSize);
#endif
  // The HTML goes straight into the caller's memory while it fits, leaving
  // room for the zero byte, unless that memory holds the page, which is read
  // as the HTML is written.
  const std::uintptr_t pageFrom = reinterpret_cast<std::uintptr_t>(page.data());
  const std::uintptr_t outputFrom = reinterpret_cast<std::uintptr_t>(output);
  const bool overlaps = outputSize > 0 && outputFrom < pageFrom + page.size() + 1 &&
                        pageFrom < outputFrom + outputSize;
  OutputBuffer out = overlaps || outputSize == 0 ? OutputBuffer(FirstCapacity(page))
                                                 : OutputBuffer(output, outputSize - 1);
  if (page.empty()) {
    out += kEmptyPageHtml;
  } else {
    ConvertInto(page, settings, out);
  }
  const std::size_t size = out.Size();
  if (outputSize > 0) {
    // What no longer fitted went to the heap: its first outputSize - 1
    // characters are copied, once.
    const std::size_t kept = size < outputSize - 1 ? size : outputSize - 1;
    if (!out.InCallerMemory()) std::memmove(output, out.Data(), kept);
    output[kept] = '\0';
  }
  return size;
}

std::string ConvertPage(std::string_view page, const WikiConfig& config, std::string_view cellClass,
                        bool underlineLinks) {
  const RecordSettings record(config);
  return ConvertPage(page, PageSettings(record, cellClass, underlineLinks));
}

std::size_t ConvertPageInto(std::string_view page, const WikiConfig& config,
                            std::string_view cellClass, bool underlineLinks, char* output,
                            std::size_t outputSize) {
  const RecordSettings record(config);
  return ConvertPageInto(page, PageSettings(record, cellClass, underlineLinks), output, outputSize);
}

void ConvertPageOver(char* pageBuffer, const WikiConfig& config, std::string_view cellClass,
                     bool underlineLinks) {
  const RecordSettings record(config);
  ConvertPageOver(pageBuffer, PageSettings(record, cellClass, underlineLinks));
}

}  // namespace pellora::wiki
