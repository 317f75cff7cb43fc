// Pellora: session identifiers, the host's pair of numbers carried in URLs as
// a hexadecimal ciphertext under the configured server name.
//
// This keeps the numbers out of sight and nothing more: the key is the server
// name (often public), the mode is ECB, and nothing authenticates the text, so
// a determined reader can recover or forge identifiers.
//
// The C++ interface's session operations (pellora.hpp: EncryptSessionRecord,
// DecryptSessionRecord and their ...Numbers forms, keyed by a server name) are
// defined in session.cpp; this header adds the forms keyed by a configuration
// record, which the process-wide C exports use.
#ifndef PELLORA_CRYPT_SESSION_H
#define PELLORA_CRYPT_SESSION_H

#include <string_view>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace pellora::crypt {

// pellora::EncryptSessionRecord and pellora::DecryptSessionRecord with
// config's ServerName as key text; the session identifier goes into config's
// SessionId (WriteSessionId). Decryption returns the code of
// pellora::DecryptSessionRecord.
void EncryptSessionRecord(SessionIdRecord& record, WikiConfig& config);
SessionCode DecryptSessionRecord(SessionIdRecord& record, WikiConfig& config);

// Writes id and one zero byte into config's SessionId. A text of 120
// characters fills the field and has no terminator; nothing is written past
// the field (a longer text is cut to 120).
void WriteSessionId(WikiConfig& config, std::string_view id) noexcept;

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_SESSION_H
