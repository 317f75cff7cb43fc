// Pellora: AES-128 block encryption and decryption with 32-bit round tables.
//
// The state is four column words s0..s3, each a little-endian integer, so a
// column's row 0 is its low byte. A middle round looks up one table word per
// state byte and rotates it into place; the two block functions are written
// out round by round through the macros below, with no loop, branch or call.
// The AES instructions live in aes_ni.cpp; the functions at the end of this
// file choose between the two.
#include "aes/aes.h"

#include <cstring>

#include "aes/aes_engines.h"
#include "aes/aes_tables.h"

namespace pellora::aes {

using detail::kDecTable;
using detail::kEncTable;
using detail::kInvSBox;
using detail::kRoundConstant;
using detail::kSBox;

namespace {

// Byte-wise doubling in GF(2^8) of the four bytes of x at once. m holds the
// top bit of each byte; (m - (m >> 7)) turns each 0x80 into 0x7F without
// borrowing across bytes, and masking with 0x1B1B1B1B leaves the reduction.
constexpr std::uint32_t DoubleBytes(std::uint32_t x) {
  const std::uint32_t m = x & 0x80808080u;
  return ((x & 0x7F7F7F7Fu) << 1) ^ ((m - (m >> 7)) & 0x1B1B1B1Bu);
}

constexpr std::uint32_t RotateLeft(std::uint32_t x, unsigned n) {
  return (x << n) | (x >> (32 - n));
}

// InvMixColumns of one column word: with f9 = 9x, the low byte gets
// 14x0 ^ 11x1 ^ 13x2 ^ 9x3, and the rotations give the other three rows.
constexpr std::uint32_t InvMixColumn(std::uint32_t x) {
  const std::uint32_t f2 = DoubleBytes(x);
  const std::uint32_t f4 = DoubleBytes(f2);
  const std::uint32_t f8 = DoubleBytes(f4);
  const std::uint32_t f9 = f8 ^ x;
  return f2 ^ f4 ^ f8 ^ RotateLeft(f2 ^ f9, 24) ^ RotateLeft(f4 ^ f9, 16) ^ RotateLeft(f9, 8);
}

// SubWord of a little-endian word: the S-box applied to each byte in place.
constexpr std::uint32_t SubWord(std::uint32_t x) {
  return kSBox[x & 0xFF] | (kSBox[(x >> 8) & 0xFF] << 8) | (kSBox[(x >> 16) & 0xFF] << 16) |
         (kSBox[x >> 24] << 24);
}

}  // namespace

namespace detail {

void ExpandEncryptionKeyTable(const AesKey128& key, AesExpandedKey& schedule) {
  std::uint32_t* w = schedule.Words;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* k = key.Bytes + 4 * i;
    w[i] = std::uint32_t{k[0]} | (std::uint32_t{k[1]} << 8) | (std::uint32_t{k[2]} << 16) |
           (std::uint32_t{k[3]} << 24);
  }
  for (int i = 4; i < 44; i += 4) {
    // RotWord moves byte 0 to the top: a right rotation of the integer.
    const std::uint32_t temp = SubWord(RotateLeft(w[i - 1], 24)) ^ kRoundConstant[i / 4];
    w[i] = w[i - 4] ^ temp;
    w[i + 1] = w[i - 3] ^ w[i];
    w[i + 2] = w[i - 2] ^ w[i + 1];
    w[i + 3] = w[i - 1] ^ w[i + 2];
  }
}

void InvertKeyScheduleTable(AesExpandedKey& schedule) {
  for (int i = 4; i < 40; ++i) schedule.Words[i] = InvMixColumn(schedule.Words[i]);
}

}  // namespace detail

void ExpandEncryptionKey(const AesKey128& key, AesExpandedKey& schedule) {
  if (AesNiAvailable()) {
    detail::ExpandEncryptionKeyAesNi(key, schedule);
  } else {
    detail::ExpandEncryptionKeyTable(key, schedule);
  }
}

