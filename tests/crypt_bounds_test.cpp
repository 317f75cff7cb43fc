// The text encryption exports never write past the room they document:
// AESDecrypt ceil(L / 2) - 3 bytes for L digits (nothing below 7 digits, for
// an empty text or one with a character that is no digit), AESEncrypt
// 8 + 32 * ceil(n / 16) + 1 bytes. Each call writes into a buffer of exactly
// that room followed by guard bytes. Set PELLORA_SEED to replay a run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pellora/pellora.h"
#include "test_support.h"

namespace {

using pellora::test::Seed;

// Feeds AESDecrypt arbitrary texts and sends random plaintexts through AESEncrypt and back, each
// call writing into a Guarded buffer whose tail is filled with kGuard. Afterwards GuardIntact
// tells whether that fill is still there. Seed starts the generators and is put in the failure
// trace, so a failing run can be repeated.
constexpr unsigned char kGuard = 0xC3;
constexpr std::size_t kGuardBytes = 64;

struct Guarded {
  std::vector<char> bytes;
  std::size_t room;
  explicit Guarded(std::size_t r) : bytes(r + kGuardBytes, static_cast<char>(kGuard)), room(r) {}
  char* data() { return bytes.data(); }
  // With from equal to room this checks the guard tail; with 0 it checks the room as well, to show
  // that nothing was written.
  bool GuardIntact(std::size_t from) const {
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (static_cast<unsigned char>(bytes[i]) != kGuard) return false;
    }
    return true;
  }
};

// Drops the 4 bytes of the length field and adds one for the terminator: 40 digits are 20 bytes
// and need 17, 7 digits are 4 bytes and need 1.
std::size_t DecryptRoom(std::size_t digits) { return digits >= 7 ? (digits + 1) / 2 - 3 : 0; }

TEST(CryptBounds, DecryptOfArbitraryTextStaysInItsRoom) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("PELLORA_SEED=" + std::to_string(seed));
  std::mt19937_64 rng(seed);
  static const char kDigits[] = "0123456789abcdefABCDEF";
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = rng() % 200;
    std::string text;
    const bool allDigits = rng() % 4 != 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Zero is left out of the range because the export reads a C string: it would end the text
      // early, and DecryptRoom would be given too large a count.
      text += allDigits ? kDigits[rng() % 22] : static_cast<char>(1 + rng() % 255);
    }
    const bool hex = text.find_first_not_of(kDigits) == std::string::npos;
    std::string key(rng() % 24, 'k');
    for (char& c : key) c = static_cast<char>(1 + rng() % 255);
    Guarded out(DecryptRoom(text.size()));
    const std::int32_t code = AESDecrypt(text.c_str(), key.c_str(), out.data());
    ASSERT_TRUE(out.GuardIntact(out.room)) << "round " << round << " text " << text;
    ASSERT_TRUE(code == 0 || code == 1 || code == 7 || code == 8) << code;
    // Code 1 on 7 or more digits still writes an empty text, so a terminator must lie inside the
    // room; after the other failures not one byte may have changed.
    if (code == 0 || (code == 1 && text.size() >= 7 && hex)) {
      ASSERT_NE(std::memchr(out.data(), 0, out.room), nullptr) << "round " << round;
    } else {
      ASSERT_TRUE(out.GuardIntact(0)) << "round " << round << ": output written, code " << code;
    }
  }
}

TEST(CryptBounds, RoundTripsInExactlySizedBuffers) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("PELLORA_SEED=" + std::to_string(seed));
  std::mt19937_64 rng(seed + 1);
  for (int round = 0; round < 5000; ++round) {
    std::string plain(1 + rng() % 100, 'x');
    for (char& c : plain) c = static_cast<char>(1 + rng() % 255);
    std::string key(rng() % 24, 'k');
    for (char& c : key) c = static_cast<char>(1 + rng() % 255);
    // For 17 characters: 8 digits of length, two blocks of 32 and the terminator, 73 bytes.
    Guarded hex(8 + 32 * ((plain.size() + 15) / 16) + 1);
    ASSERT_EQ(AESEncrypt(plain.c_str(), key.c_str(), hex.data()), 0);
    ASSERT_TRUE(hex.GuardIntact(hex.room)) << "round " << round;
    ASSERT_EQ(std::strlen(hex.data()), hex.room - 1);
    Guarded back(DecryptRoom(hex.room - 1));
    ASSERT_EQ(AESDecrypt(hex.data(), key.c_str(), back.data()), 0);
    ASSERT_TRUE(back.GuardIntact(back.room)) << "round " << round;
    ASSERT_EQ(std::string(back.data()), plain) << "round " << round;
  }
}

}  // namespace
