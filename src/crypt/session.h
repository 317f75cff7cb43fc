// Pellora: session identifiers, the host's pair of numbers carried in URLs as
// a hexadecimal ciphertext under the configured server name.
//
// This keeps the numbers out of sight and nothing more: the key is the server
// name (often public), the mode is ECB, and nothing authenticates the text, so
// a determined reader can recover or forge identifiers.
#ifndef PELLORA_CRYPT_SESSION_H
#define PELLORA_CRYPT_SESSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/pellora.h"

namespace pellora::crypt {

struct SessionResult {
  // 0 on success, otherwise the failure code (see the functions).
  std::int32_t Code;
  // The text that becomes the current session identifier; none when it must
  // be left as it was.
  std::optional<std::string> SessionId;
};

// Encrypts FormatInteger(FirstNumber) + "?" + FormatInteger(SecondNumber)
// with serverName as key text (EncryptText). Writes the hexadecimal text and
// two zero bytes into CipherText (the rest of the field is kept); the numbers
// stay. Returns the code of EncryptText, which is 0 here, and the text as the
// session identifier.
SessionResult EncryptSessionRecord(SessionIdRecord& record, std::string_view serverName);

// Decrypts CipherText (read as a fixed text field) with serverName as key
// text. When the plaintext holds a "?", the numbers are the integers before
// and after the first one (ParseIntegerOr, -1 when a part spells none) and
// CipherText stays; without "?" CipherText receives the plaintext and two
// zero bytes. Every failure stores -1 in both numbers. Code 0 when neither
// number is -1, 1 otherwise. The session identifier is always set: CipherText
// as it now reads.
SessionResult DecryptSessionRecord(SessionIdRecord& record, std::string_view serverName);

// The same with config's ServerName as key text; the session identifier goes
// into config's SessionId.
std::int32_t EncryptSessionRecord(SessionIdRecord& record, WikiConfig& config);
std::int32_t DecryptSessionRecord(SessionIdRecord& record, WikiConfig& config);

// Writes id and one zero byte into config's SessionId. A text of 120
// characters fills the field and has no terminator; nothing is written past
// the field (a longer text is cut to 120).
void WriteSessionId(WikiConfig& config, std::string_view id) noexcept;

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_SESSION_H
