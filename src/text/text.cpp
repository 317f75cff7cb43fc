// Pellora: text primitives (see text.h).
#include "text/text.h"

#include <cstring>
#include <optional>

#include "pellora/pellora.hpp"

namespace pellora::text {

std::size_t FindText(std::string_view needle, std::string_view text) {
  // Without this test an empty needle would be found at offset 0 and reported as position 1.
  if (needle.empty() || text.empty()) return 0;
  const std::size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string SubText(std::string_view text, std::int64_t start, std::int64_t count) {
  if (start < 1) start = 1;
  const auto length = static_cast<std::int64_t>(text.size());
  if (count <= 0 || start > length) return {};
  // Comparing count with what is left avoids adding start and count, which could overflow. For
  // "abcde" with start 4 and count 10, available is 2 and the result is "de".
  const std::int64_t available = length - start + 1;
  return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                 static_cast<std::size_t>(count < available ? count : available)));
}

std::string_view TrimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

std::string_view TrimTrailing(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FormatInteger(std::int32_t value) { return std::to_string(value); }

std::string_view ReadFixedField(const char* field, std::size_t size) {
  // The search stops at size, so a field filled to its last byte needs no terminator.
  const void* zero = std::memchr(field, 0, size);
  return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size};
}

std::string_view ReadCallerBuffer(const char* buffer) {
  // A string_view built from a null pointer would be undefined behaviour.
  return buffer ? std::string_view(buffer) : std::string_view();
}

}  // namespace pellora::text

namespace pellora {

// The two shared with hosts and tools (pellora.hpp).

std::string EscapeHtml(std::string_view text) {
  std::string out;
  // A lower bound, since escaping never shortens the text.
  out.reserve(text.size());
  text::AppendHtmlEscaped(out, text);
  return out;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  // Only spaces are skipped, and only in front: a tab or a trailing space makes the parse fail.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (text.empty()) return std::nullopt;

  std::size_t prefix = 0;
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') {
    prefix = 1;
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    const std::string_view digits = text.substr(prefix);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
      const int d = text::HexDigitValue(c);
      if (d < 0) return std::nullopt;
      // Leading zeros are not counted, so "$00000000FF" still gives 255, while a ninth significant
      // digit is refused before the shift could drop bits.
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    // The 32 bits are taken as two's complement: "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(value);
  }

  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked at each digit, so value cannot overflow however long the text. 2147483648 itself
    // must pass here, because "-2147483648" is valid; without the minus sign the test after the
    // loop refuses it.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace pellora
