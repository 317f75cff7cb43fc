// Pellora tests: the hexadecimal codec, the memory stream, text encryption
// (C++ entry points and the AESEncrypt / AESDecrypt exports) and session
// identifiers (C++ entry points and the EncryptSessionId / DecryptSessionId
// exports over the process configuration).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aes/aes.h"
#include "crypt/hex.h"
#include "crypt/memory_stream.h"
#include "crypt/session.h"
#include "crypt/text_crypt.h"
#include "library/process_state.h"
#include "model/text_helpers.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "test_support.h"
#include "text/text.h"

namespace {

namespace crypt = pellora::crypt;
namespace aes = pellora::aes;
using namespace std::string_literals;
using pellora::test::Seed;

// Filler for memory the code under test may write to. It is neither zero nor a hexadecimal digit,
// so a missing terminator or a stray write stands out from real output.
constexpr char kSentinel = '\x5A';

// A text of random non-zero bytes, as a caller buffer can hold.
std::string RandomText(std::mt19937& rng, std::size_t minSize, std::size_t maxSize) {
  // The size is drawn before the bytes. Bytes run from 1 to 255 because the exports take
  // zero-terminated strings, and a zero inside would cut the text short. The distribution draws
  // int because the standard does not define it for char.
  std::string s(std::uniform_int_distribution<std::size_t>(minSize, maxSize)(rng), ' ');
  for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
  return s;
}

// Runs an export into a buffer filled with the sentinel.
struct ExportRun {
  std::int32_t code;
  std::vector<char> buffer;

