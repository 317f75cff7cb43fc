// Pellora: the two AES-128 engines behind the block functions of aes.h.
#ifndef PELLORA_AES_AES_ENGINES_H
#define PELLORA_AES_AES_ENGINES_H

#include <cstddef>
#include <cstdint>

#include "aes/aes.h"

namespace pellora::aes::detail {

// The table engine, one block; in and out may be the same 16 bytes.
void EncryptBlockTable(const std::uint8_t* in, std::uint8_t* out, const AesExpandedKey& schedule);
void DecryptBlockTable(const std::uint8_t* in, std::uint8_t* out, const AesExpandedKey& schedule);
// Two consecutive blocks; in and out are the same 32 bytes or disjoint.
void EncryptTwoBlocksTable(const std::uint8_t* in, std::uint8_t* out,
                           const AesExpandedKey& schedule);

// The key schedule in portable code.
void ExpandEncryptionKeyTable(const AesKey128& key, AesExpandedKey& schedule);
void InvertKeyScheduleTable(AesExpandedKey& schedule);

// Whether the processor has the AES instructions (CPUID); false where this
// build has no code for them.
bool DetectAesNi();

// The AES-instruction engine, `blocks` blocks, eight at a time. Only to be
// called when DetectAesNi() is true. in and out are the same or disjoint.
void EncryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                        const AesExpandedKey& schedule);
void DecryptBlocksAesNi(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                        const AesExpandedKey& schedule);

// The same schedules with the AES instructions (only when DetectAesNi()).
void ExpandEncryptionKeyAesNi(const AesKey128& key, AesExpandedKey& schedule);
void InvertKeyScheduleAesNi(AesExpandedKey& schedule);
// Encrypts the first `blocks` (at most 4) of the four blocks at in under key,
// expanding the key on the way; in holds four blocks.
void EncryptFourWithKeyAesNi(const AesKey128& key, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks);

}  // namespace pellora::aes::detail

#endif  // PELLORA_AES_AES_ENGINES_H
