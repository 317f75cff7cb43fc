// Pellora tests: the AES-128 block cipher and the ECB stream operations.
//
// Known answers from FIPS-197 (Appendices A.1, B, C.1) and the NIST AESAVS
// ECB files for 128-bit keys (tests/data/aes), every table entry derived again
// from GF(2^8) arithmetic, and property checks on random keys and blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aes/aes.h"
#include "aes/aes_tables.h"
#include "aes/ecb.h"
#include "crypt/memory_stream.h"
#include "test_support.h"

namespace {

using pellora::aes::AesBlock;
using pellora::aes::AesExpandedKey;
using pellora::aes::AesKey128;
using pellora::crypt::MemoryByteStream;
using pellora::test::Seed;
namespace aes = pellora::aes;

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "2b7e" gives 0x2b and 0x7e. An odd last digit is dropped, and
// std::stoul throws when a pair does not begin with a number.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes the high digit first and in lower case. The case matters because the tests compare the
// result as text with literals and with the response files.
std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}
std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }
std::string ToHex(const AesBlock& b) { return ToHex(b.Bytes, 16); }
// The characters are viewed as unsigned bytes; as signed char, values from 0x80 up would be
// negative and give a wrong index into the digits.
std::string ToHex(const std::string& s) {
  return ToHex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Copies sixteen bytes without looking at the length, so the text must have at least 32 digits.
// BlockFromHex has the same precondition.
AesKey128 KeyFromHex(const std::string& hex) {
  AesKey128 key{};
  const Bytes b = FromHex(hex);
  std::memcpy(key.Bytes, b.data(), 16);
  return key;
}

AesBlock BlockFromHex(const std::string& hex) {
  AesBlock block{};
  const Bytes b = FromHex(hex);
  std::memcpy(block.Bytes, b.data(), 16);
  return block;
}

// A schedule word in the standard's notation: its bytes in memory order.
std::string WordHex(std::uint32_t w) {
  // The lowest byte comes first: the word 0x16157e2b is written as "2b7e1516".
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                             static_cast<std::uint8_t>(w >> 16),
                             static_cast<std::uint8_t>(w >> 24)};
  return ToHex(b, 4);
}

std::string StringFrom(const Bytes& b) { return std::string(b.begin(), b.end()); }

// ---------------------------------------------------------------------------
// Reference GF(2^8) arithmetic, written independently of the library.

std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  // Multiplication by shifting and adding, where adding is XOR: for each bit set in b, the
  // matching multiple of a is added.
  std::uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    // Doubles a. When the top bit is shifted out, the cast drops it and 0x1B stands for the rest
    // of the field polynomial x^8 + x^4 + x^3 + x + 1. So 0x80 times 2 gives 0x1B.
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return product;
}

// Finds the inverse by trying all candidates, slow but independent of any table. Zero has none and
// maps to itself, as the S-box definition wants.
std::uint8_t Inverse(std::uint8_t a) {
  if (a == 0) return 0;
  for (int b = 1; b < 256; ++b) {
    if (Multiply(a, static_cast<std::uint8_t>(b)) == 1) return static_cast<std::uint8_t>(b);
  }
  // Not reached for a nonzero a, since each nonzero field element has an inverse among 1 to 255.
  return 0;
}

std::uint8_t ReferenceSBox(std::uint8_t x) {
  const std::uint8_t b = Inverse(x);
  std::uint8_t s = 0x63;
  // XORs b rotated left by 0 to 4 bits into the constant. At i = 0 the mask turns the right shift
  // of 8 into 0, so both halves are b itself. For x = 1, b is 1, the rotations add up to 0x1F, and
  // 0x63 ^ 0x1F gives 0x7C.
  for (int i = 0; i < 5; ++i) s ^= static_cast<std::uint8_t>((b << i) | (b >> ((8 - i) & 7)));
  return s;
}

// Puts b0 into the lowest byte, the same order WordHex reads, so table entries and schedule words
// can be compared with one convention.
std::uint32_t Pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return std::uint32_t{b0} | (std::uint32_t{b1} << 8) | (std::uint32_t{b2} << 16) |
         (std::uint32_t{b3} << 24);
}

