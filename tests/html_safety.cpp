// Pellora tests: the output-safety check.
#include "html_safety.h"

#include <cstring>

namespace pellora::testing {

namespace {

// A tag the check accepts. FindUnsafeMarkup looks up the name after a "<" among these rows, then
// holds the tag to its row: whether it may be an end tag and which attributes it may carry.
struct TagRule {
  std::string_view name;
  bool hasEndTag;
  // The attributes the converter writes on this tag, separated by spaces,
  // each with a space on either side.
  std::string_view attributes;
};

// Letter case counts for tags and attributes alike: "H1" passes but "h1" is reported, and ol may
// carry "Start" but not "start". A tag or attribute that the converter starts to write must be
// added here, or the check fails on it.
constexpr TagRule kTags[] = {
    {"b", true, ""},
    {"i", true, ""},
    {"u", true, ""},
    {"strike", true, ""},
    {"sup", true, ""},
    {"sub", true, ""},
    {"code", true, ""},
    {"br", false, ""},
    {"H1", true, ""},
    {"H2", true, ""},
    {"H3", true, ""},
    {"H4", true, ""},
    {"H5", true, ""},
    {"HR", false, ""},
    {"ul", true, ""},
    {"li", true, ""},
    {"tr", true, ""},
    {"ol", true, " type Start "},
    {"table", true, " cellspacing cellpadding border width "},
    {"td", true, " Class "},
    {"pre", true, " class "},
    {"a", true, " href "},
    {"img", false, " src width height alt "},
};

// These must stay in lower case, because StartsWithNoCase lowers only the text it is given, not
// the prefix.
constexpr std::string_view kLinkSchemes[] = {"http://", "news://", "ftp://", "mailto:"};

// Null means no row has the name. That includes the empty name, so a "<" followed by a space is
// reported as an unexpected tag.
const TagRule* FindTag(std::string_view name) {
  for (const TagRule& rule : kTags) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// Quotes up to 100 characters, starting 40 before the offset or at the start of the text: offset
// 100 shows 60 to 159, offset 12 shows from 0. The offset may equal the size of html but not
// exceed it, since substr throws beyond the end.
std::string Problem(std::string_view html, std::size_t at, const std::string& what) {
  const std::size_t from = at >= 40 ? at - 40 : 0;
  return what + " at offset " + std::to_string(at) + ", near \"" +
         std::string(html.substr(from, 100)) + "\"";
}

}  // namespace

// Returns at the first problem, so later ones show only once it is gone. Tags are judged one by
// one; their pairing and nesting play no part.
std::string FindUnsafeMarkup(std::string_view html, const SafetyExpectations& expect) {
  for (std::size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
    std::size_t p = lt + 1;
    const bool endTag = p < html.size() && html[p] == '/';
    if (endTag) ++p;
    const std::size_t nameAt = p;
    while (p < html.size() && IsNameChar(html[p])) ++p;
    const std::string_view name = html.substr(nameAt, p - nameAt);
    const TagRule* rule = FindTag(name);
    if (rule == nullptr) return Problem(html, lt, "unexpected tag \"" + std::string(name) + "\"");
    if (endTag) {
      if (!rule->hasEndTag) return Problem(html, lt, "end tag of " + std::string(name));
      if (p >= html.size() || html[p] != '>') return Problem(html, lt, "malformed end tag");
      continue;
    }
    // Attributes: ' name="value"' until the ">".
    while (p < html.size() && html[p] == ' ') {
      const std::size_t attrAt = ++p;
      while (p < html.size() && IsNameChar(html[p])) ++p;
      const std::string attr(html.substr(attrAt, p - attrAt));
      // The spaces added around the name make the search match whole names: "type" is found in "
      // type Start ", "typ" is not. A second space in a row gives an empty name and is reported
      // too.
      if (attr.empty() || rule->attributes.find(" " + attr + " ") == std::string_view::npos) {
        return Problem(html, attrAt,
                       "unexpected attribute \"" + attr + "\" on " + std::string(name));
      }
      // At the end of the text substr gives fewer than two characters, so a cut-off attribute
      // fails here as well.
      if (html.substr(p, 2) != "=\"") return Problem(html, p, "attribute without a quoted value");
      p += 2;
      const std::size_t valueAt = p;
      while (p < html.size() && html[p] != '"') {
        if (html[p] == '<' || html[p] == '>') return Problem(html, p, "angle bracket in attribute");
        ++p;
      }
      if (p >= html.size()) return Problem(html, valueAt, "unterminated attribute value");
      const std::string_view value = html.substr(valueAt, p - valueAt);
      ++p;  // the closing quote
      if (attr == "href") {
        bool known = false;
        for (std::string_view scheme : kLinkSchemes)
          known = known || StartsWithNoCase(value, scheme);
        if (!known) return Problem(html, valueAt, "link address without a link scheme");
      }
      // Without an icon path, image sources are not compared with anything. A value shorter than
      // the path fails, as its substr is shorter too.
      if (attr == "src" && expect.iconPath &&
          value.substr(0, expect.iconPath->size()) != *expect.iconPath) {
        return Problem(html, valueAt, "image source outside the icon path");
      }
    }
    // A raw double quote that ended a value early leaves text here.
    if (p >= html.size() || html[p] != '>')
      return Problem(html, p, "junk in tag " + std::string(name));
  }
  return {};
}

}  // namespace pellora::testing
