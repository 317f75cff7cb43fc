// Pellora benchmarks: AES-128, ECB streams and the encryption exports.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "aes/aes.h"
#include "aes/ecb.h"
#include "crypt/memory_stream.h"
#include "library/process_state.h"
#include "pellora/pellora.h"

namespace {

using pellora::aes::AesEngine;
namespace aes = pellora::aes;

constexpr std::size_t kStreamBytes = std::size_t{1} << 20;

const aes::AesKey128 kKey = {{0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15,
                              0x88, 0x09, 0xcf, 0x4f, 0x3c}};

// The multiplier 131 is odd, so each run of 256 bytes holds every byte value once. The sequence
// starts 7, 138, 13, the last being 269 cut to its low 8 bits.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// Returns true after marking the benchmark as skipped, and the caller must then return before
// touching the engine. The table engine is never skipped.
bool Skip(benchmark::State& state, AesEngine engine) {
  if (engine == AesEngine::AesNi && !aes::AesNiAvailable()) {
    state.SkipWithError("no AES instructions on this processor");
    return true;
  }
  return false;
}

void OneBlock(benchmark::State& state, AesEngine engine, bool decrypt) {
  if (Skip(state, engine)) return;
  // Expanded once before the loop, so key setup is not timed. The schedule must match the
  // direction, since encryption and decryption expand the key differently.
  aes::AesExpandedKey schedule;
  if (decrypt) {
    aes::ExpandDecryptionKey(kKey, schedule);
  } else {
    aes::ExpandEncryptionKey(kKey, schedule);
  }
  // The starting bytes carry no meaning, as each iteration overwrites the block in place.
  alignas(16) std::uint8_t block[16] = {1, 2, 3};
  for (auto _ : state) {
    // Each block depends on the one before: this is the latency of one block.
    if (decrypt) {
      aes::DecryptBlocks(block, block, 1, schedule, engine);
    } else {
      aes::EncryptBlocks(block, block, 1, schedule, engine);
    }
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 16));
}

