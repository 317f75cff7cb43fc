// Pellora: emoticons, small character pictures turned into image tags.
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "text/text.h"
#include "wiki/fast_text.h"
#include "wiki/html_writer.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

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

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

int DetectEmoticon(std::string_view text, const PageSettings& settings) {
  if (!settings.Emoticons) return 0;
  // Every detection text begins with a space and one of ":;(/"; most texts
  // hold none of these pairs.
  // Those pairs are the only places a detection text can begin (upper
  // casing leaves them as they are).
  constexpr std::size_t kMostPairs = 16;
  std::size_t pairs[kMostPairs];
  std::size_t pairCount = 0;
  bool manyPairs = false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != ' ') continue;
    const char next = text[i + 1];
    if (next == ':' || next == ';' || next == '(' || next == '/') {
      if (pairCount == kMostPairs) {
        manyPairs = true;
        break;
      }
      pairs[pairCount++] = i;
    }
  }
  if (pairCount == 0) return 0;
  // The scanner asks about the last few characters only; those fit on the
  // stack.
  char small[32];
  std::string large;
  std::string_view upper;
  if (text.size() <= sizeof small) {
    for (std::size_t i = 0; i < text.size(); ++i) small[i] = text::UpperAscii(text[i]);
    upper = std::string_view(small, text.size());
  } else {
    large = text::ToUpperAscii(text);
    upper = large;
  }
  for (int row = 0; row < kEmoticonCount; ++row) {
    for (std::string_view detect : kEmoticons[row].detect) {
      if (detect.empty()) continue;
      if (manyPairs) {
        if (Contains(upper, detect)) return row + 1;
        continue;
      }
      for (std::size_t p = 0; p < pairCount; ++p) {
        const std::size_t at = pairs[p];
        if (upper.size() - at >= detect.size() && upper[at + 1] == detect[1] &&
            upper.compare(at, detect.size(), detect) == 0) {
          return row + 1;
        }
      }
    }
  }
  return 0;
}

namespace {

constexpr std::string_view kTagStart = "<img src=\"";
constexpr std::string_view kTagSize = "\" width=\"14\" height=\"12\" alt=\"";
constexpr std::string_view kTagEnd = "\">";

std::size_t TagSize(const Emoticon& row, std::string_view iconPath) {
  return kTagStart.size() + iconPath.size() + row.file.size() + kTagSize.size() + row.alt.size() +
         kTagEnd.size();
}

// Writes the row's image tag at to, which has room for TagSize; returns its
// end.
char* WriteTag(char* to, const Emoticon& row, std::string_view iconPath) {
  for (std::string_view piece : {kTagStart, iconPath, row.file, kTagSize, row.alt, kTagEnd}) {
    if (piece.empty()) continue;  // an empty view may hold no pointer
    std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  }
  return to;
}

}  // namespace

std::string EmoticonTag(int code, std::string_view iconPath) {
  if (code < 1 || code > kEmoticonCount) return std::string();
  const Emoticon& row = kEmoticons[code - 1];
  std::string tag(TagSize(row, iconPath), '\0');
  WriteTag(tag.data(), row, iconPath);
  return tag;
}

namespace {

// The row's replacement texts replaced in turn, each at its first
// occurrence, by the primitives themselves.
std::string ReplaceWithTag(std::string_view text, int code, std::string_view tag) {
  const Emoticon& row = kEmoticons[code - 1];
  std::string out(text);
  for (std::string_view replace : row.replace) {
    if (replace.empty()) continue;
    out = row.anyCase ? text::ReplaceFirstNoCase(out, replace, tag)
                      : text::ReplaceFirst(out, replace, tag);
  }
  return out;
}

// The first occurrence of part in text, letters compared without case.
std::size_t FindNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < part.size() && text::UpperAscii(text[at + k]) == text::UpperAscii(part[k])) ++k;
    if (k == part.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

void ReplaceEmoticonInPlace(std::string& text, int code, std::string_view tag) {
  if (code < 1 || code > kEmoticonCount) return;
  // The primitives stop searching at a zero byte; the converter's texts
  // hold none, and the plain searches below give the same for them.
  if (HoldsZero(text) || HoldsZero(tag)) {
    text = ReplaceWithTag(text, code, tag);
    return;
  }
  const Emoticon& row = kEmoticons[code - 1];
  for (std::string_view replace : row.replace) {
    if (replace.empty()) continue;
    const std::size_t at = row.anyCase ? FindNoCase(text, replace) : text.find(replace);
    if (at != std::string::npos) text.replace(at, replace.size(), tag);
  }
}

void ReplaceEmoticonAtEnd(HtmlWriter& out, std::size_t from, int code, std::string_view iconPath) {
  if (code < 1 || code > kEmoticonCount) return;
  const Emoticon& row = kEmoticons[code - 1];
  const std::string_view tail = out.View(from);
  const std::size_t tagSize = TagSize(row, iconPath);
  // The scanner hands over at most ten characters; the text grows by at most
  // one tag per replacement text.
  constexpr std::size_t kMostTail = 16;
  constexpr std::size_t kMostTag = 256;
  char tag[kMostTag];
  char text[kMostTail + std::extent_v<decltype(Emoticon::replace)> * kMostTag];
  if (tail.size() > kMostTail || tagSize > kMostTag || HoldsZero(tail) || HoldsZero(iconPath)) {
    std::string replaced(tail);
    ReplaceEmoticonInPlace(replaced, code, EmoticonTag(code, iconPath));
    out.Truncate(from);
    out += replaced;
    return;
  }
  WriteTag(tag, row, iconPath);
  std::size_t length = tail.size();
  std::memcpy(text, tail.data(), length);
  for (std::string_view replace : row.replace) {
    if (replace.empty() || replace.size() > length) continue;
    const std::string_view current(text, length);
    const std::size_t found = row.anyCase ? FindNoCase(current, replace) : current.find(replace);
    if (found == std::string_view::npos) continue;
    const std::size_t after = found + replace.size();
    std::memmove(text + found + tagSize, text + after, length - after);
    std::memcpy(text + found, tag, tagSize);
    length = length - replace.size() + tagSize;
  }
  out.Truncate(from);
  out.Append(text, length);
}

std::string ReplaceEmoticon(std::string_view text, int code, const PageSettings& settings) {
  if (code < 1 || code > kEmoticonCount) return std::string(text);
  return ReplaceWithTag(text, code, EmoticonTag(code, settings.IconPath));
}

}  // namespace pellora::wiki
