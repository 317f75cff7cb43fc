// Pellora: nested bulleted and numbered lists.
//
// The open lists live on a stack of at most 50 entries. An item opens at most
// one list per line, when fewer lists of its own kind are open than its level
// (its leading spaces halved); the block stage closes deeper lists after it.
#include <cstring>
#include <string>

#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

constexpr std::size_t kBreakSize = 6;  // "<br>\r\n"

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
void CloseOtherKindAtLevel(ListStack& lists, ListKind kind, int level, std::string& front) {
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
bool OpenItemList(ListStack& lists, ListKind kind, int level, std::string& front) {
  if (OpenListCountOfKind(lists, kind) >= level) return false;
  CloseOtherKindAtLevel(lists, kind, level, front);
  if (OpenListCount(lists) >= kListCapacity) return false;
  if (level > 1) front.append(static_cast<std::size_t>(level - 1) * 2, ' ');
  PushList(lists, kind);
  return true;
}

// The ol type that a numbered item's marker character chooses: "1" for a
// digit, "i" for a lower-case i, "a" for any other ASCII letter; '\0' when the
// character makes the line no list item.
char ListTypeLetter(char first) {
  if (first >= '0' && first <= '9') return '1';
  if (first == 'i') return 'i';
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) return 'a';
  return '\0';
}

// The item's line as front, the blanks before its marker, "<li>", its text
// and "</li>\r\n": the marker and the line break go. Done with one sizing
// and moves within the line instead of a string call per piece.
void MakeItem(std::string& text, std::size_t markerAt, std::string_view front) {
  constexpr std::string_view kOpen = "<li>";
  constexpr std::string_view kClose = "</li>\r\n";
  const std::size_t bodyFrom = markerAt + 2;
  const std::size_t body = text.size() - kBreakSize - bodyFrom;
  const std::size_t bodyTo = front.size() + markerAt + kOpen.size();
  text.resize(bodyTo + body + kClose.size());
  char* const data = text.data();
  // To the right first: the text moves by more than the blanks do.
  std::memmove(data + bodyTo, data + bodyFrom, body);
  std::memmove(data + front.size(), data, markerAt);
  std::memcpy(data, front.data(), front.size());
  std::memcpy(data + front.size() + markerAt, kOpen.data(), kOpen.size());
  std::memcpy(data + bodyTo + body, kClose.data(), kClose.size());
}

}  // namespace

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

void AppendCloseTopList(std::string& out, ListStack& lists) {
  const ListKind kind = TopListKind(lists);
  if (kind == BulletedList || kind == NumberedList) {
    const int count = kind == BulletedList ? lists.BulletedCount : lists.NumberedCount;
    if (count > 0) out.append(static_cast<std::size_t>(count) * 2, ' ');
    out += kind == BulletedList ? "</ul>" : "</ol>";
  }
  PopList(lists);
}

int ListLevel(std::string_view line) {
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  return static_cast<int>(spaces / 2);
}

// The marker is the first "* " (or the first copy of the numbered marker)
// since only blanks come before it, and the line break the first "<br>\r\n"
// since it is the only one: the same edits as the replacements above, made in
// place.
int RenderBulletItemInPlace(std::string& text, std::size_t markerAt, ListStack& lists,
                            std::string& front) {
  const int level = ListLevel(text);
  if (level == 0) return 0;
  front.clear();
  if (OpenItemList(lists, BulletedList, level, front)) front += "<ul>\r\n";
  MakeItem(text, markerAt, front);
  return level;
}

int RenderNumberedItemInPlace(std::string& text, std::size_t markerAt, ListStack& lists,
                              std::string& front) {
  const char type = ListTypeLetter(text[markerAt]);
  if (type == '\0') return 0;
  const int level = ListLevel(text);
  if (level == 0) return 0;

  // A start number right behind the marker: "#" and decimal digits, taken
  // out of the line.
  std::string digits;
  const std::size_t behind = markerAt + 2;
  if (behind + 1 < text.size() && text[behind] == '#') {
    std::size_t end = behind + 1;
    while (end + 1 < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > behind + 1) {
      digits.assign(text, behind + 1, end - behind - 1);
      text.erase(behind, end - behind);
    }
  }

  front.clear();
  if (OpenItemList(lists, NumberedList, level, front)) {
    front += "<ol type=\"";
    front += type;
    front += '"';
    if (!digits.empty()) {
      front += " Start=\"";
      front += digits;
      front += '"';
    }
    front += ">\r\n";
  }
  MakeItem(text, markerAt, front);
  return level;
}

}  // namespace pellora::wiki
