// The converter's exports when memory really runs out: a child process caps
// its address space a little above what it already uses, then converts a
// page of tens of MiB. WikiToHtml leaves the empty text in the buffer (never
// the page, which a host would serve as HTML) and returns 1; WikiToHtmlSized
// returns -1 with the empty text. Skipped under the sanitizers and valgrind,
// whose own reservations of address space such a cap breaks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "pellora/pellora.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLORA_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define PELLORA_UNDER_SANITIZER 1
#endif
#endif

namespace {

bool UnderValgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// The process's address space in bytes (VmSize).
std::size_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct Shortage {
  const char* what;
  const char* unit;  // the page's lines are this repeated
  std::size_t pageBytes;
  std::size_t margin;  // address space allowed beyond what is in use
};

// What the child found; 0 is everything as it should be.
enum ChildResult {
  kOk = 0,
  kNoLimit = 10,
  kNotOne,
  kPageLeft,
  kSizedNotFailed,
  kSizedOutputLeft,
  kConverted,
};

// Runs in the child: the page and both outputs are made before the cap.
int ConvertUnderCap(const Shortage& s) {
  std::string line;
  while (line.size() < 1000) line += s.unit;
  line += "\r\n";
  std::string page = "<script>alert(1)</script>\r\n";
  page.reserve(s.pageBytes + line.size());
  while (page.size() < s.pageBytes) page += line;
  std::string buffer = page;
  std::string output(64, 'o');

  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  std::strcpy(config.ServerName, "wikihost");
  std::strcpy(config.IconPath, "images/");
  config.Emoticons = 1;
  InitWikiPage(&config);

  const rlimit cap{AddressSpace() + s.margin, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &cap) != 0) return kNoLimit;
  if (WikiToHtml(&buffer[0], "grid", nullptr) != 1) return kNotOne;
  if (buffer[0] != '\0')
    return std::memcmp(buffer.data(), "<script>", 8) == 0 ? kPageLeft : kConverted;
  const int sized = WikiToHtmlSized(page.c_str(), "grid", nullptr, &output[0], output.size());
  if (sized != -1) return kSizedNotFailed;
  if (output[0] != '\0') return kSizedOutputLeft;
  return kOk;
}

const char* Explain(int result) {
  switch (result) {
    case kNoLimit: return "setrlimit failed";
    case kNotOne: return "WikiToHtml did not return 1";
    case kPageLeft: return "WikiToHtml left the unconverted page in the buffer";
    case kSizedNotFailed: return "WikiToHtmlSized did not return -1";
    case kSizedOutputLeft: return "WikiToHtmlSized left its output unterminated at 0";
    case kConverted: return "the conversion succeeded: the cap left too much room";
    default: return "the child ended otherwise";
  }
}

// The first cap leaves no room for the output's first reservation; the
// second lets that through, and the emoticons' images (17 times the input)
// exhaust it part way through the page.
const Shortage kShortages[] = {
    {"at the first reservation", "plain words, ", 48u << 20, 8u << 20},
    {"part way through", " :-)", 24u << 20, 64u << 20},
};

TEST(OutOfMemory, ExportsWriteTheEmptyTextNeverThePage) {
#ifdef PELLORA_UNDER_SANITIZER
  GTEST_SKIP() << "a capped address space breaks the sanitizer's own reservations";
#endif
  if (UnderValgrind()) GTEST_SKIP() << "a capped address space breaks valgrind's own reservations";
  for (const Shortage& s : kShortages) {
    SCOPED_TRACE(s.what);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ConvertUnderCap(s));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status))
        << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kOk) << Explain(WEXITSTATUS(status));
  }
}

}  // namespace
