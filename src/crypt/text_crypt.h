// Pellora: text encryption under a key text, with the hexadecimal ciphertext
// form the host stores and sends.
//
// Hexadecimal form: 8 digits of the plaintext length (32 bits, least
// significant byte first, in the clear), then 32 digits per AES-128 block of
// the plaintext in ECB mode, the last block filled up with zero bytes. Nothing
// authenticates it: a wrong key or an altered text decrypts to garbage without
// any error.
#ifndef PELLORA_CRYPT_TEXT_CRYPT_H
#define PELLORA_CRYPT_TEXT_CRYPT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "aes/aes.h"

namespace pellora::crypt {

// Result codes of EncryptText and DecryptText (and of AESEncrypt, AESDecrypt).
inline constexpr std::int32_t kCryptOk = 0;
// Decryption: nothing, or no whole number of blocks, after the length field;
// also a text of 1 to 6 digits, too short to hold the length field.
inline constexpr std::int32_t kCryptNoWholeBlocks = 1;
inline constexpr std::int32_t kCryptEmptyInput = 7;
inline constexpr std::int32_t kCryptNotHex = 8;

struct CryptResult {
  std::int32_t Code;
  // The text to put into the caller's buffer; none when the buffer must be
  // left untouched.
  std::optional<std::string> Output;
};

// The key rule: the first min(16, size) bytes of the key text, then zero bytes
// up to 16. No hashing, case mapping or trimming; the empty text gives the
// all-zero key.
aes::AesKey128 KeyFromText(std::string_view keyText);

// Encrypts every byte of plainText. kCryptOk with the hexadecimal ciphertext,
// or kCryptEmptyInput (no output) for an empty text. Throws std::length_error
// for a text of 2^31 bytes or more, which the length field cannot count.
CryptResult EncryptText(std::string_view plainText, std::string_view keyText);

// The same written straight into output: the hexadecimal ciphertext and one
// zero byte, 8 + 32 * ceil(n / 16) + 1 bytes for n plaintext bytes. Returns
// kCryptOk, or kCryptEmptyInput with output untouched; throws
// std::length_error, with output untouched, where EncryptText does. The
// plaintext is read while output is written: they must not overlap.
std::int32_t EncryptTextInto(std::string_view plainText, std::string_view keyText, char* output);

// Decrypts a hexadecimal ciphertext (digits of either case, odd lengths
// accepted). Codes and outputs:
//   kCryptOk             the plaintext, up to its first zero byte (so the
//                        zero bytes that filled the last block are dropped);
//   kCryptNoWholeBlocks  the empty text when the ciphertext holds the length
//                        field but no whole blocks after it; no output when it
//                        is 1 to 6 digits, too short for the length field;
//   kCryptEmptyInput     no output (empty text);
//   kCryptNotHex         no output (a character that is not a digit).
// The length field is read past and never checked; a wrong key is not
// detected.
CryptResult DecryptText(std::string_view cipherHex, std::string_view keyText);

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_TEXT_CRYPT_H
