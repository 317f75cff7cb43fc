// The calls the Windows test host makes through Pellora2.dll, written once
// for both platforms: the native generator runs them against the library
// built here and writes down every result; the host runs them, in the same
// order, against the DLL and compares byte for byte.
//
// The order matters: the first calls see the configuration filled at load,
// later ones what InitWikiPage and the session exports left behind.
#ifndef PELLORA_TESTS_WINDOWS_CALL_CASES_H
#define PELLORA_TESTS_WINDOWS_CALL_CASES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pellora/pellora.h"
#include "test_support.h"

namespace pellora_calls {

// The exports with the header's signatures and calling convention.
using WikiToHtmlFn = int32_t(PELLORA_CALL*)(char*, const char*, const void*);
using SessionIdFn = int32_t(PELLORA_CALL*)(SessionIdRecord*);
using CryptFn = int32_t(PELLORA_CALL*)(const char*, const char*, char*);
using InitWikiPageFn = int32_t(PELLORA_CALL*)(const WikiConfig*);
using WikiToHtmlConfiguredFn = int32_t(PELLORA_CALL*)(const WikiConfig*, const char*, const char*,
                                                      const void*, char*, size_t);
using SessionIdWithFn = int32_t(PELLORA_CALL*)(const char*, SessionIdRecord*);
using Utf8ToWindows1252Fn = int32_t(PELLORA_CALL*)(const char*, size_t, int32_t, char*, size_t,
                                                   size_t*);
using Windows1252ToUtf8Fn = int32_t(PELLORA_CALL*)(const char*, size_t, char*, size_t);

struct Exports {
  WikiToHtmlFn WikiToHtml;
  SessionIdFn DecryptSessionId;
  SessionIdFn EncryptSessionId;
  CryptFn AESDecrypt;
  CryptFn AESEncrypt;
  InitWikiPageFn InitWikiPage;
  WikiToHtmlConfiguredFn WikiToHtmlConfigured;
  SessionIdWithFn EncryptSessionIdWith;
  SessionIdWithFn DecryptSessionIdWith;
  Utf8ToWindows1252Fn Utf8ToWindows1252Sized;
  Windows1252ToUtf8Fn Windows1252ToUtf8Sized;
};

struct Result {
  std::string Name;
  int32_t Code;
  std::string Bytes;  // the caller's buffer after the call
};

class CallRunner {
 public:
  explicit CallRunner(const Exports& exports) : api_(exports) {}

  // The page in a buffer with room for its HTML; the bytes are the HTML.
  void Convert(const char* name, const std::string& page, const char* cellClass = "",
               const void* underline = nullptr) {
    std::vector<char> buffer(page.size() * 16 + 4096, '\x5a');
    std::memcpy(buffer.data(), page.c_str(), page.size() + 1);
    const int32_t code = api_.WikiToHtml(buffer.data(), cellClass, underline);
    Add(name, code, std::string(buffer.data()));
  }

