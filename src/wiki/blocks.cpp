// Pellora: the block stage of a line.
//
// Escapes a line and gives it its line break (WriteAngleEscaped, for the
// driver's line memory), notes the runs of "=" that can hold a heading's
// markers (NoteEqualsRun, for the driver's line search) and applies the
// headings, writing the line with them once, routes the line by its first two
// characters after leading blanks (RouteOf, once a line, in the driver), and
// for the lines that need more than that (RenderBlockInto): hands it to the
// rule, list or code-fence handler (or the table handler, when lists are
// open), closes the lists and the table that the line ends, and writes the
// line once, from its parts. The inline scanner runs over the result.
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

// The tags of a level of e equals signs, whose opening marker is e "=" and
// a space and whose closing marker is a space and e "=". Each is held in
// eight characters, to be copied as one piece of that size.
constexpr std::size_t kTagRoom = 8;
struct HeadingLevel {
  PaddedText<kTagRoom> open, close;
  constexpr HeadingLevel(std::string_view openTag, std::string_view closeTag)
      : open(openTag), close(closeTag) {}
  constexpr std::string_view Open() const { return open.View(); }
  constexpr std::string_view Close() const { return close.View(); }
};

// From the deepest level (five equals signs) to the first.
constexpr HeadingLevel kHeadings[] = {
    {"<H5> ", "</H5> "}, {"<H4> ", "</H4> "}, {"<H3> ", "</H3> "},
    {"<H2> ", "</H2> "}, {"<H1> ", "</H1> "},
};

char* WriteEscapedBracket(char* to, char bracket) {
  std::memcpy(to, bracket == '<' ? "&lt;" : "&gt;", 4);
  return to + 4;
}

// The sixteen characters at block written at to with "<" and ">" escaped,
// brackets being the mask of the brackets among them; returns the end of
// what was written. Sixteen more characters of the text must follow the
// block: then every run between brackets is copied as sixteen characters,
// which are read within the text and written within what its escaping
// fills (at least one character for each that follows), the characters
// past the run being overwritten by what comes next.
char* WriteBlockEscaped(char* to, const char* block, unsigned brackets) {
  std::size_t done = 0;
  while (brackets != 0) {
    const auto at = static_cast<std::size_t>(__builtin_ctz(brackets));
    brackets &= brackets - 1;
    std::memcpy(to, block + done, 16);
    to = WriteEscapedBracket(to + (at - done), block[at]);
    done = at + 1;
  }
  std::memcpy(to, block + done, 16);
  return to + (16 - done);
}

// The same for a text of any length, one run and one bracket at a time.
char* WriteRestEscaped(char* to, const char* text, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    const std::size_t at = FindAnyOf<'<', '>'>(text, i, n);
    to = OutputBuffer::CopyChars(to, text + i, at - i);
    if (at == n) break;
    to = WriteEscapedBracket(to, text[at]);
    i = at + 1;
  }
  return to;
}

}  // namespace

char* WriteAngleEscaped(char* to, std::string_view text) {
  // Blocks of sixteen characters while sixteen more follow, most of them
  // without a bracket and taken two at a time; then the rest.
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 48 <= n; i += 32) {
    const unsigned first = MaskOfSixteen<'<', '>'>(data + i);
    const unsigned second = MaskOfSixteen<'<', '>'>(data + i + 16);
    if ((first | second) == 0) {
      std::memcpy(to, data + i, 32);
      to += 32;
    } else {
      to = WriteBlockEscaped(to, data + i, first);
      to = WriteBlockEscaped(to, data + i + 16, second);
    }
  }
  if (i + 32 <= n) {
    to = WriteBlockEscaped(to, data + i, MaskOfSixteen<'<', '>'>(data + i));
    i += 16;
  }
  return WriteRestEscaped(to, data + i, n - i);
}

