// Pellora: emoticons, small character pictures turned into image tags.
#include <cstring>
#include <iterator>
#include <string>

#include "text/text.h"
#include "wiki/output_buffer.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

struct Emoticon {
  std::string_view detect[2];   // upper case; either case of a letter is detected
  std::string_view replace[4];  // replaced in order, first occurrence each
  bool anyCase;                 // replacement texts match letters in either case
  std::string_view file;
  std::string_view alt;
};

// Rows 1 to 30; the code of an emoticon is its row number.
constexpr Emoticon kEmoticons[kEmoticonCount] = {
    {{" :-) ", " :) "}, {" :-) ", " :) ", "", ""}, false, "emoticon-smile.gif", ":-)"},
    {{" ;-) ", " ;) "}, {" ;-) ", " ;) ", "", ""}, false, "emoticon-wink.gif", ";-)"},
    {{" :-D ", " :D "}, {" :-D ", " :D ", " :-d ", " :d "}, false, "emoticon-laugh.gif", ":-D"},
    {{" :-O ", " :O "}, {" :-O ", " :O ", " :-o ", " :o "}, false, "emoticon-surprised.gif", ":-O"},
    {{" :-P ", ""}, {" :-P ", " :-p ", "", ""}, false, "emoticon-tongue-in-cheek.gif", ":-P"},
    {{" :-S ", " :S "}, {" :-S ", " :S ", " :-s ", " :s "}, false, "emoticon-unsure.gif", ":-S"},
    {{" :-| ", " :| "}, {" :-| ", " :| ", "", ""}, false, "emoticon-ambivalent.gif", ":-|"},
    {{" :-( ", " :( "}, {" :-( ", " :( ", "", ""}, false, "emoticon-sad.gif", ":-("},
    {{" (Y) ", ""}, {" (Y) ", "", "", ""}, true, "emoticon-y.gif", ""},
    {{" (N) ", ""}, {" (N) ", "", "", ""}, true, "emoticon-n.gif", ""},
    {{" (U) ", ""}, {" (U) ", "", "", ""}, true, "emoticon-u.gif", ""},
    {{" (K) ", ""}, {" (K) ", "", "", ""}, true, "emoticon-k.gif", ""},
    {{" (G) ", ""}, {" (G) ", "", "", ""}, true, "emoticon-g.gif", ""},
    {{" (F) ", ""}, {" (F) ", "", "", ""}, true, "emoticon-f.gif", ""},
    {{" (P) ", ""}, {" (P) ", "", "", ""}, true, "emoticon-p.gif", ""},
    {{" (B) ", ""}, {" (B) ", "", "", ""}, true, "emoticon-b.gif", ""},
    {{" (D) ", ""}, {" (D) ", "", "", ""}, true, "emoticon-d.gif", ""},
    {{" (T) ", ""}, {" (T) ", "", "", ""}, true, "emoticon-t.gif", ""},
    {{" (@) ", ""}, {" (@) ", "", "", ""}, true, "emoticon-cat.gif", ""},
    {{" (C) ", ""}, {" (C) ", "", "", ""}, true, "emoticon-c.gif", ""},
    {{" (I) ", ""}, {" (I) ", "", "", ""}, true, "emoticon-i.gif", ""},
    {{" (H) ", ""}, {" (H) ", "", "", ""}, true, "emoticon-h.gif", ""},
    {{" (S) ", ""}, {" (S) ", "", "", ""}, true, "emoticon-s.gif", ""},
    {{" (*) ", ""}, {" (*) ", "", "", ""}, true, "emoticon-star.gif", ""},
    {{" (8) ", ""}, {" (8) ", "", "", ""}, true, "emoticon-8.gif", ""},
    {{" (E) ", ""}, {" (E) ", "", "", ""}, true, "emoticon-e.gif", ""},
    {{" (M) ", ""}, {" (M) ", "", "", ""}, true, "emoticon-m.gif", ""},
    {{" /I\\ ", ""}, {" /I\\ ", "", "", ""}, true, "icon-info.gif", ""},
    {{" /W\\ ", ""}, {" /W\\ ", "", "", ""}, true, "icon-warning.gif", ""},
    {{" /S\\ ", ""}, {" /S\\ ", "", "", ""}, true, "icon-error.gif", ""},
};

// Every detection text is a space, two or three characters and a space, in
// one of six shapes; the character that tells rows apart within a shape
// (upper case) selects the row. Detection texts differ in that character
// within their shape, so each entry holds one row; 0 for none.
struct EmoticonLookup {
  enum Shape { Colon, Semicolon, ColonDash, SemicolonDash, Parenthesis, Slash, ShapeCount };
  unsigned char code[ShapeCount][256];

  // The shape of a detection text and the index of its telling character,
  // or ShapeCount.
  static constexpr Shape ShapeOf(std::string_view d, std::size_t& key) {
    if (d.size() == 4 && (d[1] == ':' || d[1] == ';')) {
      key = 2;
      return d[1] == ':' ? Colon : Semicolon;
    }
    if (d.size() == 5 && (d[1] == ':' || d[1] == ';') && d[2] == '-') {
      key = 3;
      return d[1] == ':' ? ColonDash : SemicolonDash;
    }
    if (d.size() == 5 && d[1] == '(' && d[3] == ')') {
      key = 2;
      return Parenthesis;
    }
    if (d.size() == 5 && d[1] == '/' && d[3] == '\\') {
      key = 2;
      return Slash;
    }
    return ShapeCount;
  }

