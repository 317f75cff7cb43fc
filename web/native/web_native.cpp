// The native library for the web tests and the speed script.
//
//   web_native serve            answers requests on standard input through
//                               the C exports (see Serve)
//   web_native page SIZE FILE   writes the benchmarks' realistic page
//   web_native speed FILE N     converts FILE N times under the benchmarks'
//                               configuration (emoticons on) and prints the
//                               best rates in MB/s (see Speed)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "corpus.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

bool ReadExactly(void* into, std::size_t size) { return std::fread(into, 1, size, stdin) == size; }

std::string ReadText() {
  std::uint32_t size = 0;
  if (!ReadExactly(&size, 4)) std::exit(0);
  std::string text(size, '\0');
  if (size && !ReadExactly(text.data(), size)) std::exit(1);
  return text;
}

std::int32_t ReadNumber() {
  std::int32_t n = 0;
  if (!ReadExactly(&n, 4)) std::exit(1);
  return n;
}

void WriteNumber(std::int32_t n) { std::fwrite(&n, 4, 1, stdout); }

void WriteText(std::string_view text) {
  WriteNumber(static_cast<std::int32_t>(text.size()));
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Requests, all numbers 32-bit little-endian, texts a length and the bytes;
// each is answered with the export's result code and its output:
//   'C' record page cellClass underline  InitWikiPage, WikiToHtmlSized: the HTML
//   'E' plain key                         AESEncrypt: the ciphertext
//   'D' hex key                           AESDecrypt: the plaintext
//   'S' server first second               EncryptSessionId: CipherText
//   'T' server hex                        DecryptSessionId: the two numbers
int Serve() {
  for (;;) {
    char kind;
    if (!ReadExactly(&kind, 1)) return 0;
    WikiConfig config = pellora::Configuration().ToRecord();
    if (kind == 'C') {
      const std::string record = ReadText();
      const std::string page = ReadText();
      const std::string cellClass = ReadText();
      const std::int32_t underline = ReadNumber();
      if (record.size() != sizeof config) return 1;
      std::memcpy(&config, record.data(), sizeof config);
      InitWikiPage(&config);
      const std::int32_t length = WikiToHtmlSized(page.c_str(), cellClass.c_str(),
                                                  underline ? &config : nullptr, nullptr, 0);
      std::string html(length < 0 ? 0 : length + 1, '\0');
      const std::int32_t code = WikiToHtmlSized(
          page.c_str(), cellClass.c_str(), underline ? &config : nullptr, html.data(), html.size());
      WriteNumber(code);
      WriteText(std::string_view(html.c_str(), code < 0 ? 0 : code));
    } else if (kind == 'E' || kind == 'D') {
      const std::string text = ReadText();
      const std::string key = ReadText();
      std::string out(text.size() * 2 + 64, '\0');
      const std::int32_t code = kind == 'E' ? AESEncrypt(text.c_str(), key.c_str(), out.data())
                                            : AESDecrypt(text.c_str(), key.c_str(), out.data());
      WriteNumber(code);
      WriteText(code == 0 ? std::string_view(out.c_str()) : std::string_view());
    } else if (kind == 'S' || kind == 'T') {
      const std::string server = ReadText();
      SessionIdRecord record;
      std::memset(&record, 0, sizeof record);
      if (kind == 'S') {
        record.FirstNumber = ReadNumber();
        record.SecondNumber = ReadNumber();
      } else {
        const std::string hex = ReadText();
        std::memcpy(record.CipherText, hex.data(), std::min(hex.size(), sizeof record.CipherText));
      }
      std::memcpy(config.ServerName, server.data(),
                  std::min(server.size(), sizeof config.ServerName));
      if (server.size() < sizeof config.ServerName) config.ServerName[server.size()] = '\0';
      InitWikiPage(&config);
      const std::int32_t code = kind == 'S' ? EncryptSessionId(&record) : DecryptSessionId(&record);
      WriteNumber(code);
      if (kind == 'S') {
        WriteText(std::string_view(record.CipherText,
                                   strnlen(record.CipherText, sizeof record.CipherText)));
      } else {
        WriteNumber(record.FirstNumber);
        WriteNumber(record.SecondNumber);
      }
    } else {
      return 1;
    }
    std::fflush(stdout);
  }
}

int Page(std::size_t size, const char* path) {
  std::ofstream(path, std::ios::binary) << pellora::bench::RealisticWiki(size);
  return 0;
}

// The best rate of repetitions runs, in MB/s of page.
template <typename Convert>
double BestRate(const std::string& page, int repetitions, Convert convert) {
  double best = 0;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    convert();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double rate = page.size() / took.count() / 1e6;
    if (rate > best) best = rate;
  }
  return best;
}

// Prints the rate of pellora::ConvertPage, that of WikiToHtmlConfigured into
// a buffer the caller keeps (what the module does), and the HTML's length.
int Speed(const char* path, int repetitions) {
  std::ifstream in(path, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const WikiConfig config = pellora::bench::BenchConfig(true);
  std::size_t htmlSize = 0;
  const double api =
      BestRate(page, repetitions, [&] { htmlSize = pellora::ConvertPage(page, config).size(); });
  std::string output(htmlSize + 1, '\0');
  std::int32_t length = 0;
  const double entry = BestRate(page, repetitions, [&] {
    length = WikiToHtmlConfigured(&config, page.c_str(), "", nullptr, output.data(), output.size());
  });
  if (length < 0 || static_cast<std::size_t>(length) != htmlSize) return 1;
  std::printf("%.1f %.1f %zu\n", api, entry, htmlSize);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "serve") return Serve();
  if (command == "page" && argc == 4) return Page(std::strtoull(argv[2], nullptr, 10), argv[3]);
  if (command == "speed" && argc == 4) return Speed(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: web_native serve | page SIZE FILE | speed FILE N\n");
  return 2;
}
