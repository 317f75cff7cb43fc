// The two AES engines give the same bytes, and the ECB stream operations give
// the same result whether they move chunks of blocks (streams that transfer
// whole) or one block per call (any other stream), also when a stream fails.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aes/aes.h"
#include "aes/aes_engines.h"
#include "aes/ecb.h"
#include "crypt/memory_stream.h"

namespace {

namespace aes = pellora::aes;
using aes::AesEngine;

// Takes one draw per byte and keeps its low eight bits, so a fixed seed gives the same data on
// each run. A size of 0 gives an empty string and draws nothing.
std::string RandomBytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Sixteen draws, one per key byte, from the generator the caller also uses for its data. Adding or
// moving a call therefore changes all later values of that test.
aes::AesKey128 RandomKey(std::mt19937_64& rng) {
  aes::AesKey128 key;
  for (auto& b : key.Bytes) b = static_cast<std::uint8_t>(rng());
  return key;
}

// The overload is picked by constness: a const string can only serve as a source, a mutable one
// also as a destination. The pointer is good until the string is resized or destroyed.
const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}
std::uint8_t* Bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

TEST(AesEngines, Fips197ExampleOnBothEngines) {
  // FIPS-197 appendix C.1.
  aes::AesKey128 key;
  for (int i = 0; i < 16; ++i) key.Bytes[i] = static_cast<std::uint8_t>(i);
  std::string plain(16, '\0');
  // Multiplying by 0x11 repeats the hex digit: i = 1 gives 0x11 and i = 15 gives 0xff, the
  // plaintext 00 11 22 up to ff.
  for (int i = 0; i < 16; ++i) plain[i] = static_cast<char>(i * 0x11);
  const unsigned char expected[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                      0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  // One pair of schedules serves both engines, so the test also requires that they read the same
  // schedule layout.
  aes::AesExpandedKey enc, dec;
  aes::ExpandEncryptionKey(key, enc);
  aes::ExpandDecryptionKey(key, dec);
  for (AesEngine engine : {AesEngine::Table, AesEngine::AesNi}) {
    SCOPED_TRACE(engine == AesEngine::Table ? "table" : "AES instructions");
    std::string block = plain;
    aes::EncryptBlocks(Bytes(block), Bytes(block), 1, enc, engine);
    EXPECT_EQ(std::memcmp(block.data(), expected, 16), 0);
    // Decrypts the ciphertext the call above left in the block, so the comparison below closes the
    // round trip.
    aes::DecryptBlocks(Bytes(block), Bytes(block), 1, dec, engine);
    EXPECT_EQ(block, plain);
  }
}

TEST(AesEngines, AgreeOnEveryBlockCountInPlaceAndApart) {
  if (!aes::AesNiAvailable())
    GTEST_SKIP() << "no AES instructions in use (none on this processor, or a portable build)";
  std::mt19937_64 rng(20240601);
  // The range starts with an empty input and then passes through the remainders that an engine
  // working on groups of blocks would leave over. At 70 blocks the text is 1120 bytes.
  for (std::size_t blocks = 0; blocks <= 70; ++blocks) {
    SCOPED_TRACE(blocks);
    const aes::AesKey128 key = RandomKey(rng);
    aes::AesExpandedKey enc, dec;
    aes::ExpandEncryptionKey(key, enc);
    aes::ExpandDecryptionKey(key, dec);
    const std::string plain = RandomBytes(rng, 16 * blocks);
    // Both results get their full size here because EncryptBlocks writes through a bare pointer
    // and cannot grow a string.
    std::string table(plain.size(), '\0'), hardware(plain.size(), '\0');
    aes::EncryptBlocks(Bytes(plain), Bytes(table), blocks, enc, AesEngine::Table);
    aes::EncryptBlocks(Bytes(plain), Bytes(hardware), blocks, enc, AesEngine::AesNi);
    ASSERT_EQ(table, hardware);
    // Encrypting over its own input must give the same ciphertext as writing apart; an engine that
    // stored a block before loading all it still needs would differ here.
    std::string inPlace = plain;
    aes::EncryptBlocks(Bytes(inPlace), Bytes(inPlace), blocks, enc, AesEngine::AesNi);
    ASSERT_EQ(inPlace, table);
    aes::DecryptBlocks(Bytes(inPlace), Bytes(inPlace), blocks, dec, AesEngine::AesNi);
    ASSERT_EQ(inPlace, plain);
    // The table engine decrypts a ciphertext already shown equal to the other engine's, so both
    // decryptions are checked on the same input.
    aes::DecryptBlocks(Bytes(table), Bytes(table), blocks, dec, AesEngine::Table);
    ASSERT_EQ(table, plain);
  }
}

TEST(AesEngines, KeySchedulesAreTheSame) {
  if (!aes::AesNiAvailable())
    GTEST_SKIP() << "no AES instructions in use (none on this processor, or a portable build)";
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 2000; ++trial) {
    aes::AesKey128 key = RandomKey(rng);
    // The random key is drawn first and then replaced, so trial 0 uses up as many draws as the
    // other trials.
    if (trial == 0) key = aes::AesKey128{};
    aes::AesExpandedKey table, hardware;
    // The two expansions are called by name, past whatever choice the general ExpandEncryptionKey
    // makes, so both are certain to run.
    aes::detail::ExpandEncryptionKeyTable(key, table);
    aes::detail::ExpandEncryptionKeyAesNi(key, hardware);
    ASSERT_EQ(std::memcmp(table.Words, hardware.Words, sizeof table.Words), 0) << trial;
    // Both inversions work in place on schedules just found equal, so a difference found
    // afterwards comes from the inversion and not from the expansion.
    aes::detail::InvertKeyScheduleTable(table);
    aes::detail::InvertKeyScheduleAesNi(hardware);
    ASSERT_EQ(std::memcmp(table.Words, hardware.Words, sizeof table.Words), 0) << trial;
  }
}