  // The page under config, into a buffer of the size the first call asks
  // for; the bytes are the HTML and whatever follows it in the buffer.
  void ConvertConfigured(const char* name, const WikiConfig* config, const std::string& page,
                         const char* cellClass = "", const void* underline = nullptr) {
    const int32_t size =
        api_.WikiToHtmlConfigured(config, page.c_str(), cellClass, underline, nullptr, 0);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) + 2 : 2, '\x5a');
    const int32_t code = api_.WikiToHtmlConfigured(config, page.c_str(), cellClass, underline,
                                                   buffer.data(), buffer.size() - 1);
    Add(name, code, std::string(buffer.data(), buffer.size()));
  }

  // The output buffer starts filled with '#', so an untouched buffer shows.
  // The bytes are the output text; Encrypt keeps it for a later Decrypt.
  std::string Encrypt(const char* name, const char* plain, const char* key) {
    return Crypt(name, api_.AESEncrypt, plain, key);
  }
  std::string Decrypt(const char* name, const char* cipher, const char* key) {
    return Crypt(name, api_.AESDecrypt, cipher, key);
  }

  // The bytes are the whole record after the call.
  SessionIdRecord Session(const char* name, SessionIdFn fn, SessionIdRecord record) {
    const int32_t code = fn(&record);
    Add(name, code, std::string(reinterpret_cast<const char*>(&record), sizeof record));
    return record;
  }
  SessionIdRecord Session(const char* name, SessionIdWithFn fn, const char* serverName,
                          SessionIdRecord record) {
    const int32_t code = fn(serverName, &record);
    Add(name, code, std::string(reinterpret_cast<const char*>(&record), sizeof record));
    return record;
  }

  // The text into a buffer of outputSize bytes (filled with '#' first); the
  // bytes are the whole buffer, then the offset FailedAt received (or '-').
  void ToWindows1252(const char* name, const std::string& text, int32_t references,
                     std::size_t outputSize) {
    std::vector<char> output(outputSize, '#');
    size_t failedAt = static_cast<size_t>(-1);
    const int32_t code = api_.Utf8ToWindows1252Sized(text.data(), text.size(), references,
                                                     output.data(), output.size(), &failedAt);
    Add(name, code,
        std::string(output.data(), output.size()) + "@" +
            (failedAt == static_cast<size_t>(-1) ? "-" : std::to_string(failedAt)));
  }
  void ToUtf8(const char* name, const std::string& bytes, std::size_t outputSize) {
    std::vector<char> output(outputSize, '#');
    const int32_t code =
        api_.Windows1252ToUtf8Sized(bytes.data(), bytes.size(), output.data(), output.size());
    Add(name, code, std::string(output.data(), output.size()));
  }

  void Init(const char* name, const WikiConfig& config) {
    Add(name, api_.InitWikiPage(&config), std::string());
  }

  void Add(const char* name, int32_t code, std::string bytes) {
    results_.push_back(Result{name, code, std::move(bytes)});
  }

  std::vector<Result> Take() { return std::move(results_); }

 private:
  std::string Crypt(const char* name, CryptFn fn, const char* in, const char* key) {
    std::vector<char> output(1024, '#');
    output.back() = '\0';
    const int32_t code = fn(in, key, output.data());
    std::string text(output.data());
    Add(name, code, text);
    return text;
  }

  Exports api_;
  std::vector<Result> results_;
};

using pellora::test::FillField;

inline SessionIdRecord MakeRecord(int32_t first, int32_t second, const std::string& cipher) {
  SessionIdRecord record;
  std::memset(&record, '.', sizeof record);  // bytes past the text must be kept
  record.FirstNumber = first;
  record.SecondNumber = second;
  const std::size_t n =
      cipher.size() < sizeof record.CipherText ? cipher.size() : sizeof record.CipherText - 1;
  std::memcpy(record.CipherText, cipher.data(), n);
  record.CipherText[n] = '\0';
  return record;
}

