// Fuzz target: DecryptSessionId on an arbitrary 128-byte record, then a
// conversion that writes the resulting session identifier into links.
//
// Input layout: byte 0 flags; byte 1 the server name's length (mod 81) and
// the server name (host text, see fuzz_input.h); 128 bytes of record; the
// rest is a page. Flags: 1 maps the record's CipherText onto hexadecimal
// digits; 2 takes the CipherText's first bytes (up to its first zero, at
// most 48) as a plaintext and puts its encryption under the server name
// there instead, so that the fuzzer controls what decrypts; 4 converts with
// underlined links.
//
// Checks: the result code agrees with the numbers; the configuration's
// SessionId reads as the record's CipherText afterwards; numbers that decrypt
// come back from EncryptSessionId and DecryptSessionId; and the page, with a
// line of links to the own server in front, converts (through the export,
// into an exactly sized buffer) to HTML that passes the output-safety check
// and carries the escaped session identifier on own-server links.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "html_safety.h"
#include "pellora/pellora.hpp"
#include "text/text.h"
#include "wiki/converter.h"

namespace {

constexpr const char* kTarget = "session";
constexpr std::string_view kDigits = "0123456789abcdefABCDEF";

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  fuzz::ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string server = fuzz::HostText(in.Take(in.Byte() % 81), fuzz::kServerAlphabet);
  const std::string_view recordBytes = in.Take(sizeof(SessionIdRecord));
  const std::string page(in.Rest());

  // Exactly one record's worth of memory, so that any access past it shows.
  std::unique_ptr<SessionIdRecord> record(new SessionIdRecord);
  std::memset(record.get(), 0, sizeof(SessionIdRecord));
  std::memcpy(record.get(), recordBytes.data(), recordBytes.size());
  char* cipher = record->CipherText;
  constexpr std::size_t kField = sizeof record->CipherText;
  if (flags & 1) {
    for (std::size_t i = 0; i < kField; ++i) {
      if (cipher[i] != '\0')
        cipher[i] = kDigits[static_cast<unsigned char>(cipher[i]) % kDigits.size()];
    }
  }
  if (flags & 2) {
    const std::string plain(text::ReadFixedField(cipher, 48));
    const CryptResult encrypted = EncryptText(plain, server);
    if (encrypted.Text) {
      std::memset(cipher, 0, kField);
      std::memcpy(cipher, encrypted.Text->data(), encrypted.Text->size());
    }
  }

  WikiConfig config = DefaultWikiConfig();
  fuzz::FillField(config.ServerName, server);
  config.SessionIdInLinks = 1;
  InitWikiPage(&config);

  const std::int32_t code = DecryptSessionId(record.get());
  const bool missing = record->FirstNumber == -1 || record->SecondNumber == -1;
  if (code != (missing ? 1 : 0)) fuzz::Fail(kTarget, "result code does not match the numbers");
  const std::string sessionId(text::ReadFixedField(ProcessConfig().SessionId, 120));
  if (sessionId != text::ReadFixedField(record->CipherText, kField)) {
    fuzz::Fail(kTarget, "SessionId is not the record's CipherText");
  }

  // The session identifier in links.
  std::string fullPage = "http://" + server + "/x [http://" + server + "/y text] [/z]\n" + page;
  const std::string_view pageText(fullPage.c_str());
  const std::string html = wiki::ConvertPage(pageText, ProcessConfig(), "", flags & 4);
  const std::size_t room = (pageText.size() > html.size() ? pageText.size() : html.size()) + 1;
  std::unique_ptr<char[]> buffer(new char[room]);
  std::memcpy(buffer.get(), pageText.data(), pageText.size() + 1);
  static const char anything[] = "";
  WikiToHtml(buffer.get(), nullptr, (flags & 4) ? anything : nullptr);
  if (std::string_view(buffer.get()) != html) fuzz::Fail(kTarget, "export and entry point differ");
  const std::string problem = testing::FindUnsafeMarkup(html);
  if (!problem.empty()) fuzz::Fail(kTarget, problem);
  if (!server.empty() && !(flags & 4) &&
      html.find("&SessionID=" + HtmlEscaped(sessionId) + "\"") == std::string::npos) {
    fuzz::Fail(kTarget, "own-server link without the escaped session identifier");
  }

  // Numbers that decrypted survive a round trip.
  if (code == 0) {
    std::unique_ptr<SessionIdRecord> again(new SessionIdRecord(*record));
    const std::int32_t first = record->FirstNumber;
    const std::int32_t second = record->SecondNumber;
    if (EncryptSessionId(again.get()) != 0) fuzz::Fail(kTarget, "EncryptSessionId failed");
    again->FirstNumber = again->SecondNumber = 0;
    if (DecryptSessionId(again.get()) != 0 || again->FirstNumber != first ||
        again->SecondNumber != second) {
      fuzz::Fail(kTarget, "numbers did not survive EncryptSessionId and DecryptSessionId");
    }
  }
  return 0;
}
