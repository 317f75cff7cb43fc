// Pellora: text encryption under a key text, with the hexadecimal ciphertext
// form the host stores and sends.
//
// Hexadecimal form: 8 digits of the plaintext length (32 bits, least
// significant byte first, in the clear), then 32 digits per AES-128 block of
// the plaintext in ECB mode, the last block filled up with zero bytes. Nothing
// authenticates it: a wrong key or an altered text decrypts to garbage without
// any error.
//
// pellora::EncryptText and pellora::DecryptText (pellora.hpp) are defined in
// text_crypt.cpp; this header adds what the C exports and the tests need
// besides.
#ifndef PELLORA_CRYPT_TEXT_CRYPT_H
#define PELLORA_CRYPT_TEXT_CRYPT_H

#include <string_view>

#include "aes/aes.h"
#include "pellora/pellora.hpp"

namespace pellora::crypt {

// The key rule: the first min(16, size) bytes of the key text, then zero bytes
// up to 16. No hashing, case mapping or trimming; the empty text gives the
// all-zero key.
aes::AesKey128 KeyFromText(std::string_view keyText);

// What pellora::EncryptText gives, written straight into output: the
// hexadecimal ciphertext and one zero byte, EncryptedSize(n) + 1 bytes for n
// plaintext bytes. Returns CryptCode::Ok, or CryptCode::EmptyInput with
// output untouched; throws std::length_error, with output untouched, where
// EncryptText does. The plaintext is read while output is written: they must
// not overlap.
CryptCode EncryptTextInto(std::string_view plainText, std::string_view keyText, char* output);

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_TEXT_CRYPT_H
