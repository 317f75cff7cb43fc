// Pellora tests: the literal model's whole-text operations (text_helpers.h).
#include "model/text_helpers.h"

#include "text/text.h"

namespace pellora::model {

using text::LowerAscii;
using text::UpperAscii;

namespace {

// Returns a view into the caller's bytes, not a copy; a text without a zero byte comes back whole.
std::string_view BeforeZero(std::string_view text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Shared replacement loop. `search` is the copy that is searched (the text
// itself, or its upper-case form); occurrences found there are replaced in
// `text`, which has the same length.
std::string Replace(std::string_view text, std::string_view search, std::string_view old,
                    std::string_view pattern, std::string_view replacement, bool all) {
  std::string result;
  if (text.empty()) return result;
  pattern = BeforeZero(pattern);
  std::size_t offset = 0;  // start of the remainder in text and search
  std::size_t zero = search.find('\0');
  while (offset < text.size()) {
    // `zero` is an absolute position, searched again only once `offset` has passed it. That
    // happens when `old` holds a zero byte itself: with text "ab\0cd" and old "ab\0", the match at
    // 0 moves `offset` to 3, past the zero at 2, and "cd" is searched next.
    if (zero != std::string_view::npos && zero < offset) zero = search.find('\0', offset);
    const std::size_t limit = zero == std::string_view::npos ? search.size() : zero;
    const std::string_view region = search.substr(offset, limit - offset);
    // An empty pattern would be found at 0 and, with an empty `old`, never advance `offset`, so
    // the loop would not end.
    const std::size_t at = pattern.empty() ? std::string_view::npos : region.find(pattern);
    if (at == std::string_view::npos) break;
    result.append(text.substr(offset, at));
    result.append(replacement);
    // Steps by the whole `old`, not the cut pattern, so `offset` can pass the end of the text.
    offset += at + old.size();
    if (!all) break;
  }
  // The guard keeps `substr` from throwing for such an offset. The tail keeps everything from a
  // zero byte on, unreplaced.
  if (offset < text.size()) result.append(text.substr(offset));
  return result;
}

}  // namespace

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string NormaliseLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out.append("\r\n");
      // Takes the LF of a CR LF pair with its CR; "\n\r" still gives two breaks.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out.append("\r\n");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string HexByte(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low eight bits count: 0x1A3 gives "A3".
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

std::string ReplaceFirst(std::string_view text, std::string_view old,
                         std::string_view replacement) {
  return Replace(text, text, old, old, replacement, false);
}

std::string ReplaceAll(std::string_view text, std::string_view old, std::string_view replacement) {
  return Replace(text, text, old, old, replacement, true);
}

std::string ReplaceFirstNoCase(std::string_view text, std::string_view old,
                               std::string_view replacement) {
  // Folding keeps the length, so positions found here also hold in `text`, whose own case is
  // copied out.
  const std::string upperText = ToUpperAscii(text);
  const std::string upperOld = ToUpperAscii(old);
  return Replace(text, upperText, old, upperOld, replacement, false);
}

}  // namespace pellora::model