void InvertKeySchedule(AesExpandedKey& schedule) {
  if (AesNiAvailable()) {
    detail::InvertKeyScheduleAesNi(schedule);
  } else {
    detail::InvertKeyScheduleTable(schedule);
  }
}

void ExpandDecryptionKey(const AesKey128& key, AesExpandedKey& schedule) {
  ExpandEncryptionKey(key, schedule);
  InvertKeySchedule(schedule);
}

// The macros keep the two block functions straight-line even in unoptimised
// builds, where small inline functions would still be calls.
#define PELLORA_ROTL8(x) (((x) << 8) | ((x) >> 24))
#define PELLORA_ROTL16(x) (((x) << 16) | ((x) >> 16))
#define PELLORA_ROTL24(x) (((x) << 24) | ((x) >> 8))
#define PELLORA_BYTE0(x) ((x)&0xFFu)
#define PELLORA_BYTE1(x) (((x) >> 8) & 0xFFu)
#define PELLORA_BYTE2(x) (((x) >> 16) & 0xFFu)
#define PELLORA_BYTE3(x) ((x) >> 24)

#define PELLORA_LOAD_COLUMN(p)                                                            \
  (std::uint32_t{(p)[0]} | (std::uint32_t{(p)[1]} << 8) | (std::uint32_t{(p)[2]} << 16) | \
   (std::uint32_t{(p)[3]} << 24))

#define PELLORA_STORE_COLUMN(p, x)                                                      \
  ((p)[0] = static_cast<std::uint8_t>(x), (p)[1] = static_cast<std::uint8_t>((x) >> 8), \
   (p)[2] = static_cast<std::uint8_t>((x) >> 16), (p)[3] = static_cast<std::uint8_t>((x) >> 24))

// SubBytes, ShiftRows and MixColumns for one new column: row r comes from
// column c + r. a..d are s(c), s(c+1), s(c+2), s(c+3).
#define PELLORA_ENC_COLUMN(a, b, c, d, k)                                                      \
  (kEncTable[PELLORA_BYTE0(a)] ^ PELLORA_ROTL8(kEncTable[PELLORA_BYTE1(b)]) ^                  \
   PELLORA_ROTL16(kEncTable[PELLORA_BYTE2(c)]) ^ PELLORA_ROTL24(kEncTable[PELLORA_BYTE3(d)]) ^ \
   (k))

#define PELLORA_ENC_ROUND(t, s, r)                                    \
  t##0 = PELLORA_ENC_COLUMN(s##0, s##1, s##2, s##3, rk[4 * (r) + 0]); \
  t##1 = PELLORA_ENC_COLUMN(s##1, s##2, s##3, s##0, rk[4 * (r) + 1]); \
  t##2 = PELLORA_ENC_COLUMN(s##2, s##3, s##0, s##1, rk[4 * (r) + 2]); \
  t##3 = PELLORA_ENC_COLUMN(s##3, s##0, s##1, s##2, rk[4 * (r) + 3])

// The last round: the same bytes through the S-box, no MixColumns.
#define PELLORA_ENC_LAST_COLUMN(a, b, c, d, k)                                                   \
  ((kSBox[PELLORA_BYTE0(a)] | (kSBox[PELLORA_BYTE1(b)] << 8) | (kSBox[PELLORA_BYTE2(c)] << 16) | \
    (kSBox[PELLORA_BYTE3(d)] << 24)) ^                                                           \
   (k))

// Inverse rounds: InvShiftRows takes row r of new column c from column c - r.
// a..d are s(c), s(c+3), s(c+2), s(c+1).
#define PELLORA_DEC_COLUMN(a, b, c, d, k)                                                      \
  (kDecTable[PELLORA_BYTE0(a)] ^ PELLORA_ROTL8(kDecTable[PELLORA_BYTE1(b)]) ^                  \
   PELLORA_ROTL16(kDecTable[PELLORA_BYTE2(c)]) ^ PELLORA_ROTL24(kDecTable[PELLORA_BYTE3(d)]) ^ \
   (k))