  constexpr EmoticonLookup() : code() {
    for (int row = kEmoticonCount - 1; row >= 0; --row) {
      for (int k = 0; k < 2; ++k) {
        const std::string_view detect = kEmoticons[row].detect[k];
        std::size_t key = 0;
        const Shape shape = detect.empty() ? ShapeCount : ShapeOf(detect, key);
        if (shape != ShapeCount) {
          code[shape][static_cast<unsigned char>(detect[key])] =
              static_cast<unsigned char>(row + 1);
        }
      }
    }
  }

  // Whether every detection text has a shape and no two share an entry.
  static constexpr bool Complete() {
    int entries = 0;
    int texts = 0;
    const EmoticonLookup lookup;
    for (const auto& shape : lookup.code) {
      for (unsigned char c : shape) entries += c != 0;
    }
    for (int row = 0; row < kEmoticonCount; ++row) {
      for (int k = 0; k < 2; ++k) {
        const std::string_view detect = kEmoticons[row].detect[k];
        std::size_t key = 0;
        if (detect.empty()) continue;
        if (ShapeOf(detect, key) == ShapeCount) return false;
        ++texts;
      }
    }
    return entries == texts;
  }
};
constexpr EmoticonLookup kEmoticonLookup;
static_assert(EmoticonLookup::Complete());

constexpr std::string_view kTagStart = "<img src=\"";
constexpr std::string_view kTagSize = "\" width=\"14\" height=\"12\" alt=\"";
constexpr std::string_view kTagEnd = "\">";

// Writes the row's image tag in place of what the scanner gathered from
// `from` on, which ends with one of the row's texts, as the row's
// replacement texts replaced in turn, each at its first occurrence. With an
// icon path that holds no space the tag holds no replacement text (each
// begins with one), and the gathered text only the one it ends with; this
// does the general case, for an icon path with a space.
void ReplaceInTurn(OutputBuffer& out, std::size_t from, const Emoticon& row,
                   std::string_view iconPath) {
  std::string text(out.View(from));
  OutputBuffer tagOut;
  for (std::string_view piece : {kTagStart, iconPath, row.file, kTagSize, row.alt, kTagEnd}) {
    tagOut.Append(piece);
  }
  const std::string_view tag = tagOut.View(0);
  for (std::string_view replace : row.replace) {
    if (replace.empty()) continue;
    std::size_t found = std::string::npos;
    for (std::size_t at = 0; found == std::string::npos && at + replace.size() <= text.size();
         ++at) {
      const std::string_view here = std::string_view(text).substr(at, replace.size());
      if (row.anyCase ? text::EqualNoCase(here, replace) : here == replace) found = at;
    }
    if (found != std::string::npos) text.replace(found, replace.size(), tag);
  }
  out.Truncate(from);
  out.Append(text);
}

}  // namespace

EmoticonMatch EmoticonEndingAt(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 4 || text[n - 1] != ' ') return {};
  const char* const end = text.data() + n;
  using Lookup = EmoticonLookup;
  const auto at = [](char c) { return static_cast<unsigned char>(text::UpperAscii(c)); };
  if (end[-4] == ' ') {
    // " :X " or " ;X "
    if (end[-3] == ':') return {kEmoticonLookup.code[Lookup::Colon][at(end[-2])], 4};
    if (end[-3] == ';') return {kEmoticonLookup.code[Lookup::Semicolon][at(end[-2])], 4};
    return {};
  }
  if (n < 5 || end[-5] != ' ') return {};
  const char first = end[-4];
  int code = 0;
  if ((first == ':' || first == ';') && end[-3] == '-') {
    code =
        kEmoticonLookup.code[first == ':' ? Lookup::ColonDash : Lookup::SemicolonDash][at(end[-2])];
  } else if (first == '(' && end[-2] == ')') {
    code = kEmoticonLookup.code[Lookup::Parenthesis][at(end[-3])];
  } else if (first == '/' && end[-2] == '\\') {
    code = kEmoticonLookup.code[Lookup::Slash][at(end[-3])];
  }
  return {code, code != 0 ? std::size_t{5} : 0};
}

void ReplaceEmoticonAtEnd(OutputBuffer& out, std::size_t from, EmoticonMatch match,
                          const PageSettings& settings) {
  const Emoticon& row = kEmoticons[match.code - 1];
  const std::string_view iconPath = settings.IconPath;
  if (settings.IconPathHoldsSpace) {
    ReplaceInTurn(out, from, row, iconPath);
    return;
  }
  // The tag's pieces through one claim of the memory they take.
  out.Truncate(out.Size() - match.length);
  char* to = out.Claim(kTagStart.size() + iconPath.size() + row.file.size() + kTagSize.size() +
                       row.alt.size() + kTagEnd.size());
  to = OutputBuffer::CopyChars(to, kTagStart.data(), kTagStart.size());
  to = OutputBuffer::CopyChars(to, iconPath.data(), iconPath.size());
  to = OutputBuffer::CopyChars(to, row.file.data(), row.file.size());
  to = OutputBuffer::CopyChars(to, kTagSize.data(), kTagSize.size());
  to = OutputBuffer::CopyChars(to, row.alt.data(), row.alt.size());
  out.Commit(OutputBuffer::CopyChars(to, kTagEnd.data(), kTagEnd.size()));
}

}  // namespace pellora::wiki
