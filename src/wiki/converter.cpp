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
std::string ConvertPage(std::string_view page, const WikiConfig& config, std::string_view cellClass,
                        bool underlineLinks);
std::size_t ConvertPageInto(std::string_view page, const WikiConfig& config,
                            std::string_view cellClass, bool underlineLinks, char* output,
                            std::size_t outputSize);
void ConvertPageOver(char* pageBuffer, const WikiConfig& config, std::string_view cellClass,
                     bool underlineLinks);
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

// Memory for the text of a line, kept from line to line.
class LineBuffer {
 public:
  // Memory for a table row, kept at its size from row to row.
  OutputBuffer& Row() { return row_; }

  // The line with "<" and ">" escaped, then "<br>\r\n".
  std::string_view Escaped(std::string_view line, bool angleBrackets) {
    const std::size_t n = line.size();
    char* const begin = Reserve((angleBrackets ? 4 * n : n) + kBreak.size());
    char* at = begin;
    if (!angleBrackets) {
      if (n > 0) std::memcpy(at, line.data(), n);
      at += n;
    } else {
      at = WriteAngleEscaped(at, line);
    }
    std::memcpy(at, kBreak.data(), kBreak.size());
    size_ = static_cast<std::size_t>(at + kBreak.size() - begin);
    return {begin, size_};
  }

  // The escaped line with CR LF for its line break, as inside a code block.
  std::string_view WithoutBreakTag() {
    char* const end = data_.get() + size_ - kBreak.size();
    end[0] = '\r';
    end[1] = '\n';
    return {data_.get(), size_ - kBreak.size() + 2};
  }

 private:
  static constexpr std::string_view kBreak = kLineBreak;

  char* Reserve(std::size_t n) {
    if (n > capacity_) {
      capacity_ = n > 2 * capacity_ ? n : 2 * capacity_;
      data_.reset(new char[capacity_]);  // not cleared: written before it is read
    }
    return data_.get();
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  OutputBuffer row_;
};

// A table line with no list open, from its first "||" on: scanned from row
// memory, or, as a row that the scanner would leave as it is, written by
// the table handler straight into the output.
void WriteTableLine(std::string_view trimmed, ConverterState& state, const PageSettings& settings,
                    LineBuffer& direct, OutputBuffer& out) {
  if (AppendInertTableRow(out, trimmed, settings, state.TableOpen)) return;
  OutputBuffer& row = direct.Row();
  row.Clear();
  AppendTableLine(row, trimmed, settings, state.TableOpen);
  ScanInlineText(row.View(0), settings, out);
}

void RenderLine(std::string_view line, LineMarks marks, ConverterState& state,
                const PageSettings& settings, BlockLine& block, LineBuffer& direct,
                OutputBuffer& out) {
  const bool codeOpen = state.CodeBlockOpen;
  if (line.empty() && !codeOpen && !state.TableOpen && OpenListCount(state.Lists) == 0) {
    out += "<br>\r\n";  // what the whole converter makes of an empty line here
    return;
  }
  // The line escaped and given its line break, then its headings (which may
  // change its first characters): the text its route is read from. A line
  // with no angle bracket and no heading is that text as it stands in the
  // page, followed by the line break's markup: it is read in place, in two
  // parts, as long as no handler needs it whole. A line with headings is
  // written with them, escaped, once.
  const std::string_view headed = !codeOpen && marks.equalsSigns
                                      ? ApplyHeadings(line, marks.angleBrackets, block)
                                      : std::string_view();
  const bool inPlace = !marks.angleBrackets && headed.empty();
  std::string_view text = !headed.empty() ? headed : inPlace ? line : direct.Escaped(line, true);
  const std::string_view tail = inPlace ? kLineBreak : std::string_view();
  const auto at = [&text, &tail](std::size_t k) {
    return k < text.size() ? text[k] : tail[k - text.size()];
  };
  // The text ends in its line break, which is not blank: two characters are
  // there from the first that is not, mostly both in the text itself.
  std::size_t markerAt = 0;
  while (markerAt < text.size() && text::IsBlank(text[markerAt])) ++markerAt;
  const BlockRoute route = markerAt + 1 < text.size()
                               ? RouteOf(text[markerAt], text[markerAt + 1], codeOpen)
                               : RouteOf(at(markerAt), at(markerAt + 1), codeOpen);

  // Most lines are text in a paragraph or in a code block: with nothing open
  // that they would close and no block marker, the text is what the scanner
  // gets (inside a code block with CR LF for its line break).
  const bool listsOpen = OpenListCount(state.Lists) > 0;
  if (route == BlockRoute::Text && !state.TableOpen && !listsOpen) {
    if (codeOpen && inPlace) {
      ScanCodeText(text, false, std::string_view::npos, out);
      out += "\r\n";
    } else if (codeOpen) {
      ScanCodeText(direct.WithoutBreakTag(), false, std::string_view::npos, out);
    } else {
      ScanInlineText(text, settings, out, tail);
    }
    return;
  }
  // The other routes take the text without its line break, where it stands.
  const std::string_view body = inPlace ? text : text.substr(0, text.size() - kLineBreak.size());
  // A table line with no list open (outside a code block, which is the only
  // way to the table route): the row and nothing in front of it.
  if (route == BlockRoute::Table && !listsOpen) {
    WriteTableLine(body.substr(markerAt), state, settings, direct, out);
    return;
  }
  RenderBlockInto(body, markerAt, route, state, settings, block);
  if (state.CodeBlockOpen) {
    ScanCodeText(block.text, block.fenceLine, block.tagAt, out);
    return;
  }
  // What stands before the body is markup of the block stage (end tags,
  // start tags, an item's blanks) that ends in ">" or a line break: nothing
  // in it completes a marker, and no marker of the body begins in it, so
  // the scanner reads only the body, with the line's end as its tail.
  const LineParts& parts = block.parts;
  out += block.closing.View(0);
  out += block.front.View(0);
  out += parts.lead;
  out += parts.tag;
  ScanInlineText(parts.body, settings, out, parts.end);
}

}  // namespace