std::size_t NoteEqualsRun(std::vector<EqualsRun>& runs, const char* text, std::size_t lineFrom,
                          std::size_t at, std::size_t size) {
  std::size_t end = at + 1;
  while (end < size && text[end] == '=') ++end;
  const bool spaceBefore = at > lineFrom && text[at - 1] == ' ';
  const bool spaceAfter = end < size && text[end] == ' ';
  if (spaceBefore || spaceAfter) {
    // Set member by member in the vector's own memory, for the reason
    // SetParts gives.
    EqualsRun& run = runs.emplace_back();
    run.from = at - lineFrom;
    run.to = end - lineFrom;
    run.spaceBefore = spaceBefore;
    run.spaceAfter = spaceAfter;
  }
  return end;
}

namespace {

// Of the runs of a text: the longest run that a space follows, and whether
// there are several such. No level deeper than that has an opening marker,
// and applying a level never lengthens such a run or makes a new one (the
// tags begin with "<" and their spaces follow ">"); it ends the one whose
// last equals signs it took.
struct OpeningRuns {
  std::size_t longest = 0;
  bool several = false;
};

OpeningRuns OpeningRunsOf(const std::vector<EqualsRun>& runs) {
  OpeningRuns opening;
  bool found = false;
  for (const EqualsRun& run : runs) {
    if (!run.spaceAfter) continue;
    opening.several = found;
    found = true;
    if (run.to - run.from > opening.longest) opening.longest = run.to - run.from;
  }
  return opening;
}

// The runs of "=" in text that a space stands before or after, in order,
// into runs.
void FindEqualsRuns(std::string_view text, std::vector<EqualsRun>& runs) {
  runs.clear();
  const std::size_t n = text.size();
  for (std::size_t at = FindAnyOf<'='>(text.data(), 0, n); at < n;) {
    at = FindAnyOf<'='>(text.data(), NoteEqualsRun(runs, text.data(), 0, at, n), n);
  }
}

// A marker of the line and the tag it becomes.
struct MarkerEdit {
  std::size_t at;
  std::size_t length;
  std::string_view tag;
};

// A piece of a line written at to, as it stands or with "<" and ">"
// escaped; returns the end of what was written.
char* WritePiece(char* to, const char* from, std::size_t n, bool escape) {
  return escape ? WriteAngleEscaped(to, {from, n}) : OutputBuffer::CopyChars(to, from, n);
}

// A tag of kHeadings written at to as its eight characters, of which those
// past the tag are overwritten by what follows or lie in room claimed for
// them.
char* WriteTag(char* to, std::string_view tag) {
  std::memcpy(to, tag.data(), kTagRoom);
  return to + tag.size();
}

// Writes text (escaped, when escape says so) into `to` with two markers of
// text, first before second, replaced by their tags: five pieces, each
// written once, through one claim (with room for the last tag's full eight
// characters).
void WriteWithTags(OutputBuffer& to, std::string_view text, bool escape, const MarkerEdit& first,
                   const MarkerEdit& second) {
  const std::size_t n = text.size();
  const std::size_t midFrom = first.at + first.length;
  const std::size_t restFrom = second.at + second.length;
  const std::size_t kept = n - first.length - second.length;
  to.Clear();
  char* at = to.Claim((escape ? 4 * kept : kept) + first.tag.size() + second.tag.size() + kTagRoom);
  const char* const d = text.data();
  at = WritePiece(at, d, first.at, escape);
  at = WriteTag(at, first.tag);
  at = WritePiece(at, d + midFrom, second.at - midFrom, escape);
  at = WriteTag(at, second.tag);
  to.Commit(WritePiece(at, d + restFrom, n - restFrom, escape));
}

// One level, as the markup defines it, on the text whose runs are given:
// the first opening marker becomes the start tag and counts only when the
// text that gives (the trial text) holds a closing marker, whose first then
// becomes the end tag. The trial text is never built: the opening marker
// ends the first run at least `equals` long that a space follows, and the
// closing marker's "=" begin the first run at least that long that a space
// precedes in it: a run before that one, the part of that one before the
// marker, or a run after it (one right after the marker follows the start
// tag's space, which was the marker's). Returns whether the level applies,
// and if so its two markers, in order.
bool FindLevelMarkers(const std::vector<EqualsRun>& runs, const HeadingLevel& h, std::size_t equals,
                      MarkerEdit& first, MarkerEdit& second) {
  const auto longEnough = [equals](const EqualsRun& run) { return run.to - run.from >= equals; };
  const EqualsRun* closing = nullptr;
  std::size_t i = 0;
  for (; i < runs.size(); ++i) {
    if (runs[i].spaceAfter && longEnough(runs[i])) break;
    if (closing == nullptr && runs[i].spaceBefore && longEnough(runs[i])) closing = &runs[i];
  }
  if (i == runs.size()) return false;
  const EqualsRun& opening = runs[i];
  const MarkerEdit start{opening.to - equals, equals + 1, h.Open()};
  if (closing == nullptr && opening.spaceBefore && start.at - opening.from >= equals) {
    closing = &opening;
  }
  if (closing != nullptr) {
    first = {closing->from - 1, equals + 1, h.Close()};
    second = start;
    return true;
  }
  for (++i; i < runs.size(); ++i) {
    if (!runs[i].spaceBefore || !longEnough(runs[i])) continue;
    if (runs[i].from == opening.to + 1) {
      // The closing marker begins with the start tag's space.
      first = {start.at, equals, h.Open().substr(0, 4)};
    } else {
      first = start;
    }
    second = {runs[i].from - 1, equals + 1, h.Close()};
    return true;
  }
  return false;
}

}  // namespace

