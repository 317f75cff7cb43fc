// Pellora: AES-128 in ECB mode over byte streams.
//
// Every 16-byte block is enciphered on its own under the same key: no
// initialisation vector, no chaining, so equal plaintext blocks give equal
// ciphertext blocks. A short last block is filled up with zero bytes on
// encryption; nothing records how many, and decryption removes none.
#ifndef PELLORA_AES_ECB_H
#define PELLORA_AES_ECB_H

#include <cstdint>
#include <stdexcept>

#include "aes/aes.h"

namespace pellora::aes {

// The stream abstraction the ECB operations read from and write to. The
// operations never create, free or write to the source, and move its position
// only by reading (and, for a count of 0, by rewinding it first).
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Number of bytes in the stream.
  virtual std::int32_t Size() const = 0;
  // Current offset from the start.
  virtual std::int32_t Position() const = 0;
  virtual void SetPosition(std::int32_t position) = 0;
  // Copies up to count bytes from the position into buffer, advances the
  // position by as many and returns that number.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Stores count bytes at the position, advances it, and returns the number
  // of bytes accepted.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;

  // True when cutting a transfer into smaller ones changes nothing: Read
  // always delivers min(count, Size() - Position()) bytes, Write accepts
  // everything until it first comes short and nothing after, and SetPosition
  // goes to any offset from 0 to Size(). The ECB operations then move many
  // blocks per call when both streams say so, with the same result as block
  // by block; otherwise they move one block per call.
  virtual bool TransfersWhole() const { return false; }
};

// Raised by the encrypting operations (and by exact reads of a memory stream)
// with the message "Stream read error" or "Stream write error".
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

// Result codes of the decrypting operations (3 is not used).
inline constexpr std::int32_t kEcbDecrypted = 0;         // every block decrypted and written
inline constexpr std::int32_t kEcbNotWholeBlocks = 1;    // count not a multiple of 16; nothing read
inline constexpr std::int32_t kEcbNothingToDecrypt = 2;  // count is 0; nothing read
inline constexpr std::int32_t kEcbShortRead = 4;   // a block came short; earlier blocks written
inline constexpr std::int32_t kEcbShortWrite = 5;  // a block was not accepted whole

// Arguments are source, count, key or schedule, destination. count is how many
// source bytes to process: 0 means the whole source from its start (the
// position is set to 0 first); otherwise at most what remains after the
// position. A negative count, or a source positioned past its end, leaves
// nothing to process.

// Encrypts 16 * ceil(count / 16) bytes into destination. Raises EStreamError
// ("Stream read error" / "Stream write error") on a short read or write; the
// blocks written before it stay in destination.
void EncryptStreamEcb(ByteStream& source, std::int32_t count, const AesKey128& key,
                      ByteStream& destination);
// As above with an encryption-form schedule.
void EncryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                              const AesExpandedKey& schedule, ByteStream& destination);

// Decrypts count bytes (a multiple of 16) into destination and returns one of
// the kEcb* codes. Never raises from its own work.
std::int32_t DecryptStreamEcb(ByteStream& source, std::int32_t count, const AesKey128& key,
                              ByteStream& destination);
// As above with a decryption-form schedule.
std::int32_t DecryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                                      const AesExpandedKey& schedule, ByteStream& destination);

// The expanded forms with a chosen engine (the others use DefaultAesEngine()).
void EncryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                              const AesExpandedKey& schedule, ByteStream& destination,
                              AesEngine engine);
std::int32_t DecryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                                      const AesExpandedKey& schedule, ByteStream& destination,
                                      AesEngine engine);

}  // namespace pellora::aes

#endif  // PELLORA_AES_ECB_H
