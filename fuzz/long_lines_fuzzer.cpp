// Fuzz target: pages of many long lines, expanded from a short input. The
// other targets never make a line longer than their -max_len; this one
// repeats a fragment into lines of 64 KiB to 1 MiB (or, with one flag, of a
// few hundred bytes, small enough for the literal model), up to 16 MiB a
// page.
//
// Input layout:
//   bytes 0-2   line length L, least significant byte first: 64 KiB to
//               1 MiB (mod 960 KiB + 1), or 1 to 1024 with flag 64
//   byte 3      lines: 1 + the byte, fewer if the page would pass 16 MiB
//   byte 4      flags: 1 underline links, 2 emoticons, 4 and 8 attachment
//               icons (0-2), 16 session identifiers in links, 32 null cell
//               class, 64 short lines, 128 no line break after the last line
//   byte 5      length of the line start (mod 17), then the line start,
//               which begins every line (a list marker, "||", "{{{")
//   the rest    the fragment repeated (and cut) to L bytes; "a" if empty
//
// Checks on every input: the bytes obtained from the allocator while the
// page converts into memory of the converter's own (ConvertPageInto with no
// buffer, so without the copy that ConvertPage makes of the result) stay
// under four times input plus output on pages of at least eight lines, and
// sixteen times on others, with 64 KiB more that any page may take;
// WikiToHtml and WikiToHtmlSized give what the C++ entry point gives; the
// HTML passes the output-safety check; on pages under 4 KB, the literal
// model agrees.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fuzz_input.h"
#include "html_safety.h"
#include "model/literal_converter.h"
#include "wiki/converter.h"

namespace {

constexpr const char* kTarget = "long_lines";
constexpr std::size_t kModelLimit = 4096;
constexpr std::size_t kPageLimit = std::size_t{16} << 20;
constexpr std::size_t kShortest = std::size_t{64} << 10;
constexpr std::size_t kLongest = std::size_t{1} << 20;
// What a conversion obtains whatever the page's size (its settings, the
// first sizes of its buffers), on top of the bounds for the page.
constexpr std::size_t kFixedMemory = 64 * 1024;
// Pages of at least this many lines obtain less than four times input plus
// output. Fewer long lines may take more: a table line is built in a row
// buffer and then scanned into the output, and both grow by doubling, so a
// page of one long table line obtains about six times; the bound for every
// page is four times that.
constexpr std::size_t kManyLines = 8;

// Bytes obtained through operator new on this thread while counting.
thread_local bool tCounting = false;
thread_local std::size_t tObtained = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (tCounting) tObtained += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Every form that a plain delete may free, so that none comes from another
// allocator (libFuzzer uses the nothrow one).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tCounting) tObtained += size;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct LongLinePage {
  WikiConfig config = pellora::DefaultWikiConfig();
  bool underline = false;
  bool nullCellClass = false;
  std::string page;
};

LongLinePage Expand(const std::uint8_t* data, std::size_t size) {
  pellora::fuzz::ByteReader in(data, size);
  const std::size_t raw = in.Byte() | std::size_t{in.Byte()} << 8 | std::size_t{in.Byte()} << 16;
  std::size_t lines = 1 + std::size_t{in.Byte()};
  const std::uint8_t flags = in.Byte();
  const std::string_view start = in.Take(in.Byte() % 17);
  std::string_view fragment = in.Rest();
  if (fragment.empty()) fragment = "a";

  LongLinePage p;
  p.underline = flags & 1;
  p.config.Emoticons = (flags & 2) ? 1 : 0;
  p.config.AttachmentIcons = static_cast<std::uint8_t>((flags >> 2 & 3) % 3);
  p.config.SessionIdInLinks = (flags & 16) ? 1 : 0;
  p.nullCellClass = flags & 32;
  pellora::fuzz::FillField(p.config.ServerName, "wikihost");
  pellora::fuzz::FillField(p.config.IconPath, "images/");
  pellora::fuzz::FillField(p.config.SessionId, "S1\"<&>");
  const std::size_t length =
      (flags & 64) ? 1 + raw % 1024 : kShortest + raw % (kLongest - kShortest + 1);

  std::string line(start);
  while (line.size() < start.size() + length) line += fragment;
  line.resize(start.size() + length);
  line += "\r\n";
  if (lines * line.size() > kPageLimit) lines = kPageLimit / line.size();
  if (lines == 0) lines = 1;
  p.page.reserve(lines * line.size());
  for (std::size_t i = 0; i < lines; ++i) p.page += line;
  if (flags & 128) p.page.resize(p.page.size() - 2);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  const LongLinePage p = Expand(data, size);
  const std::string_view cellClass = p.nullCellClass ? std::string_view() : "grid";
  // The page ends at its first zero byte, for every entry point alike.
  const std::string_view page(p.page.c_str());

  // The converter's own memory: the conversion into memory of its own, with
  // no copy of the result into a string or a caller's buffer after it.
  tObtained = 0;
  tCounting = true;
  const std::size_t length =
      wiki::ConvertPageInto(page, p.config, cellClass, p.underline, nullptr, 0);
  tCounting = false;
  const std::string html = wiki::ConvertPage(page, p.config, cellClass, p.underline);
  if (length != html.size())
    fuzz::Fail(kTarget, "ConvertPageInto and ConvertPage differ in length");
  const std::size_t lines = static_cast<std::size_t>(std::count(page.begin(), page.end(), '\n'));
  const std::size_t factor = lines >= kManyLines ? 4 : 16;
  if (tObtained >= factor * (page.size() + html.size()) + kFixedMemory) {
    fuzz::Fail(kTarget, "the conversion obtained " + std::to_string(tObtained) + " bytes for " +
                            std::to_string(page.size()) + " in and " + std::to_string(html.size()) +
                            " out");
  }

  // The exports, each into a buffer of exactly the room it needs.
  InitWikiPage(&p.config);
  static const char anything[] = "";
  const char* cell = p.nullCellClass ? nullptr : "grid";
  const void* underline = p.underline ? anything : nullptr;
  {
    std::unique_ptr<char[]> out(new char[html.size() + 1]);
    if (WikiToHtmlSized(page.data(), cell, underline, out.get(), html.size() + 1) !=
            static_cast<std::int32_t>(html.size()) ||
        std::memcmp(out.get(), html.c_str(), html.size() + 1) != 0) {
      fuzz::Fail(kTarget, "WikiToHtmlSized and the entry point differ");
    }
  }
  {
    const std::size_t room = (page.size() > html.size() ? page.size() : html.size()) + 1;
    std::unique_ptr<char[]> buffer(new char[room]);
    std::memcpy(buffer.get(), page.data(), page.size());
    buffer[page.size()] = '\0';
    if (WikiToHtml(buffer.get(), cell, underline) != 1)
      fuzz::Fail(kTarget, "WikiToHtml did not return 1");
    if (std::memcmp(buffer.get(), html.c_str(), html.size() + 1) != 0) {
      fuzz::Fail(kTarget, "WikiToHtml and the entry point differ");
    }
  }

  testing::SafetyExpectations expect;
  expect.iconPath = std::string_view("images/");
  const std::string problem = testing::FindUnsafeMarkup(html, expect);
  if (!problem.empty()) fuzz::Fail(kTarget, problem);

  if (page.size() < kModelLimit) {
    if (model::LiteralConvertPage(page, p.config, cellClass, p.underline) != html) {
      fuzz::Fail(kTarget, "scanner and literal model differ");
    }
  }
  return 0;
}