#define PELLORA_DEC_ROUND(t, s, r)                                    \
  t##0 = PELLORA_DEC_COLUMN(s##0, s##3, s##2, s##1, rk[4 * (r) + 0]); \
  t##1 = PELLORA_DEC_COLUMN(s##1, s##0, s##3, s##2, rk[4 * (r) + 1]); \
  t##2 = PELLORA_DEC_COLUMN(s##2, s##1, s##0, s##3, rk[4 * (r) + 2]); \
  t##3 = PELLORA_DEC_COLUMN(s##3, s##2, s##1, s##0, rk[4 * (r) + 3])

#define PELLORA_DEC_LAST_COLUMN(a, b, c, d, k)                                 \
  ((kInvSBox[PELLORA_BYTE0(a)] | (kInvSBox[PELLORA_BYTE1(b)] << 8) |           \
    (kInvSBox[PELLORA_BYTE2(c)] << 16) | (kInvSBox[PELLORA_BYTE3(d)] << 24)) ^ \
   (k))

namespace detail {

void EncryptBlockTable(const std::uint8_t* in, std::uint8_t* out, const AesExpandedKey& schedule) {
  const std::uint32_t* rk = schedule.Words;
  std::uint32_t s0 = PELLORA_LOAD_COLUMN(in + 0) ^ rk[0];
  std::uint32_t s1 = PELLORA_LOAD_COLUMN(in + 4) ^ rk[1];
  std::uint32_t s2 = PELLORA_LOAD_COLUMN(in + 8) ^ rk[2];
  std::uint32_t s3 = PELLORA_LOAD_COLUMN(in + 12) ^ rk[3];
  std::uint32_t t0, t1, t2, t3;

  PELLORA_ENC_ROUND(t, s, 1);
  PELLORA_ENC_ROUND(s, t, 2);
  PELLORA_ENC_ROUND(t, s, 3);
  PELLORA_ENC_ROUND(s, t, 4);
  PELLORA_ENC_ROUND(t, s, 5);
  PELLORA_ENC_ROUND(s, t, 6);
  PELLORA_ENC_ROUND(t, s, 7);
  PELLORA_ENC_ROUND(s, t, 8);
  PELLORA_ENC_ROUND(t, s, 9);

  s0 = PELLORA_ENC_LAST_COLUMN(t0, t1, t2, t3, rk[40]);
  s1 = PELLORA_ENC_LAST_COLUMN(t1, t2, t3, t0, rk[41]);
  s2 = PELLORA_ENC_LAST_COLUMN(t2, t3, t0, t1, rk[42]);
  s3 = PELLORA_ENC_LAST_COLUMN(t3, t0, t1, t2, rk[43]);

  PELLORA_STORE_COLUMN(out + 0, s0);
  PELLORA_STORE_COLUMN(out + 4, s1);
  PELLORA_STORE_COLUMN(out + 8, s2);
  PELLORA_STORE_COLUMN(out + 12, s3);
}

// Two blocks at once, their rounds interleaved: each round's table lookups
// wait on the round before, and the other block's lookups fill that wait.
void EncryptTwoBlocksTable(const std::uint8_t* in, std::uint8_t* out,
                           const AesExpandedKey& schedule) {
  const std::uint32_t* rk = schedule.Words;
  std::uint32_t s0 = PELLORA_LOAD_COLUMN(in + 0) ^ rk[0];
  std::uint32_t s1 = PELLORA_LOAD_COLUMN(in + 4) ^ rk[1];
  std::uint32_t s2 = PELLORA_LOAD_COLUMN(in + 8) ^ rk[2];
  std::uint32_t s3 = PELLORA_LOAD_COLUMN(in + 12) ^ rk[3];
  std::uint32_t u0 = PELLORA_LOAD_COLUMN(in + 16) ^ rk[0];
  std::uint32_t u1 = PELLORA_LOAD_COLUMN(in + 20) ^ rk[1];
  std::uint32_t u2 = PELLORA_LOAD_COLUMN(in + 24) ^ rk[2];
  std::uint32_t u3 = PELLORA_LOAD_COLUMN(in + 28) ^ rk[3];
  std::uint32_t t0, t1, t2, t3, w0, w1, w2, w3;

  PELLORA_ENC_ROUND(t, s, 1);
  PELLORA_ENC_ROUND(w, u, 1);
  PELLORA_ENC_ROUND(s, t, 2);
  PELLORA_ENC_ROUND(u, w, 2);
  PELLORA_ENC_ROUND(t, s, 3);
  PELLORA_ENC_ROUND(w, u, 3);
  PELLORA_ENC_ROUND(s, t, 4);
  PELLORA_ENC_ROUND(u, w, 4);
  PELLORA_ENC_ROUND(t, s, 5);
  PELLORA_ENC_ROUND(w, u, 5);
  PELLORA_ENC_ROUND(s, t, 6);
  PELLORA_ENC_ROUND(u, w, 6);
  PELLORA_ENC_ROUND(t, s, 7);
  PELLORA_ENC_ROUND(w, u, 7);
  PELLORA_ENC_ROUND(s, t, 8);
  PELLORA_ENC_ROUND(u, w, 8);
  PELLORA_ENC_ROUND(t, s, 9);
  PELLORA_ENC_ROUND(w, u, 9);

  s0 = PELLORA_ENC_LAST_COLUMN(t0, t1, t2, t3, rk[40]);
  s1 = PELLORA_ENC_LAST_COLUMN(t1, t2, t3, t0, rk[41]);
  s2 = PELLORA_ENC_LAST_COLUMN(t2, t3, t0, t1, rk[42]);
  s3 = PELLORA_ENC_LAST_COLUMN(t3, t0, t1, t2, rk[43]);
  u0 = PELLORA_ENC_LAST_COLUMN(w0, w1, w2, w3, rk[40]);
  u1 = PELLORA_ENC_LAST_COLUMN(w1, w2, w3, w0, rk[41]);
  u2 = PELLORA_ENC_LAST_COLUMN(w2, w3, w0, w1, rk[42]);
  u3 = PELLORA_ENC_LAST_COLUMN(w3, w0, w1, w2, rk[43]);

  PELLORA_STORE_COLUMN(out + 0, s0);
  PELLORA_STORE_COLUMN(out + 4, s1);
  PELLORA_STORE_COLUMN(out + 8, s2);
  PELLORA_STORE_COLUMN(out + 12, s3);
  PELLORA_STORE_COLUMN(out + 16, u0);
  PELLORA_STORE_COLUMN(out + 20, u1);
  PELLORA_STORE_COLUMN(out + 24, u2);
  PELLORA_STORE_COLUMN(out + 28, u3);
}

void DecryptBlockTable(const std::uint8_t* in, std::uint8_t* out, const AesExpandedKey& schedule) {
  const std::uint32_t* rk = schedule.Words;
  std::uint32_t s0 = PELLORA_LOAD_COLUMN(in + 0) ^ rk[40];
  std::uint32_t s1 = PELLORA_LOAD_COLUMN(in + 4) ^ rk[41];
  std::uint32_t s2 = PELLORA_LOAD_COLUMN(in + 8) ^ rk[42];
  std::uint32_t s3 = PELLORA_LOAD_COLUMN(in + 12) ^ rk[43];
  std::uint32_t t0, t1, t2, t3;

  PELLORA_DEC_ROUND(t, s, 9);
  PELLORA_DEC_ROUND(s, t, 8);
  PELLORA_DEC_ROUND(t, s, 7);
  PELLORA_DEC_ROUND(s, t, 6);
  PELLORA_DEC_ROUND(t, s, 5);
  PELLORA_DEC_ROUND(s, t, 4);
  PELLORA_DEC_ROUND(t, s, 3);
  PELLORA_DEC_ROUND(s, t, 2);
  PELLORA_DEC_ROUND(t, s, 1);

  s0 = PELLORA_DEC_LAST_COLUMN(t0, t3, t2, t1, rk[0]);
  s1 = PELLORA_DEC_LAST_COLUMN(t1, t0, t3, t2, rk[1]);
  s2 = PELLORA_DEC_LAST_COLUMN(t2, t1, t0, t3, rk[2]);
  s3 = PELLORA_DEC_LAST_COLUMN(t3, t2, t1, t0, rk[3]);

  PELLORA_STORE_COLUMN(out + 0, s0);
  PELLORA_STORE_COLUMN(out + 4, s1);
  PELLORA_STORE_COLUMN(out + 8, s2);
  PELLORA_STORE_COLUMN(out + 12, s3);
}

}  // namespace detail

