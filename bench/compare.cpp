// Pellora benchmarks: the library side by side with its peers, in one run.
//
//   pellora_compare [--repetitions N] [--quick] [--only SECTION]
//
// SECTION is one of converter, small, worst, growth, encoding, ecb, encrypt,
// memory;
// --quick uses 4 MiB instead of 16 MiB for the converter's pages (and 1 MiB
// for the worst forms). --smoke runs everything
// once at 4 MiB and judges nothing but that the peers agree with the library
// (for a check that the program works on a busy or small machine).
//
// Measures on this machine, in this run: the converter on the realistic
// 16 MiB page against md4c's HTML renderer on a Markdown page of the same
// size and mix, against memcpy of the page, and against the single pass of
// floor.h (the least any converter that stops at the markup's characters
// could cost: it finds them and copies, nothing more); the growth of the converter on
// every worst-form input from 4 to 16 MiB (and 1 to 16 MiB); the
// Windows-1252/UTF-8 conversions, both ways, on the realistic page; AES-128 ECB over
// 1 MiB through the stream operations with the table and the AES-instruction
// engines against OpenSSL's EVP on its three paths (AES-NI, SSSE3 without
// AES-NI, tables) and memcpy; AESEncrypt of a 24-character text against
// OpenSSL keyed once and one-shot, producing the same text; and the peak
// resident memory of converting a 16 MiB page. Every figure is the median of
// the repetitions. Each target is printed with its ratio and "ok" or "MISSED";
// the exit status is 1 when one is missed.
//
// OpenSSL reads OPENSSL_ia32cap once, when it starts, so each of its paths is
// measured in a child process of this program started with the variable set.
#include <benchmark/benchmark.h>
#include <md4c-html.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aes/aes.h"
#include "aes/ecb.h"
#include "corpus.h"
#include "crypt/memory_stream.h"
#include "floor.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "wiki/converter.h"

