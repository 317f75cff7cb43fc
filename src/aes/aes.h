// Pellora: the AES-128 block cipher (FIPS-197, 4-word key, 10 rounds).
//
// Two engines share one key schedule format:
// - the portable table implementation: one 256-entry table of 32-bit words per
//   direction, rotated for the other three byte positions. It is NOT
//   constant-time: the table lookups depend on key and data, so a process
//   that shares the cache with this one can learn about the key from timing;
// - on x86 processors with the AES instructions (AES-NI), the instructions
//   themselves, eight blocks at a time. They take the same time whatever the
//   key and data.
// The block functions use the AES instructions when the processor has them
// (asked once, through CPUID) and the tables otherwise; both give the same
// bytes.
//
// Decryption uses the equivalent inverse cipher, which needs a schedule of its
// own (the "decryption form"). Both schedule forms hold the round keys in the
// standard's byte order, which is also the order the AES instructions take.
#ifndef PELLORA_AES_AES_H
#define PELLORA_AES_AES_H

#include <cstddef>
#include <cstdint>

namespace pellora::aes {

// A 16-byte key; byte i is the standard's key byte i.
struct AesKey128 {
  std::uint8_t Bytes[16];
};

// A 16-byte block; bytes 4c to 4c+3 are column c of the state, row 0 first.
struct AesBlock {
  std::uint8_t Bytes[16];
};

// 44 round-key words. Word i is the standard's w[i] read as a little-endian
// integer (its first byte is the least significant), so round key r is words
// 4r to 4r+3. Aligned for 16-byte loads.
struct alignas(16) AesExpandedKey {
  std::uint32_t Words[44];
};

// Fills schedule with the standard's key expansion (encryption form).
void ExpandEncryptionKey(const AesKey128& key, AesExpandedKey& schedule);

// Turns an encryption-form schedule into the decryption form in place: each of
// words 4 to 39 becomes InvMixColumns of itself; words 0-3 and 40-43 stay.
void InvertKeySchedule(AesExpandedKey& schedule);

// ExpandEncryptionKey followed by InvertKeySchedule.
void ExpandDecryptionKey(const AesKey128& key, AesExpandedKey& schedule);

// output = AES-128 encryption of input under an encryption-form schedule.
// input and output may be the same object: the whole input is read first.
void EncryptBlock(const AesBlock& input, const AesExpandedKey& schedule, AesBlock& output);

// output = AES-128 decryption of input under a decryption-form schedule.
// input and output may be the same object.
void DecryptBlock(const AesBlock& input, const AesExpandedKey& schedule, AesBlock& output);

// The block cipher implementations.
enum class AesEngine {
  Table,  // portable, not constant-time
  AesNi,  // the processor's AES instructions, constant-time
};

// Whether this processor has the AES instructions; false on other processors.
bool AesNiAvailable();

// The engine the block and stream functions use: AesNi when available,
// otherwise Table.
AesEngine DefaultAesEngine();

// Encrypts (decrypts) `blocks` consecutive 16-byte blocks from in into out
// with the given engine; AesNi without the instructions falls back to Table.
// in and out are the same buffer or do not overlap.
void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                   const AesExpandedKey& schedule, AesEngine engine);
void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                   const AesExpandedKey& schedule, AesEngine engine);

// Encrypts `blocks` blocks from in into out under key with the default
// engine, the key schedule made on the way: for a few blocks under a key
// used once. in and out are the same buffer or do not overlap.
void EncryptBlocksWithKey(const AesKey128& key, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t blocks);

}  // namespace pellora::aes

#endif  // PELLORA_AES_AES_H