// 1 MiB from one memory stream into another, through the ECB operations.
void EcbStream(benchmark::State& state, AesEngine engine, bool decrypt) {
  if (Skip(state, engine)) return;
  aes::AesExpandedKey schedule;
  if (decrypt) {
    aes::ExpandDecryptionKey(kKey, schedule);
  } else {
    aes::ExpandEncryptionKey(kKey, schedule);
  }
  // Source and destination are both built outside the loop, so making the 1 MiB pattern is not
  // timed.
  pellora::crypt::MemoryByteStream source(Pattern(kStreamBytes));
  pellora::crypt::MemoryByteStream destination;
  for (auto _ : state) {
    destination.SetPosition(0);  // the destination keeps its memory from the first round
    if (decrypt) {
      benchmark::DoNotOptimize(
          aes::DecryptStreamEcbExpanded(source, 0, schedule, destination, engine));
    } else {
      aes::EncryptStreamEcbExpanded(source, 0, schedule, destination, engine);
    }
    // Makes the compiler assume that memory is read here, so it cannot discard the writes to the
    // destination.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}

// The exports, per call, as a host calls them, on printable text of n bytes.
std::string PrintableText(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "The quick brown fox jumps over the lazy dog. ";
  // The loop adds whole 45-character sentences and overshoots; this cuts to length. For n = 200,
  // five copies make 225 characters, of which 200 stay.
  s.resize(n);
  return s;
}

void ExportEncrypt(benchmark::State& state, std::size_t n) {
  const std::string plain = PrintableText(n);
  // Room for 8 hexadecimal digits of length field, 32 digits for each started 16-byte block, and
  // the terminating zero. For n = 24 that is 8 + 64 + 1 = 73, for n = 200 it is 8 + 416 + 1 = 425.
  std::string out(8 + 32 * ((n + 15) / 16) + 1, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(AESEncrypt(plain.c_str(), "server.example", out.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void ExportDecrypt(benchmark::State& state, std::size_t n) {
  const std::string plain = PrintableText(n);
  std::string hex(8 + 32 * ((n + 15) / 16) + 1, '\0');
  // The ciphertext is made once, untimed, and must use the same key text as the decryption in the
  // loop.
  AESEncrypt(plain.c_str(), "server.example", hex.data());
  std::string out(hex.size(), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(AESDecrypt(hex.c_str(), "server.example", out.data()));
  }
  // Checks what the last iteration left, outside the timed part, and turns a mismatch into a
  // reported error. strcmp is enough because the text contains no zero byte.
  if (std::strcmp(out.c_str(), plain.c_str()) != 0) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// The session plaintext is FIRST?SECOND: "123?45" is 6 characters,
// "-2147483648?-2147483648" 23.
void SessionEncrypt(benchmark::State& state, std::int32_t first, std::int32_t second) {
  SessionIdRecord record{};
  for (auto _ : state) {
    // The export writes its result back into the record, so both numbers are set again each round;
    // otherwise every call after the first would encrypt the previous output.
    record.FirstNumber = first;
    record.SecondNumber = second;
    benchmark::DoNotOptimize(EncryptSessionId(&record));
  }
}

void SessionDecrypt(benchmark::State& state, std::int32_t first, std::int32_t second) {
  SessionIdRecord record{};
  record.FirstNumber = first;
  record.SecondNumber = second;
  EncryptSessionId(&record);
  const SessionIdRecord encrypted = record;
  for (auto _ : state) {
    // Decryption overwrites the record too, so each round starts from the saved encrypted copy.
    // This small assignment is part of the measured time.
    record = encrypted;
    benchmark::DoNotOptimize(DecryptSessionId(&record));
  }
  if (record.FirstNumber != first || record.SecondNumber != second) {
    state.SkipWithError("round trip differs");
  }
}

int RegisterAll() {
  // Both engines are registered on every machine; one the processor lacks shows up as skipped at
  // run time instead of vanishing from the list.
  for (AesEngine engine : {AesEngine::Table, AesEngine::AesNi}) {
    const std::string name = engine == AesEngine::Table ? "table" : "aesni";
    for (bool decrypt : {false, true}) {
      const std::string way = decrypt ? "decrypt" : "encrypt";
      benchmark::RegisterBenchmark(("AesBlock/" + name + "/" + way).c_str(),
                                   [=](benchmark::State& s) { OneBlock(s, engine, decrypt); });
      benchmark::RegisterBenchmark(("EcbStream/" + name + "/" + way + "/1MiB").c_str(),
                                   [=](benchmark::State& s) { EcbStream(s, engine, decrypt); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  // Neither length fills its last block: 24 characters take 2 blocks and 200 take 13, each leaving
  // 8 bytes to fill.
  for (std::size_t n : {24, 200}) {
    benchmark::RegisterBenchmark(("Export/AESEncrypt/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { ExportEncrypt(s, n); });
    benchmark::RegisterBenchmark(("Export/AESDecrypt/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { ExportDecrypt(s, n); });
  }
  struct Pair {
    // Points to a string literal, so it stays valid however the pair is copied.
    const char* name;
    std::int32_t first, second;
  };
  // INT32_MIN has the longest decimal form of its type, 11 characters with the sign. The lambdas
  // capture p by value because the list it refers to ends with the loop.
  for (const Pair& p : {Pair{"6chars", 123, 45}, Pair{"23chars", INT32_MIN, INT32_MIN}}) {
    benchmark::RegisterBenchmark(
        (std::string("Export/EncryptSessionId/") + p.name).c_str(),
        [p](benchmark::State& s) { SessionEncrypt(s, p.first, p.second); });
    benchmark::RegisterBenchmark(
        (std::string("Export/DecryptSessionId/") + p.name).c_str(),
        [p](benchmark::State& s) { SessionDecrypt(s, p.first, p.second); });
  }
  return 0;
}

// Runs the registration before main. The unnamed namespace keeps this name and RegisterAll local,
// so other benchmark sources can use the same names in one program.
const int registered = RegisterAll();

}  // namespace
