// Pellora in WebAssembly: the functions the ES module (module.mjs) calls.
//
// The module copies its arguments into the instance's memory and calls
// these; they call the library's C exports and its UTF-8 conversions and
// leave each result in an output buffer that the module reads before its
// next call (pellora_web_output). The instance is single-threaded, so
// those buffers are the only state kept between calls; every configuration
// arrives as a record with the call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

// Room for the HTML that WikiToHtmlConfigured writes, never cleared (the
// converter writes every byte it reports). It only grows, so that
// converting a page no larger than an earlier one allocates nothing here
// (an instance's memory never shrinks anyway). A std::string resized
// instead filled twice the page with zeros on every growth: 32 MiB before
// the first 16 MiB page, the std::string::append(n, c) of profiles.
struct HtmlRoom {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;

  char* data() const { return bytes.get(); }
  // Room for at least n bytes; what it held is not kept.
  void AtLeast(std::size_t n) {
    if (size >= n) return;
    bytes.reset();  // the old room back to the heap before the new one is taken
    size = 0;
    bytes.reset(new char[n]);
    size = n;
  }
};
HtmlRoom gHtml;
// The last result of any other kind: UTF-8 HTML, Windows-1252 text,
// ciphertext or plaintext.
std::string gText;
// Where the last result starts: in gHtml or in gText.
const char* gResult = "";
// Byte offset of the character pellora_web_to_windows1252 last refused.
std::size_t gFailedAt = 0;

// Result codes beside the exports' own.
constexpr std::int32_t kOutOfMemory = -1;
constexpr std::int32_t kInvalidUtf8 = -2;
constexpr std::int32_t kUnmappable = -3;

