// Pellora: text encryption and decryption: EncryptText and DecryptText of
// the C++ interface, and the form AESEncrypt writes into its caller's buffer.
//
// The same bytes as the ECB stream operations over memory streams would give
// (the length field, then the zero-filled blocks), worked on in place: one
// allocation for the result (none when written into the caller's memory)
// and, on decryption, one for the decoded bytes.
#include "crypt/text_crypt.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "aes/aes.h"
#include "crypt/hex.h"

namespace pellora {

namespace {

constexpr std::size_t kLengthFieldSize = 4;
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kBufferBlocks = 32;
constexpr std::size_t kFewBlocks = 4;

}  // namespace

aes::AesKey128 crypt::KeyFromText(std::string_view keyText) {
  aes::AesKey128 key{};
  // A null text (an empty view) has no data pointer to copy from.
  if (!keyText.empty()) {
    std::memcpy(key.Bytes, keyText.data(), keyText.size() < 16 ? keyText.size() : 16);
  }
  return key;
}

namespace {

std::size_t CheckedPlainSize(std::string_view plainText) {
  if (plainText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("text too long for a byte stream");
  }
  return plainText.size();
}

// Writes the hexadecimal ciphertext of a plaintext of 1 to 2^31 - 1 bytes
// (2 * (4 + 16 * blocks) digits) to hex.
void EncryptIntoDigits(std::string_view plainText, std::string_view keyText, char* hex) {
  const std::size_t n = plainText.size();
  const aes::AesKey128 key = crypt::KeyFromText(keyText);
  aes::AesExpandedKey schedule;
  const aes::AesEngine engine = aes::DefaultAesEngine();
  // Short texts (the usual case) take their blocks through the key expansion
  // itself; longer ones expand the key once, first.
  const bool few = (n + kBlockSize - 1) / kBlockSize <= kFewBlocks;
  if (!few) aes::ExpandEncryptionKey(key, schedule);

  // The length field, then the blocks, a stack buffer of them at a time,
  // written as digits.
  const std::size_t blocks = (n + kBlockSize - 1) / kBlockSize;
  const std::uint32_t length = static_cast<std::uint32_t>(n);
  const std::uint8_t field[kLengthFieldSize] = {
      static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  crypt::HexEncodeInto(hex, field, kLengthFieldSize);

  alignas(16) std::uint8_t buffer[kBufferBlocks * kBlockSize];
  for (std::size_t done = 0; done < blocks;) {
    const std::size_t take = blocks - done < kBufferBlocks ? blocks - done : kBufferBlocks;
    const std::size_t from = done * kBlockSize;
    // Whole blocks in fixed-size copies; the last block is filled up with
    // zero bytes.
    for (std::size_t b = 0; b < take; ++b) {
      const std::size_t at = from + b * kBlockSize;
      std::uint8_t* block = buffer + b * kBlockSize;
      if (n - at >= kBlockSize) {
        std::memcpy(block, plainText.data() + at, kBlockSize);
      } else {
        std::memset(block, 0, kBlockSize);
        for (std::size_t k = 0; k < n - at; ++k)
          block[k] = static_cast<std::uint8_t>(plainText[at + k]);
      }
    }
    if (few) {
      aes::EncryptBlocksWithKey(key, buffer, buffer, take);
    } else {
      aes::EncryptBlocks(buffer, buffer, take, schedule, engine);
    }
    crypt::HexEncodeInto(hex + 2 * (kLengthFieldSize + from), buffer, take * kBlockSize);
    done += take;
  }
}

std::size_t DigitCount(std::size_t plainSize) {
  return 2 * (kLengthFieldSize + (plainSize + kBlockSize - 1) / kBlockSize * kBlockSize);
}

}  // namespace

CryptCode crypt::EncryptTextInto(std::string_view plainText, std::string_view keyText,
                                 char* output) {
  const std::size_t n = CheckedPlainSize(plainText);
  if (n == 0) return CryptCode::EmptyInput;
  EncryptIntoDigits(plainText, keyText, output);
  output[DigitCount(n)] = '\0';
  return CryptCode::Ok;
}

CryptResult EncryptText(std::string_view plainText, std::string_view keyText) {
  const std::size_t n = CheckedPlainSize(plainText);
  if (n == 0) return {CryptCode::EmptyInput, std::nullopt};
  std::string hex(DigitCount(n), '\0');
  EncryptIntoDigits(plainText, keyText, hex.data());
  return {CryptCode::Ok, std::move(hex)};
}

CryptResult DecryptText(std::string_view cipherHex, std::string_view keyText) {
  if (!crypt::IsHexText(cipherHex)) return {CryptCode::NotHex, std::nullopt};
  std::string bytes = crypt::HexDecode(cipherHex);
  const std::size_t size = bytes.size();
  if (size == 0) return {CryptCode::EmptyInput, std::nullopt};
  // 1 to 6 digits: not even the length field is there, so nothing is written.
  if (size < kLengthFieldSize) return {CryptCode::NoWholeBlocks, std::nullopt};

  // The length field is read past and not used further. Nothing after it, or
  // no whole number of blocks: code 1 and the empty text.
  const std::size_t cipherBytes = size - kLengthFieldSize;
  if (cipherBytes == 0 || cipherBytes % kBlockSize != 0) {
    return {CryptCode::NoWholeBlocks, std::string()};
  }

  aes::AesExpandedKey schedule;
  aes::ExpandDecryptionKey(crypt::KeyFromText(keyText), schedule);
  std::uint8_t* data = reinterpret_cast<std::uint8_t*>(bytes.data()) + kLengthFieldSize;
  aes::DecryptBlocks(data, data, cipherBytes / kBlockSize, schedule, aes::DefaultAesEngine());
  // The plaintext ends at its first zero byte, which drops the filling.
  const std::string_view plain(bytes.data() + kLengthFieldSize, cipherBytes);
  return {CryptCode::Ok, std::string(plain.substr(0, plain.find('\0')))};
}

}  // namespace pellora