#undef PELLORA_ROTL8
#undef PELLORA_ROTL16
#undef PELLORA_ROTL24
#undef PELLORA_BYTE0
#undef PELLORA_BYTE1
#undef PELLORA_BYTE2
#undef PELLORA_BYTE3
#undef PELLORA_LOAD_COLUMN
#undef PELLORA_STORE_COLUMN
#undef PELLORA_ENC_COLUMN
#undef PELLORA_ENC_ROUND
#undef PELLORA_ENC_LAST_COLUMN
#undef PELLORA_DEC_COLUMN
#undef PELLORA_DEC_ROUND
#undef PELLORA_DEC_LAST_COLUMN

bool AesNiAvailable() {
  static const bool available = detail::DetectAesNi();
  return available;
}

AesEngine DefaultAesEngine() { return AesNiAvailable() ? AesEngine::AesNi : AesEngine::Table; }

void EncryptBlock(const AesBlock& input, const AesExpandedKey& schedule, AesBlock& output) {
  if (AesNiAvailable()) {
    detail::EncryptBlocksAesNi(input.Bytes, output.Bytes, 1, schedule);
  } else {
    detail::EncryptBlockTable(input.Bytes, output.Bytes, schedule);
  }
}

void DecryptBlock(const AesBlock& input, const AesExpandedKey& schedule, AesBlock& output) {
  if (AesNiAvailable()) {
    detail::DecryptBlocksAesNi(input.Bytes, output.Bytes, 1, schedule);
  } else {
    detail::DecryptBlockTable(input.Bytes, output.Bytes, schedule);
  }
}

