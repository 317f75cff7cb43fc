// Pellora: the in-memory byte stream.
#include "crypt/memory_stream.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace pellora::crypt {

namespace {

// Holds a byte string and one position that Read and Write share, so a read after a write starts
// where the write ended. The position stays within 0 to Size(), and the content never outgrows a
// signed 32-bit count, which lets Size() narrow without loss. ReadExactly and WriteExactly turn a
// short transfer into an exception.
constexpr std::size_t kMaxSize = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

MemoryByteStream::MemoryByteStream(std::string_view text) {
  if (text.size() > kMaxSize) throw std::length_error("text too long for a byte stream");
  if (!text.empty()) data_.assign(text.data(), text.size());
}

std::int32_t MemoryByteStream::Size() const { return static_cast<std::int32_t>(data_.size()); }

void MemoryByteStream::SetPosition(std::int32_t position) {
  position_ = position < 0 ? 0 : (position > Size() ? Size() : position);
}

std::int32_t MemoryByteStream::Read(void* buffer, std::int32_t count) {
  const std::int32_t remaining = Size() - position_;
  const std::int32_t n = count < remaining ? count : remaining;
  if (n <= 0) return 0;
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t MemoryByteStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // Room is counted to the 32-bit limit, not to the end of the data: writing 4 bytes at position 8
  // of a 10-byte stream overwrites 2 and grows it to 12.
  const std::int32_t room = std::numeric_limits<std::int32_t>::max() - position_;
  const std::int32_t n = count < room ? count : room;
  const std::size_t end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(n);
  if (end > data_.size()) data_.resize(end);
  std::memcpy(&data_[static_cast<std::size_t>(position_)], buffer, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

void MemoryByteStream::ReadExactly(void* buffer, std::int32_t count) {
  if (count > Size() - position_) throw aes::EStreamError(aes::kStreamReadError);
  Read(buffer, count);
}

void MemoryByteStream::WriteExactly(const void* buffer, std::int32_t count) {
  // A short write has already stored its bytes and moved the position when this throws.
  if (Write(buffer, count) != (count > 0 ? count : 0)) {
    throw aes::EStreamError(aes::kStreamWriteError);
  }
}

}  // namespace pellora::crypt
