// Pellora fuzz targets: how a fuzzer's bytes become a configuration and a
// page, and how the corpus generator writes seeds in that layout.
//
// Converter input layout:
//   byte 0      flags: 1 underline links, 2 null cell class, 4 raw option bytes
//   bytes 1-3   SessionIdInLinks, AttachmentIcons, Emoticons; taken as they
//               are with flag 4, otherwise brought to their meaningful values
//               (0-1, 0-2, 0-1)
//   bytes 4-7   lengths of ServerName (mod 81), IconPath (mod 121),
//               SessionId (mod 121) and the cell class (mod 33)
//   then those four texts, then the page (the rest).
// Missing bytes read as zero. The session identifier is taken byte for byte:
// it may come from a decrypted URL parameter. ServerName, IconPath and the
// cell class are set by the host, which is trusted; their bytes are mapped
// onto the characters a host puts there (letters, digits and "/._:-", no
// blanks, quotes or angle brackets), with no markup character doubled.
#ifndef PELLORA_FUZZ_FUZZ_INPUT_H
#define PELLORA_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "library/process_state.h"
#include "pellora/pellora.h"

namespace pellora::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? static_cast<std::uint8_t>(data_[at_++]) : 0; }

  std::string_view Take(std::size_t n) {
    if (n > size_ - at_) n = size_ - at_;
    const std::string_view part(data_ + at_, n);
    at_ += n;
    return part;
  }

  std::string_view Rest() { return Take(size_ - at_); }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline constexpr std::string_view kServerAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._:-";
inline constexpr std::string_view kIconAlphabet = kServerAlphabet;
// Class names: no ":", which with "mailto" would spell a link prefix.
inline constexpr std::string_view kClassAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";

inline bool IsToggleCharacter(char c) {
  return c == '*' || c == '/' || c == '_' || c == '^' || c == 'v' || c == '-';
}

// Bytes mapped onto alphabet; a markup character equal to the one before it
// is dropped.
inline std::string HostText(std::string_view raw, std::string_view alphabet) {
  std::string text;
  for (char b : raw) {
    const char c = alphabet[static_cast<unsigned char>(b) % alphabet.size()];
    if (!text.empty() && text.back() == c && IsToggleCharacter(c)) continue;
    text += c;
  }
  return text;
}

// The bytes that HostText maps onto text (which must use only alphabet).
inline std::string HostTextBytes(std::string_view text, std::string_view alphabet) {
  std::string raw;
  for (char c : text) raw += static_cast<char>(alphabet.find(c));
  return raw;
}

template <std::size_t N>
void FillField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

struct ConvertSetup {
  WikiConfig config = DefaultWikiConfig();
  std::string cellClass;
  bool nullCellClass = false;
  bool underline = false;
  std::string iconPath;
  std::string page;
};

inline constexpr std::uint8_t kFlagUnderline = 1;
inline constexpr std::uint8_t kFlagNullCellClass = 2;
inline constexpr std::uint8_t kFlagRawOptions = 4;

inline ConvertSetup ReadConvertSetup(ByteReader& in) {
  ConvertSetup s;
  const std::uint8_t flags = in.Byte();
  std::uint8_t options[3] = {in.Byte(), in.Byte(), in.Byte()};
  if (!(flags & kFlagRawOptions)) {
    options[0] &= 1;
    options[1] %= 3;
    options[2] &= 1;
  }
  s.config.SessionIdInLinks = options[0];
  s.config.AttachmentIcons = options[1];
  s.config.Emoticons = options[2];
  s.underline = flags & kFlagUnderline;
  s.nullCellClass = flags & kFlagNullCellClass;
  const std::size_t serverLength = in.Byte() % 81;
  const std::size_t iconLength = in.Byte() % 121;
  const std::size_t sessionLength = in.Byte() % 121;
  const std::size_t classLength = in.Byte() % 33;
  FillField(s.config.ServerName, HostText(in.Take(serverLength), kServerAlphabet));
  s.iconPath = HostText(in.Take(iconLength), kIconAlphabet);
  FillField(s.config.IconPath, s.iconPath);
  FillField(s.config.SessionId, in.Take(sessionLength));
  s.cellClass = HostText(in.Take(classLength), kClassAlphabet);
  if (s.nullCellClass) s.cellClass.clear();
  s.page = std::string(in.Rest());
  return s;
}

struct ConvertSeed {
  std::uint8_t flags = 0;
  std::uint8_t options[3] = {0, 0, 0};
  std::string serverName = "wikihost";
  std::string iconPath = "images/";
  std::string sessionId = "S1";
  std::string cellClass = "grid";
  std::string page;
};

// The input that ReadConvertSetup reads back as seed.
inline std::string EncodeConvertSeed(const ConvertSeed& seed) {
  std::string bytes;
  bytes += static_cast<char>(seed.flags);
  for (std::uint8_t o : seed.options) bytes += static_cast<char>(o);
  bytes += static_cast<char>(seed.serverName.size());
  bytes += static_cast<char>(seed.iconPath.size());
  bytes += static_cast<char>(seed.sessionId.size());
  bytes += static_cast<char>(seed.cellClass.size());
  bytes += HostTextBytes(seed.serverName, kServerAlphabet);
  bytes += HostTextBytes(seed.iconPath, kIconAlphabet);
  bytes += seed.sessionId;
  bytes += HostTextBytes(seed.cellClass, kClassAlphabet);
  bytes += seed.page;
  return bytes;
}

// A broken property: says which and stops, as a crash would.
[[noreturn]] inline void Fail(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: property failed: %s\n", target, what.c_str());
  std::abort();
}

}  // namespace pellora::fuzz

#endif  // PELLORA_FUZZ_FUZZ_INPUT_H