  // Holds when no byte of the buffer differs from the sentinel, which is how the tests tell
  // "nothing written" from "an empty text written", where the first byte becomes zero.
  bool Untouched() const {
    for (char c : buffer) {
      if (c != kSentinel) return false;
    }
    return true;
  }
  // The text written, and a check that nothing beyond its terminator changed.
  std::string Text() const {
    // Reads up to the first zero byte, so the export must have written a text. For outcomes that
    // write nothing, use Untouched() instead.
    const std::string text(buffer.data());
    for (std::size_t i = text.size() + 1; i < buffer.size(); ++i) {
      // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and this
      // method returns a string.
      EXPECT_EQ(buffer[i], kSentinel) << "written past the terminator at " << i;
    }
    return text;
  }
};

ExportRun RunEncrypt(const char* plain, const char* key) {
  // 4096 bytes leave ample room behind the longest result made here: 300 characters give 616
  // digits and a terminator, so an overrun lands on sentinels that Text() checks.
  ExportRun run{0, std::vector<char>(4096, kSentinel)};
  run.code = AESEncrypt(plain, key, run.buffer.data());
  return run;
}

ExportRun RunDecrypt(const char* hex, const char* key) {
  ExportRun run{0, std::vector<char>(4096, kSentinel)};
  run.code = AESDecrypt(hex, key, run.buffer.data());
  return run;
}

// Expected ciphertexts come from here, so each use also checks for code 0 and for writes past the
// terminator. Both arguments pass through c_str() and therefore end at their first zero byte.
std::string Encrypted(const std::string& plain, const std::string& key) {
  const ExportRun run = RunEncrypt(plain.c_str(), key.c_str());
  EXPECT_EQ(run.code, 0);
  return run.Text();
}

std::string ToLower(const std::string& s) { return pellora::model::ToLowerAscii(s); }

// ---------------------------------------------------------------------------
// Hexadecimal codec and memory stream.

TEST(Hex, IsHexText) {
  // An empty text counts as hexadecimal, while signs, spaces, "0x" and line breaks do not. The
  // byte C1 is 'A' (41) with the top bit set, which a test masking to seven bits would accept. Two
  // literals are split because the digits after the escape would otherwise be read as part of it.
  const struct {
    std::string text;
    bool hex;
  } cases[] = {
      {"", true},
      {"0123456789abcdefABCDEF", true},
      {"7", true},
      {"12 34", false},
      {"+12", false},
      {"-12", false},
      {"0x12", false},
      {"12G4", false},
      {"12g4", false},
      {"12\0"s
       "34",
       false},
      {"\xC1"
       "1",
       false},
      {"1\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(crypt::IsHexText(c.text), c.hex) << '"' << c.text << '"';
}

TEST(Hex, EncodeAndDecode) {
  EXPECT_EQ(crypt::HexEncode("\x00\x0A\xFF"s), "000AFF");
  EXPECT_EQ(crypt::HexEncode(""), "");
  EXPECT_EQ(crypt::HexDecode("000aFf"), "\x00\x0A\xFF"s);
  EXPECT_EQ(crypt::HexDecode("ABC"), "\xAB\x0C"s);  // the last digit stands alone
  EXPECT_EQ(crypt::HexDecode("f"), "\x0F"s);
  EXPECT_EQ(crypt::HexDecode(""), "");

  std::mt19937 rng(Seed());
  for (int i = 0; i < 200; ++i) {
    std::string bytes = RandomText(rng, 0, 64);
    if (!bytes.empty()) bytes[0] = '\0';  // zero bytes are ordinary bytes here
    const std::string hex = crypt::HexEncode(bytes);
    ASSERT_EQ(hex.size(), bytes.size() * 2);
    ASSERT_TRUE(crypt::IsHexText(hex));
    ASSERT_EQ(crypt::HexDecode(hex), bytes);
    ASSERT_EQ(crypt::HexDecode(ToLower(hex)), bytes);
  }
}

TEST(MemoryStream, ReadWriteAndExactReads) {
  // The s suffix keeps the zero byte and the two letters after it, so the stream holds 6 bytes
  // rather than 3.
  crypt::MemoryByteStream stream("abc\0de"s);
  EXPECT_EQ(stream.Size(), 6);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "abc\0"s);
  EXPECT_EQ(stream.Read(buffer, 8), 2);  // only what remains
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  stream.SetPosition(0);
  EXPECT_EQ(stream.Position(), 0);

  try {
    // One byte more than the stream holds. An exact read either delivers the full count or throws,
    // unlike Read, which returns a smaller count.
    stream.ReadExactly(buffer, 7);
    ADD_FAILURE() << "no stream error";
  } catch (const aes::EStreamError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(stream.Position(), 0);  // a failed exact read takes nothing

  crypt::MemoryByteStream out;
  out.WriteExactly("xy", 2);
  EXPECT_EQ(out.Write("z", 1), 1);
  EXPECT_EQ(out.Content(), "xyz");
  // From position 1, Q and R replace y and z, and S lies past the old end, so the content grows
  // from 3 to 4 bytes.
  out.SetPosition(1);
  out.Write("QRS", 3);  // overwrites, then extends
  EXPECT_EQ(out.Content(), "xQRS");
}

// ---------------------------------------------------------------------------
// Text encryption.

TEST(TextEncryption, KnownAnswers) {
  // FIPS-197 C.1 through the C++ entry point, which takes any bytes.
  std::string fipsKey;
  // The key bytes 00 to 0F start with a zero byte. The export would see such a key as empty, which
  // is why this vector goes through the C++ function with its sized strings.
  for (int i = 0; i < 16; ++i) fipsKey.push_back(static_cast<char>(i));
  const std::string fipsPlain = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF"s;
  const pellora::CryptResult r = pellora::EncryptText(fipsPlain, fipsKey);
  EXPECT_EQ(r.Code, pellora::CryptCode::Ok);
  EXPECT_EQ(r.Text,
            "10000000"
            "69C4E0D86A7B0430D8CDB78070B4C55A");

  // A printable key and plaintext of one block through the export (the
  // ciphertext checked with an independent AES implementation).
  EXPECT_EQ(Encrypted("Two One Nine Two", "Thats my Kung Fu"),
            "10000000"
            "29C3505F571420F6402299B31A02D73A");
  // A short plaintext is zero-filled: "Two" + 13 zero bytes.
  aes::AesExpandedKey schedule;
  // The expected block is built straight from the AES functions, without the text layer, so that
  // the zero filling is checked against something other than EncryptText itself.
  aes::ExpandEncryptionKey(crypt::KeyFromText("Thats my Kung Fu"), schedule);
  // The braces zero the 16 bytes, and copying three of them leaves the 13 zero bytes of filling in
  // place.
  aes::AesBlock block{};
  std::memcpy(block.Bytes, "Two", 3);
  aes::EncryptBlock(block, schedule, block);
  const std::string blockHex =
      crypt::HexEncode(std::string(reinterpret_cast<const char*>(block.Bytes), 16));
  EXPECT_EQ(Encrypted("Two", "Thats my Kung Fu"), "03000000" + blockHex);
}

TEST(TextEncryption, HexFormAndLengthField) {
  // The result is 8 digits of length field plus 32 digits for each started block of 16 bytes. For
  // 17 characters that is 8 + 2 * 32 = 72, and for 300 it is 8 + 19 * 32 = 616. The field holds
  // the plaintext length as four bytes, lowest first: 300 is 012C in hexadecimal and appears as
  // 2C010000.
  const struct {
    std::size_t length;
    std::size_t digits;
    const char* lengthField;
  } cases[] = {
      {1, 40, "01000000"},  {5, 40, "05000000"},  {15, 40, "0F000000"},   {16, 40, "10000000"},
      {17, 72, "11000000"}, {32, 72, "20000000"}, {300, 616, "2C010000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string hex = Encrypted(std::string(c.length, 'q'), "key");
    EXPECT_EQ(hex.size(), c.digits);
    EXPECT_EQ(hex.substr(0, 8), c.lengthField);
    EXPECT_EQ(hex, pellora::model::ToUpperAscii(hex));
    EXPECT_TRUE(crypt::IsHexText(hex));
  }
}

TEST(TextEncryption, KeyRule) {
  const std::string plain = "some text to hide";
  const std::string base = Encrypted(plain, "0123456789abcdef");
  // Only the first 16 bytes count.
  EXPECT_EQ(Encrypted(plain, "0123456789abcdefANYTHING"), base);
  // Only the sixteenth byte differs, 'F' for 'f', which shows that the last counted byte does
  // reach the key.
  EXPECT_NE(Encrypted(plain, "0123456789abcdeF"), base);
  // Shorter keys are filled up with zero bytes; empty and null mean all zero.
  EXPECT_EQ(Encrypted(plain, "short"),
            *pellora::EncryptText(plain, "short\0\0\0\0\0\0\0\0\0\0\0"s).Text);
  const std::string zeroKey(16, '\0');
  EXPECT_EQ(Encrypted(plain, ""), *pellora::EncryptText(plain, zeroKey).Text);
  const ExportRun nullKey = RunEncrypt(plain.c_str(), nullptr);
  EXPECT_EQ(nullKey.code, 0);
  EXPECT_EQ(nullKey.Text(), Encrypted(plain, ""));
  // No case mapping or trimming.
  EXPECT_NE(Encrypted(plain, "KEY"), Encrypted(plain, "key"));
  EXPECT_NE(Encrypted(plain, " key"), Encrypted(plain, "key"));
}

TEST(TextEncryption, SharedFirstBlock) {
  // Blocks are encrypted independently, so equal first 16 bytes under one key give equal digits 8
  // to 39. The length fields differ, 29 against 25 characters, and are left out of the comparison.
  const std::string a = Encrypted("0123456789ABCDEF and one tail", "k");
  const std::string b = Encrypted("0123456789ABCDEF, another", "k");
  EXPECT_EQ(a.substr(8, 32), b.substr(8, 32));
  EXPECT_NE(a.substr(40), b.substr(40));
}

TEST(TextEncryption, EncryptEmptyLeavesOutputUntouched) {
  // The cast gives both list elements the type const char*, which the loop needs to deduce the
  // list. Empty and null are the same case to the export: code 7 and no write, not even a
  // terminator.
  for (const char* plain : {"", static_cast<const char*>(nullptr)}) {
    const ExportRun run = RunEncrypt(plain, "key");
    EXPECT_EQ(run.code, 7);
    EXPECT_TRUE(run.Untouched());
  }
  EXPECT_EQ(pellora::EncryptText("", "key").Code, pellora::CryptCode::EmptyInput);
  // Text is an optional, and without a result it has no value, which is different from holding an
  // empty string.
  EXPECT_FALSE(pellora::EncryptText("", "key").Text);
}

TEST(TextEncryption, DecryptCodesAndBuffers) {
  // Code 7 stands for no input, 8 for a character that is not a hexadecimal digit, and 1 for
  // digits that do not form a length field followed by whole blocks. The altered length field
  // still decrypts to the same text, so decryption does not take the text's length from that
  // field.
  const std::string key = "server.example";
  const std::string hex = Encrypted("hello, world", key);  // 40 digits
  // What the caller's buffer shows afterwards. The line between the first two is the four-byte
  // length field: 6 digits are 3 bytes and write nothing, while 7 digits decode to 4 bytes, the
  // last digit standing alone, and so already leave an empty text although the code is 1.
  enum Buffer { kUntouched, kEmptyText, kPlain };
  const struct {
    const char* name;
    std::string input;
    std::int32_t code;
    Buffer buffer;
  } cases[] = {
      {"upper-case ciphertext", hex, 0, kPlain},
      {"lower-case ciphertext", ToLower(hex), 0, kPlain},
      {"altered length field", "FF00FF00" + hex.substr(8), 0, kPlain},
      {"empty text", "", 7, kUntouched},
      {"a space", hex.substr(0, 20) + " " + hex.substr(21), 8, kUntouched},
      {"a sign", "+" + hex.substr(1), 8, kUntouched},
      {"an x", "0x" + hex.substr(2), 8, kUntouched},
      {"a G", hex.substr(0, 39) + "G", 8, kUntouched},
      {"a g", "g" + hex.substr(1), 8, kUntouched},
      {"a trailing line break", hex + "\n", 8, kUntouched},
      {"1 digit", "1", 1, kUntouched},
      {"6 digits", "060000", 1, kUntouched},
      {"7 digits: the length field alone", "0600000", 1, kEmptyText},
      {"8 digits: the length field alone", hex.substr(0, 8), 1, kEmptyText},
      {"half a block after the field", hex.substr(0, 24), 1, kEmptyText},
      {"a block and a byte after the field", hex + "AB", 1, kEmptyText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportRun run = RunDecrypt(c.input.c_str(), key.c_str());
    EXPECT_EQ(run.code, c.code);
    switch (c.buffer) {
      case kUntouched: EXPECT_TRUE(run.Untouched()); break;
      case kEmptyText: EXPECT_EQ(run.Text(), ""); break;
      case kPlain: EXPECT_EQ(run.Text(), "hello, world"); break;
    }
    // The C++ entry point agrees.
    const pellora::CryptResult r = pellora::DecryptText(c.input, key);
    EXPECT_EQ(static_cast<std::int32_t>(r.Code), c.code);
    // The optional mirrors the buffer: it holds a value, possibly an empty one, exactly where the
    // export writes. A code of 1 alone does not tell which of the two happened.
    EXPECT_EQ(r.Text.has_value(), c.buffer != kUntouched);
  }
  EXPECT_EQ(RunDecrypt(nullptr, key.c_str()).code, 7);
}

TEST(TextEncryption, DecryptOddDigitCount) {
  // Find a ciphertext whose last byte is below 16, so that its last two
  // digits "0X" can be written as the single digit "X": 39 digits, 20 bytes.
  for (int i = 0; i < 1000; ++i) {
    // At most 8 characters ("text 999"), so the ciphertext is one block, 40 digits, and positions
    // 38 and 39 are its last byte.
    const std::string plain = "text " + std::to_string(i);
    const std::string hex = Encrypted(plain, "odd");
    if (hex[38] != '0') continue;
    // Drops the leading zero of the last byte. The 38 digits give 19 bytes and the lone digit the
    // twentieth, so the decoded bytes equal those of the full form.
    const std::string odd = hex.substr(0, 38) + hex[39];
    ASSERT_EQ(crypt::HexDecode(odd).size(), 20u);
    const ExportRun run = RunDecrypt(odd.c_str(), "odd");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Text(), plain);
    return;
  }
  FAIL() << "no ciphertext ending in a byte below 16 found";
}

TEST(TextEncryption, WrongKeyIsNotDetected) {
  const std::string hex = Encrypted("secret words here", "right key");
  // The output consists of a length field and the encrypted blocks, with no check value, so a
  // wrong key still reports Ok. Callers have to judge the text themselves, as the session code
  // does by looking for its two numbers.
  const pellora::CryptResult r = pellora::DecryptText(hex, "wrong key");
  EXPECT_EQ(r.Code, pellora::CryptCode::Ok);
  ASSERT_TRUE(r.Text);
  EXPECT_NE(*r.Text, "secret words here");
  EXPECT_EQ(r.Text->find('\0'), std::string::npos);  // cut at the first zero byte
}

TEST(TextEncryption, RandomRoundTrips) {
  std::mt19937 rng(Seed());
  for (int i = 0; i < 500; ++i) {
    const std::string plain = RandomText(rng, 1, 100);
    // Lengths from 0 to 24 cover empty keys, keys that need filling and keys longer than the 16
    // bytes that count.
    const std::string key = RandomText(rng, 0, 24);
    const ExportRun enc = RunEncrypt(plain.c_str(), key.c_str());
    ASSERT_EQ(enc.code, 0);
    const std::string hex = enc.Text();
    // The room the caller must provide is exactly what is used.
    ASSERT_EQ(hex.size() + 1, 8 + 32 * ((plain.size() + 15) / 16) + 1);
    for (const std::string& form : {hex, ToLower(hex)}) {
      const ExportRun dec = RunDecrypt(form.c_str(), key.c_str());
      ASSERT_EQ(dec.code, 0);
      ASSERT_EQ(dec.Text(), plain) << "key " << crypt::HexEncode(key);
      // Room needed for decryption: the decoded bytes, less 4 for the length field, plus 1 for the
      // terminator. For 40 digits that is 20 - 3 = 17, enough for a full block of 16 characters
      // and its zero byte.
      ASSERT_LE(plain.size() + 1, (form.size() + 1) / 2 - 3);
    }
  }
}

// ---------------------------------------------------------------------------
// Session identifiers through the exports and the process configuration.

class SessionExports : public ::testing::Test {
 protected:
  // The configuration is shared by the whole process, so it is saved before the first change and
  // put back in TearDown; otherwise these settings would leak into other tests.
  void SetUp() override {
    saved_ = pellora::ProcessConfig();
    SetServerName("wiki.example.org");
    FillSessionId();
  }
  void TearDown() override { pellora::SetProcessConfig(saved_); }

  static void SetServerName(const std::string& name) {
    WikiConfig config = pellora::ProcessConfig();
    // Clearing the field first removes the tail of a longer earlier name and supplies the
    // terminator, since the copy below brings none. The name must be shorter than the field to
    // keep one.
    std::memset(config.ServerName, 0, sizeof config.ServerName);
    std::memcpy(config.ServerName, name.data(), name.size());
    pellora::SetProcessConfig(config);
  }
  // SessionId all sentinels, to show what the exports write into it.
  static void FillSessionId() {
    WikiConfig config = pellora::ProcessConfig();
    std::memset(config.SessionId, kSentinel, 120);
    pellora::SetProcessConfig(config);
  }
  static std::string ServerName() {
    const WikiConfig& config = pellora::ProcessConfig();
    // Returns a copy, so the name stays valid when a later SetProcessConfig replaces the
    // configuration.
    return std::string(pellora::text::ReadFixedField(config.ServerName, 80));
  }
  static std::string SessionId() {
    return std::string(pellora::text::ReadFixedField(pellora::ProcessConfig().SessionId, 120));
  }
  // Builds a record whose unset bytes are sentinels, so tests can see how far an export writes
  // into CipherText. The text may have at most 120 characters; at exactly 120 the field is full
  // and carries no terminator.
  static SessionIdRecord Record(std::int32_t first, std::int32_t second, const std::string& text) {
    SessionIdRecord record;
    std::memset(&record, kSentinel, sizeof record);
    record.FirstNumber = first;
    record.SecondNumber = second;
    std::memcpy(record.CipherText, text.data(), text.size());
    if (text.size() < 120) record.CipherText[text.size()] = '\0';
    return record;
  }
  static std::string CipherText(const SessionIdRecord& record) {
    return std::string(pellora::text::ReadFixedField(record.CipherText, 120));
  }

 private:
  WikiConfig saved_;
};

TEST_F(SessionExports, EncryptWritesRecordAndSessionId) {
  // The old text must have no influence: the plaintext is made from the two numbers as "12?345", 6
  // characters, hence the length field 06000000.
  SessionIdRecord record = Record(12, 345, "old text");
  EXPECT_EQ(EncryptSessionId(&record), 0);
  const std::string expected = Encrypted("12?345", ServerName());
  EXPECT_EQ(CipherText(record), expected);
  EXPECT_EQ(expected.substr(0, 8), "06000000");
  EXPECT_EQ(record.FirstNumber, 12);
  EXPECT_EQ(record.SecondNumber, 345);
  // Two zero bytes after the text; the rest of the field is kept.
  EXPECT_EQ(record.CipherText[40], '\0');
  EXPECT_EQ(record.CipherText[41], '\0');
  for (int i = 42; i < 120; ++i) EXPECT_EQ(record.CipherText[i], kSentinel) << i;
  EXPECT_EQ(SessionId(), expected);
  EXPECT_EQ(pellora::ProcessConfig().SessionId[40], '\0');
  EXPECT_EQ(pellora::ProcessConfig().SessionId[41], kSentinel);  // one zero byte only

  // Encryption uses no random part, so the same pair under the same server name gives the same
  // identifier again, whatever the record held before.
  SessionIdRecord again = Record(12, 345, "");
  EXPECT_EQ(EncryptSessionId(&again), 0);
  EXPECT_EQ(CipherText(again), expected);
}

TEST_F(SessionExports, PlaintextLengths) {
  // The pair is written in decimal around a "?". 7 + 1 + 8 = 16 characters still fit one block,
  // one more digit starts a second, and two INT32_MIN values take 11 + 1 + 11 = 23.
  const struct {
    std::int32_t first, second;
    std::size_t digits;
  } cases[] = {
      {0, 0, 40},
      {1234567, 12345678, 40},     // 16 characters
      {12345678, 12345678, 72},    // 17 characters
      {INT32_MIN, INT32_MIN, 72},  // 23 characters, the longest
      {-5, 7, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "?" + std::to_string(c.second));
    SessionIdRecord record = Record(c.first, c.second, "");
    ASSERT_EQ(EncryptSessionId(&record), 0);
    EXPECT_EQ(CipherText(record).size(), c.digits);
    // The 99s differ from the expected numbers, so a decryption that left the fields alone would
    // be noticed.
    SessionIdRecord back = Record(99, 99, CipherText(record));
    EXPECT_EQ(DecryptSessionId(&back), 0);
    EXPECT_EQ(back.FirstNumber, c.first);
    EXPECT_EQ(back.SecondNumber, c.second);
  }
}

TEST_F(SessionExports, DecryptRecoversThePair) {
  SessionIdRecord record = Record(12, 345, "");
  ASSERT_EQ(EncryptSessionId(&record), 0);
  const std::string hex = CipherText(record);

  for (const std::string& form : {hex, ToLower(hex)}) {
    SCOPED_TRACE(form);
    SessionIdRecord in = Record(7, 8, form);
    EXPECT_EQ(DecryptSessionId(&in), 0);
    EXPECT_EQ(in.FirstNumber, 12);
    EXPECT_EQ(in.SecondNumber, 345);
    EXPECT_EQ(CipherText(in), form);  // unchanged, its case kept
    // The identifier is stored as the caller passed it, not normalized to upper case.
    EXPECT_EQ(SessionId(), form);
  }

  // The server name is read afresh: only its first 16 bytes count.
  SetServerName("wiki.example.org/and more");
  SessionIdRecord same = Record(0, 0, hex);
  EXPECT_EQ(DecryptSessionId(&same), 0);
  EXPECT_EQ(same.FirstNumber, 12);
  EXPECT_EQ(same.SecondNumber, 345);

  SetServerName("other.example.org");
  SessionIdRecord other = Record(0, 0, hex);
  // With another key the decrypted text yields no pair. Both numbers become -1, replacing the
  // zeros the record started with.
  EXPECT_EQ(DecryptSessionId(&other), 1);
  EXPECT_EQ(other.FirstNumber, -1);
  EXPECT_EQ(other.SecondNumber, -1);
}

TEST_F(SessionExports, DecryptPlaintextsAndFailures) {
  const std::string server = ServerName();
  const std::string notHex = "12345678ZZ";
  // 120 digits are 60 bytes: 4 for the length field and 56 for data, which is three blocks and a
  // half, so decryption fails. Even so, the full field must be read without running past its end.
  const std::string digits120(120, 'A');
  // -1 marks a number that could not be read, so a genuine -1 also gives code 1. Each side is
  // judged separately: "7?x" keeps the 7. The split is at the first "?", which leaves "2?3" in
  // "1?2?3" as an unreadable second number. A leading space and a 0x prefix are accepted, so 0x1F
  // gives 31.
  const struct {
    const char* name;
    std::string cipherText;
    std::int32_t code, first, second;
    std::string cipherAfter;  // CipherText read back afterwards
    std::string sessionId;
  } cases[] = {
      {"-1?5", Encrypted("-1?5", server), 1, -1, 5, Encrypted("-1?5", server),
       Encrypted("-1?5", server)},
      {"7?x", Encrypted("7?x", server), 1, 7, -1, Encrypted("7?x", server),
       Encrypted("7?x", server)},
      {"?5", Encrypted("?5", server), 1, -1, 5, Encrypted("?5", server), Encrypted("?5", server)},
      {"1?2?3", Encrypted("1?2?3", server), 1, 1, -1, Encrypted("1?2?3", server),
       Encrypted("1?2?3", server)},
      {" 42?0x1F", Encrypted(" 42?0x1F", server), 0, 42, 31, Encrypted(" 42?0x1F", server),
       Encrypted(" 42?0x1F", server)},
      {"abc (no separator)", Encrypted("abc", server), 1, -1, -1, "abc", "abc"},
      {"empty", "", 1, -1, -1, "", ""},
      {"not hexadecimal", notHex, 1, -1, -1, notHex, notHex},
      {"6 digits", "060000", 1, -1, -1, "060000", "060000"},
      {"no whole block", "06000000ABCD", 1, -1, -1, "06000000ABCD", "06000000ABCD"},
      {"119 digits", digits120.substr(1), 1, -1, -1, digits120.substr(1), digits120.substr(1)},
      {"120 digits, no terminator", digits120, 1, -1, -1, digits120, digits120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillSessionId();
    // 100 and 200 occur in no expected result, so each case proves that both numbers were written,
    // on failure too.
    SessionIdRecord record = Record(100, 200, c.cipherText);
    EXPECT_EQ(DecryptSessionId(&record), c.code);
    EXPECT_EQ(record.FirstNumber, c.first);
    EXPECT_EQ(record.SecondNumber, c.second);
    EXPECT_EQ(CipherText(record), c.cipherAfter);
    EXPECT_EQ(SessionId(), c.sessionId);
  }
}

TEST_F(SessionExports, PlaintextWithoutSeparatorReplacesCipherText) {
  // Decryption works but finds no "?". The plaintext then takes the place of the ciphertext in the
  // record and also becomes the stored session identifier.
  SessionIdRecord record = Record(0, 0, Encrypted("abc", ServerName()));
  EXPECT_EQ(DecryptSessionId(&record), 1);
  EXPECT_EQ(std::string(record.CipherText, 5), "abc\0\0"s);
  // The rest of the old ciphertext stays behind the two zero bytes.
  EXPECT_EQ(record.CipherText[5], Encrypted("abc", ServerName())[5]);
  // The stored identifier ends with a single zero byte, whereas the record's field gets two.
  EXPECT_EQ(pellora::ProcessConfig().SessionId[3], '\0');
  EXPECT_EQ(pellora::ProcessConfig().SessionId[4], kSentinel);
}

TEST_F(SessionExports, CipherTextOf120CharactersFillsSessionId) {
  const std::string text(120, '7');
  SessionIdRecord record = Record(0, 0, text);
  EXPECT_EQ(DecryptSessionId(&record), 1);
  // The length is given explicitly because the 120 characters fill the field to its last byte and
  // leave no terminator to stop at.
  EXPECT_EQ(std::string(pellora::ProcessConfig().SessionId, 120), text);
  EXPECT_EQ(std::string(record.CipherText, 120), text);
}

TEST_F(SessionExports, NullRecord) {
  EXPECT_EQ(EncryptSessionId(nullptr), 1);
  EXPECT_EQ(DecryptSessionId(nullptr), 1);
  // A null record is refused before anything is stored: the identifier still starts with the
  // sentinel from SetUp.
  EXPECT_EQ(pellora::ProcessConfig().SessionId[0], kSentinel);
}

TEST_F(SessionExports, RandomRoundTrips) {
  std::mt19937 rng(Seed());
  for (int i = 0; i < 300; ++i) {
    // The cast turns the upper half of the 32-bit range into negative numbers, so minus signs are
    // covered as well.
    const std::int32_t first = static_cast<std::int32_t>(rng());
    // Every tenth pair has -1 on purpose, as random draws would hardly hit it. The growing shift
    // makes the other values shorter, down to a single bit at i = 31, which varies the plaintext
    // length.
    const std::int32_t second = (i % 10 == 0) ? -1 : static_cast<std::int32_t>(rng() >> (i % 32));
    const std::string server = RandomText(rng, 0, 40);
    SetServerName(server);
    SessionIdRecord record = Record(first, second, "");
    ASSERT_EQ(EncryptSessionId(&record), 0);
    const std::string hex = CipherText(record);
    ASSERT_EQ(SessionId(), hex);
    SessionIdRecord back = Record(0, 0, hex);
    // A pair containing -1 comes back intact but with code 1, because that value cannot be told
    // from a failed number.
    ASSERT_EQ(DecryptSessionId(&back), (first == -1 || second == -1) ? 1 : 0)
        << first << "?" << second << " server " << crypt::HexEncode(server);
    ASSERT_EQ(back.FirstNumber, first);
    ASSERT_EQ(back.SecondNumber, second);
  }
}

// The C++ entry points take the server name explicitly and leave the process
// configuration alone.
TEST_F(SessionExports, ExplicitServerNameLeavesProcessConfigAlone) {
  const WikiConfig before = pellora::ProcessConfig();
  SessionIdRecord record = Record(-7, 2147483647, "");
  // The record carries the ciphertext from this call to the decryption below, so the two calls
  // depend on their order and on the same server name.
  const std::string id = pellora::EncryptSessionRecord(record, "another.host");
  EXPECT_EQ(id, Encrypted("-7?2147483647", "another.host"));
  const pellora::SessionResult dec = pellora::DecryptSessionRecord(record, "another.host");
  EXPECT_EQ(dec.Code, pellora::SessionCode::Ok);
  EXPECT_EQ(dec.SessionId, id);
  EXPECT_EQ(record.FirstNumber, -7);
  EXPECT_EQ(record.SecondNumber, 2147483647);
  // Compares the whole configuration, not just SessionId, so a change to any other field would
  // show too.
  EXPECT_EQ(std::memcmp(&before, &pellora::ProcessConfig(), sizeof before), 0);

  // The WikiConfig form reads that record's ServerName and writes its SessionId.
  WikiConfig config = pellora::DefaultWikiConfig();
  std::strcpy(config.ServerName, "another.host");
  SessionIdRecord fromConfig = Record(0, 0, id);
  EXPECT_EQ(crypt::DecryptSessionRecord(fromConfig, config), pellora::SessionCode::Ok);
  EXPECT_EQ(fromConfig.FirstNumber, -7);
  EXPECT_EQ(std::string(config.SessionId), id);
  EXPECT_EQ(std::memcmp(&before, &pellora::ProcessConfig(), sizeof before), 0);
}

}  // namespace
