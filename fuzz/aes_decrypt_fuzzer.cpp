// Fuzz target: AESDecrypt on arbitrary text under an arbitrary key.
//
// Input layout: byte 0 flags (1: map every byte of the text onto a
// hexadecimal digit, so that most inputs decrypt; 2: null key), byte 1 the
// key's length (mod 33), the key, then the text. Key and text end at their
// first zero byte, as C texts do.
//
// Checks: the result code follows from the text; nothing is written past the
// documented room of ceil(L / 2) - 3 bytes for L digits (nothing at all for
// fewer than 7 digits, a non-digit or an empty text), checked with guard
// bytes and an exactly sized allocation; the output matches the C++ entry
// point; a null output is accepted.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "pellora/pellora.hpp"

namespace {

constexpr const char* kTarget = "aes_decrypt";
constexpr std::string_view kDigits = "0123456789abcdefABCDEF";
constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 32;

bool IsDigit(char c) { return kDigits.find(c) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  fuzz::ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string key(in.Take(in.Byte() % 33));
  std::string text(in.Rest());
  if (flags & 1) {
    for (char& c : text) c = kDigits[static_cast<unsigned char>(c) % kDigits.size()];
  }
  text = text.c_str();
  const char* keyText = (flags & 2) ? nullptr : key.c_str();
  const std::string_view keyView = keyText ? std::string_view(keyText) : std::string_view();

  const std::size_t L = text.size();
  bool hex = true;
  for (char c : text) hex = hex && IsDigit(c);
  const std::size_t room = L >= 7 ? (L + 1) / 2 - 3 : 0;

  std::unique_ptr<unsigned char[]> out(new unsigned char[room + kGuardBytes]);
  std::memset(out.get(), kGuard, room + kGuardBytes);
  const std::int32_t code = AESDecrypt(text.c_str(), keyText, reinterpret_cast<char*>(out.get()));

  for (std::size_t i = room; i < room + kGuardBytes; ++i) {
    if (out[i] != kGuard) fuzz::Fail(kTarget, "wrote past the documented room");
  }
  const bool untouchedExpected = L == 0 || !hex || L < 7;
  std::int32_t expectedCode = -1;
  if (L == 0) {
    expectedCode = 7;
  } else if (!hex) {
    expectedCode = 8;
  } else if (L < 7) {
    expectedCode = 1;
  }
  if (expectedCode >= 0 && code != expectedCode) fuzz::Fail(kTarget, "unexpected result code");
  if (expectedCode < 0 && code != 0 && code != 1) fuzz::Fail(kTarget, "unexpected result code");
  if (untouchedExpected) {
    for (std::size_t i = 0; i < room; ++i) {
      if (out[i] != kGuard) fuzz::Fail(kTarget, "output written on failure");
    }
  } else {
    const void* zero = std::memchr(out.get(), 0, room);
    if (zero == nullptr) fuzz::Fail(kTarget, "output not terminated within its room");
    const CryptResult expected = DecryptText(text, keyView);
    if (static_cast<std::int32_t>(expected.Code) != code || !expected.Text ||
        *expected.Text != reinterpret_cast<const char*>(out.get())) {
      fuzz::Fail(kTarget, "export and entry point differ");
    }
    if (code == 1 && out[0] != 0) fuzz::Fail(kTarget, "code 1 without an empty text");
  }

  if (AESDecrypt(text.c_str(), keyText, nullptr) != code)
    fuzz::Fail(kTarget, "null output changes the code");
  return 0;
}
