// Pellora tests: the whole-text operations the literal model is written
// with, as the behaviour reads: replacements of the first or every
// occurrence, case-folded copies, line breaks brought to CR LF, a byte as
// two hexadecimal digits. The library does not use them; the model and a
// few tests do.
#ifndef PELLORA_TESTS_MODEL_TEXT_HELPERS_H
#define PELLORA_TESTS_MODEL_TEXT_HELPERS_H

#include <string>
#include <string_view>

namespace pellora::model {

// Replace the first / every non-overlapping occurrence of old by replacement.
// The search looks only at the bytes before the first zero byte of the text
// and of old; an empty old never matches. Inserted text is never searched.
std::string ReplaceFirst(std::string_view text, std::string_view old, std::string_view replacement);
std::string ReplaceAll(std::string_view text, std::string_view old, std::string_view replacement);
// As ReplaceFirst, ASCII letters compared without regard to case.
std::string ReplaceFirstNoCase(std::string_view text, std::string_view old,
                               std::string_view replacement);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Every line break (CR LF, lone CR, lone LF) written as CR LF.
std::string NormaliseLineBreaks(std::string_view text);

// Two upper-case hexadecimal digits, most significant first.
std::string HexByte(unsigned value);

}  // namespace pellora::model

#endif  // PELLORA_TESTS_MODEL_TEXT_HELPERS_H