void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                   const AesExpandedKey& schedule, AesEngine engine) {
  if (engine == AesEngine::AesNi && AesNiAvailable()) {
    detail::EncryptBlocksAesNi(in, out, blocks, schedule);
    return;
  }
  std::size_t i = 0;
  for (; i + 2 <= blocks; i += 2)
    detail::EncryptTwoBlocksTable(in + 16 * i, out + 16 * i, schedule);
  if (i < blocks) detail::EncryptBlockTable(in + 16 * i, out + 16 * i, schedule);
}

void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                   const AesExpandedKey& schedule, AesEngine engine) {
  if (engine == AesEngine::AesNi && AesNiAvailable()) {
    detail::DecryptBlocksAesNi(in, out, blocks, schedule);
    return;
  }
  for (std::size_t i = 0; i < blocks; ++i)
    detail::DecryptBlockTable(in + 16 * i, out + 16 * i, schedule);
}

void EncryptBlocksWithKey(const AesKey128& key, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t blocks) {
  if (AesNiAvailable() && blocks <= 4) {
    alignas(16) std::uint8_t four[64] = {};
    for (std::size_t b = 0; b < blocks; ++b) std::memcpy(four + 16 * b, in + 16 * b, 16);
    detail::EncryptFourWithKeyAesNi(key, four, out, blocks);
    return;
  }
  AesExpandedKey schedule;
  ExpandEncryptionKey(key, schedule);
  EncryptBlocks(in, out, blocks, schedule, DefaultAesEngine());
}

}  // namespace pellora::aes