// InvMixColumns of one column, straight from the matrix.
std::uint32_t ReferenceInvMixColumn(std::uint32_t w) {
  const std::uint8_t a[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                             static_cast<std::uint8_t>(w >> 16),
                             static_cast<std::uint8_t>(w >> 24)};
  // The first row of the matrix; the others are this row rotated right by their number.
  static const std::uint8_t kRow[4] = {14, 11, 13, 9};
  std::uint8_t out[4];
  for (int r = 0; r < 4; ++r) {
    out[r] = 0;
    // The index c - r, with 4 added to keep it from going negative, performs the rotation: for r =
    // 1 the factors are 9, 14, 11, 13.
    for (int c = 0; c < 4; ++c) out[r] ^= Multiply(kRow[(c - r + 4) % 4], a[c]);
  }
  return Pack(out[0], out[1], out[2], out[3]);
}

TEST(AesTables, EveryEntryMatchesTheFieldDefinition) {
  for (int x = 0; x < 256; ++x) {
    SCOPED_TRACE(x);
    const std::uint8_t s = ReferenceSBox(static_cast<std::uint8_t>(x));
    ASSERT_EQ(aes::detail::kSBox[x], s);
    // Indexed by the S-box value, not by x. As the S-box is a permutation, the loop still reaches
    // all 256 entries of the inverse table.
    ASSERT_EQ(aes::detail::kInvSBox[s], static_cast<std::uint32_t>(x));
    // An entry joins the S-box step with one column of MixColumns. For x = 0, s is 0x63, its
    // double 0xC6 and its triple 0xA5, which pack to 0xA56363C6.
    ASSERT_EQ(aes::detail::kEncTable[x], Pack(Multiply(s, 2), s, s, Multiply(s, 3)));
    // Uses the library's inverse S-box as input for the decryption table; the check above covers
    // that entry as well by the end of the loop, when x has run through all values.
    const std::uint8_t t = static_cast<std::uint8_t>(aes::detail::kInvSBox[x]);
    ASSERT_EQ(aes::detail::kDecTable[x],
              Pack(Multiply(t, 14), Multiply(t, 9), Multiply(t, 13), Multiply(t, 11)));
  }
  // Round constants are successive doublings in the field, starting at index 1: after 0x80 at j =
  // 8 come 0x1B and 0x36, where the reduction sets in.
  std::uint8_t rcon = 1;
  for (int j = 1; j <= 10; ++j) {
    EXPECT_EQ(aes::detail::kRoundConstant[j], rcon) << j;
    rcon = Multiply(rcon, 2);
  }
}

// ---------------------------------------------------------------------------
// FIPS-197 examples.

TEST(AesFips197, AppendixA1KeyExpansion) {
  // Eleven round keys of four words each; the first four words are the key itself.
  static const char* const kWords[44] = {
      "2b7e1516", "28aed2a6", "abf71588", "09cf4f3c", "a0fafe17", "88542cb1", "23a33939",
      "2a6c7605", "f2c295f2", "7a96b943", "5935807a", "7359f67f", "3d80477d", "4716fe3e",
      "1e237e44", "6d7a883b", "ef44a541", "a8525b7f", "b671253b", "db0bad00", "d4d1c6f8",
      "7c839d87", "caf2b8bc", "11f915bc", "6d88a37a", "110b3efd", "dbf98641", "ca0093fd",
      "4e54f70e", "5f5fc9f3", "84a64fb2", "4ea6dc4f", "ead27321", "b58dbad2", "312bf560",
      "7f8d292f", "ac7766f3", "19fadc21", "28d12941", "575c006e", "d014f9a8", "c9ee2589",
      "e13f0cc8", "b6630ca6"};
  AesExpandedKey schedule;
  aes::ExpandEncryptionKey(KeyFromHex("2b3f4c92420bce57e3989dce43c2c7c5"), schedule);
  for (int i = 0; i < 44; ++i) EXPECT_EQ(WordHex(schedule.Words[i]), kWords[i]) << "w[" << i << "]";
}

// One published example, all values in hexadecimal; source only labels failures.
struct BlockVector {
  const char* source;
  const char* key;
  const char* plain;
  const char* cipher;
};

