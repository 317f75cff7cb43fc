// Pellora: an in-memory byte stream, the source and destination of the text
// encryption exports.
#ifndef PELLORA_CRYPT_MEMORY_STREAM_H
#define PELLORA_CRYPT_MEMORY_STREAM_H

#include <cstdint>
#include <string>
#include <string_view>

#include "aes/ecb.h"

namespace pellora::crypt {

// A text (zero bytes included) and a position into it. Reads deliver what
// remains after the position; writes store at the position and always accept
// everything that keeps the size within 32 bits.
class MemoryByteStream final : public aes::ByteStream {
 public:
  // An empty stream.
  MemoryByteStream() = default;
  // A stream over a copy of text, positioned at 0. Throws std::length_error
  // when text is longer than a 32-bit size can count.
  explicit MemoryByteStream(std::string_view text);

  std::int32_t Size() const override;
  std::int32_t Position() const override { return position_; }
  // Clamped to 0 .. Size().
  void SetPosition(std::int32_t position) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Reads deliver all that remains and a write comes short only at the
  // 32-bit limit, after which it accepts nothing.
  bool TransfersWhole() const override { return true; }

  // Reads exactly count bytes; raises aes::EStreamError("Stream read error")
  // and reads nothing when fewer remain.
  void ReadExactly(void* buffer, std::int32_t count);
  // Writes exactly count bytes; raises aes::EStreamError("Stream write error")
  // when they are not all accepted.
  void WriteExactly(const void* buffer, std::int32_t count);

  // The whole content, independent of the position.
  const std::string& Content() const { return data_; }

 private:
  std::string data_;
  std::int32_t position_ = 0;
};

}  // namespace pellora::crypt

#endif  // PELLORA_CRYPT_MEMORY_STREAM_H
