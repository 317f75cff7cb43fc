// Pellora: nested bulleted and numbered lists.
//
// The open lists live on a stack of at most 50 entries. An item opens at most
// one list per line, when fewer lists of its own kind are open than its level
// (its leading spaces halved); the block stage closes deeper lists after it
// and writes the item's line.
#include <string>

#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

// Spaces for an indent: a list's end tag is indented by at most twice the
// stack's 50 entries, which one copy covers.
void AppendSpaces(OutputBuffer& out, std::size_t count) {
  constexpr std::string_view kSpaces =
      "                                                                                            "
      "        ";
  static_assert(kSpaces.size() == 2 * kListCapacity);
  for (; count > kSpaces.size(); count -= kSpaces.size()) out += kSpaces;
  out += kSpaces.substr(0, count);
}

bool IsValidKind(ListKind kind) { return kind > NoList && kind < 3; }

std::int32_t& CounterOf(ListStack& lists, ListKind kind) {
  return kind == BulletedList ? lists.BulletedCount : lists.NumberedCount;
}

// The stack's operations; a kind or a position out of range changes nothing.
int OpenListCountOfKind(const ListStack& lists, ListKind kind) {
  if (kind == BulletedList) return lists.BulletedCount;
  if (kind == NumberedList) return lists.NumberedCount;
  return 0;
}

ListKind TopListKind(const ListStack& lists) {
  const int depth = OpenListCount(lists);
  return depth >= 1 && depth <= kListCapacity ? lists.Entries[depth] : NoList;
}

void PushList(ListStack& lists, ListKind kind) {
  const int position = OpenListCount(lists) + 1;
  if (position < 1 || position > kListCapacity || !IsValidKind(kind)) return;
  ++CounterOf(lists, kind);
  lists.Entries[position] = kind;
}

void PopList(ListStack& lists) {
  const int depth = OpenListCount(lists);
  if (depth < 1 || depth > kListCapacity) return;
  const ListKind kind = lists.Entries[depth];
  if (IsValidKind(kind)) --CounterOf(lists, kind);
}

// An item's level: its leading spaces halved.
int ListLevel(std::string_view line) {
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  return static_cast<int>(spaces / 2);
}

// Before an item opens a list of its kind at a level that is not above the
// depth: when a list of the other kind is open at that level or deeper, the
// item's list would be pushed and popped at once, leaving its start tag
// unmatched and the other list open. Close those lists first instead; their
// end tags go in front of the item's start tag. Lists of the item's own kind
// keep the plain close-and-reopen, which is balanced.
void CloseOtherKindAtLevel(ListStack& lists, ListKind kind, int level, OutputBuffer& front) {
  const int depth = OpenListCount(lists);
  if (level > depth) return;
  bool otherKind = false;
  for (int p = level; p <= depth && p <= kListCapacity; ++p) {
    if (lists.Entries[p] != kind) otherKind = true;
  }
  if (!otherKind) return;
  while (OpenListCount(lists) >= level && OpenListCount(lists) > 0) {
    AppendCloseTopList(front, lists);
    front += "\r\n";
  }
}

// Whether an item of kind at level opens a list: when its kind's count is
// below the level and the stack has room (with the stack full no start tag
// is written, so every start tag gets an end tag). Then front receives the
// end tags of the lists it closes and the new list's indent, the caller
// appends the start tag, and the list is pushed.
bool OpenItemList(ListStack& lists, ListKind kind, int level, OutputBuffer& front) {
  if (OpenListCountOfKind(lists, kind) >= level) return false;
  CloseOtherKindAtLevel(lists, kind, level, front);
  if (OpenListCount(lists) >= kListCapacity) return false;
  if (level > 1) AppendSpaces(front, static_cast<std::size_t>(level - 1) * 2);
  PushList(lists, kind);
  return true;
}

// The start of a numbered list's tag, by the ol type that the item's marker
// character chooses: "1" for a digit, "i" for a lower-case i, "a" for any
// other ASCII letter; empty when the character makes the line no list item.
std::string_view NumberedListTag(char first) {
  if (first >= '0' && first <= '9') return "<ol type=\"1\"";
  if (first == 'i') return "<ol type=\"i\"";
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) return "<ol type=\"a\"";
  return {};
}

}  // namespace

void AppendCloseTopList(OutputBuffer& out, ListStack& lists) {
  const ListKind kind = TopListKind(lists);
  if (kind == BulletedList || kind == NumberedList) {
    const int count = kind == BulletedList ? lists.BulletedCount : lists.NumberedCount;
    if (count > 0) AppendSpaces(out, static_cast<std::size_t>(count) * 2);
    out += kind == BulletedList ? "</ul>" : "</ol>";
  }
  PopList(lists);
}

ListItem StartBulletItem(std::string_view line, std::size_t markerAt, ListStack& lists,
                         OutputBuffer& front) {
  const int level = ListLevel(line);
  if (level == 0) return {};
  if (OpenItemList(lists, BulletedList, level, front)) front += "<ul>\r\n";
  return {level, markerAt + 2};
}

ListItem StartNumberedItem(std::string_view line, std::size_t markerAt, ListStack& lists,
                           OutputBuffer& front) {
  const std::string_view startTag = NumberedListTag(line[markerAt]);
  if (startTag.empty()) return {};
  const int level = ListLevel(line);
  if (level == 0) return {};

  // A start number right behind the marker: "#" and decimal digits, which
  // the item's text leaves out.
  std::string_view digits;
  const std::size_t behind = markerAt + 2;
  if (behind < line.size() && line[behind] == '#') {
    std::size_t end = behind + 1;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    digits = line.substr(behind + 1, end - behind - 1);
  }

  if (OpenItemList(lists, NumberedList, level, front)) {
    front += startTag;
    if (!digits.empty()) {
      front += " Start=\"";
      front += digits;
      front += "\">\r\n";
    } else {
      front += ">\r\n";
    }
  }
  return {level, digits.empty() ? behind : behind + 1 + digits.size()};
}

}  // namespace pellora::wiki