std::string_view ApplyHeadings(std::string_view line, bool angleBrackets, LineMemory& memory) {
  // The markers are those of the line itself: escaping adds neither "=" nor
  // a space, so the line holds the same markers, in the same order, as the
  // text it becomes, and the first level that applies writes that text with
  // its tags. Levels are tried from the deepest up, each on the text the
  // levels before left: with several opening runs the next finds its runs
  // in what was written and writes into the other memory.
  std::vector<EqualsRun>& runs = memory.equalsRuns;
  const OpeningRuns opening = OpeningRunsOf(runs);
  constexpr std::size_t kLevels = std::size(kHeadings);
  const std::size_t deepest = opening.longest < kLevels ? opening.longest : kLevels;
  std::string_view text = line;
  bool escape = angleBrackets;
  std::size_t to = 0;
  std::string_view headed;
  for (std::size_t equals = deepest; equals >= 1; --equals) {
    MarkerEdit first, second;
    if (!FindLevelMarkers(runs, kHeadings[kLevels - equals], equals, first, second)) continue;
    WriteWithTags(memory.headed[to], text, escape, first, second);
    headed = memory.headed[to].View(0);
    if (!opening.several || equals == 1) return headed;
    text = headed;
    escape = false;
    to = 1 - to;
    FindEqualsRuns(text, runs);
  }
  return headed;
}

void AppendRule(OutputBuffer& out, std::string_view line) {
  // The first "----" becomes "<HR>", then every "-" left goes.
  const std::size_t rule = line.find("----");
  if (rule == std::string_view::npos) {
    out += line;
    return;
  }
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t dash = FindAnyOf<'-'>(line.data(), i, n);
    out.Append(line.data() + i, dash - i);
    if (dash == rule) {
      out += "<HR>";
      i = dash + 4;
    } else {
      i = dash + 1;
    }
  }
}

