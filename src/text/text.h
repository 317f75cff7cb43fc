// Pellora: text primitives.
//
// Every part of the converter and of the encryption exports works on whole
// texts with these few operations. Their edge behaviour (which occurrence is
// replaced, what counts as blank, what a cut beyond the end gives) shapes the
// HTML byte for byte, so each one is pinned down here. Positions are 1-based;
// position 0 means "not found". Texts are single-byte (Windows-1252) and case
// is folded for ASCII letters only.
#ifndef PELLORA_TEXT_TEXT_H
#define PELLORA_TEXT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellora::text {

// Position of the first occurrence of needle in text, bytes compared exactly;
// 0 when needle or text is empty or there is no occurrence.
std::size_t FindText(std::string_view needle, std::string_view text);

// The characters from position start on, at most count of them. A start below
// 1 counts as 1 (count is not shortened); a start past the end or a count of 0
// or less gives the empty text.
std::string SubText(std::string_view text, std::int64_t start, std::int64_t count);

// Without leading / trailing characters of code 0 to 32.
std::string_view TrimLeading(std::string_view text);
std::string_view TrimTrailing(std::string_view text);

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether a and b are the same text, ASCII letters in either case. Compared
// character by character, folding only where the characters differ: with
// the short texts it is given, the loop unrolls instead of calling a
// library function.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Whether text ends with suffix.
constexpr bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         std::string_view(text.data() + text.size() - suffix.size(), suffix.size()) == suffix;
}

// Appends text to out with "&", double quote, "<" and ">" as entities; out
// is anything that takes `out += char` and `out += std::string_view`.
template <typename Out>
void AppendHtmlEscaped(Out& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += std::string_view("&amp;"); break;
      case '"': out += std::string_view("&quot;"); break;
      case '<': out += std::string_view("&lt;"); break;
      case '>': out += std::string_view("&gt;"); break;
      default: out += c; break;
    }
  }
}

// Integers are read by pellora::ParseInteger (pellora.hpp), the one reading
// the library shares with hosts and tools.

// Decimal digits, "-" in front when negative.
std::string FormatInteger(std::int32_t value);

// A fixed text field: the bytes before the first zero byte, or all of them.
std::string_view ReadFixedField(const char* field, std::size_t size);

// A zero-terminated caller buffer; null reads as the empty text.
std::string_view ReadCallerBuffer(const char* buffer);

}  // namespace pellora::text

#endif  // PELLORA_TEXT_TEXT_H
