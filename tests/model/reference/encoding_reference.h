// The Windows-1252/UTF-8 conversions written the straightforward way, a byte
// at a time, for the differential test of the library's.
#ifndef PELLORA_TESTS_MODEL_REFERENCE_ENCODING_REFERENCE_H
#define PELLORA_TESTS_MODEL_REFERENCE_ENCODING_REFERENCE_H

#include <string>
#include <string_view>

#include "pellora/pellora.hpp"

namespace pellora::reference {

std::string Windows1252ToUtf8(std::string_view bytes);
Utf8Conversion Utf8ToWindows1252(std::string_view utf8, Unmappable unmappable);

}  // namespace pellora::reference

#endif  // PELLORA_TESTS_MODEL_REFERENCE_ENCODING_REFERENCE_H