namespace {

// The end of a line's block stage: the end tags of the lists it leaves
// (innermost first), with the table's in front of them, into closing.
void CloseLeftBlocks(OutputBuffer& closing, ConverterState& state, int depthAtStart, int level,
                     bool isTableLine) {
  ListStack& lists = state.Lists;
  closing.Clear();
  if (state.TableOpen && !isTableLine) {
    state.TableOpen = false;
    closing += "</table>\r\n";
  }
  if (depthAtStart > 0) {
    while (OpenListCount(lists) > level) {
      AppendCloseTopList(closing, lists);
      closing += "\r\n";
    }
  }
}

// Writes the line into code with one sizing.
void WriteLine(OutputBuffer& code, const LineMemory& memory, const LineParts& parts) {
  const std::string_view pieces[] = {
      memory.closing.View(0), memory.front.View(0), parts.lead, parts.tag, parts.body, parts.end};
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  code.Clear();
  char* at = code.Claim(size);
  for (std::string_view piece : pieces) {
    at = OutputBuffer::CopyChars(at, piece.data(), piece.size());
  }
  code.Commit(at);
}

// A line's parts, set member by member. Built as a whole elsewhere and
// copied, the copy reads sixteen bytes at a time what was just stored eight
// at a time, and waits for the stores to complete, since a load that spans
// two stores cannot be forwarded from them: on the sample page most of
// RenderBlockInto's time went there.
void SetParts(LineParts& parts, std::string_view lead, std::string_view tag, std::string_view body,
              std::string_view end) {
  parts.lead = lead;
  parts.tag = tag;
  parts.body = body;
  parts.end = end;
}

// The line that the route's handler makes, from line (the prepared line),
// into result.parts: a table row or a rule in memory.row, a list item, a
// code fence.
void HandleBlock(std::string_view line, std::size_t markerAt, BlockRoute route,
                 ConverterState& state, const PageSettings& settings, LineMemory& memory,
                 BlockLine& result, int& level, bool& isTableLine) {
  // The line comes without its line break; inside a code block only the
  // break's CR LF is kept.
  const std::string_view body = line;
  const std::string_view lineBreak = kLineBreak;
  LineParts& parts = result.parts;
  switch (route) {
    case BlockRoute::Table:
      memory.row.Clear();
      AppendTableLine(memory.row, line.substr(markerAt), settings, state.TableOpen);
      isTableLine = true;
      return SetParts(parts, {}, {}, memory.row.View(0), {});
    case BlockRoute::Rule:
      memory.row.Clear();
      AppendRule(memory.row, line);
      memory.row += lineBreak;
      return SetParts(parts, {}, {}, memory.row.View(0), {});
    case BlockRoute::BulletItem:
    case BlockRoute::NumberedItem: {
      const ListItem item = route == BlockRoute::BulletItem
                                ? StartBulletItem(line, markerAt, state.Lists, memory.front)
                                : StartNumberedItem(line, markerAt, state.Lists, memory.front);
      level = item.level;
      if (level == 0) return SetParts(parts, {}, {}, body, lineBreak);
      return SetParts(parts, line.substr(0, markerAt), "<li>", body.substr(item.bodyFrom),
                      "</li>\r\n");
    }
    case BlockRoute::Fence: {
      result.fenceLine = state.CodeBlockOpen;
      const CodeFence fence = ReadCodeFence(line);
      if (!fence.tag.empty()) state.CodeBlockOpen = fence.opens;
      const std::string_view end = state.CodeBlockOpen ? lineBreak.substr(4) : lineBreak;
      return SetParts(parts, {}, fence.tag, body.substr(fence.restFrom), end);
    }
    case BlockRoute::Text: break;
  }
  SetParts(parts, {}, {}, body, state.CodeBlockOpen ? lineBreak.substr(4) : lineBreak);
}

}  // namespace

void RenderBlockInto(std::string_view body, std::size_t markerAt, BlockRoute route,
                     ConverterState& state, const PageSettings& settings, LineMemory& memory,
                     BlockLine& result) {
  const int depthAtStart = OpenListCount(state.Lists);
  int level = 0;
  bool isTableLine = false;
  result.fenceLine = false;
  result.tagAt = std::string::npos;
  memory.front.Clear();
  HandleBlock(body, markerAt, route, state, settings, memory, result, level, isTableLine);
  CloseLeftBlocks(memory.closing, state, depthAtStart, level, isTableLine);
  const LineParts& parts = result.parts;
  if (route == BlockRoute::Fence && !parts.tag.empty() && state.CodeBlockOpen) {
    result.tagAt = memory.closing.Size();  // the code block's opening tag
  }
  // Outside a code block the parts are written where they stand.
  if (state.CodeBlockOpen) WriteLine(memory.code, memory, parts);
}

}  // namespace pellora::wiki