TEST(AesEngines, EncryptingWithTheKeyMatchesTheExpandedSchedule) {
  std::mt19937_64 rng(123);
  for (int trial = 0; trial < 500; ++trial) {
    // Runs through 0 to 6 blocks: trial 9, for example, encrypts 2 blocks, which is 32 bytes.
    const std::size_t blocks = static_cast<std::size_t>(trial % 7);
    const aes::AesKey128 key = RandomKey(rng);
    const std::string plain = RandomBytes(rng, 16 * blocks);
    aes::AesExpandedKey schedule;
    // The expected bytes come from the table code alone, both schedule and blocks, which makes
    // them a fixed reference for EncryptBlocksWithKey, a call that takes the key and no schedule.
    aes::detail::ExpandEncryptionKeyTable(key, schedule);
    std::string expected = plain;
    aes::EncryptBlocks(Bytes(expected), Bytes(expected), blocks, schedule, AesEngine::Table);
    std::string apart(plain.size(), '\0');
    aes::EncryptBlocksWithKey(key, Bytes(plain), Bytes(apart), blocks);
    ASSERT_EQ(apart, expected) << trial;
    std::string inPlace = plain;
    aes::EncryptBlocksWithKey(key, Bytes(inPlace), Bytes(inPlace), blocks);
    ASSERT_EQ(inPlace, expected) << trial;
  }
}

// A stream over memory that can claim more bytes than it holds (reads come
// short at the end of what it holds) and refuse writes beyond a budget. It
// can say that it transfers whole, which it does, or not.
class TestStream final : public aes::ByteStream {
 public:
  TestStream(std::string data, std::int32_t claimed, std::int32_t budget, bool whole)
      : data_(std::move(data)), claimed_(claimed), budget_(budget), whole_(whole) {}
  std::int32_t Size() const override { return claimed_; }
  std::int32_t Position() const override { return position_; }
  // Clamps to the claimed size, not to the bytes held, so a position past the real data is
  // possible; Read then finds nothing available.
  void SetPosition(std::int32_t p) override {
    position_ = p < 0 ? 0 : (p > claimed_ ? claimed_ : p);
  }
  std::int32_t Read(void* buffer, std::int32_t count) override {
    // Calls are counted before anything can return, so reads that deliver nothing count too.
    ++reads_;
    // Negative when the position lies beyond the held data; the test for n <= 0 below catches that
    // before the copy.
    const std::int32_t available = static_cast<std::int32_t>(data_.size()) - position_;
    const std::int32_t n = count < available ? count : available;
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    // A write that exceeds the budget is taken in part. With a budget of 20, two writes of 16
    // bytes return 16 and then 4, and later ones return 0.
    const std::int32_t n = count < budget_ ? count : budget_;
    if (n <= 0) return 0;
    budget_ -= n;
    written_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    return n;
  }
  // Only this answer depends on the flag. Read and Write behave the same either way, so two runs
  // that differ in it differ only in the path the ECB code chooses.
  bool TransfersWhole() const override { return whole_; }
  const std::string& Written() const { return written_; }
  int Reads() const { return reads_; }

 private:
  std::string data_;
  std::int32_t claimed_, budget_;
  bool whole_;
  std::int32_t position_ = 0;
  std::string written_;
  int reads_ = 0;
};

struct Outcome {
  std::string written;
  std::string error;  // the exception's message, or the decryption code
  std::int32_t position;
};

