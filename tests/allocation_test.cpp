// Memory a conversion obtains from the allocator, counted by a replacement
// of the global operator new (its own program, since the replacement holds
// for everything in it): reserved capacity counts in full, whether or not it
// is ever touched, which resident memory would not show. On pages of many
// long lines, every line longer than the output's growth step, a conversion
// obtains less than four times its input plus its output. Not run under
// valgrind, whose memcheck puts its own operator new in place of this one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "wiki_cases.h"

namespace {

std::atomic<std::size_t> g_obtained{0};

}  // namespace

void* operator new(std::size_t size) {
  g_obtained += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct LongLines {
  const char* kind;
  std::string_view unit;  // repeated to make each line
  std::size_t length;     // of each line, at least
  std::size_t lines;
};

// Lines beyond the 64 KiB growth step, some the sizes that once exhausted
// the address space.
const LongLines kPages[] = {
    {"plain text", "a", 100000, 14},
    {"plain text", "x", 200000, 16},
    {"plain text", "words and spaces ", 1 << 20, 3},
    {"table cells", "|", 70000, 12},
    {"table cells", "|| cell ", 300000, 4},
    {"bold markers", "*", 65600, 40},
    {"bold markers", "**bold** ", 200000, 10},
    {"links", "http://example.org/x ", 100000, 14},
    {"bracket links", "[http://example.org/ x] ", 100000, 14},
    {"emoticons", " :-)", 70000, 12},
    {"angle brackets", "<", 70000, 12},
};

std::string Page(const LongLines& p) {
  std::string line;
  while (line.size() < p.length) line += p.unit;
  std::string page;
  for (std::size_t i = 0; i < p.lines; ++i) page += line + "\r\n";
  return page;
}

TEST(Allocation, ManyLongLinesObtainLessThanFourTimesInputPlusOutput) {
  WikiConfig config = pellora::testing::TestConfig();
  config.Emoticons = 1;
  config.AttachmentIcons = 1;
  for (const LongLines& p : kPages) {
    SCOPED_TRACE(std::string(p.kind) + ": " + std::to_string(p.lines) + " lines of " +
                 std::to_string(p.length) + " bytes");
    const std::string page = Page(p);
    std::string html;
    const std::size_t before = g_obtained;
    try {
      html = pellora::ConvertPage(page, config, "grid");
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "out of memory after obtaining " << g_obtained - before << " bytes";
      continue;
    }
    const std::size_t obtained = g_obtained - before;
    // The HTML's own memory was obtained during the call: the count works.
    ASSERT_GE(obtained, html.capacity());
    EXPECT_LT(obtained, 4 * (page.size() + html.size()))
        << "input " << page.size() << " bytes, output " << html.size() << " bytes";
  }
}

// InitWikiPage derives the converter's settings from the record into room
// of their own, whatever the record holds: full fields without a zero byte,
// every character one that escaping makes six of.
TEST(Allocation, InitWikiPageObtainsNothing) {
  WikiConfig config;
  std::memset(&config, '"', sizeof config);
  config.SessionIdInLinks = 1;
  config.AttachmentIcons = 1;
  const std::size_t before = g_obtained;
  EXPECT_EQ(InitWikiPage(&config), 0);
  EXPECT_EQ(g_obtained - before, 0u);
  // And the settings hold all of it: the own server's link carries the
  // escaped name and identifier.
  const auto quotes = [](int n) {
    std::string q;
    for (int i = 0; i < n; ++i) q += "&quot;";
    return q;
  };
  std::string html(2048, '\0');
  const int32_t size = WikiToHtmlSized("[/p t]", nullptr, nullptr, html.data(), html.size());
  ASSERT_GT(size, 0);
  html.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(html,
            "<a href=\"HTTP://" + quotes(80) + "/p&SessionID=" + quotes(120) + "\">t</a><br>\r\n");
}

}  // namespace
