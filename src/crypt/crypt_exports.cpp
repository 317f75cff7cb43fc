// Pellora: the encryption and session-identifier C exports, thin wrappers
// over the C++ interface (AESEncrypt writes its digits straight into the
// caller's buffer where it can); the session exports key with the process-wide
// ServerName and store the identifier in its SessionId, their ...With forms
// with the caller's server name, storing nothing. No exception crosses
// the C boundary: the only ones possible are running out of memory (and, for
// AESEncrypt, a plaintext of 2 GiB or more), which give result 1 with the
// caller's memory untouched.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "crypt/session.h"
#include "crypt/text_crypt.h"
#include "library/process_state.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "text/text.h"

namespace {

constexpr int32_t kInternalFailure = 1;

// Copies a result text and one zero byte into the caller's buffer, when there
// is a text to write and a buffer to take it.
void WriteOutput(const pellora::CryptResult& result, char* output) noexcept {
  if (result.Text && output != nullptr) {
    std::memcpy(output, result.Text->c_str(), result.Text->size() + 1);
  }
}

// Whether the size bytes at output share memory with text (its zero byte
// included).
bool Overlaps(const char* output, std::size_t size, std::string_view text) noexcept {
  if (text.data() == nullptr) return false;
  const std::uintptr_t out = reinterpret_cast<std::uintptr_t>(output);
  const std::uintptr_t in = reinterpret_cast<std::uintptr_t>(text.data());
  return out < in + text.size() + 1 && in < out + size;
}

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL AESEncrypt(const char* PlainText, const char* KeyText,
                                            char* Output) {
  try {
    const std::string_view plain = pellora::text::ReadCallerBuffer(PlainText);
    const std::string_view key = pellora::text::ReadCallerBuffer(KeyText);
    // The documented size of Output holds the result: the digits go straight
    // there, unless Output shares memory with the plaintext, which must then
    // be read whole first.
    // (2n + 41 bytes bound the result, so its size is countable.)
    if (Output != nullptr && plain.size() <= (SIZE_MAX - 41) / 2 &&
        !Overlaps(Output, pellora::EncryptedSize(plain.size()) + 1, plain)) {
      return static_cast<int32_t>(pellora::crypt::EncryptTextInto(plain, key, Output));
    }
    const pellora::CryptResult result = pellora::EncryptText(plain, key);
    WriteOutput(result, Output);
    return static_cast<int32_t>(result.Code);
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL AESDecrypt(const char* CipherText, const char* KeyText,
                                            char* Output) {
  try {
    const pellora::CryptResult result = pellora::DecryptText(
        pellora::text::ReadCallerBuffer(CipherText), pellora::text::ReadCallerBuffer(KeyText));
    WriteOutput(result, Output);
    return static_cast<int32_t>(result.Code);
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL EncryptSessionIdWith(const char* ServerName,
                                                      SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    pellora::EncryptSessionRecord(*Record, pellora::text::ReadCallerBuffer(ServerName));
    return 0;
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL DecryptSessionIdWith(const char* ServerName,
                                                      SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    return static_cast<int32_t>(
        pellora::DecryptSessionRecord(*Record, pellora::text::ReadCallerBuffer(ServerName)).Code);
  } catch (...) {
    // Nothing was copied back; the numbers still signal the failure.
    Record->FirstNumber = -1;
    Record->SecondNumber = -1;
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL EncryptSessionId(SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    const WikiConfig& config = pellora::ProcessConfig();
    pellora::SetProcessSessionId(pellora::EncryptSessionRecord(
        *Record, pellora::text::ReadFixedField(config.ServerName, sizeof config.ServerName)));
    return 0;
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL DecryptSessionId(SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    const WikiConfig& config = pellora::ProcessConfig();
    const pellora::SessionResult result = pellora::DecryptSessionRecord(
        *Record, pellora::text::ReadFixedField(config.ServerName, sizeof config.ServerName));
    pellora::SetProcessSessionId(result.SessionId);
    return static_cast<int32_t>(result.Code);
  } catch (...) {
    // Nothing was copied back; the numbers still signal the failure.
    Record->FirstNumber = -1;
    Record->SecondNumber = -1;
    return kInternalFailure;
  }
}

}  // extern "C"
