// Fuzz target: AESEncrypt followed by AESDecrypt, which must give the
// plaintext back.
//
// Input layout: byte 0 the key's length (mod 33), the key, then the
// plaintext. Through the exports both end at their first zero byte; the C++
// entry points also get the plaintext whole, zero bytes included.
//
// Checks: the ciphertext has the documented form (8 digits of length, least
// significant byte first, then 32 upper-case digits per block) and size, with
// nothing written past it; decryption into exactly its documented room gives
// the plaintext back; the C++ entry points agree and round-trip the whole
// text up to its first zero byte.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "model/text_helpers.h"
#include "pellora/pellora.hpp"

namespace {

constexpr const char* kTarget = "aes_round_trip";
constexpr unsigned char kGuard = 0x5A;
constexpr std::size_t kGuardBytes = 32;

std::unique_ptr<char[]> Guarded(std::size_t room) {
  std::unique_ptr<char[]> buffer(new char[room + kGuardBytes]);
  std::memset(buffer.get(), kGuard, room + kGuardBytes);
  return buffer;
}

void CheckGuard(const char* buffer, std::size_t room) {
  for (std::size_t i = room; i < room + kGuardBytes; ++i) {
    if (static_cast<unsigned char>(buffer[i]) != kGuard) {
      pellora::fuzz::Fail(kTarget, "wrote past the documented room");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  fuzz::ByteReader in(data, size);
  const std::string key(in.Take(in.Byte() % 33));
  const std::string whole(in.Rest());
  const std::string plain = whole.c_str();
  const std::string keyText = key.c_str();

  // C++ entry points: the whole text, zero bytes included.
  if (!whole.empty()) {
    const CryptResult encrypted = EncryptText(whole, key);
    if (encrypted.Code != CryptCode::Ok || !encrypted.Text)
      fuzz::Fail(kTarget, "EncryptText failed");
    const CryptResult decrypted = DecryptText(*encrypted.Text, key);
    if (decrypted.Code != CryptCode::Ok || decrypted.Text != plain)
      fuzz::Fail(kTarget, "DecryptText did not round-trip");
  }

  const std::size_t n = plain.size();
  const std::size_t blocks = (n + 15) / 16;
  const std::size_t hexRoom = 8 + 32 * blocks + 1;
  std::unique_ptr<char[]> hex = Guarded(hexRoom);
  const std::int32_t code = AESEncrypt(plain.c_str(), keyText.c_str(), hex.get());
  CheckGuard(hex.get(), hexRoom);
  if (n == 0) {
    if (code != 7) fuzz::Fail(kTarget, "empty plaintext not refused");
    for (std::size_t i = 0; i < hexRoom; ++i) {
      if (static_cast<unsigned char>(hex[i]) != kGuard)
        fuzz::Fail(kTarget, "output written on failure");
    }
    return 0;
  }
  if (code != 0) fuzz::Fail(kTarget, "AESEncrypt failed");
  const std::string cipher(hex.get(), strnlen(hex.get(), hexRoom));
  if (cipher.size() != hexRoom - 1) fuzz::Fail(kTarget, "ciphertext of the wrong size");
  std::string lengthField;
  for (int b = 0; b < 4; ++b) lengthField += model::HexByte((n >> (8 * b)) & 0xFF);
  if (cipher.compare(0, 8, lengthField) != 0) fuzz::Fail(kTarget, "wrong length field");
  for (char c : cipher) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
      fuzz::Fail(kTarget, "not upper-case hex");
  }
  const CryptResult same = EncryptText(plain, keyText);
  if (same.Text != cipher) fuzz::Fail(kTarget, "export and entry point differ");

  const std::size_t plainRoom = (cipher.size() + 1) / 2 - 3;
  std::unique_ptr<char[]> back = Guarded(plainRoom);
  if (AESDecrypt(cipher.c_str(), keyText.c_str(), back.get()) != 0)
    fuzz::Fail(kTarget, "AESDecrypt failed");
  CheckGuard(back.get(), plainRoom);
  if (plain != back.get()) fuzz::Fail(kTarget, "AESDecrypt did not give the plaintext back");
  return 0;
}
