// Pellora: text encryption and decryption over in-memory streams.
#include "crypt/text_crypt.h"

#include <cstring>

#include "aes/ecb.h"
#include "crypt/hex.h"
#include "crypt/memory_stream.h"

namespace pellora::crypt {

namespace {

constexpr std::int32_t kLengthFieldSize = 4;

}  // namespace

aes::AesKey128 KeyFromText(std::string_view keyText) {
  aes::AesKey128 key{};
  // A null text (an empty view) has no data pointer to copy from.
  if (!keyText.empty()) {
    std::memcpy(key.Bytes, keyText.data(), keyText.size() < 16 ? keyText.size() : 16);
  }
  return key;
}

CryptResult EncryptText(std::string_view plainText, std::string_view keyText) {
  MemoryByteStream source(plainText);
  const std::int32_t n = source.Size();
  if (n == 0) return {kCryptEmptyInput, std::nullopt};

  MemoryByteStream destination;
  const std::uint32_t length = static_cast<std::uint32_t>(n);
  const unsigned char field[kLengthFieldSize] = {
      static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
      static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
  destination.WriteExactly(field, kLengthFieldSize);

  aes::EncryptStreamEcb(source, 0, KeyFromText(keyText), destination);
  return {kCryptOk, HexEncode(destination.Content())};
}

CryptResult DecryptText(std::string_view cipherHex, std::string_view keyText) {
  if (!IsHexText(cipherHex)) return {kCryptNotHex, std::nullopt};
  MemoryByteStream source(HexDecode(cipherHex));
  if (source.Size() == 0) return {kCryptEmptyInput, std::nullopt};
  // 1 to 6 digits: not even the length field is there, so nothing is written.
  if (source.Size() < kLengthFieldSize) return {kCryptNoWholeBlocks, std::nullopt};

  unsigned char field[kLengthFieldSize];
  source.ReadExactly(field, kLengthFieldSize);  // the length, not used further

  // With nothing after the field the count is 0, which means the whole
  // source: 4 bytes, no whole block, code 1 and an empty destination.
  MemoryByteStream destination;
  const std::int32_t code = aes::DecryptStreamEcb(source, source.Size() - source.Position(),
                                                  KeyFromText(keyText), destination);
  const std::string& content = destination.Content();
  return {code, content.substr(0, content.find('\0'))};
}

}  // namespace pellora::crypt