// Runs one operation on fresh streams and records what can be seen from outside. The schedule must
// fit the direction: the inverted one for decryption.
Outcome RunEcb(bool decrypt, bool whole, const std::string& data, std::int32_t claimed,
               std::int32_t budget, std::int32_t start, std::int32_t count,
               const aes::AesExpandedKey& schedule) {
  TestStream source(data, claimed, 1 << 30, whole);
  source.SetPosition(start);
  TestStream destination("", 0, budget, whole);
  Outcome outcome;
  if (decrypt) {
    // Decryption reports through its return code, so error holds a number even on success, while
    // after a successful encryption it stays empty.
    outcome.error =
        std::to_string(aes::DecryptStreamEcbExpanded(source, count, schedule, destination));
  } else {
    try {
      aes::EncryptStreamEcbExpanded(source, count, schedule, destination);
    } catch (const aes::EStreamError& e) {
      outcome.error = e.what();
    }
  }
  // Taken after a failure as well, so the output written before the error and the place where
  // reading stopped are part of the comparison.
  outcome.written = destination.Written();
  outcome.position = source.Position();
  return outcome;
}

TEST(EcbChunks, SameResultAsBlockByBlockAlsoWhenStreamsFail) {
  std::mt19937_64 rng(77);
  const aes::AesKey128 key = RandomKey(rng);
  aes::AesExpandedKey enc, dec;
  aes::ExpandEncryptionKey(key, enc);
  aes::ExpandDecryptionKey(key, dec);
  // Sizes around the chunk of 4096 bytes and its blocks.
  const std::int32_t sizes[] = {1, 15, 16, 17, 100, 4095, 4096, 4097, 4112, 9000, 12288};
  for (int trial = 0; trial < 600; ++trial) {
    const std::int32_t size = sizes[rng() % std::size(sizes)];
    const std::string data = RandomBytes(rng, static_cast<std::size_t>(size));
    // Sometimes the source claims more than it holds, sometimes the
    // destination refuses after a budget, sometimes both or neither.
    const std::int32_t claimed =
        rng() % 3 == 0 ? size + 1 + static_cast<std::int32_t>(rng() % 5000) : size;
    // A limited budget lies between 0 and size + 39, so it may stop the first block, a later one,
    // or none: 100 bytes fill 112 when encrypted, and the budget can reach 139.
    const std::int32_t budget =
        rng() % 3 == 0 ? static_cast<std::int32_t>(rng() % (size + 40)) : 1 << 30;
    const std::int32_t start = rng() % 4 == 0 ? static_cast<std::int32_t>(rng() % (size + 1)) : 0;
    // A third of the trials ask for everything with 0; the others may ask for up to 49 bytes more
    // than the source claims.
    const std::int32_t count =
        rng() % 3 == 0 ? 0 : static_cast<std::int32_t>(rng() % (claimed + 50));
    const bool decrypt = rng() % 2 == 0;
    SCOPED_TRACE("size " + std::to_string(size) + " claimed " + std::to_string(claimed) +
                 " budget " + std::to_string(budget) + " start " + std::to_string(start) +
                 " count " + std::to_string(count) + (decrypt ? " decrypt" : " encrypt"));
    const aes::AesExpandedKey& schedule = decrypt ? dec : enc;
    // The same arguments go through the block path first and then the chunk path, with the former
    // as the reference.
    const Outcome blockwise = RunEcb(decrypt, false, data, claimed, budget, start, count, schedule);
    const Outcome chunked = RunEcb(decrypt, true, data, claimed, budget, start, count, schedule);
    ASSERT_EQ(chunked.error, blockwise.error);
    ASSERT_EQ(chunked.position, blockwise.position);
    ASSERT_EQ(chunked.written, blockwise.written);
  }
}

TEST(EcbChunks, MemoryStreamsMoveChunks) {
  // 40 KiB between memory streams: a few reads of whole chunks, the same
  // bytes as block by block.
  std::mt19937_64 rng(5);
  const std::string data = RandomBytes(rng, 40 * 1024);
  aes::AesExpandedKey enc;
  aes::ExpandEncryptionKey(RandomKey(rng), enc);
  TestStream source(data, static_cast<std::int32_t>(data.size()), 1 << 30, true);
  pellora::crypt::MemoryByteStream destination;
  aes::EncryptStreamEcbExpanded(source, 0, enc, destination);
  // 40960 bytes in chunks of 4096 take 10 reads; reading by blocks of 16 would take 2560 and break
  // the limit.
  EXPECT_LE(source.Reads(), 10);
  std::string expected = data;
  // The data is a whole number of blocks, 2560, so no zero fill is needed before encrypting the
  // reference in one call.
  aes::EncryptBlocks(Bytes(expected), Bytes(expected), expected.size() / 16, enc, AesEngine::Table);
  EXPECT_EQ(destination.Content(), expected);
}

}  // namespace
