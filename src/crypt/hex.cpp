// Pellora: hexadecimal codec.
#include "crypt/hex.h"

#include <cstring>

#include "text/text.h"

namespace pellora::crypt {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The digit's value, or -1. Case is folded first, so "a" and "A" count alike.
int DigitValue(char c) {
  const char upper = text::UpperAscii(c);
  const void* found = upper == '\0' ? nullptr : std::memchr(kDigits, upper, 16);
  return found ? static_cast<int>(static_cast<const char*>(found) - kDigits) : -1;
}

}  // namespace

std::string HexEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) out += text::HexByte(static_cast<unsigned char>(c));
  return out;
}

std::string HexDecode(std::string_view hex) {
  std::string out;
  out.reserve((hex.size() + 1) / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = DigitValue(hex[i]);
    if (i + 1 < hex.size()) value = value * 16 + DigitValue(hex[i + 1]);
    out.push_back(static_cast<char>(value));
  }
  return out;
}

bool IsHexText(std::string_view text) {
  for (char c : text) {
    if (DigitValue(c) < 0) return false;
  }
  return true;
}

}  // namespace pellora::crypt