namespace {

using pellora::bench::kMiB;
using Clock = std::chrono::steady_clock;

int gRepetitions = 7;

// The medians of several functions measured in turn within each repetition,
// so that a change in the machine's load hits all of them alike and their
// ratios hold.
std::vector<double> Medians(const std::vector<std::function<void()>>& fns,
                            double minSeconds = 0.05) {
  std::vector<long> calls;
  for (const auto& fn : fns) {
    fn();  // warm up
    const auto start = Clock::now();
    fn();
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    calls.push_back(
        first >= minSeconds ? 1 : static_cast<long>(minSeconds / std::max(first, 1e-9)) + 1);
  }
  std::vector<std::vector<double>> samples(fns.size());
  for (int r = 0; r < gRepetitions; ++r) {
    for (std::size_t f = 0; f < fns.size(); ++f) {
      const auto start = Clock::now();
      for (long c = 0; c < calls[f]; ++c) fns[f]();
      samples[f].push_back(std::chrono::duration<double>(Clock::now() - start).count() / calls[f]);
    }
  }
  std::vector<double> medians;
  for (auto& sample : samples) {
    std::sort(sample.begin(), sample.end());
    medians.push_back(sample[sample.size() / 2]);
  }
  return medians;
}

double MBps(std::size_t bytes, double seconds) { return bytes / seconds / 1e6; }

// ---------------------------------------------------------------------------
// OpenSSL, measured in this process (the child for one path).

const unsigned char kAesKey[16] = {'s', 'e', 'r', 'v', 'e', 'r', '.', 'e',
                                   'x', 'a', 'm', 'p', 'l', 'e', 0,   0};
const char* const kKeyText = "server.example";
const char* const kText24 = "customer=4711;role=admin";  // 24 characters

void Hex(const unsigned char* bytes, std::size_t n, char* out) {
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  out[2 * n] = '\0';
}

// The library's text form with OpenSSL doing the cipher: the length field,
// the zero-filled blocks in ECB, hexadecimal. ctx is keyed, padding off.
void OpenSslTextForm(EVP_CIPHER_CTX* ctx, const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  unsigned char plain[256 + 4] = {};
  unsigned char bytes[256 + 4 + 16];
  const std::size_t padded = (n + 15) / 16 * 16;
  bytes[0] = static_cast<unsigned char>(n);
  bytes[1] = static_cast<unsigned char>(n >> 8);
  bytes[2] = static_cast<unsigned char>(n >> 16);
  bytes[3] = static_cast<unsigned char>(n >> 24);
  std::memcpy(plain, text, n);
  int len = 0;
  EVP_EncryptUpdate(ctx, bytes + 4, &len, plain, static_cast<int>(padded));
  Hex(bytes, 4 + padded, out);
}

// The library's ECB stream operation over 1 MiB with one engine.
std::function<void()> OurEcb(pellora::aes::AesEngine engine) {
  struct State {
    pellora::aes::AesExpandedKey schedule;
    pellora::crypt::MemoryByteStream source, destination;
  };
  auto state = std::make_shared<State>();
  pellora::aes::AesKey128 key{};
  std::memcpy(key.Bytes, kAesKey, 16);
  pellora::aes::ExpandEncryptionKey(key, state->schedule);
  std::string data(kMiB, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
  state->source = pellora::crypt::MemoryByteStream(data);
  return [state, engine] {
    state->destination.SetPosition(0);
    pellora::aes::EncryptStreamEcbExpanded(state->source, 0, state->schedule, state->destination,
                                           engine);
    benchmark::ClobberMemory();
  };
}

// OpenSSL on the path this process was started with, in turn with the
// library's own figures.
std::map<std::string, double> MeasureOpenSsl(bool perCall) {
  std::map<std::string, double> figures;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kAesKey, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::vector<unsigned char> in(kMiB), out(kMiB + 16);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 131 + 7);
  std::vector<std::function<void()>> ecb = {[&] {
                                              int len = 0;
                                              EVP_EncryptUpdate(ctx, out.data(), &len, in.data(),
                                                                static_cast<int>(in.size()));
                                              benchmark::DoNotOptimize(out.data());
                                            },
                                            OurEcb(pellora::aes::AesEngine::Table)};
  if (pellora::aes::AesNiAvailable()) ecb.push_back(OurEcb(pellora::aes::AesEngine::AesNi));
  const std::vector<double> ecbSeconds = Medians(ecb);
  figures["ecb_MBps"] = MBps(kMiB, ecbSeconds[0]);
  figures["ours_table_MBps"] = MBps(kMiB, ecbSeconds[1]);
  if (ecbSeconds.size() > 2) figures["ours_aesni_MBps"] = MBps(kMiB, ecbSeconds[2]);
  if (perCall) {
    char hex[128];
    char ours[128];
    const std::vector<double> perCallSeconds = Medians({
        [&] {
          OpenSslTextForm(ctx, kText24, hex);
          benchmark::DoNotOptimize(hex);
        },
        [&] {
          EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
          EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, kAesKey, nullptr);
          EVP_CIPHER_CTX_set_padding(c, 0);
          OpenSslTextForm(c, kText24, hex);
          unsigned char tail[16];
          int len = 0;
          EVP_EncryptFinal_ex(c, tail, &len);
          EVP_CIPHER_CTX_free(c);
          benchmark::DoNotOptimize(hex);
        },
        [&] { benchmark::DoNotOptimize(AESEncrypt(kText24, kKeyText, ours)); },
    });
    figures["keyed_once_ns"] = 1e9 * perCallSeconds[0];
    figures["one_shot_ns"] = 1e9 * perCallSeconds[1];
    figures["export_ns"] = 1e9 * perCallSeconds[2];
    // The same text as the export gives.
    AESEncrypt(kText24, kKeyText, ours);
    OpenSslTextForm(ctx, kText24, hex);
    figures["same_text"] = std::strcmp(ours, hex) == 0 ? 1 : 0;
  }
  EVP_CIPHER_CTX_free(ctx);
  return figures;
}