const BlockVector kFipsVectors[] = {
    {"FIPS-197 Appendix B", "2b3f4c92420bce57e3989dce43c2c7c5", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"FIPS-197 Appendix C.1", "000102030405060708090a0b0c0d0e0f",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
};

TEST(AesFips197, AppendixBAndC1EncryptAndDecrypt) {
  for (const BlockVector& v : kFipsVectors) {
    SCOPED_TRACE(v.source);
    const AesKey128 key = KeyFromHex(v.key);
    AesExpandedKey enc;
    AesExpandedKey dec;
    aes::ExpandEncryptionKey(key, enc);
    aes::ExpandDecryptionKey(key, dec);
    AesBlock out;
    aes::EncryptBlock(BlockFromHex(v.plain), enc, out);
    EXPECT_EQ(ToHex(out), v.cipher);
    // Starts from the published ciphertext rather than from the output above, so an encryption
    // error cannot hide a decryption error or cause one.
    aes::DecryptBlock(BlockFromHex(v.cipher), dec, out);
    EXPECT_EQ(ToHex(out), v.plain);
  }
}

// ---------------------------------------------------------------------------
// NIST AESAVS known-answer and multi-block message files, ECB, 128-bit keys.

struct KnownAnswer {
  bool encrypt;  // from the [ENCRYPT] section, else [DECRYPT]
  int count;
  std::string key, plain, cipher;  // hexadecimal
};

// Gathers "NAME = value" lines into the current record and stores it when the next record or
// section begins, or the file ends. A COUNT line opens a record, so it has to come before the
// record's other fields.
std::vector<KnownAnswer> ReadResponseFile(const std::string& path) {
  std::ifstream in(path);
  // Does not stop the function: a file that cannot be opened yields an empty list, which the
  // caller's check of the number of vectors then rejects.
  EXPECT_TRUE(in) << "cannot open " << path;
  std::vector<KnownAnswer> out;
  bool encrypt = true;
  KnownAnswer current{};
  std::string line;
  // Stores the record only when key, plaintext and ciphertext are all present, then starts a new
  // one in the current section. A flush before the first record therefore adds nothing.
  auto flush = [&] {
    if (!current.key.empty() && !current.plain.empty() && !current.cipher.empty()) {
      out.push_back(current);
    }
    current = KnownAnswer{};
    current.encrypt = encrypt;
  };
  while (std::getline(in, line)) {
    // std::getline removes only the line feed. A carriage return left behind would keep the
    // section names from matching and would end up in the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[ENCRYPT]" || line == "[DECRYPT]") {
      // Must come before encrypt changes, so that the last record of the section being left is
      // stored and the next one starts in the new section.
      flush();
      encrypt = line == "[ENCRYPT]";
      current.encrypt = encrypt;
      continue;
    }
    const std::size_t eq = line.find(" = ");
    // Blank lines and other lines without the separator are skipped; a line with an unknown name
    // falls through the comparisons below without effect.
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const std::string value = line.substr(eq + 3);
    if (name == "COUNT") {
      flush();
      current.count = std::stoi(value);
    } else if (name == "KEY") {
      current.key = value;
    } else if (name == "PLAINTEXT") {
      current.plain = value;
    } else if (name == "CIPHERTEXT") {
      current.cipher = value;
    }
  }
  // No further COUNT line follows the last record, so without this call it would be lost.
  flush();
  return out;
}

struct ResponseFile {
  const char* name;
  std::size_t vectors;  // in both sections together, as the file lists them
};

class AesKnownAnswer : public ::testing::TestWithParam<ResponseFile> {};

