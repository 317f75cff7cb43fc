// The converter's output contract, checked on every form: the page is read
// up to its zero byte and no further, and the HTML goes out snprintf-style,
// the first OutputSize - 1 bytes and one zero byte, nothing written after
// that zero byte or beyond OutputSize (WikiToHtml: the HTML and its zero
// byte over the page, nothing after them).
//
// Each page is placed so that its zero byte is the last readable byte before
// an inaccessible page (a read past it faults), and each output once so that
// it ends against such a page (a write past OutputSize faults) and once with
// sentinel bytes after it, for every OutputSize from 0 to the HTML's length
// plus 64. Written without a test framework, for the tests of this machine
// and for the Windows test host, which loads the DLL.
#ifndef PELLORA_TESTS_OUTPUT_CONTRACT_H
#define PELLORA_TESTS_OUTPUT_CONTRACT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pellora/pellora.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pellora_contract {

// Readable and writable memory followed by an inaccessible page.
class GuardedMemory {
 public:
  explicit GuardedMemory(std::size_t size) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    usable_ = (size + page_ - 1) / page_ * page_;
#if defined(_WIN32)
    base_ = static_cast<char*>(
        VirtualAlloc(nullptr, usable_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ != nullptr && !VirtualProtect(base_ + usable_, page_, PAGE_NOACCESS, &old)) {
      base_ = nullptr;
    }
#else
    void* memory =
        mmap(nullptr, usable_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
    if (base_ != nullptr && mprotect(base_ + usable_, page_, PROT_NONE) != 0) base_ = nullptr;
#endif
  }
  ~GuardedMemory() {
    if (base_ == nullptr) return;
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, usable_ + page_);
#endif
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  bool Ok() const { return base_ != nullptr; }
  std::size_t Size() const { return usable_; }
  // The last n bytes before the inaccessible page (n at most Size()).
  char* Last(std::size_t n) const { return base_ + usable_ - n; }

 private:
  std::size_t page_ = 0;
  std::size_t usable_ = 0;
  char* base_ = nullptr;
};

// Pages that make every construct, with configuration of ContractConfig:
// toggles (whose padded tags once wrote zero bytes past the HTML's end),
// headings, rules, lists, tables, code blocks and code tags, links of every
// kind with icons and session identifiers, emoticons, angle brackets and
// every kind of line break; the empty page and one character.
inline const char* const kContractPages[] = {
    "",
    "a",
    "**a**",
    "//i// __u__ ^^s^^ vvbvv --x--",
    "== Heading ==\r\n=== Three ===\n<b> & \"q\"",
    "----\r\nline\r\n  * one\r\n    * two\r\n  1.#3 three\r\nafter",
    "||a||b||\r\n||**c**||d||\r\n|| x",
    "{{{\r\ncode \"\xA3\x80\"\r\n}}}\r\n<code>c</code> done",
    "see http://wikihost/p?x=1, [http://wikihost/a.pdf Doc] [/b.zip Z] [ftp://f/x]",
    "mailto:a@b news://n [http://x",
    "smile :-) wink ;-) (Y) end :)",
    "  * open list\r\n||open table||",
    "{{{\r\nopen code block",
    "a\rb\nc\r\n\r\nd",
    "**a**\r\n\r\nb\r\n-----------------------------------------------------------",
    "{{{\r\nx\"",
};

// The record the pages are converted under: emoticons, icons after links,
// session identifiers in links, an identifier with characters to escape.
inline WikiConfig ContractConfig() {
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  std::strcpy(config.ServerName, "wikihost");
  std::strcpy(config.IconPath, "images/");
  std::strcpy(config.SessionId, "S&1\"");
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  config.Emoticons = 1;
  return config;
}

inline constexpr char kSentinel = '\x5A';
inline constexpr std::size_t kBeyond = 64;  // OutputSize up to the HTML's length plus this

// Checks a bounded form, convert(page, output, outputSize) returning the
// length of the HTML as WikiToHtmlSized does, on one page; fail(message) for
// each broken promise. Returns false when memory for the check was missing.
template <class Convert, class Fail>
bool CheckBounded(const char* name, const std::string& page, Convert convert, Fail fail) {
  const std::string where = std::string(name) + ", page \"" + page + "\"";
  GuardedMemory pageMemory(page.size() + 1);
  if (!pageMemory.Ok()) return false;
  char* const guardedPage = pageMemory.Last(page.size() + 1);
  std::memcpy(guardedPage, page.c_str(), page.size() + 1);

  const std::int32_t length = convert(guardedPage, nullptr, 0);
  if (length < 0) {
    fail(where + ": no length for OutputSize 0");
    return true;
  }
  const std::size_t html = static_cast<std::size_t>(length);
  std::string expected(html + 1, '\0');
  if (convert(guardedPage, &expected[0], expected.size()) != length) {
    fail(where + ": another length with room for the HTML");
  }
  GuardedMemory outputMemory(html + kBeyond + kBeyond);
  if (!outputMemory.Ok()) return false;
  for (std::size_t size = 0; size <= html + kBeyond; ++size) {
    const std::string at = where + ", OutputSize " + std::to_string(size);
    const std::size_t kept = size == 0 ? 0 : (html < size - 1 ? html : size - 1);
    // Against the inaccessible page: a write past OutputSize faults.
    char* const tight = outputMemory.Last(size);
    std::memset(tight, kSentinel, size);
    if (convert(guardedPage, size == 0 ? nullptr : tight, size) != length) {
      fail(at + ": the length differs");
    }
    if (size > 0 && (std::memcmp(tight, expected.data(), kept) != 0 || tight[kept] != '\0')) {
      fail(at + ": not the HTML's first OutputSize - 1 bytes and a zero byte");
    }
    for (std::size_t i = kept + 1; i < size; ++i) {
      if (tight[i] != kSentinel) {
        fail(at + ": byte " + std::to_string(i) + " after the zero byte written");
        break;
      }
    }
    // With sentinels after it: nothing written beyond OutputSize.
    char* const roomy = outputMemory.Last(size + kBeyond);
    std::memset(roomy, kSentinel, size + kBeyond);
    convert(guardedPage, roomy, size);
    for (std::size_t i = size; i < size + kBeyond; ++i) {
      if (roomy[i] != kSentinel) {
        fail(at + ": byte " + std::to_string(i) + " beyond OutputSize written");
        break;
      }
    }
  }
  return true;
}

// Checks WikiToHtml's form, convert(buffer) converting over the page in
// buffer, on one page: the buffer ends against an inaccessible page with
// room for exactly the HTML or the page, whichever is longer, and then with
// sentinel bytes after that room.
template <class Convert, class Fail>
bool CheckInPlace(const char* name, const std::string& page, const std::string& html,
                  Convert convert, Fail fail) {
  const std::string where = std::string(name) + ", page \"" + page + "\"";
  const std::size_t room = (page.size() > html.size() ? page.size() : html.size()) + 1;
  GuardedMemory memory(room + kBeyond);
  if (!memory.Ok()) return false;
  for (const std::size_t after : {std::size_t{0}, kBeyond}) {
    char* const buffer = memory.Last(room + after);
    std::memset(buffer, kSentinel, room + after);
    std::memcpy(buffer, page.c_str(), page.size() + 1);
    const std::string before(buffer, room + after);
    convert(buffer);
    if (std::memcmp(buffer, html.c_str(), html.size() + 1) != 0) {
      fail(where + ": not the HTML and a zero byte");
    }
    for (std::size_t i = html.size() + 1; i < room + after; ++i) {
      if (buffer[i] != before[i]) {
        fail(where + ": byte " + std::to_string(i) + " after the zero byte written");
        break;
      }
    }
  }
  return true;
}

}  // namespace pellora_contract

#endif  // PELLORA_TESTS_OUTPUT_CONTRACT_H
