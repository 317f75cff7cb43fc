// Pellora: the C++ interface, over the converter and the encryption entry
// points. Nothing here keeps state between calls.
#include "pellora/pellora.hpp"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "crypt/session.h"
#include "crypt/text_crypt.h"
#include "text/text.h"
#include "wiki/converter.h"

namespace pellora {

static_assert(static_cast<std::int32_t>(CryptCode::Ok) == crypt::kCryptOk);
static_assert(static_cast<std::int32_t>(CryptCode::NoWholeBlocks) == crypt::kCryptNoWholeBlocks);
static_assert(static_cast<std::int32_t>(CryptCode::EmptyInput) == crypt::kCryptEmptyInput);
static_assert(static_cast<std::int32_t>(CryptCode::NotHex) == crypt::kCryptNotHex);

namespace {

template <std::size_t N>
std::string ReadField(const char (&field)[N]) {
  return std::string(text::ReadFixedField(field, N));
}

template <std::size_t N>
void CheckFits(const std::string& value, const char (&)[N], const char* name) {
  if (value.size() > N) {
    throw std::length_error(std::string("pellora::Configuration::") + name + " is longer than " +
                            std::to_string(N) + " bytes");
  }
}

template <std::size_t N>
void WriteField(char (&field)[N], const std::string& value) {
  std::memcpy(field, value.data(), value.size());  // fits: checked before
}

CryptResult FromInternal(crypt::CryptResult result) {
  return CryptResult{static_cast<CryptCode>(result.Code), std::move(result.Output)};
}

}  // namespace

Configuration Configuration::FromRecord(const WikiConfig& record) {
  Configuration config;
  config.ServerName = ReadField(record.ServerName);
  config.IconPath = ReadField(record.IconPath);
  config.SpareIconPath = ReadField(record.SpareIconPath);
  config.SessionId = ReadField(record.SessionId);
  config.BaseUrl = ReadField(record.BaseUrl);
  config.WikiName = ReadField(record.WikiName);
  config.ReservedFlag = record.ReservedFlag;
  config.SessionIdInLinks = static_cast<Flag>(record.SessionIdInLinks);
  config.AttachmentIcons = static_cast<IconPlacement>(record.AttachmentIcons);
  config.Emoticons = static_cast<Flag>(record.Emoticons);
  return config;
}

WikiConfig Configuration::ToRecord() const {
  WikiConfig record;
  std::memset(&record, 0, sizeof record);
  CheckFits(ServerName, record.ServerName, "ServerName");
  CheckFits(IconPath, record.IconPath, "IconPath");
  CheckFits(SpareIconPath, record.SpareIconPath, "SpareIconPath");
  CheckFits(SessionId, record.SessionId, "SessionId");
  CheckFits(BaseUrl, record.BaseUrl, "BaseUrl");
  CheckFits(WikiName, record.WikiName, "WikiName");
  WriteField(record.ServerName, ServerName);
  WriteField(record.IconPath, IconPath);
  WriteField(record.SpareIconPath, SpareIconPath);
  WriteField(record.SessionId, SessionId);
  WriteField(record.BaseUrl, BaseUrl);
  WriteField(record.WikiName, WikiName);
  record.ReservedFlag = ReservedFlag;
  record.SessionIdInLinks = static_cast<std::uint8_t>(SessionIdInLinks);
  record.AttachmentIcons = static_cast<std::uint8_t>(AttachmentIcons);
  record.Emoticons = static_cast<std::uint8_t>(Emoticons);
  return record;
}

std::string ConvertPage(std::string_view page, const WikiConfig& config,
                        std::string_view cellClass, LinkStyle links) {
  return wiki::ConvertPage(page, config, cellClass, links == LinkStyle::Underlined);
}

std::string ConvertPage(std::string_view page, const Configuration& config,
                        std::string_view cellClass, LinkStyle links) {
  return ConvertPage(page, config.ToRecord(), cellClass, links);
}

CryptResult EncryptText(std::string_view plainText, std::string_view keyText) {
  return FromInternal(crypt::EncryptText(plainText, keyText));
}

CryptResult DecryptText(std::string_view cipherHex, std::string_view keyText) {
  return FromInternal(crypt::DecryptText(cipherHex, keyText));
}

std::string EncryptSessionRecord(SessionIdRecord& record, std::string_view serverName) {
  // The plaintext FIRST?SECOND is never empty, so encryption always gives a
  // text; value() would only throw if that ever changed.
  return std::move(crypt::EncryptSessionRecord(record, serverName).SessionId.value());
}

SessionResult DecryptSessionRecord(SessionIdRecord& record, std::string_view serverName) {
  crypt::SessionResult result = crypt::DecryptSessionRecord(record, serverName);
  return SessionResult{static_cast<SessionCode>(result.Code),
                       std::move(result.SessionId).value_or(std::string())};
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
  if (sessionId.size() > sizeof record.CipherText) {
    return SessionNumbers{SessionCode::NumberMissing, -1, -1};
  }
  if (!sessionId.empty()) std::memcpy(record.CipherText, sessionId.data(), sessionId.size());
  const SessionResult result = DecryptSessionRecord(record, serverName);
  return SessionNumbers{result.Code, record.FirstNumber, record.SecondNumber};
}

}  // namespace pellora
