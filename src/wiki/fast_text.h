// Pellora: quick forms of the text replacements for the converter's hot path.
//
// text::ReplaceFirst and text::ReplaceAll stop searching at a zero byte; the
// converter's lines never hold one (a page ends at its first), so these
// search plainly and hand any text that does hold one to the general
// functions, which keeps the results identical.
#ifndef PELLORA_WIKI_FAST_TEXT_H
#define PELLORA_WIKI_FAST_TEXT_H

#include <cstring>
#include <string>
#include <string_view>

#include "text/text.h"

namespace pellora::wiki {

inline bool HoldsZero(std::string_view text) {
  return !text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr;
}

// Appends text with every non-overlapping occurrence of old (not empty, no
// zero byte) replaced, or only the first.
inline void AppendReplaced(std::string& out, std::string_view text, std::string_view old,
                           std::string_view replacement, bool all) {
  std::size_t from = 0;
  for (std::size_t at = text.find(old); at != std::string_view::npos; at = text.find(old, from)) {
    out.append(text.data() + from, at - from);
    out.append(replacement);
    from = at + old.size();
    if (!all) break;
  }
  out.append(text.data() + from, text.size() - from);
}

inline std::string QuickReplace(std::string_view text, std::string_view old,
                                std::string_view replacement, bool all) {
  if (old.empty() || HoldsZero(text) || HoldsZero(old)) {
    return all ? text::ReplaceAll(text, old, replacement) : text::ReplaceFirst(text, old, replacement);
  }
  std::string out;
  out.reserve(text.size() + replacement.size() + 16);
  AppendReplaced(out, text, old, replacement, all);
  return out;
}

// text::ReplaceFirst / text::ReplaceAll, with the same results.
inline std::string QuickReplaceFirst(std::string_view text, std::string_view old,
                                     std::string_view replacement) {
  return QuickReplace(text, old, replacement, false);
}
inline std::string QuickReplaceAll(std::string_view text, std::string_view old,
                                   std::string_view replacement) {
  return QuickReplace(text, old, replacement, true);
}

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_FAST_TEXT_H
