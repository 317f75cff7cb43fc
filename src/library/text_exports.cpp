// Pellora: the text exports, Utf8ToWindows1252Sized and
// Windows1252ToUtf8Sized, the conversions of src/text/encoding.cpp for
// callers that cannot call C++ (the Python package, through ctypes). They
// touch nothing process-wide.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

// Writes text to output snprintf-style; its length, or PELLORA_TEXT_FAILED
// for one beyond INT32_MAX.
int32_t WriteBounded(const std::string& text, char* output, size_t outputSize) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    if (outputSize > 0) output[0] = '\0';
    return PELLORA_TEXT_FAILED;
  }
  if (outputSize > 0) {
    const size_t kept = std::min(text.size(), outputSize - 1);
    std::memcpy(output, text.data(), kept);
    output[kept] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

int32_t Failed(int32_t code, char* output, size_t outputSize) {
  if (outputSize > 0) output[0] = '\0';
  return code;
}

bool NullArguments(const char* text, size_t size, const char* output, size_t outputSize) {
  return (text == nullptr && size > 0) || (output == nullptr && outputSize > 0);
}

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL Utf8ToWindows1252Sized(const char* Text, size_t Size,
                                                        int32_t References, char* Output,
                                                        size_t OutputSize, size_t* FailedAt) {
  if (NullArguments(Text, Size, Output, OutputSize)) return PELLORA_TEXT_FAILED;
  try {
    // The whole result is made before Output is written, so that Output
    // may be Text's own buffer.
    const pellora::Utf8Conversion converted = pellora::Utf8ToWindows1252(
        std::string_view(Size > 0 ? Text : "", Size),
        References != 0 ? pellora::Unmappable::Reference : pellora::Unmappable::Refuse);
    if (converted.InvalidAt || converted.UnmappableAt) {
      if (FailedAt != nullptr) {
        *FailedAt = converted.InvalidAt ? *converted.InvalidAt : *converted.UnmappableAt;
      }
      return Failed(converted.InvalidAt ? PELLORA_TEXT_INVALID_UTF8 : PELLORA_TEXT_UNMAPPABLE,
                    Output, OutputSize);
    }
    return WriteBounded(converted.Bytes, Output, OutputSize);
  } catch (...) {
    return Failed(PELLORA_TEXT_FAILED, Output, OutputSize);  // out of memory
  }
}

PELLORA_API int32_t PELLORA_CALL Windows1252ToUtf8Sized(const char* Text, size_t Size, char* Output,
                                                        size_t OutputSize) {
  if (NullArguments(Text, Size, Output, OutputSize)) return PELLORA_TEXT_FAILED;
  try {
    return WriteBounded(pellora::Windows1252ToUtf8(std::string_view(Size > 0 ? Text : "", Size)),
                        Output, OutputSize);
  } catch (...) {
    return Failed(PELLORA_TEXT_FAILED, Output, OutputSize);  // out of memory
  }
}

}  // extern "C"