TEST_P(AesKnownAnswer, BlockAndStreamOperations) {
  const ResponseFile file = GetParam();
  const std::vector<KnownAnswer> vectors =
      ReadResponseFile(std::string(PELLORA_TEST_DATA_DIR "/aes/") + file.name);
  // Guards the parser: a file read as empty would otherwise pass.
  ASSERT_EQ(vectors.size(), file.vectors);

  // Each vector is run in both directions whichever section it came from; the section shows only
  // in the failure trace.
  for (const KnownAnswer& v : vectors) {
    SCOPED_TRACE(std::string(file.name) + (v.encrypt ? " ENCRYPT" : " DECRYPT") +
                 " COUNT = " + std::to_string(v.count));
    const AesKey128 key = KeyFromHex(v.key);
    const Bytes plain = FromHex(v.plain);
    const Bytes cipher = FromHex(v.cipher);
    ASSERT_EQ(plain.size(), cipher.size());
    // A message may span several blocks, but has to be whole blocks: the loop below copies sixteen
    // bytes at a time, and the streams would otherwise add a zero fill.
    ASSERT_EQ(plain.size() % 16, 0u);

    // Block by block, out of place and in place.
    AesExpandedKey enc;
    AesExpandedKey dec;
    aes::ExpandEncryptionKey(key, enc);
    aes::ExpandDecryptionKey(key, dec);
    Bytes encrypted(plain.size());
    Bytes decrypted(plain.size());
    for (std::size_t off = 0; off < plain.size(); off += 16) {
      AesBlock in;
      AesBlock out;
      std::memcpy(in.Bytes, plain.data() + off, 16);
      aes::EncryptBlock(in, enc, out);
      std::memcpy(encrypted.data() + off, out.Bytes, 16);
      // The result apart is taken first, while the input is intact; this call then overwrites the
      // input, and both must agree.
      aes::EncryptBlock(in, enc, in);
      EXPECT_EQ(ToHex(in), ToHex(out)) << "in place, block at " << off;

      // The input block has to be loaded again, since the in-place encryption replaced its
      // content.
      std::memcpy(in.Bytes, cipher.data() + off, 16);
      aes::DecryptBlock(in, dec, out);
      std::memcpy(decrypted.data() + off, out.Bytes, 16);
      aes::DecryptBlock(in, dec, in);
      EXPECT_EQ(ToHex(in), ToHex(out)) << "in place, block at " << off;
    }
    EXPECT_EQ(ToHex(encrypted), v.cipher);
    EXPECT_EQ(ToHex(decrypted), v.plain);

    // Streams: key-taking and schedule-taking forms.
    {
      // A count of 0 takes the whole source and an explicit count of its full length must give the
      // same. Each call gets streams of its own, so no position or content carries over.
      MemoryByteStream source(StringFrom(plain));
      MemoryByteStream destination;
      aes::EncryptStreamEcb(source, 0, key, destination);
      EXPECT_EQ(ToHex(destination.Content()), v.cipher);
      MemoryByteStream source2(StringFrom(plain));
      MemoryByteStream destination2;
      aes::EncryptStreamEcbExpanded(source2, static_cast<std::int32_t>(plain.size()), enc,
                                    destination2);
      EXPECT_EQ(ToHex(destination2.Content()), v.cipher);
    }
    {
      // The same two forms for decryption. It reports through a code instead of an exception, so
      // the code is checked along with the bytes.
      MemoryByteStream source(StringFrom(cipher));
      MemoryByteStream destination;
      EXPECT_EQ(aes::DecryptStreamEcb(source, 0, key, destination), aes::kEcbDecrypted);
      EXPECT_EQ(ToHex(destination.Content()), v.plain);
      MemoryByteStream source2(StringFrom(cipher));
      MemoryByteStream destination2;
      EXPECT_EQ(aes::DecryptStreamEcbExpanded(source2, static_cast<std::int32_t>(cipher.size()),
                                              dec, destination2),
                aes::kEcbDecrypted);
      EXPECT_EQ(ToHex(destination2.Content()), v.plain);
    }
  }
  std::printf("[          ] %s: %zu vectors, each encrypted and decrypted\n", file.name,
              vectors.size());
}

