// Pellora: ECB processing of byte streams.
//
// Streams that transfer whole (ByteStream::TransfersWhole) are read and
// written a chunk of blocks at a time, which lets the AES instructions work
// on eight blocks at once; any other stream one 16-byte block per call, as
// the stream may deliver less than asked on any call. Both give the same
// result: the same bytes written, the same error, and the source left at the
// same position. The schedule and the buffers live in the call's stack frame;
// apart from raising an error nothing is allocated.
#include "aes/ecb.h"

#include <cstring>

namespace pellora::aes {

namespace {

constexpr std::int32_t kBlockSize = 16;
constexpr std::int32_t kChunkSize = 4096;  // a multiple of the block size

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

bool MovesChunks(const ByteStream& source, const ByteStream& destination) {
  return &source != &destination && source.TransfersWhole() && destination.TransfersWhole();
}

// Reads up to want bytes of a chunk; the number delivered, within 0..want.
std::int32_t ReadChunk(ByteStream& source, std::uint8_t* buffer, std::int32_t want) {
  const std::int32_t got = source.Read(buffer, want);
  return got < 0 ? 0 : (got > want ? want : got);
}

// Writes a chunk's blocks. When the destination comes short, block by block
// would have read no block after the refused one: the source goes back to
// just after it, and false is returned.
bool WriteChunk(ByteStream& source, std::int32_t chunkAt, std::int32_t got, ByteStream& destination,
                const std::uint8_t* buffer, std::int32_t bytes) {
  if (bytes == 0) return true;
  const std::int32_t written = destination.Write(buffer, bytes);
  if (written == bytes) return true;
  const std::int32_t refused = written > 0 ? written / kBlockSize : 0;
  const std::int32_t consumed = (refused + 1) * kBlockSize;
  source.SetPosition(chunkAt + (consumed < got ? consumed : got));
  return false;
}

void EncryptChunks(ByteStream& source, std::int32_t remaining, const AesExpandedKey& schedule,
                   ByteStream& destination, AesEngine engine) {
  alignas(16) std::uint8_t buffer[kChunkSize];
  while (remaining > 0) {
    const std::int32_t want = remaining < kChunkSize ? remaining : kChunkSize;
    const std::int32_t chunkAt = source.Position();
    const std::int32_t got = ReadChunk(source, buffer, want);
    std::int32_t bytes = got / kBlockSize * kBlockSize;
    if (got == want && bytes < got) {
      // The last, short block is filled up with zero bytes.
      std::memset(buffer + got, 0, static_cast<std::size_t>(bytes + kBlockSize - got));
      bytes += kBlockSize;
    }
    EncryptBlocks(buffer, buffer, static_cast<std::size_t>(bytes / kBlockSize), schedule, engine);
    if (!WriteChunk(source, chunkAt, got, destination, buffer, bytes)) {
      throw EStreamError(kStreamWriteError);
    }
    if (got != want) throw EStreamError(kStreamReadError);
    remaining -= want;
  }
}

std::int32_t DecryptChunks(ByteStream& source, std::int32_t remaining,
                           const AesExpandedKey& schedule, ByteStream& destination,
                           AesEngine engine) {
  alignas(16) std::uint8_t buffer[kChunkSize];
  while (remaining > 0) {
    const std::int32_t want = remaining < kChunkSize ? remaining : kChunkSize;
    const std::int32_t chunkAt = source.Position();
    const std::int32_t got = ReadChunk(source, buffer, want);
    const std::int32_t bytes = got / kBlockSize * kBlockSize;
    DecryptBlocks(buffer, buffer, static_cast<std::size_t>(bytes / kBlockSize), schedule, engine);
    if (!WriteChunk(source, chunkAt, got, destination, buffer, bytes)) return kEcbShortWrite;
    if (got != want) return kEcbShortRead;
    remaining -= want;
  }
  return kEcbDecrypted;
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
  EncryptStreamEcbExpanded(source, count, schedule, destination, DefaultAesEngine());
}

void EncryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                              const AesExpandedKey& schedule, ByteStream& destination,
                              AesEngine engine) {
  std::int32_t remaining = ResolveCount(source, count);
  if (MovesChunks(source, destination)) {
    EncryptChunks(source, remaining, schedule, destination, engine);
    return;
  }
  AesBlock block;
  while (remaining > 0) {
    const std::int32_t take = remaining < kBlockSize ? remaining : kBlockSize;
    if (source.Read(block.Bytes, take) != take) throw EStreamError(kStreamReadError);
    // The last, short block is filled up with zero bytes.
    std::memset(block.Bytes + take, 0, static_cast<std::size_t>(kBlockSize - take));
    EncryptBlocks(block.Bytes, block.Bytes, 1, schedule, engine);
    if (destination.Write(block.Bytes, kBlockSize) != kBlockSize) {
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
  return DecryptStreamEcbExpanded(source, count, schedule, destination, DefaultAesEngine());
}

std::int32_t DecryptStreamEcbExpanded(ByteStream& source, std::int32_t count,
                                      const AesExpandedKey& schedule, ByteStream& destination,
                                      AesEngine engine) {
  std::int32_t remaining = ResolveCount(source, count);
  if (remaining == 0) return kEcbNothingToDecrypt;
  if (remaining % kBlockSize != 0) return kEcbNotWholeBlocks;
  if (MovesChunks(source, destination)) {
    return DecryptChunks(source, remaining, schedule, destination, engine);
  }
  AesBlock block;
  while (remaining >= kBlockSize) {
    if (source.Read(block.Bytes, kBlockSize) != kBlockSize) return kEcbShortRead;
    DecryptBlocks(block.Bytes, block.Bytes, 1, schedule, engine);
    if (destination.Write(block.Bytes, kBlockSize) != kBlockSize) return kEcbShortWrite;
    remaining -= kBlockSize;
  }
  return kEcbDecrypted;
}

}  // namespace pellora::aes