// Runs this program as a fresh child with `mode` (and OPENSSL_ia32cap set
// when mask is not null) and reads the name=value lines it prints.
std::map<std::string, double> RunChild(const char* self, const char* mode, const char* mask,
                                       const char* first = nullptr, const char* second = nullptr) {
  std::map<std::string, double> figures;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return figures;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    if (mask != nullptr) {
      setenv("OPENSSL_ia32cap", mask, 1);
    } else {
      unsetenv("OPENSSL_ia32cap");
    }
    const std::string reps = std::to_string(gRepetitions);
    execl(self, self, mode, first != nullptr ? first : reps.c_str(), second,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFd[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) figures[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return figures;
}

std::map<std::string, double> OpenSslChild(const char* self, const char* mask) {
  return RunChild(self, "--openssl-child", mask);
}

// ---------------------------------------------------------------------------
// Peak resident memory of one conversion, in a fresh process that holds
// nothing else: the page is made, converted through one entry, and the peak
// read. Entries: "sized" (WikiToHtmlSized into the caller's buffer),
// "string" (ConvertPage, a std::string), "inplace" (WikiToHtml over the
// page's own buffer).

void PrintConversionPeak(const char* entry, const char* configName) {
  const WikiConfig config = std::strcmp(configName, "demanding") == 0
                                ? pellora::bench::DemandingConfig(true)
                                : pellora::bench::BenchConfig(true);
  const char* const cell = std::strcmp(configName, "demanding") == 0 ? "" : "grid";
  InitWikiPage(&config);
  std::string page = pellora::bench::RealisticWiki(16 * kMiB, 3);
  const std::size_t input = page.size();
  std::size_t output = 0;
  if (std::strcmp(entry, "sized") == 0) {
    // A caller's buffer of a generous size; only what is written is resident.
    std::unique_ptr<char[]> html(new char[4 * input]);
    output = static_cast<std::size_t>(
        WikiToHtmlSized(page.c_str(), cell, nullptr, html.get(), 4 * input));
  } else if (std::strcmp(entry, "string") == 0) {
    output = pellora::wiki::ConvertPage(page, config, cell, false).size();
  } else {
    // The page in a buffer with room for the HTML; the generated string goes.
    std::unique_ptr<char[]> buffer(new char[4 * input]);
    std::memcpy(buffer.get(), page.c_str(), input + 1);
    std::string().swap(page);
    WikiToHtml(buffer.get(), cell, nullptr);
    output = std::strlen(buffer.get());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_MiB=%.3f\ninput_MiB=%.3f\noutput_MiB=%.3f\n", usage.ru_maxrss / 1024.0,
              input / double(kMiB), output / double(kMiB));
}

// ---------------------------------------------------------------------------

// Our side of every converter comparison: WikiToHtmlSized under config
// (installed before each call, since the comparisons alternate between
// configurations) into an output buffer kept from call to call, as md4c's
// side appends into a string kept from call to call.
std::function<void()> Ours(const std::string& page, const WikiConfig& config, const char* cell) {
  auto out = std::make_shared<std::vector<char>>(1);
  return [&page, config, cell, out] {
    InitWikiPage(&config);
    std::int32_t n = WikiToHtmlSized(page.c_str(), cell, nullptr, out->data(), out->size());
    if (n >= 0 && static_cast<std::size_t>(n) >= out->size()) {  // the first call only
      out->resize(static_cast<std::size_t>(n) + 1);
      n = WikiToHtmlSized(page.c_str(), cell, nullptr, out->data(), out->size());
    }
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  };
}

std::function<void()> Md4c(const std::string& markdown) {
  auto html = std::make_shared<std::string>();
  html->reserve(markdown.size() * 2);
  return [&markdown, html] {
    html->clear();
    md_html(
        markdown.data(), static_cast<MD_SIZE>(markdown.size()),
        [](const MD_CHAR* text, MD_SIZE size, void* userdata) {
          static_cast<std::string*>(userdata)->append(text, size);
        },
        html.get(), MD_DIALECT_GITHUB, 0);
    benchmark::DoNotOptimize(html->data());
  };
}

// The single pass of floor.h over the page, into memory made once.
std::function<void()> Floor(const std::string& page) {
  auto out = std::make_shared<std::vector<char>>(4 * page.size() + 64);
  return [&page, out] {
    std::size_t events = 0;
    benchmark::DoNotOptimize(pellora::bench::ClassifyAndCopy(page, out->data(), events));
    benchmark::ClobberMemory();
  };
}

std::string ReadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  if (f == nullptr) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

std::string RepeatTo(const std::string& unit, std::size_t size) {
  std::string out;
  while (out.size() < size) out += unit;
  return out;
}

std::function<void()> Memcpy(std::size_t size) {
  auto from = std::make_shared<std::vector<char>>(size, 'x');
  auto to = std::make_shared<std::vector<char>>(size);
  return [from, to, size] {
    std::memcpy(to->data(), from->data(), size);
    benchmark::DoNotOptimize(to->data());
    benchmark::ClobberMemory();
  };
}

int gMissed = 0;
bool gSmoke = false;
std::string gOnly;

bool Want(const char* section) { return gOnly.empty() || gOnly == section; }

void Target(const char* what, double ratio, double target, bool atMost = false) {
  const bool ok = atMost ? ratio <= target : ratio >= target;
  if (!ok && !gSmoke) ++gMissed;
  std::printf("  %-62s %8.2f  (target %s %.2f)  %s\n", what, ratio, atMost ? "<=" : ">=", target,
              gSmoke ? "(not judged)" : (ok ? "ok" : "MISSED"));
}

void Info(const char* what, double ratio) { std::printf("  %-62s %8.2f\n", what, ratio); }

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--openssl-child") == 0) {
      if (i + 1 < argc) gRepetitions = std::atoi(argv[i + 1]);
      const bool perCall = std::getenv("OPENSSL_ia32cap") == nullptr;
      for (const auto& [name, value] : MeasureOpenSsl(perCall))
        std::printf("%s=%.6f\n", name.c_str(), value);
      return 0;
    }
    if (std::strcmp(argv[i], "--memory-child") == 0 && i + 2 < argc) {
      PrintConversionPeak(argv[i + 1], argv[i + 2]);
      return 0;
    }
    if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc)
      gRepetitions = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--smoke") == 0) {
      gSmoke = true;
      quick = true;
      gRepetitions = 1;
    }
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) gOnly = argv[++i];
  }
  if (gRepetitions < 1) gRepetitions = 1;
  // The children are this program again.
  const char* const self = access("/proc/self/exe", X_OK) == 0 ? "/proc/self/exe" : argv[0];
  const std::size_t big = (quick ? 4 : 16) * kMiB;
  std::printf("pellora_compare: medians of %d repetitions; %s\n", gRepetitions,
              pellora::aes::AesNiAvailable() ? "AES instructions present" : "no AES instructions");

  // --- Converter against md4c, memcpy and the single-pass floor.
  using pellora::bench::BenchConfig;
  using pellora::bench::DemandingConfig;
  if (Want("converter")) {
    const std::string wiki = pellora::bench::RealisticWiki(big);
    const std::string markdown = pellora::bench::RealisticMarkdown(big);
    const std::vector<double> t =
        Medians({Ours(wiki, BenchConfig(true), "grid"), Ours(wiki, BenchConfig(false), "grid"),
                 Ours(wiki, DemandingConfig(true), ""), Ours(wiki, DemandingConfig(false), ""),
                 Md4c(markdown), Memcpy(big), Floor(wiki)});
    const double md4cMB = MBps(markdown.size(), t[4]), copyMB = MBps(big, t[5]);
    const double floorMB = MBps(wiki.size(), t[6]);
    std::vector<char> floorOut(4 * wiki.size() + 64), portableOut(4 * wiki.size() + 64);
    std::size_t floorEvents = 0, portableEvents = 0;
    const std::size_t floorSize =
        pellora::bench::ClassifyAndCopy(wiki, floorOut.data(), floorEvents);
    const std::size_t portableSize =
        pellora::bench::ClassifyAndCopyPortable(wiki, portableOut.data(), portableEvents);
    const bool floorSame = floorSize == portableSize && floorEvents == portableEvents &&
                           std::memcmp(floorOut.data(), portableOut.data(), floorSize) == 0;
    if (!floorSame) ++gMissed;
    std::printf(
        "\nConverter, realistic page (%.1f MiB wiki text, %.1f MiB Markdown), into reused "
        "buffers\n",
        wiki.size() / double(kMiB), markdown.size() / double(kMiB));
    const char* const names[] = {
        "bench configuration, emoticons on", "bench configuration, emoticons off",
        "demanding configuration, emoticons on", "demanding configuration, emoticons off"};
    for (int k = 0; k < 4; ++k)
      std::printf("  pellora, %-40s %10.1f MB/s\n", names[k], MBps(wiki.size(), t[k]));
    std::printf("  %-49s %10.1f MB/s\n", "md4c md_html (GitHub dialect)", md4cMB);
    std::printf("  %-49s %10.1f MB/s\n", "memcpy of the same size", copyMB);
    std::printf("  %-49s %10.1f MB/s  (%zu characters found; output %s the one-at-a-time pass's)\n",
                "single pass: find, copy, token (floor.h)", floorMB, floorEvents,
                floorSame ? "same as" : "DIFFERS FROM");
    for (int k = 0; k < 4; ++k) {
      const double ratio = MBps(wiki.size(), t[k]) / md4cMB;
      Target(("pellora (" + std::string(names[k]) + ") / md4c").c_str(), ratio, 8);
    }
    Info("single pass alone / md4c", floorMB / md4cMB);
    Info("pellora (bench configuration, emoticons on) / memcpy", MBps(wiki.size(), t[0]) / copyMB);
  }

  // --- Small pages, one per call: the sample page and its Markdown rendition.
  if (Want("small")) {
    const std::string welcome = ReadFile(PELLORA_SOURCE_DIR "/examples/welcome.wiki");
    const std::string welcomeMd = ReadFile(PELLORA_SOURCE_DIR "/bench/welcome.md");
    std::printf(
        "\nSmall pages, one per call (examples/welcome.wiki and bench/welcome.md repeated), "
        "demanding configuration\n");
    for (const std::size_t size : {std::size_t{2000}, std::size_t{20000}}) {
      const std::string wiki = RepeatTo(welcome + "\n", size);
      const std::string markdown = RepeatTo(welcomeMd + "\n", size);
      const std::vector<double> t =
          Medians({Ours(wiki, DemandingConfig(true), ""), Md4c(markdown)});
      const double oursMB = MBps(wiki.size(), t[0]), md4cMB = MBps(markdown.size(), t[1]);
      std::printf("  %6zu / %6zu bytes: pellora %8.1f MB/s (%.2f us), md4c %8.1f MB/s (%.2f us)\n",
                  wiki.size(), markdown.size(), oursMB, 1e6 * t[0], md4cMB, 1e6 * t[1]);
      Target(("pellora / md4c at " + std::to_string(wiki.size()) + " bytes").c_str(),
             oursMB / md4cMB, 5);
    }
  }

  // --- Worst forms against the sample page, 4 MiB each, demanding configuration.
  const std::size_t worstSize = (quick ? 1 : 4) * kMiB;
  if (Want("worst")) {
    const std::string welcome = ReadFile(PELLORA_SOURCE_DIR "/examples/welcome.wiki");
    const std::string sample = RepeatTo(welcome + "\n", worstSize);
    std::printf(
        "\nWorst forms, %zu MiB each, demanding configuration, against welcome.wiki repeated to "
        "the same size\n",
        worstSize / kMiB);
    for (std::size_t f = 0; f < pellora::bench::kWorstFormCount; ++f) {
      const pellora::bench::WorstForm& form = pellora::bench::kWorstForms[f];
      const std::string page = form.make(worstSize);
      const std::vector<double> t =
          Medians({Ours(sample, DemandingConfig(true), ""), Ours(page, DemandingConfig(true), "")});
      const double sampleMB = MBps(sample.size(), t[0]), formMB = MBps(page.size(), t[1]);
      const std::string name = std::string(form.name) + " (" +
                               std::to_string(static_cast<int>(formMB)) + " / " +
                               std::to_string(static_cast<int>(sampleMB)) + " MB/s)";
      Target(name.c_str(), formMB / sampleMB, 0.2);
    }
  }

  // --- Growth on the worst forms.
  if (Want("growth")) {
    std::printf(
        "\nGrowth, worst forms: time(16 MiB) / time(4 MiB), bench and demanding configuration\n");
#if defined(__GLIBC__)
    // glibc's malloc serves a freed block of up to 32 MiB again from its heap,
    // already in memory, but maps every larger one afresh, to be faulted in
    // page by page on each call: left alone, the internal memory of a 4 MiB
    // input would be reused warm and that of a 16 MiB one paid for anew. A
    // fixed threshold puts every such block of every size on the second path.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMiB));
#endif
    {
      // What the machine's cache alone does to a copy of the same sizes: a
      // form that converts at close to copying speed cannot grow better.
      const std::vector<double> t = Medians({Memcpy(big / 4), Memcpy(big)});
      Info("memcpy of the same sizes (the cache's share), 16/4", t[1] / t[0]);
    }
    for (std::size_t f = 0; f < pellora::bench::kWorstFormCount; ++f) {
      const pellora::bench::WorstForm& form = pellora::bench::kWorstForms[f];
      const std::string p4 = form.make(big / 4);
      const std::string p16 = form.make(big);
      const std::vector<double> t =
          Medians({Ours(p4, BenchConfig(true), "grid"), Ours(p16, BenchConfig(true), "grid"),
                   Ours(p4, DemandingConfig(true), ""), Ours(p16, DemandingConfig(true), "")});
      Target((std::string(form.name) + ", bench, 16/4").c_str(), t[1] / t[0], 5, true);
      Target((std::string(form.name) + ", demanding, 16/4").c_str(), t[3] / t[2], 5, true);
    }
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // glibc's starting value, kept fixed from here on
#endif
  }

  // --- The Windows-1252/UTF-8 conversions on an ASCII-heavy page, both ways.
  if (Want("encoding")) {
    const std::string windows1252 = pellora::bench::RealisticWiki(big);
    const std::string utf8 = pellora::Windows1252ToUtf8(windows1252);
    std::size_t high = 0;
    for (char c : windows1252) high += static_cast<unsigned char>(c) >= 0x80;
    // Whole, and in the pieces of 9 KB the batch benchmark's pages have.
    constexpr std::size_t kPiece = 9000;
    std::string sink;
    std::size_t total = 0;
    const std::vector<double> t = Medians({
        [&] { sink = pellora::Windows1252ToUtf8(windows1252); },
        [&] { sink = pellora::Utf8ToWindows1252(utf8, pellora::Unmappable::Reference).Bytes; },
        Memcpy(big),
        [&] {
          for (std::size_t at = 0; at < windows1252.size(); at += kPiece)
            total +=
                pellora::Windows1252ToUtf8(std::string_view(windows1252).substr(at, kPiece)).size();
        },
        [&] {
          for (std::size_t at = 0; at < utf8.size(); at += kPiece)
            total += pellora::Utf8ToWindows1252(std::string_view(utf8).substr(at, kPiece),
                                                pellora::Unmappable::Reference)
                         .Bytes.size();
        },
    });
    const bool same =
        pellora::Utf8ToWindows1252(utf8, pellora::Unmappable::Refuse).Bytes == windows1252;
    if (!same) ++gMissed;
    std::printf(
        "\nWindows-1252 and UTF-8, the realistic page (%.1f MiB, %.3f %% of its bytes above "
        "0x7F; %s)\n",
        windows1252.size() / double(kMiB), 100.0 * high / windows1252.size(),
        same ? "round trip exact" : "ROUND TRIP DIFFERS");
    const double toUtf8 = MBps(windows1252.size(), t[0]) / 1000;
    const double fromUtf8 = MBps(utf8.size(), t[1]) / 1000;
    std::printf("  %-49s %10.2f GB/s\n", "Windows1252ToUtf8", toUtf8);
    std::printf("  %-49s %10.2f GB/s\n", "Utf8ToWindows1252 (references)", fromUtf8);
    std::printf("  %-49s %10.2f GB/s\n", "memcpy of the same size", MBps(big, t[2]) / 1000);
    const double toUtf8Pieces = MBps(windows1252.size(), t[3]) / 1000;
    const double fromUtf8Pieces = MBps(utf8.size(), t[4]) / 1000;
    std::printf("  %-49s %10.2f GB/s\n", "Windows1252ToUtf8, 9 KB at a time", toUtf8Pieces);
    std::printf("  %-49s %10.2f GB/s\n", "Utf8ToWindows1252, 9 KB at a time", fromUtf8Pieces);
    Target("Windows1252ToUtf8, GB/s of Windows-1252 read", toUtf8, 2.0);
    Target("Utf8ToWindows1252, GB/s of UTF-8 read", fromUtf8, 2.0);
    Target("Windows1252ToUtf8 9 KB at a time, GB/s", toUtf8Pieces, 2.0);
    Target("Utf8ToWindows1252 9 KB at a time, GB/s", fromUtf8Pieces, 2.0);
    if (total == 0) std::printf("  (nothing converted)\n");
  }

  // --- AES-128 ECB, 1 MiB.
  std::map<std::string, double> sslNi;
  if (Want("ecb") || Want("encrypt")) sslNi = OpenSslChild(self, nullptr);
  if (Want("ecb")) {
    const bool hardware = pellora::aes::AesNiAvailable();
    const double copy1 = MBps(kMiB, Medians({Memcpy(kMiB)})[0]);
    const auto sslSsse3 = OpenSslChild(self, "~0x200000200000000");
    const auto sslTable = OpenSslChild(self, "~0x200020200000000");
    auto get = [](const std::map<std::string, double>& m, const char* key) {
      return m.count(key) ? m.at(key) : 0.0;
    };
    // Each ratio uses the library's figure measured in turn with that peer.
    const double ecbTable = get(sslTable, "ours_table_MBps");
    const double ecbNi = get(sslNi, "ours_aesni_MBps");
    const double sslNiMB = get(sslNi, "ecb_MBps");
    const double sslSsse3MB = get(sslSsse3, "ecb_MBps");
    const double sslTableMB = get(sslTable, "ecb_MBps");
    std::printf("\nAES-128 ECB encryption of 1 MiB (%s)\n", OpenSSL_version(OPENSSL_VERSION));
    std::printf("  %-40s %10.1f MB/s\n", "pellora, tables (stream operations)", ecbTable);
    std::printf("  %-40s %10.1f MB/s\n", "pellora, AES instructions", ecbNi);
    std::printf("  %-40s %10.1f MB/s\n", "OpenSSL EVP, AES-NI", sslNiMB);
    std::printf("  %-40s %10.1f MB/s\n", "OpenSSL EVP, SSSE3 without AES-NI", sslSsse3MB);
    std::printf("  %-40s %10.1f MB/s\n", "OpenSSL EVP, tables", sslTableMB);
    std::printf("  %-40s %10.1f MB/s\n", "memcpy of 1 MiB", copy1);
    Target("pellora tables / OpenSSL tables", ecbTable / sslTableMB, 1.5);
    Info("pellora tables / OpenSSL SSSE3", get(sslSsse3, "ours_table_MBps") / sslSsse3MB);
    if (hardware) {
      Target("pellora AES instructions / OpenSSL AES-NI", ecbNi / sslNiMB, 0.8);
      Info("pellora AES instructions / OpenSSL SSSE3",
           get(sslSsse3, "ours_aesni_MBps") / sslSsse3MB);
      Info("pellora AES instructions / memcpy", ecbNi / copy1);
    }
  }

  // --- AESEncrypt of 24 characters, the whole export.
  if (Want("encrypt")) {
    const double exportNs = sslNi.count("export_ns") ? sslNi.at("export_ns") : 0;
    const double keyedNs = sslNi.count("keyed_once_ns") ? sslNi.at("keyed_once_ns") : 0;
    const double oneShotNs = sslNi.count("one_shot_ns") ? sslNi.at("one_shot_ns") : 0;
    std::printf("\nAESEncrypt of a 24-character text, per call\n");
    std::printf("  %-40s %10.1f ns\n", "pellora AESEncrypt (the export)", exportNs);
    std::printf("  %-40s %10.1f ns\n", "OpenSSL EVP, keyed once", keyedNs);
    std::printf("  %-40s %10.1f ns\n", "OpenSSL EVP, one-shot", oneShotNs);
    std::printf("  same text from both: %s\n",
                sslNi.count("same_text") && sslNi.at("same_text") == 1 ? "yes" : "NO");
    if (!(sslNi.count("same_text") && sslNi.at("same_text") == 1)) ++gMissed;
    Target("OpenSSL keyed once time / AESEncrypt time", keyedNs / exportNs, 1.0);
    Target("OpenSSL one-shot time / AESEncrypt time", oneShotNs / exportNs, 3.0);
  }

  // --- Memory.
  if (Want("memory")) {
    std::printf(
        "\nPeak resident memory of a process converting a 16 MiB page, over input + output\n");
    for (const char* configName : {"bench", "demanding"}) {
      for (const char* entry : {"sized", "string", "inplace"}) {
        auto memory = RunChild(self, "--memory-child", nullptr, entry, configName);
        const double ratio = memory["peak_MiB"] / (memory["input_MiB"] + memory["output_MiB"]);
        const std::string name =
            std::string(std::strcmp(entry, "sized") == 0    ? "WikiToHtmlSized"
                        : std::strcmp(entry, "string") == 0 ? "ConvertPage"
                                                            : "WikiToHtml over the page") +
            ", " + configName + " (" + std::to_string(static_cast<int>(memory["peak_MiB"])) +
            " MiB)";
        Target(name.c_str(), ratio, std::strcmp(entry, "inplace") == 0 ? 2.5 : 2.0, true);
      }
    }
  }

  std::printf("\n%s\n", gSmoke ? "smoke run: targets not judged"
                               : (gMissed == 0 ? "every target met" : "some targets MISSED"));
  return gMissed == 0 ? 0 : 1;
}
