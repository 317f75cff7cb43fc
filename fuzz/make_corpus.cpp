// Writes the fuzz targets' seed corpus: the pages of the converter's case
// tables (the rows of tests/wiki_*_test.cpp whose page is a plain text) and
// of examples/, under several configurations, and ciphertexts, plaintexts and
// session records made with the library itself.
//
//   pellora_make_corpus SOURCE_DIR OUTPUT_DIR
//
// Each seed goes to OUTPUT_DIR/<target>/<hash of its bytes>; files already
// there stay, so inputs a fuzzer found can be kept beside the seeds.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "model/text_helpers.h"
#include "pellora/pellora.hpp"

namespace fs = std::filesystem;
using pellora::fuzz::ConvertSeed;
using pellora::fuzz::EncodeConvertSeed;

namespace {

// Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as the
// empty string, with no error reported.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stores each seed under a name derived from its content, so a second run writes the same files
// again. The count goes up with each write, so two equal seeds count twice but leave one file.
class CorpusWriter {
 public:
  explicit CorpusWriter(fs::path root) : root_(std::move(root)) {}

  void Write(const std::string& target, const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    // The bytes are read as unsigned char, since a negative char would be sign-extended and flip
    // the hash's upper bits, giving other names where char is signed.
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    const fs::path dir = root_ / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    ++count_;
  }

  int Count() const { return count_; }

 private:
  fs::path root_;
  int count_ = 0;
};

// The value of a C string literal's body (between its quotes).
std::string DecodeLiteral(const std::string& body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 >= body.size()) {
      out += body[i];
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      // Takes as many hexadecimal digits as follow, as C++ does, and keeps the low byte: for \xA3
      // the value goes 10, then 10 * 16 + 3 = 163.
      case 'x': {
        unsigned value = 0;
        while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1]))) {
          value = value * 16 + std::stoi(std::string(1, body[++i]), nullptr, 16);
        }
        out += static_cast<char>(value);
        break;
      }
      default:
        // An octal escape has at most three digits, this one and up to two more: \101 gives 1, 8,
        // 65, which is 'A', and in \0018 the 8 stays ordinary text.
        if (e >= '0' && e <= '7') {
          unsigned value = e - '0';
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
               ++k) {
            value = value * 8 + (body[++i] - '0');
          }
          out += static_cast<char>(value);
        } else {
          out += e;  // \\ \" \' \?
        }
    }
  }
  return out;
}

// Pages of the case tables: rows {"name", "page" "page"..., ...}.
std::vector<std::string> TablePages(const fs::path& testsDir) {
  // Works on one line at a time: a brace, a quoted name, a comma, then one or more adjacent
  // literals up to a comma or brace. Group 1 holds those literals with their quotes. A row whose
  // page is an expression, or starts on the next line, does not match and is passed over.
  static const std::regex row(
      R"re(^\s*\{\s*"(?:[^"\\]|\\.)*"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[,}])re");
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> pages;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(testsDir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("wiki_", 0) == 0 && entry.path().extension() == ".cpp")
      files.push_back(entry.path());
  }
  // Directory order is unspecified, and ConverterSeeds picks a configuration by a page's position,
  // so without the sort the seeds could differ between machines.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, row)) continue;
      // A named copy, because the sregex_iterator below points into this string for the whole
      // loop.
      const std::string pieces = m[1].str();
      std::string page;
      // Each literal is decoded before joining, so an escape ends at its closing quote: "\x41" "B"
      // gives AB, not one longer escape.
      for (std::sregex_iterator it(pieces.begin(), pieces.end(), literal), end; it != end; ++it) {
        page += DecodeLiteral((*it)[1].str());
      }
      if (!page.empty()) pages.push_back(page);
    }
  }
  return pages;
}

