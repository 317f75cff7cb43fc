// Pellora in WebAssembly: the functions the ES module (module.mjs) calls.
//
// The module copies its arguments into the instance's memory and calls
// these; they call the library's C exports and its UTF-8 conversions and
// leave every result in one output buffer that the module reads before its
// next call. The instance is single-threaded, so that buffer is the only
// state kept between calls; every configuration arrives as a record with
// the call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

// The last result: HTML, ciphertext or plaintext, without a terminator
// counted in its size.
std::string gOutput;

// Result codes beside the exports' own.
constexpr std::int32_t kOutOfMemory = -1;
constexpr std::int32_t kInvalidUtf8 = -2;
constexpr std::int32_t kUnmappable = -3;

// WikiToHtmlConfigured into gOutput: tries the room gOutput already has (at
// least twice the page), and once more with the exact size when the HTML
// turned out longer. Returns the HTML's length or -1, as the entry does.
std::int32_t ConvertInto(const WikiConfig* config, const char* page, std::size_t pageSize,
                         const char* cellClass, bool underline) {
  static const char kUnderline = 1;
  const void* underlineLinks = underline ? &kUnderline : nullptr;
  try {
    std::size_t room = 2 * pageSize + 4096;
    if (gOutput.capacity() > room) room = gOutput.capacity();
    gOutput.resize(room);
    std::int32_t length =
        WikiToHtmlConfigured(config, page, cellClass, underlineLinks, gOutput.data(), room);
    if (length >= 0 && static_cast<std::size_t>(length) >= room) {
      gOutput.resize(static_cast<std::size_t>(length) + 1);
      length = WikiToHtmlConfigured(config, page, cellClass, underlineLinks, gOutput.data(),
                                    gOutput.size());
    }
    gOutput.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return length;
  } catch (const std::bad_alloc&) {
    gOutput.clear();
    return kOutOfMemory;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pellora_web_output() { return gOutput.data(); }

// The library's default record, written to config.
EMSCRIPTEN_KEEPALIVE void pellora_web_default_config(WikiConfig* config) {
  *config = pellora::Configuration().ToRecord();
}

// A UTF-8 text of size bytes as Windows-1252 into gOutput: its length, or
// kInvalidUtf8, kUnmappable, kOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_to_windows1252(const char* utf8, std::size_t size) {
  try {
    pellora::Utf8Conversion converted =
        pellora::Utf8ToWindows1252(std::string_view(utf8, size), pellora::Unmappable::Refuse);
    if (converted.InvalidAt) return kInvalidUtf8;
    if (converted.UnmappableAt) return kUnmappable;
    gOutput = std::move(converted.Bytes);
    return static_cast<std::int32_t>(gOutput.size());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// The zero-terminated Windows-1252 page converted under *config into
// gOutput; the length of the HTML or -1.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_convert(const WikiConfig* config, const char* page,
                                                      std::size_t pageSize, const char* cellClass,
                                                      std::int32_t underline) {
  return ConvertInto(config, page, pageSize, cellClass, underline != 0);
}

// A UTF-8 page of size bytes converted as `pellora wiki --encoding utf-8`
// converts it, the UTF-8 HTML into gOutput: its length, -1, or kInvalidUtf8.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_convert_utf8(const WikiConfig* config,
                                                           const char* page, std::size_t size,
                                                           const char* cellClass,
                                                           std::int32_t underline) {
  try {
    pellora::Utf8Conversion converted = pellora::Utf8PageToWindows1252(std::string_view(page, size));
    if (converted.InvalidAt) return kInvalidUtf8;
    const std::int32_t length = ConvertInto(config, converted.Bytes.c_str(), converted.Bytes.size(),
                                            cellClass, underline != 0);
    if (length < 0) return length;
    std::string().swap(converted.Bytes);
    gOutput = pellora::Windows1252ToUtf8(gOutput);
    return static_cast<std::int32_t>(gOutput.size());
  } catch (const std::bad_alloc&) {
    gOutput.clear();
    return kOutOfMemory;
  }
}

// AESEncrypt of the zero-terminated plaintext of size bytes into gOutput:
// its result code, or -1 when there is no room for the ciphertext.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_encrypt_text(const char* plainText, std::size_t size,
                                                           const char* keyText) {
  try {
    gOutput.resize(pellora::EncryptedSize(size) + 1);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const std::int32_t code = AESEncrypt(plainText, keyText, gOutput.data());
  gOutput.resize(code == 0 ? std::strlen(gOutput.c_str()) : 0);
  return code;
}

// AESDecrypt of the zero-terminated hexadecimal text of size characters into
// gOutput: its result code, or -1 when there is no room for the plaintext.
EMSCRIPTEN_KEEPALIVE std::int32_t pellora_web_decrypt_text(const char* cipherText, std::size_t size,
                                                           const char* keyText) {
  try {
    gOutput.assign(pellora::DecryptedSizeBound(size) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const std::int32_t code = AESDecrypt(cipherText, keyText, gOutput.data());
  gOutput.resize(code == 0 ? std::strlen(gOutput.c_str()) : 0);
  return code;
}

}  // extern "C"
