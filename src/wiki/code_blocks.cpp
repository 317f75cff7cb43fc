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

}  // namespace pellora::wiki