// WikiToHtmlConfigured into gHtml: tries the room gHtml has (at least twice
// the page), and once more with the exact size when the HTML turned out
// longer. Returns the HTML's length or -1, as the entry does.
std::int32_t ConvertInto(const WikiConfig* config, const char* page, std::size_t pageSize,
                         const char* cellClass, bool underline) {
  static const char kUnderline = 1;
  const void* underlineLinks = underline ? &kUnderline : nullptr;
  gResult = "";
  try {
    const std::size_t wanted = 2 * pageSize + 4096;
    gHtml.AtLeast(wanted);
    std::int32_t length =
        WikiToHtmlConfigured(config, page, cellClass, underlineLinks, gHtml.data(), gHtml.size);
    if (length >= 0 && static_cast<std::size_t>(length) >= gHtml.size) {
      gHtml.AtLeast(static_cast<std::size_t>(length) + 1);
      length =
          WikiToHtmlConfigured(config, page, cellClass, underlineLinks, gHtml.data(), gHtml.size);
    }
    gResult = gHtml.data();
    return length;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// Why a decryption failed, in the words of pellora decrypt.
const char* DecryptFailure(const pellora::CryptResult& result) {
  switch (result.Code) {
    case pellora::CryptCode::EmptyInput: return "empty input";
    case pellora::CryptCode::NotHex: return "not hexadecimal";
    case pellora::CryptCode::NoWholeBlocks:
      return result.Text ? "no whole blocks after the length field"
                         : "too short for a length field";
    case pellora::CryptCode::Ok: break;
  }
  return "failed";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pellora_web_output() { return gResult; }

// The UTF-8 byte offset of the character the last kUnmappable refused.
EMSCRIPTEN_KEEPALIVE std::size_t pellora_web_failed_at() { return gFailedAt; }

// The library's default record, written to config.
EMSCRIPTEN_KEEPALIVE void pellora_web_default_config(WikiConfig* config) {
  *config = pellora::Configuration().ToRecord();
}

// A UTF-8 text of size bytes as Windows-1252, the result: its length, or
// kInvalidUtf8, kUnmappable, kOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_to_windows1252(const char* utf8, std::size_t size) {
  try {
    pellora::Utf8Conversion converted =
        pellora::Utf8ToWindows1252(std::string_view(utf8, size), pellora::Unmappable::Refuse);
    if (converted.InvalidAt) return kInvalidUtf8;
    if (converted.UnmappableAt) {
      gFailedAt = *converted.UnmappableAt;
      return kUnmappable;
    }
    gText = std::move(converted.Bytes);
    gResult = gText.data();
    return static_cast<std::int32_t>(gText.size());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// The zero-terminated Windows-1252 page converted under *config, the
// result; the length of the HTML or -1.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_convert(const WikiConfig* config, const char* page,
                                                      std::size_t pageSize, const char* cellClass,
                                                      std::int32_t underline) {
  return ConvertInto(config, page, pageSize, cellClass, underline != 0);
}

// A UTF-8 page of size bytes converted as `pellora wiki --encoding utf-8`
// converts it, the UTF-8 HTML, the result: its length, -1, or kInvalidUtf8.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_convert_utf8(const WikiConfig* config,
                                                           const char* page, std::size_t size,
                                                           const char* cellClass,
                                                           std::int32_t underline) {
  try {
    pellora::Utf8Conversion converted =
        pellora::Utf8PageToWindows1252(std::string_view(page, size));
    if (converted.InvalidAt) return kInvalidUtf8;
    const std::int32_t length = ConvertInto(config, converted.Bytes.c_str(), converted.Bytes.size(),
                                            cellClass, underline != 0);
    if (length < 0) return length;
    std::string().swap(converted.Bytes);
    gText = pellora::Windows1252ToUtf8(std::string_view(gHtml.data(), length));
    gResult = gText.data();
    return static_cast<std::int32_t>(gText.size());
  } catch (const std::bad_alloc&) {
    gResult = "";
    return kOutOfMemory;
  }
}

// AESEncrypt of the zero-terminated plaintext of size bytes, the result:
// its result code, or -1 when there is no room for the ciphertext.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_encrypt_text(const char* plainText, std::size_t size,
                                                           const char* keyText) {
  try {
    gText.assign(pellora::EncryptedSize(size) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  gResult = gText.data();
  return AESEncrypt(plainText, keyText, gText.data());
}

// AESDecrypt of the hexadecimal text of size characters (the same
// operation, through pellora::DecryptText, which tells the two failures of
// code 1 apart), the result: its result code, or -1 when memory runs out.
// The output: the plaintext, as UTF-8 when utf8 is non-zero (for a caller
// that gave the ciphertext as text); on failure the reason, in the words of
// pellora decrypt.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_decrypt_text(const char* cipherText, std::size_t size,
                                                           const char* keyText, std::int32_t utf8) {
  try {
    pellora::CryptResult result =
        pellora::DecryptText(std::string_view(cipherText, size), std::string_view(keyText));
    if (result.Code == pellora::CryptCode::Ok) {
      gText = utf8 != 0 ? pellora::Windows1252ToUtf8(*result.Text) : std::move(*result.Text);
    } else {
      gText = DecryptFailure(result);
    }
    gResult = gText.c_str();
    return static_cast<std::int32_t>(result.Code);
  } catch (const std::bad_alloc&) {
    gResult = "";
    return kOutOfMemory;
  }
}

// Why DecryptSessionIdWith could not recover both numbers of the
// zero-terminated session identifier under serverName, in the words of
// pellora session decrypt, as the output; its length.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_session_failure(const char* serverName,
                                                              const char* sessionId) {
  try {
    const pellora::CryptResult result = pellora::DecryptText(sessionId, serverName);
    if (result.Code != pellora::CryptCode::Ok) {
      gText = DecryptFailure(result);
    } else if (result.Text->find('?') == std::string::npos) {
      gText = "decrypted text holds no \"?\" (wrong server name?)";
    } else {
      gText = "a number did not parse or is -1";
    }
  } catch (const std::bad_alloc&) {
    gText.clear();
  }
  gResult = gText.c_str();
  return static_cast<std::int32_t>(gText.size());
}

}  // extern "C"
