// Pellora: session-identifier records.
//
// Both directions work on a copy of the record and copy the whole of it back
// at the end, so a record is never left half rewritten.
#include "crypt/session.h"

#include <cstring>
#include <string>
#include <utility>

#include "text/text.h"

namespace pellora {

namespace {

// Carries two 32-bit numbers as the encrypted form of a text such as "7?42" and takes them out
// again. Encryption formats the pair, encrypts it and stores the digits in the record; decryption
// reads that field, decrypts it, splits at the question mark and parses both sides. The forms
// taking bare numbers build a zeroed record and go through the record forms, while the forms
// taking a configuration use its ServerName as key text and leave the resulting identifier in its
// SessionId.
constexpr std::int32_t kUnparsed = -1;

// Writes text into CipherText followed by two zero bytes, as far as the field
// has room; the bytes after them keep what they held.
void WriteCipherText(SessionIdRecord& record, std::string_view text) {
  constexpr std::size_t kField = sizeof record.CipherText;
  const std::size_t n = text.size() < kField ? text.size() : kField;
  std::memcpy(record.CipherText, text.data(), n);
  // A 40-digit text in a larger field gets zeros at indexes 40 and 41; a text that fills the field
  // gets none, so readers must also stop at the field's size.
  for (std::size_t i = n; i < n + 2 && i < kField; ++i) record.CipherText[i] = '\0';
}

std::string_view ReadCipherText(const SessionIdRecord& record) {
  return text::ReadFixedField(record.CipherText, sizeof record.CipherText);
}

std::string ReadServerName(const WikiConfig& config) {
  return std::string(text::ReadFixedField(config.ServerName, sizeof config.ServerName));
}

}  // namespace

std::string EncryptSessionRecord(SessionIdRecord& record, std::string_view serverName) {
  SessionIdRecord work = record;
  // At most 23 characters (two numbers of 11 and the mark), hence at most two blocks and 8 + 2 *
  // 32 = 72 digits.
  const std::string plain =
      text::FormatInteger(work.FirstNumber) + "?" + text::FormatInteger(work.SecondNumber);
  // The plaintext is never empty, so encryption always gives a text; value()
  // would only throw if that ever changed.
  std::string id = std::move(EncryptText(plain, serverName).Text.value());
  WriteCipherText(work, id);
  record = work;
  return id;
}

SessionResult DecryptSessionRecord(SessionIdRecord& record, std::string_view serverName) {
  SessionIdRecord work = record;
  // These values stand when decryption fails or finds no question mark, so the record's earlier
  // numbers are then overwritten with -1.
  std::int32_t first = kUnparsed;
  std::int32_t second = kUnparsed;

  const CryptResult decrypted = DecryptText(ReadCipherText(work), serverName);
  if (decrypted.Code == CryptCode::Ok && decrypted.Text) {
    const std::string& plain = *decrypted.Text;
    // FindText counts from 1 and gives 0 for no match. In "7?42" mark is 2: one character from 1
    // is "7", and the text from 3 is "42".
    const std::size_t mark = text::FindText("?", plain);
    if (mark != 0) {
      first = ParseInteger(text::SubText(plain, 1, static_cast<std::int64_t>(mark) - 1))
                  .value_or(kUnparsed);
      // The count exceeds what is left after the mark; SubText cuts it to the end of the text.
      second = ParseInteger(text::SubText(plain, static_cast<std::int64_t>(mark) + 1,
                                          static_cast<std::int64_t>(plain.size())))
                   .value_or(kUnparsed);
    } else {
      WriteCipherText(work, plain);
    }
  }

  work.FirstNumber = first;
  work.SecondNumber = second;
  // Read after the possible rewrite above: without a question mark the identifier returned is the
  // decrypted text, otherwise the ciphertext as it came in.
  SessionResult result{
      (first == kUnparsed || second == kUnparsed) ? SessionCode::NumberMissing : SessionCode::Ok,
      std::string(ReadCipherText(work))};
  record = work;
  return result;
}

std::string EncryptSessionNumbers(std::int32_t first, std::int32_t second,
                                  std::string_view serverName) {
  SessionIdRecord record;
  std::memset(&record, 0, sizeof record);
  record.FirstNumber = first;
  record.SecondNumber = second;
  return EncryptSessionRecord(record, serverName);
}

SessionNumbers DecryptSessionNumbers(std::string_view sessionId, std::string_view serverName) {
  SessionIdRecord record;
  std::memset(&record, 0, sizeof record);
  // Refused before the copy, which would otherwise run past the field. A text of exactly the
  // field's size is accepted, since reading stops there without a terminator.
  if (sessionId.size() > sizeof record.CipherText) {
    return SessionNumbers{SessionCode::NumberMissing, -1, -1};
  }
  if (!sessionId.empty()) std::memcpy(record.CipherText, sessionId.data(), sessionId.size());
  const SessionResult result = DecryptSessionRecord(record, serverName);
  return SessionNumbers{result.Code, record.FirstNumber, record.SecondNumber};
}

void crypt::EncryptSessionRecord(SessionIdRecord& record, WikiConfig& config) {
  WriteSessionId(config, pellora::EncryptSessionRecord(record, ReadServerName(config)));
}

SessionCode crypt::DecryptSessionRecord(SessionIdRecord& record, WikiConfig& config) {
  const SessionResult result = pellora::DecryptSessionRecord(record, ReadServerName(config));
  // Written whatever the code is, so a failed decryption also replaces SessionId.
  WriteSessionId(config, result.SessionId);
  return result.Code;
}

void crypt::WriteSessionId(WikiConfig& config, std::string_view id) noexcept {
  constexpr std::size_t kField = sizeof config.SessionId;
  const std::size_t n = id.size() < kField ? id.size() : kField;
  std::memcpy(config.SessionId, id.data(), n);
  if (n < kField) config.SessionId[n] = '\0';
}

}  // namespace pellora