// Runs every call in order; samplePage is examples/welcome.wiki, which uses
// every feature of the markup. betweenCalls runs at one point in the middle:
// the host starts and ends a thread there, which must leave the installed
// configuration alone.
inline std::vector<Result> RunCalls(const Exports& api, const std::string& samplePage,
                                    void (*betweenCalls)() = nullptr) {
  CallRunner run(api);
  static const char kUnderline[] = "";  // any non-null pointer

  // The configuration filled at load: own server localhost, icons under
  // images/, no emoticons, no attachment icons, empty session identifier.
  const std::string ownLinks =
      "[/files/a.pdf Manual] and [/wiki/Home] and http://localhost/x?y=1 :-) ;-)\n"
      "|| a || b ||\n|| [http://localhost/p.zip p] || [http://example.org/q.mp3] ||\n";
  run.Convert("wiki/load/sample", samplePage);
  run.Convert("wiki/load/links", ownLinks, "cell");
  run.Convert("wiki/load/underline", ownLinks, nullptr, kUnderline);
  run.Convert("wiki/empty", "");
  run.Add("wiki/null-page", api.WikiToHtml(nullptr, "", nullptr), std::string());
  run.Convert("wiki/bytes", "caf\xe9 \x80 {{{\n\x80\xee <b>&\n}}}\n\"quotes\" [http://a/\"x y]");

  // Text encryption, and decryption of what came out.
  const char* kKey = "secret";
  const std::string dawn = run.Encrypt("aes/encrypt/short", "Attack at dawn", kKey);
  const std::string block = run.Encrypt("aes/encrypt/one-block", "0123456789abcdef", kKey);
  const std::string high = run.Encrypt(
      "aes/encrypt/high-bytes", "\xe4\xf6\xfc\xdf and more than thirty-two bytes of text", kKey);
  const std::string longKey = run.Encrypt("aes/encrypt/long-key", "x", "0123456789abcdefIGNORED");
  run.Encrypt("aes/encrypt/null-key", "x", nullptr);
  run.Encrypt("aes/encrypt/empty", "", kKey);
  run.Decrypt("aes/decrypt/short", dawn.c_str(), kKey);
  run.Decrypt("aes/decrypt/one-block", block.c_str(), kKey);
  run.Decrypt("aes/decrypt/high-bytes", high.c_str(), kKey);
  run.Decrypt("aes/decrypt/long-key", longKey.c_str(), "0123456789abcdef");
  std::string lower = dawn;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  run.Decrypt("aes/decrypt/lower-case", lower.c_str(), kKey);
  run.Decrypt("aes/decrypt/wrong-key", dawn.c_str(), "other");
  run.Decrypt("aes/decrypt/empty", "", kKey);
  run.Decrypt("aes/decrypt/too-short", "0E000", kKey);
  run.Decrypt("aes/decrypt/length-only", "0E000000", kKey);
  run.Decrypt("aes/decrypt/not-hex", (dawn.substr(0, 20) + "xyz").c_str(), kKey);

  // Session identifiers under the server name of the load-time defaults; the
  // encrypted one then goes to links to the own server.
  SessionIdRecord session =
      run.Session("session/encrypt/load", api.EncryptSessionId, MakeRecord(4711, 815, ""));
  run.Convert("wiki/session-from-encrypt", "http://localhost/page [http://localhost/a b]");
  run.Session("session/decrypt/load", api.DecryptSessionId, MakeRecord(0, 0, session.CipherText));
  run.Session("session/encrypt/extremes", api.EncryptSessionId,
              MakeRecord(-2147483647 - 1, 2147483647, ""));
  const std::string noMark = run.Encrypt("aes/encrypt/no-mark", "plain session text", "localhost");
  run.Session("session/decrypt/no-mark", api.DecryptSessionId, MakeRecord(1, 1, noMark));
  run.Convert("wiki/session-from-decrypt", "http://localhost/page");
  run.Session("session/decrypt/garbage", api.DecryptSessionId, MakeRecord(1, 1, "nonsense"));
  run.Add("session/encrypt/null", api.EncryptSessionId(nullptr), std::string());
  run.Add("session/decrypt/null", api.DecryptSessionId(nullptr), std::string());

  // The reentrant entries: a configuration and a server name of the caller's,
  // and the process-wide configuration, with its session identifier, left
  // as the calls above made it.
  WikiConfig own;
  std::memset(&own, 0, sizeof own);
  FillField(own.ServerName, "own.example.net");
  FillField(own.IconPath, "own/");
  FillField(own.SessionId, "OWN");
  own.SessionIdInLinks = 1;
  own.AttachmentIcons = 1;
  own.Emoticons = 1;
  const std::string ownPage =
      "[/a.pdf A] http://own.example.net/p http://localhost/p :-) ;-)\n|| x || y ||\n";
  run.ConvertConfigured("configured/sample", &own, samplePage, "grid");
  run.ConvertConfigured("configured/links", &own, ownPage, "cell");
  run.ConvertConfigured("configured/underline", &own, ownPage, nullptr, kUnderline);
  run.ConvertConfigured("configured/empty", &own, "");
  std::vector<char> untouched(16, '#');
  run.Add("configured/null-config",
          api.WikiToHtmlConfigured(nullptr, "a", "", nullptr, untouched.data(), untouched.size()),
          std::string(untouched.data(), untouched.size()));
  SessionIdRecord with = run.Session("session/encrypt-with", api.EncryptSessionIdWith,
                                     "own.example.net", MakeRecord(31, -7, ""));
  run.Session("session/decrypt-with", api.DecryptSessionIdWith, "own.example.net",
              MakeRecord(0, 0, with.CipherText));
  run.Session("session/decrypt-with/other-server", api.DecryptSessionIdWith, "localhost",
              MakeRecord(0, 0, with.CipherText));
  run.Session("session/decrypt-with/null-server", api.DecryptSessionIdWith, nullptr,
              MakeRecord(0, 0, with.CipherText));
  run.Add("session/encrypt-with/null", api.EncryptSessionIdWith("x", nullptr), std::string());
  run.Convert("wiki/session-after-with", "http://localhost/page");

  // The text entries: every byte there and back, references, refusals at
  // their offsets, a result cut short, a zero byte inside.
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  run.ToUtf8("text/to-utf8/every-byte", allBytes, 1024);
  run.ToUtf8("text/to-utf8/cut-short", "\x80\x80\x80", 5);
  run.ToUtf8("text/to-utf8/length-only", "caf\xe9", 0);
  run.ToWindows1252("text/to-1252/references", "\xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\x81", 1,
                    64);
  run.ToWindows1252("text/to-1252/refused", "caf\xc3\xa9 \xce\xa9", 0, 64);
  run.ToWindows1252("text/to-1252/invalid", std::string("a\0\xc3\xa9\xc3", 5), 1, 64);
  run.ToWindows1252("text/to-1252/cut-short", "\xce\xa9\xce\xa9", 1, 8);

  // A configuration of the host's: another own server, icon path and session
  // identifier, bracketed links with the identifier and icons before the
  // text, emoticons on.
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  FillField(config.ServerName, "wiki.example.org");
  FillField(config.IconPath, "/static/icons/");
  FillField(config.SpareIconPath, "/spare/");
  FillField(config.SessionId, "S\"1<&>");
  FillField(config.BaseUrl, "http://wiki.example.org/");
  FillField(config.WikiName, "Example");
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 2;
  config.Emoticons = 1;
  run.Init("init/host", config);
  const std::string hostLinks =
      "[/files/a.pdf Manual] http://wiki.example.org/x [http://WIKI.example.org:80/s.mp3 s]\n"
      "[http://wiki.example.org.evil/x.zip e] :-) (Y) /I\\\n|| a || [/t.txt t] ||\n";
  run.Convert("wiki/host/sample", samplePage, "grid");
  run.Convert("wiki/host/links", hostLinks);
  run.Convert("wiki/host/underline", hostLinks, "c", kUnderline);
  session = run.Session("session/encrypt/host", api.EncryptSessionId, MakeRecord(1, 2, ""));
  run.Convert("wiki/host/session", hostLinks);
  run.Session("session/decrypt/host", api.DecryptSessionId, MakeRecord(0, 0, session.CipherText));
  run.Session("session/decrypt/other-server", api.DecryptSessionId, MakeRecord(0, 0, "CAFE"));

  // Text fields that fill their whole field, and icons after the text.
  std::memset(config.ServerName, 's', sizeof config.ServerName);
  std::memset(config.IconPath, 'i', sizeof config.IconPath);
  config.AttachmentIcons = 1;
  config.Emoticons = 0;
  run.Init("init/full-fields", config);
  run.Convert("wiki/full-fields", "[/x.zip z] [/y.doc] :-)");
  if (betweenCalls != nullptr) betweenCalls();
  run.Convert("wiki/full-fields/after-thread", "[/x.zip z] [/y.doc] :-)");
  session =
      run.Session("session/encrypt/full-fields", api.EncryptSessionId, MakeRecord(12, 34, ""));
  run.Session("session/decrypt/full-fields", api.DecryptSessionId,
              MakeRecord(0, 0, session.CipherText));
  return run.Take();
}

}  // namespace pellora_calls

#endif  // PELLORA_TESTS_WINDOWS_CALL_CASES_H