INSTANTIATE_TEST_SUITE_P(Aesavs, AesKnownAnswer,
                         ::testing::Values(ResponseFile{"ECBGFSbox128.rsp", 14},
                                           ResponseFile{"ECBKeySbox128.rsp", 42},
                                           ResponseFile{"ECBVarKey128.rsp", 256},
                                           ResponseFile{"ECBVarTxt128.rsp", 256},
                                           ResponseFile{"ECBMMT128.rsp", 20}),
                         [](const ::testing::TestParamInfo<ResponseFile>& info) {
                           // GoogleTest allows only letters, digits and underscores in such names,
                           // so the part from the dot on is cut: "ECBMMT128.rsp" becomes
                           // "ECBMMT128".
                           std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------
// Properties on random keys and blocks. PELLORA_SEED overrides the seed.

template <typename T>
T RandomBytes(std::mt19937& rng) {
  // Works for keys and blocks alike, as both keep their content in an array called Bytes. Left
  // uninitialised because the loop sets each byte.
  T value;
  for (std::uint8_t& b : value.Bytes) b = static_cast<std::uint8_t>(rng());
  return value;
}

TEST(AesProperties, RandomKeysAndBlocks) {
  std::mt19937 rng(Seed());
  int schedulesWithEqualMiddleWord = 0;
  for (int round = 0; round < 2000; ++round) {
    const AesKey128 key = RandomBytes<AesKey128>(rng);
    const AesBlock plain = RandomBytes<AesBlock>(rng);
    AesExpandedKey enc;
    AesExpandedKey dec;
    AesExpandedKey inverted;
    aes::ExpandEncryptionKey(key, enc);
    aes::ExpandDecryptionKey(key, dec);
    // InvertKeySchedule works in place, so it gets a copy; enc is still needed for the comparisons
    // and for encrypting.
    inverted = enc;
    aes::InvertKeySchedule(inverted);

    // The decryption form: outer round keys shared, inner ones InvMixColumns.
    for (int i = 0; i < 44; ++i) {
      // The direct route to the decryption schedule and the one by way of the encryption schedule
      // must give the same words.
      ASSERT_EQ(dec.Words[i], inverted.Words[i]) << i;
      // Words 0 to 3 and 40 to 43 are the first and last round keys, which the decryption form
      // leaves unchanged.
      if (i < 4 || i >= 40) {
        ASSERT_EQ(dec.Words[i], enc.Words[i]) << i;
      } else {
        ASSERT_EQ(dec.Words[i], ReferenceInvMixColumn(enc.Words[i])) << i;
        // Counts fixed points among the 36 inner words of a schedule. A word of four equal bytes
        // is one, since 14 ^ 11 ^ 13 ^ 9 is 1. Over 72000 inner words hardly any are expected, so
        // a large count would mean that the inner words were left as they were.
        if (dec.Words[i] == enc.Words[i]) ++schedulesWithEqualMiddleWord;
      }
    }

    AesBlock cipher;
    AesBlock back;
    aes::EncryptBlock(plain, enc, cipher);
    aes::DecryptBlock(cipher, dec, back);
    ASSERT_EQ(ToHex(back), ToHex(plain)) << "key " << ToHex(key.Bytes, 16);

    // Repeats the round trip with one block as both input and output, against the results obtained
    // apart.
    AesBlock inPlace = plain;
    aes::EncryptBlock(inPlace, enc, inPlace);
    ASSERT_EQ(ToHex(inPlace), ToHex(cipher));
    aes::DecryptBlock(inPlace, dec, inPlace);
    ASSERT_EQ(ToHex(inPlace), ToHex(plain));
  }
  // A word equal to its own InvMixColumns is rare (a fixed point); in general
  // the inner words differ.
  EXPECT_LT(schedulesWithEqualMiddleWord, 10);
}

// ---------------------------------------------------------------------------
// ECB streams.

// A memory stream whose source can claim more bytes than it delivers and
// whose destination can refuse bytes after a budget, for the failure paths.
class FaultyStream final : public aes::ByteStream {
 public:
  FaultyStream(std::string data, std::int32_t claimedSize, std::int32_t writeBudget)
      : data_(std::move(data)), claimedSize_(claimedSize), writeBudget_(writeBudget) {}

  std::int32_t Size() const override { return claimedSize_; }
  std::int32_t Position() const override { return position_; }
  // Takes the position as given, without limiting it to the claimed size or to the data held.
  void SetPosition(std::int32_t position) override { position_ = position; }
  std::int32_t Read(void* buffer, std::int32_t count) override {
    const std::int32_t available = static_cast<std::int32_t>(data_.size()) - position_;
    // A read across the end of the held data delivers what is left: with 40 bytes held, the third
    // read of 16 returns 8. That is how a claim larger than the data becomes a short read.
    const std::int32_t n = count < available ? count : available;
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    // Takes what the budget still allows and reports that number, so the write that crosses the
    // limit is accepted in part and later ones return 0.
    const std::int32_t n = count < writeBudget_ ? count : writeBudget_;
    writeBudget_ -= n;
    written_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    return n;
  }
  const std::string& Written() const { return written_; }

 private:
  std::string data_;
  std::int32_t claimedSize_;
  std::int32_t writeBudget_;
  std::int32_t position_ = 0;
  std::string written_;
};

// The stream tests and ReferenceEcb share this key, so their results can be compared directly.
const AesKey128 kStreamKey = KeyFromHex("2b3f4c92420bce57e3989dce43c2c7c5");

// The ECB encryption of data zero-filled to whole blocks, block by block.
std::string ReferenceEcb(std::string data) {
  // Rounds up to the next multiple of 16 and fills with zero bytes: 17 becomes 32, 16 stays 16,
  // and an empty text stays empty and yields no block.
  data.resize((data.size() + 15) / 16 * 16, '\0');
  AesExpandedKey enc;
  aes::ExpandEncryptionKey(kStreamKey, enc);
  std::string out;
  for (std::size_t off = 0; off < data.size(); off += 16) {
    AesBlock block;
    std::memcpy(block.Bytes, data.data() + off, 16);
    aes::EncryptBlock(block, enc, block);
    out.append(reinterpret_cast<const char*>(block.Bytes), 16);
  }
  return out;
}

// The letters a to z over and over. A shorter sample is the beginning of a longer one, which lets
// the failure tests compare partial output with Sample(32) or Sample(20).
std::string Sample(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// A count of 0 means the whole source from its start, whatever the position; a positive count
// starts at the position and is cut at the end. With position 3 and count 5, bytes 3 to 7 are
// encrypted into one block and the source ends at 8.
TEST(EcbStream, EncryptResolvesCountAndFillsTheLastBlock) {
  struct Case {
    const char* name;
    std::size_t size;
    std::int32_t position;
    std::int32_t count;
    std::size_t from, length;  // the source bytes that get encrypted
  } const cases[] = {
      {"1 byte gives one block", 1, 0, 0, 0, 1},
      {"16 bytes give one block", 16, 0, 0, 0, 16},
      {"17 bytes give two blocks", 17, 0, 0, 0, 17},
      {"empty source writes nothing", 0, 0, 0, 0, 0},
      {"count 0 mid-source takes all from the start", 40, 20, 0, 0, 40},
      {"count beyond the end takes what remains", 40, 10, 100, 10, 30},
      {"count within the source", 40, 3, 5, 3, 5},
      {"at the end with a count writes nothing", 40, 40, 16, 40, 0},
      {"negative count writes nothing", 40, 0, -16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Sample(c.size);
    MemoryByteStream source(data);
    source.SetPosition(c.position);
    MemoryByteStream destination;
    aes::EncryptStreamEcb(source, c.count, kStreamKey, destination);
    // The reference encrypts just the selected bytes, so a wrong start, a wrong length or a fill
    // with other than zero bytes would all show here.
    EXPECT_EQ(ToHex(destination.Content()), ToHex(ReferenceEcb(data.substr(c.from, c.length))));
    EXPECT_EQ(destination.Content().size(), (c.length + 15) / 16 * 16);
    // The source must stop right behind the last byte taken, not at a block boundary, so the zero
    // fill does not count as read.
    EXPECT_EQ(source.Position(), static_cast<std::int32_t>(c.from + c.length));
  }
}

// The number of bytes is settled first, then judged: none gives one code, a part of a block
// another. In the case of 48 bytes at position 16 with count 1000, 32 remain and are decrypted.
TEST(EcbStream, DecryptCodes) {
  struct Case {
    const char* name;
    std::size_t size;
    std::int32_t position;
    std::int32_t count;
    std::int32_t code;
    std::size_t written;
  } const cases[] = {
      {"two whole blocks", 32, 0, 0, aes::kEcbDecrypted, 32},
      {"20 bytes, count 0", 20, 0, 0, aes::kEcbNotWholeBlocks, 0},
      {"20 bytes, count 20", 20, 0, 20, aes::kEcbNotWholeBlocks, 0},
      {"empty source, count 0", 0, 0, 0, aes::kEcbNothingToDecrypt, 0},
      {"at the end with a count", 32, 32, 16, aes::kEcbNothingToDecrypt, 0},
      {"count beyond the end", 48, 16, 1000, aes::kEcbDecrypted, 32},
      {"count 0 mid-source rewinds", 48, 16, 0, aes::kEcbDecrypted, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Plain letters serve as ciphertext, since ECB decrypts any whole blocks; only the codes, the
    // output sizes and the position matter here.
    MemoryByteStream source(Sample(c.size));
    source.SetPosition(c.position);
    MemoryByteStream destination;
    EXPECT_EQ(aes::DecryptStreamEcb(source, c.count, kStreamKey, destination), c.code);
    EXPECT_EQ(destination.Content().size(), c.written);
    if (c.code != aes::kEcbDecrypted) {
      // Nothing read: a count of 0 only rewinds.
      EXPECT_EQ(source.Position(), c.count == 0 ? 0 : c.position);
    }
  }
}

TEST(EcbStream, RoundTripKeepsTheZeroFill) {
  for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
    SCOPED_TRACE(n);
    const std::string data = Sample(n);
    MemoryByteStream plain(data);
    MemoryByteStream cipher;
    aes::EncryptStreamEcb(plain, 0, kStreamKey, cipher);
    MemoryByteStream source(cipher.Content());
    MemoryByteStream back;
    ASSERT_EQ(aes::DecryptStreamEcb(source, 0, kStreamKey, back), aes::kEcbDecrypted);
    // The zero fill comes back as part of the text, so a caller who needs the exact length has to
    // keep it elsewhere. For n = 17 the fill is 15 bytes; the outer remainder makes it 0 instead
    // of 16 when n is already a multiple of 16.
    EXPECT_EQ(back.Content(), data + std::string((16 - n % 16) % 16, '\0'));
  }
}

// Blocks are encrypted independently, with no chaining and no position mixed in. The size check
// also shows that whole blocks get no additional padding block.
TEST(EcbStream, EqualPlainBlocksGiveEqualCipherBlocks) {
  const std::string block = Sample(16);
  MemoryByteStream source(block + block);
  MemoryByteStream destination;
  aes::EncryptStreamEcb(source, 0, kStreamKey, destination);
  ASSERT_EQ(destination.Content().size(), 32u);
  EXPECT_EQ(destination.Content().substr(0, 16), destination.Content().substr(16));
}

TEST(EcbStream, EncryptRaisesOnShortReadAndWrite) {
  const std::string data = Sample(40);
  {
    SCOPED_TRACE("source claims 48 bytes but holds 40: the third block comes short");
    FaultyStream source(data, 48, 1000);
    FaultyStream destination("", 0, 1000);
    try {
      aes::EncryptStreamEcb(source, 0, kStreamKey, destination);
      // Reached only when the call returns normally; without it a missing exception would let the
      // test pass.
      ADD_FAILURE() << "no stream error";
    } catch (const aes::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    // The two complete blocks before the failure stay written, while the 8 bytes read for the
    // third produce no output.
    EXPECT_EQ(ToHex(destination.Written()), ToHex(ReferenceEcb(data.substr(0, 32))));
  }
  {
    SCOPED_TRACE("source claims 20 bytes but holds 18: the short last block comes shorter");
    FaultyStream source(data.substr(0, 18), 20, 1000);
    FaultyStream destination("", 0, 1000);
    // The last block is expected to be 4 bytes, from the claim of 20, but 2 arrive. The zero fill
    // must not cover up that shortfall, so this is an error and not a normal short last block.
    EXPECT_THROW(aes::EncryptStreamEcb(source, 0, kStreamKey, destination), aes::EStreamError);
    EXPECT_EQ(destination.Written().size(), 16u);
  }
  {
    SCOPED_TRACE("destination takes 20 bytes: the second block is refused");
    MemoryByteStream source(data);
    // The first block uses 16 of the 20 bytes and the second gets 4 accepted, which has to raise
    // the write error rather than the read error.
    FaultyStream destination("", 0, 20);
    try {
      aes::EncryptStreamEcb(source, 0, kStreamKey, destination);
      ADD_FAILURE() << "no stream error";
    } catch (const aes::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Stream write error");
    }
  }
}

TEST(EcbStream, DecryptStopsOnShortReadAndWrite) {
  // Three blocks made by the reference, so the expected plaintext of a partial run is simply the
  // beginning of the sample.
  const std::string cipher = ReferenceEcb(Sample(48));
  AesExpandedKey dec;
  aes::ExpandDecryptionKey(kStreamKey, dec);
  {
    SCOPED_TRACE("source claims 48 bytes but holds 40");
    // A budget of 0 does no harm, as this stream is only read from. The claim of 48 passes as
    // whole blocks, so the shortage appears only at the third read.
    FaultyStream source(cipher.substr(0, 40), 48, 0);
    MemoryByteStream destination;
    EXPECT_EQ(aes::DecryptStreamEcbExpanded(source, 0, dec, destination), aes::kEcbShortRead);
    EXPECT_EQ(destination.Content(), Sample(32));
  }
  {
    SCOPED_TRACE("destination takes 20 bytes");
    MemoryByteStream source(cipher);
    FaultyStream destination("", 0, 20);
    EXPECT_EQ(aes::DecryptStreamEcbExpanded(source, 0, dec, destination), aes::kEcbShortWrite);
    // The 4 bytes accepted from the second block remain in the destination: after a failure the
    // output can end in the middle of a block.
    EXPECT_EQ(destination.Written(), Sample(20));
    EXPECT_EQ(source.Position(), 32);  // nothing more attempted after the refused block
  }
}

}  // namespace
