// The output contract of every conversion entry (output_contract.h): the C
// exports, the C++ Converter and ConvertPage, each page read up to its end
// and no further, each output written up to its zero byte and no further.
#include "output_contract.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

using pellora_contract::CheckBounded;
using pellora_contract::CheckInPlace;
using pellora_contract::ContractConfig;
using pellora_contract::GuardedMemory;
using pellora_contract::kContractPages;

// Holds every conversion form to the same HTML and the same limits on what it may write. The first
// test takes the contract's pages one by one, wraps each form in a lambda of page, output and
// size, and hands it to the shared checks. ConvertPage gives the HTML that the in-place and view
// forms are compared with. The second test measures random pages with a null output, then converts
// them into sentinel-filled buffers. InitWikiPage must come before the C exports that take no
// configuration.
constexpr char kCellClass[] = "grid";
constexpr char kUnderline[] = "";

// Reports at most a few failures of one form and page.
struct Failures {
  int count = 0;
  void operator()(const std::string& message) {
    // Every failure is counted, but only the first three are added to the report. ADD_FAILURE does
    // not stop the test, so a check can go on after it.
    if (++count <= 3) ADD_FAILURE() << message;
  }
};

TEST(OutputContract, EveryFormWritesUpToItsZeroByteAndReadsUpToThePagesEnd) {
  const WikiConfig config = ContractConfig();
  // WikiToHtmlSized and WikiToHtml are given no configuration below and rely on this call. The
  // Converter objects get the same one, so the results are comparable.
  ASSERT_EQ(InitWikiPage(&config), 0);
  const pellora::Converter converter(config, kCellClass);
  const pellora::Converter underlined(config, kCellClass, pellora::LinkStyle::Underlined);
  for (const char* text : kContractPages) {
    const std::string page = text;
    const std::string html = pellora::ConvertPage(page, config, kCellClass);
    SCOPED_TRACE(testing::PrintToString(page));
    // Each form has its own counter, new for each page, so a form that fails often does not use up
    // the messages of another.
    Failures sized, underlinedSized, configured, object, underlinedObject, over;
    // A false result ends the whole test, with the remaining pages not run.
    ASSERT_TRUE(CheckBounded(
        "WikiToHtmlSized", page,
        [](const char* p, char* out, std::size_t n) {
          return WikiToHtmlSized(p, kCellClass, nullptr, out, n);
        },
        sized));
    ASSERT_TRUE(CheckBounded(
        "WikiToHtmlSized, underlined links", page,
        [](const char* p, char* out, std::size_t n) {
          return WikiToHtmlSized(p, kCellClass, kUnderline, out, n);
        },
        underlinedSized));
    ASSERT_TRUE(CheckBounded(
        "WikiToHtmlConfigured", page,
        [&config](const char* p, char* out, std::size_t n) {
          return WikiToHtmlConfigured(&config, p, kCellClass, nullptr, out, n);
        },
        configured));
    ASSERT_TRUE(CheckBounded(
        "Converter::ConvertInto", page,
        [&converter](const char* p, char* out, std::size_t n) {
          // The cast gives the C++ entry the int32_t result of the C exports, so the same check
          // takes both.
          return static_cast<int32_t>(converter.ConvertInto(p, out, n));
        },
        object));
    ASSERT_TRUE(CheckBounded(
        "Converter::ConvertInto, underlined links", page,
        [&underlined](const char* p, char* out, std::size_t n) {
          return static_cast<int32_t>(underlined.ConvertInto(p, out, n));
        },
        underlinedObject));
    // This form has one buffer for the page and its HTML and its lambda returns no length, so the
    // expected HTML is passed in.
    ASSERT_TRUE(CheckInPlace(
        "WikiToHtml", page, html, [](char* buffer) { WikiToHtml(buffer, kCellClass, nullptr); },
        over));
    // A null output of size 0 only asks for the length, which leaves out the zero byte: 7
    // characters of HTML give 7, though they need a buffer of 8.
    EXPECT_EQ(WikiToHtmlSized(page.c_str(), kCellClass, nullptr, nullptr, 0),
              static_cast<int32_t>(html.size()));

    // The C++ entries take a view, which may end where the readable memory
    // does, with no zero byte after it.
    GuardedMemory memory(page.size());
    ASSERT_TRUE(memory.Ok());
    char* const bytes = memory.Last(page.size());
    // std::string::copy adds no zero byte, so the view really ends with the page's last character.
    page.copy(bytes, page.size());
    const std::string_view view(bytes, page.size());
    EXPECT_EQ(pellora::ConvertPage(view, config, kCellClass), html);
    EXPECT_EQ(converter.Convert(view), html);
    // One byte more than the HTML, for the zero byte. The filler makes a byte that was left
    // unwritten show up in the comparison below, which includes that zero.
    std::string into(html.size() + 1, '\x5A');
    EXPECT_EQ(converter.ConvertInto(view, &into[0], into.size()), html.size());
    EXPECT_EQ(into, html + '\0');
  }
}

