// SHA-256 (FIPS 180-4), incremental, for hashing test outputs without a
// dependency. Not constant-time and not meant for secrets.
#ifndef PELLORA_TESTS_GOLDEN_SHA256_H
#define PELLORA_TESTS_GOLDEN_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellora::testing {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  // The digest as 64 lowercase hexadecimal digits; the object is spent.
  std::string HexDigest();

 private:
  void Block(const std::uint8_t* block);

  std::uint32_t state_[8];
  std::uint8_t buffer_[64];
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes hashed so far
};

// The digest of text, in hexadecimal.
std::string Sha256Hex(std::string_view text);

}  // namespace pellora::testing

#endif  // PELLORA_TESTS_GOLDEN_SHA256_H