// The first configuration keeps ConvertSeed's defaults. The last one's session identifier is as
// long as WikiConfig's 120-byte SessionId, leaving no room for a zero byte, and grows to 720
// characters when each quote is escaped as &quot;.
std::vector<ConvertSeed> Configurations() {
  std::vector<ConvertSeed> seeds(5);
  seeds[1].options[1] = 1;  // icons after
  seeds[1].options[2] = 1;  // emoticons
  seeds[2].flags = pellora::fuzz::kFlagUnderline;
  seeds[2].options[0] = 1;
  seeds[2].options[1] = 2;
  seeds[3].flags = pellora::fuzz::kFlagRawOptions;
  seeds[3].options[0] = 7;
  seeds[3].options[1] = 255;
  seeds[3].options[2] = 2;
  seeds[3].serverName = "localhost";
  seeds[3].sessionId = "a\"b<c>&d";
  seeds[3].cellClass = "";
  seeds[4].flags = pellora::fuzz::kFlagNullCellClass;
  seeds[4].options[0] = 1;
  seeds[4].options[1] = 1;
  seeds[4].options[2] = 1;
  seeds[4].serverName = "WikiHost:8080";
  seeds[4].iconPath = "/static/icons/";
  seeds[4].sessionId = std::string(120, '"');
  return seeds;
}

// The key's length goes into a single byte, so a key must stay under 256 characters.
std::string KeyAndText(const std::string& key, const std::string& text) {
  return std::string(1, static_cast<char>(key.size())) + key + text;
}

// Table pages take the five configurations in turn, so page 7 gets number 2; inserting a row
// shifts the configuration, and so the seed, of the pages after it. Example pages get all five,
// which makes their directory order irrelevant.
void ConverterSeeds(const fs::path& source, CorpusWriter& out) {
  const std::vector<ConvertSeed> configs = Configurations();
  std::size_t i = 0;
  for (const std::string& page : TablePages(source / "tests")) {
    ConvertSeed seed = configs[i++ % configs.size()];
    seed.page = page;
    out.Write("convert", EncodeConvertSeed(seed));
  }
  for (const auto& entry : fs::directory_iterator(source / "examples")) {
    const std::string page = ReadFile(entry.path());
    for (ConvertSeed seed : configs) {
      seed.page = page;
      out.Write("convert", EncodeConvertSeed(seed));
    }
  }
}

void DecryptSeeds(CorpusWriter& out) {
  using pellora::EncryptText;
  const std::string keys[] = {"Thats my Kung Fu", "", "k", "0123456789abcdefXYZ"};
  const std::string plains[] = {"Two",
                                "Thats my Kung Fu",
                                "Thats my Kung Fu!",
                                std::string(300, 'x'),
                                "a\"<b>&c",
                                std::string("\x80\xA3\xFF", 3)};
  std::size_t i = 0;
  for (const std::string& plain : plains) {
    const std::string& key = keys[i++ % std::size(keys)];
    // Text is dereferenced without a test, so each plaintext listed must encrypt; the C interface
    // refuses an empty one with code 7.
    const std::string hex = *EncryptText(plain, key).Text;
    // The leading byte is built by count because a "\0" literal would convert to an empty string.
    out.Write("aes_decrypt", std::string(1, '\0') + KeyAndText(key, hex));
    out.Write("aes_decrypt",
              std::string(1, '\0') + KeyAndText(key, pellora::model::ToLowerAscii(hex)));
  }
  const std::string hex = *EncryptText("Two", "k").Text;
  // The ciphertext of "Two" has 40 digits: 8 of length and one block of 32. The variants stop
  // before, at and just after the length field, cut the block in half, add one or two digits, or
  // put in a character that is no digit.
  for (const std::string& odd :
       {std::string("1"), std::string("060000"), std::string("0600000"), hex.substr(0, 8),
        hex.substr(0, 24), hex + "AB", hex + "A", "0x" + hex.substr(2),
        hex.substr(0, 20) + " " + hex.substr(21), hex + "\n", std::string("")}) {
    out.Write("aes_decrypt", std::string(1, '\0') + KeyAndText("k", odd));
  }
  // Mapped onto digits: every byte stands for one digit.
  std::string mapped;
  // 72 digits make a length field and two whole blocks (8 + 2 * 32); the 41 used further down are
  // one more than a single block needs.
  for (int b = 0; b < 72; ++b) mapped += static_cast<char>(b * 7);
  out.Write("aes_decrypt", std::string(1, '\1') + KeyAndText("k", mapped));
  out.Write("aes_decrypt", std::string(1, '\3') + KeyAndText("", mapped.substr(0, 41)));
}