// Random pages of every construct's pieces, ending anywhere: nothing after
// the zero byte is written, however short the page's last lines are.
TEST(OutputContract, RandomPagesLeaveTheBytesAfterTheirHtml) {
  static const char* const kPieces[] = {"**",
                                        "//",
                                        "__",
                                        "^^",
                                        "vv",
                                        "--",
                                        "----",
                                        "a",
                                        "word ",
                                        " ",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        "= ",
                                        " =",
                                        "== h ==",
                                        "||",
                                        "|| c ",
                                        "  * ",
                                        "  1.",
                                        "{{{",
                                        "}}}",
                                        "<code>",
                                        "</code>",
                                        "\"",
                                        "\xA3",
                                        "<",
                                        ">",
                                        "http://wikihost/x ",
                                        "[/a.pdf t]",
                                        "[http://x y",
                                        " :-) ",
                                        " (Y) "};
  const WikiConfig config = ContractConfig();
  // The seed is fixed and std::mt19937 gives the same sequence everywhere, so a failing page comes
  // back on the next run.
  std::mt19937 rng(20270102);
  std::string output;
  for (int round = 0; round < 20000; ++round) {
    std::string page;
    // Takes 1 to 12 pieces, with repeats allowed.
    for (std::size_t n = 1 + rng() % 12; n > 0; --n) page += kPieces[rng() % std::size(kPieces)];
    const int32_t length =
        WikiToHtmlConfigured(&config, page.c_str(), kCellClass, nullptr, nullptr, 0);
    ASSERT_GE(length, 0);
    // First the exact fit, then a size with room to spare, where the unused bytes inside the
    // stated size must stay untouched too.
    for (const std::size_t size : {static_cast<std::size_t>(length) + 1,
                                   static_cast<std::size_t>(length) + pellora_contract::kBeyond}) {
      // The buffer is kBeyond bytes longer than the size given to the call, so a write past that
      // size lands in memory the test owns and is seen. Assigning anew clears the previous
      // conversion.
      output.assign(size + pellora_contract::kBeyond, pellora_contract::kSentinel);
      ASSERT_EQ(WikiToHtmlConfigured(&config, page.c_str(), kCellClass, nullptr, &output[0], size),
                length);
      // Without a zero byte the search gives npos, and adding 1 wraps to 0, which can never equal
      // length + 1, so the next check fails.
      const std::size_t written = output.find_first_of('\0') + 1;
      ASSERT_EQ(written, static_cast<std::size_t>(length) + 1) << testing::PrintToString(page);
      ASSERT_EQ(output.find_first_not_of(pellora_contract::kSentinel, written), std::string::npos)
          << "written after the zero byte, page " << testing::PrintToString(page) << ", OutputSize "
          << size;
    }
  }
}

}  // namespace
