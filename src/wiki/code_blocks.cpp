// Pellora: code blocks, fenced by "{{{" / "}}}" or by code tags.
#include <string>

#include "text/text.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

struct Fence {
  std::string_view marker;
  bool opens;
};

// Tried in this order; the first that begins the trimmed line is taken.
constexpr Fence kFences[] = {
    {"{{{", true},
    {"&lt;code&gt;", true},
    {"}}}", false},
    {"&lt;/code&gt;", false},
};

// Every byte value as a one-character text, for the identity mapping.
struct ByteTable {
  char bytes[256];
  constexpr ByteTable() : bytes() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  }
};
constexpr ByteTable kBytes;

}  // namespace

CodeFence ReadCodeFence(std::string_view line) {
  const std::string_view trimmed = text::TrimLeading(line);
  const std::size_t blanks = line.size() - trimmed.size();
  for (const Fence& fence : kFences) {
    if (trimmed.substr(0, fence.marker.size()) != fence.marker) continue;
    return {fence.opens ? kCodeOpenTag : kCodeCloseTag, blanks + fence.marker.size(), fence.opens};
  }
  return {{}, blanks, false};
}

// Windows-1252: 0xA3 is the pound sign and 0x80 the euro sign.
std::string_view MapCodeCharacter(char ch) {
  switch (static_cast<unsigned char>(ch)) {
    case 0xA3: return "&pound;";
    case 0x80: return "&euro;";
    case '"': return "&quot;";
    default: return {&kBytes.bytes[static_cast<unsigned char>(ch)], 1};
  }
}

}  // namespace pellora::wiki
