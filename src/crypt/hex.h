// Pellora: the hexadecimal form in which ciphertexts leave and enter the
// library.
#ifndef PELLORA_CRYPT_HEX_H
#define PELLORA_CRYPT_HEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellora::crypt {

// Two upper-case digits per byte, no separator.
std::string HexEncode(std::string_view bytes);
// The same into out, which takes 2 * size characters (no terminator).
void HexEncodeInto(char* out, const std::uint8_t* bytes, std::size_t size);

// ceil(size / 2) bytes from a text that passed IsHexText: each pair of digits
// (either case, first digit high) gives one byte; the last digit of an odd
// length stands alone for a byte of its own value (0 to 15).
std::string HexDecode(std::string_view hex);

// True when every character is a hexadecimal digit of either case; true for
// the empty text.
bool IsHexText(std::string_view text);

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_HEX_H
