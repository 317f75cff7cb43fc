// Pellora: the byte-by-byte mapping between Windows-1252 and Unicode behind
// the UTF-8 conversions of pellora.hpp (Utf8ToWindows1252 and the others),
// which document it.
#ifndef PELLORA_TEXT_ENCODING_H
#define PELLORA_TEXT_ENCODING_H

#include <optional>

namespace pellora::text {

// The Unicode character of a Windows-1252 byte.
char32_t Windows1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a Unicode character, if it has one.
std::optional<unsigned char> CodePointToWindows1252(char32_t codePoint);

}  // namespace pellora::text

#endif  // PELLORA_TEXT_ENCODING_H
