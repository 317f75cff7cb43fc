// Pellora: ECB processing of byte streams, one 16-byte block at a time.
//
// The schedule and the two blocks live in the call's stack frame; apart from
// raising an error nothing is allocated.
#include "aes/ecb.h"

#include <cstring>

namespace pellora::aes {

namespace {

constexpr std::int32_t kBlockSize = 16;

// How many source bytes a call processes. A count of 0 means the whole source
// and rewinds it; otherwise processing never runs past the end of the source.
std::int32_t ResolveCount(ByteStream& source, std::int32_t count) {
  if (count == 0) {
    source.SetPosition(0);
    return source.Size();
  }
  const std::int32_t remaining = source.Size() - source.Position();
  const std::int32_t resolved = count < remaining ? count : remaining;
  return resolved > 0 ? resolved : 0;
}

}  // namespace

void EncryptStreamEcb(ByteStream& source, std::int32_t count, const AesKey128& key,
                      ByteStream& destination) {
  AesExpandedKey schedule;
  ExpandEncryptionKey(key, schedule);
  EncryptStreamEcbExpanded(source, count, schedule, destination);
}

void EncryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                              const AesExpandedKey& schedule, ByteStream& destination) {
  std::int32_t remaining = ResolveCount(source, count);
  AesBlock input;
  AesBlock output;
  while (remaining > 0) {
    const std::int32_t take = remaining < kBlockSize ? remaining : kBlockSize;
    if (source.Read(input.Bytes, take) != take) throw EStreamError(kStreamReadError);
    // The last, short block is filled up with zero bytes.
    std::memset(input.Bytes + take, 0, static_cast<std::size_t>(kBlockSize - take));
    EncryptBlock(input, schedule, output);
    if (destination.Write(output.Bytes, kBlockSize) != kBlockSize) {
      throw EStreamError(kStreamWriteError);
    }
    remaining -= take;
  }
}

std::int32_t DecryptStreamEcb(ByteStream& source, std::int32_t count, const AesKey128& key,
                              ByteStream& destination) {
  AesExpandedKey schedule;
  ExpandDecryptionKey(key, schedule);
  return DecryptStreamEcbExpanded(source, count, schedule, destination);
}

std::int32_t DecryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                                      const AesExpandedKey& schedule, ByteStream& destination) {
  std::int32_t remaining = ResolveCount(source, count);
  if (remaining == 0) return kEcbNothingToDecrypt;
  if (remaining % kBlockSize != 0) return kEcbNotWholeBlocks;
  AesBlock input;
  AesBlock output;
  while (remaining >= kBlockSize) {
    if (source.Read(input.Bytes, kBlockSize) != kBlockSize) return kEcbShortRead;
    DecryptBlock(input, schedule, output);
    if (destination.Write(output.Bytes, kBlockSize) != kBlockSize) return kEcbShortWrite;
    remaining -= kBlockSize;
  }
  return kEcbDecrypted;
}

}  // namespace pellora::aes
