// Pellora: the encryption and session-identifier C exports, thin wrappers
// over the C++ entry points. No exception crosses the C boundary: the only
// ones possible are running out of memory (and, for AESEncrypt, a plaintext
// of 2 GiB or more), which give result 1 with the caller's memory untouched.
#include <cstring>

#include "crypt/session.h"
#include "crypt/text_crypt.h"
#include "library/process_state.h"
#include "pellora/pellora.h"
#include "text/text.h"

namespace {

constexpr int32_t kInternalFailure = 1;

// Copies a result text and one zero byte into the caller's buffer, when there
// is a text to write and a buffer to take it.
void WriteOutput(const pellora::crypt::CryptResult& result, char* output) noexcept {
  if (result.Output && output != nullptr) {
    std::memcpy(output, result.Output->c_str(), result.Output->size() + 1);
  }
}

}  // namespace

extern "C" {

PELLORA_API int32_t PELLORA_CALL AESEncrypt(const char* PlainText, const char* KeyText,
                                            char* Output) {
  try {
    const pellora::crypt::CryptResult result =
        pellora::crypt::EncryptText(pellora::text::ReadCallerBuffer(PlainText),
                                    pellora::text::ReadCallerBuffer(KeyText));
    WriteOutput(result, Output);
    return result.Code;
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL AESDecrypt(const char* CipherText, const char* KeyText,
                                            char* Output) {
  try {
    const pellora::crypt::CryptResult result =
        pellora::crypt::DecryptText(pellora::text::ReadCallerBuffer(CipherText),
                                    pellora::text::ReadCallerBuffer(KeyText));
    WriteOutput(result, Output);
    return result.Code;
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL EncryptSessionId(SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    return pellora::crypt::EncryptSessionRecord(*Record, pellora::ProcessConfig());
  } catch (...) {
    return kInternalFailure;
  }
}

PELLORA_API int32_t PELLORA_CALL DecryptSessionId(SessionIdRecord* Record) {
  if (Record == nullptr) return kInternalFailure;
  try {
    return pellora::crypt::DecryptSessionRecord(*Record, pellora::ProcessConfig());
  } catch (...) {
    // Nothing was copied back; the numbers still signal the failure.
    Record->FirstNumber = -1;
    Record->SecondNumber = -1;
    return kInternalFailure;
  }
}

}  // extern "C"