void RoundTripSeeds(CorpusWriter& out) {
  const std::string keys[] = {"", "short", "Thats my Kung Fu", "a key longer than sixteen"};
  std::size_t i = 0;
  // Lengths on both sides of the 16-byte block boundaries, where the padding changes.
  for (std::size_t n : {1, 15, 16, 17, 32, 33, 300}) {
    std::string plain;
    // The values run from 1 to 255 and are never zero; a zero byte inside the text gets a seed of
    // its own below, built with an explicit length.
    for (std::size_t k = 0; k < n; ++k) plain += static_cast<char>(1 + (k * 37) % 255);
    out.Write("aes_round_trip", KeyAndText(keys[i++ % std::size(keys)], plain));
  }
  out.Write("aes_round_trip", KeyAndText("k", std::string("ab\0cd", 5)));
  out.Write("aes_round_trip", KeyAndText("k", ""));
}

// Mirrors the order in which the session target reads its input. That target takes the length byte
// modulo 81, so a server name may have at most 80 characters, and a wrong length would shift the
// record and the page.
std::string SessionSeed(std::uint8_t flags, const std::string& server,
                        const SessionIdRecord& record, const std::string& page) {
  std::string bytes(1, static_cast<char>(flags));
  bytes += static_cast<char>(server.size());
  bytes += pellora::fuzz::HostTextBytes(server, pellora::fuzz::kServerAlphabet);
  bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  bytes += page;
  return bytes;
}

void SessionSeeds(const fs::path& source, CorpusWriter& out) {
  const std::string page = ReadFile(source / "examples" / "welcome.wiki");
  const std::string servers[] = {"localhost", "wikihost", "a", ""};
  // A number of -1 also means "missing", so the pair with INT_MIN makes the target expect code 1
  // and skip its round trip.
  const std::int32_t pairs[][2] = {{1, 2}, {0, 0}, {-5, INT_MAX}, {INT_MIN, -1}, {123456, 7}};
  std::size_t i = 0;
  for (const auto& pair : pairs) {
    const std::string& server = servers[i++ % std::size(servers)];
    SessionIdRecord record{};
    record.FirstNumber = pair[0];
    record.SecondNumber = pair[1];
    pellora::EncryptSessionRecord(record, server);
    // The index was already advanced above, so 1 means the first pair; only that seed carries the
    // whole example page.
    out.Write("session",
              SessionSeed(0, server, record, i == 1 ? page : "see http://" + server + "/p"));
  }
  // Plaintexts that the target encrypts first (flag 2).
  for (const std::string& plain : {std::string("12?34"), std::string("abc\"<x>&y"),
                                   std::string("1?2?3"), std::string(" 42?0x1F"), std::string("?5"),
                                   std::string(48, '"'), std::string("\"><img src=x>")}) {
    SessionIdRecord record{};
    // The zeroed record ends the text. 48 characters is the most the target reads: they encrypt to
    // 8 + 3 * 32 = 104 digits, while 49 would need 136 and overrun the 120-byte field.
    std::memcpy(record.CipherText, plain.data(), plain.size());
    out.Write("session", SessionSeed(2, "wikihost", record, "[http://wikihost/a b]"));
  }
  // Hexadecimal digits filling the field, with no terminator, and odd bytes (flag 1).
  SessionIdRecord full{};
  // After the length field 112 digits remain, which is three and a half blocks, so decryption
  // fails and both numbers become -1.
  std::memset(full.CipherText, 'A', sizeof full.CipherText);
  out.Write("session", SessionSeed(0, "wikihost", full, ""));
  SessionIdRecord odd{};
  // The byte at k = 93 is zero (93 * 11 + 1 = 1024), so the field reads as 93 characters, also
  // under flag 1, which leaves zero bytes alone.
  for (std::size_t k = 0; k < sizeof odd.CipherText; ++k)
    odd.CipherText[k] = static_cast<char>(k * 11 + 1);
  out.Write("session", SessionSeed(1, "wikihost", odd, "x"));
  out.Write("session", SessionSeed(4, "wikihost", odd, "x"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pellora_make_corpus SOURCE_DIR OUTPUT_DIR\n");
    return 1;
  }
  const fs::path source = argv[1];
  CorpusWriter out(argv[2]);
  // The groups can run in any order, since a seed's name depends only on its bytes. SOURCE_DIR
  // must hold tests and examples: directory_iterator throws when it cannot open a directory.
  ConverterSeeds(source, out);
  DecryptSeeds(out);
  RoundTripSeeds(out);
  SessionSeeds(source, out);
  std::printf("%d seeds written\n", out.Count());
  return 0;
}