namespace {

void ConvertLines(std::string_view page, const PageSettings& settings, OutputBuffer& out) {
  ConverterState state;
  BlockLine block;
  LineBuffer direct;
  block.equalsRuns.reserve(16);  // room for the runs of most lines
  const char* const data = page.data();
  const std::size_t size = page.size();
  // Each line is searched once, for its end and for what the block stage
  // needs to know of it on the way: its angle brackets, and its runs of "="
  // for the headings.
  std::size_t from = 0;
  while (from < size) {
    LineMarks marks{false, false};
    std::size_t equals = 0;
    std::size_t at = FindLineStop(data, from, size);
    for (; at < size; at = FindLineStop(data, at + 1, size)) {
      const char c = data[at];
      if (c == '\r' || c == '\n') break;
      if (c == '=' && !state.CodeBlockOpen) {
        // A heading's "=" (outside a code block); the runs noted until the
        // first are an earlier line's.
        if (equals == 0) block.equalsRuns.clear();
        const std::size_t end = NoteEqualsRun(block.equalsRuns, data, from, at, size);
        equals += end - at;
        at = end - 1;  // the search goes on after the run
      } else if (c == '<' || c == '>') {
        marks.angleBrackets = true;
      }
    }
    marks.equalsSigns = equals >= 2;
    // The line without its line break.
    RenderLine(page.substr(from, at - from), marks, state, settings, block, direct, out);
    if (at < size && data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') ++at;
    from = at + 1;
  }

  while (OpenListCount(state.Lists) > 0) {
    out += "\r\n";
    AppendCloseTopList(out, state.Lists);
  }
  if (state.TableOpen) out += "</table>";
  if (state.CodeBlockOpen) out += "</pre>";
}

}  // namespace

std::string ConvertPage(std::string_view page, const WikiConfig& config, std::string_view cellClass,
                        bool underlineLinks) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) return wiki_sse2::ConvertPage(page, config, cellClass, underlineLinks);
#endif
  page = page.substr(0, page.find('\0'));
  if (page.empty()) return std::string(kEmptyPageHtml);
  cellClass = cellClass.substr(0, cellClass.find('\0'));

  const PageSettings settings = MakePageSettings(config, cellClass, underlineLinks);
  // Most pages' HTML is at most half as long again; longer HTML grows it.
  OutputBuffer out(page.size() + page.size() / 2 + 64);
  ConvertLines(page, settings, out);
  return out.ToString();  // the one copy, into the string the interface returns
}

void ConvertPageOver(char* pageBuffer, const WikiConfig& config, std::string_view cellClass,
                     bool underlineLinks) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) return wiki_sse2::ConvertPageOver(pageBuffer, config, cellClass, underlineLinks);
#endif
  const std::string_view page = text::ReadCallerBuffer(pageBuffer);
  if (page.empty()) {
    std::memcpy(pageBuffer, kEmptyPageHtml.data(), kEmptyPageHtml.size());
    pageBuffer[kEmptyPageHtml.size()] = '\0';
    return;
  }
  cellClass = cellClass.substr(0, cellClass.find('\0'));
  OutputBuffer out(page.size() + page.size() / 2 + 64);
  ConvertLines(page, MakePageSettings(config, cellClass, underlineLinks), out);
  std::memcpy(pageBuffer, out.Data(), out.Size());  // the one copy, over the page
  pageBuffer[out.Size()] = '\0';
}

std::size_t ConvertPageInto(std::string_view page, const WikiConfig& config,
                            std::string_view cellClass, bool underlineLinks, char* output,
                            std::size_t outputSize) {
#if defined(PELLORA_WIKI_DISPATCH)
  if (HasSse2()) {
    return wiki_sse2::ConvertPageInto(page, config, cellClass, underlineLinks, output, outputSize);
  }
#endif
  page = page.substr(0, page.find('\0'));
  cellClass = cellClass.substr(0, cellClass.find('\0'));
  // The HTML goes straight into the caller's memory while it fits, leaving
  // room for the zero byte, unless that memory holds the page, which is read
  // as the HTML is written.
  const std::uintptr_t pageFrom = reinterpret_cast<std::uintptr_t>(page.data());
  const std::uintptr_t outputFrom = reinterpret_cast<std::uintptr_t>(output);
  const bool overlaps = outputSize > 0 && outputFrom < pageFrom + page.size() + 1 &&
                        pageFrom < outputFrom + outputSize;
  OutputBuffer out = overlaps || outputSize == 0 ? OutputBuffer(page.size() + page.size() / 2 + 64)
                                                 : OutputBuffer(output, outputSize - 1);
  if (page.empty()) {
    out += kEmptyPageHtml;
  } else {
    ConvertLines(page, MakePageSettings(config, cellClass, underlineLinks), out);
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

}  // namespace pellora::wiki
