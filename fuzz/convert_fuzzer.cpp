// Fuzz target: the converter through its C export, with the configuration
// taken from the input's leading bytes (see fuzz_input.h).
//
// Checks on every input: the export writes exactly what the C++ entry point
// returns and no byte past it, and the bounded export as much of it as fits; the fast scanner
// agrees with the literal model (on pages of a few KB, the model being quadratic); the HTML passes
// the output-safety check.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "html_safety.h"
#include "model/literal_converter.h"
#include "wiki/converter.h"

namespace {

constexpr const char* kTarget = "convert";
constexpr std::size_t kModelLimit = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  fuzz::ByteReader in(data, size);
  const fuzz::ConvertSetup s = fuzz::ReadConvertSetup(in);

  const std::string html = wiki::ConvertPage(s.page, s.config, s.cellClass, s.underline);

  // The export, on a buffer with room for the page or the HTML and not a
  // byte more.
  const std::string_view page(s.page.c_str());  // up to the first zero byte
  const std::size_t room = (page.size() > html.size() ? page.size() : html.size()) + 1;
  std::unique_ptr<char[]> buffer(new char[room]);
  std::memcpy(buffer.get(), page.data(), page.size());
  buffer[page.size()] = '\0';
  InitWikiPage(&s.config);
  static const char anything[] = "";
  if (WikiToHtml(buffer.get(), s.nullCellClass ? nullptr : s.cellClass.c_str(),
                 s.underline ? anything : nullptr) != 1) {
    fuzz::Fail(kTarget, "WikiToHtml did not return 1");
  }
  if (std::string_view(buffer.get()) != html) fuzz::Fail(kTarget, "export and entry point differ");

  // The bounded export: the length of the whole HTML, and as much of it as
  // fits with its terminator, into buffers of exactly their size.
  const char* cell = s.nullCellClass ? nullptr : s.cellClass.c_str();
  const void* underline = s.underline ? anything : nullptr;
  if (WikiToHtmlSized(page.data(), cell, underline, nullptr, 0) !=
      static_cast<std::int32_t>(html.size())) {
    fuzz::Fail(kTarget, "WikiToHtmlSized without a buffer gives the wrong length");
  }
  for (const std::size_t size : {std::size_t{1}, html.size() / 2 + 1, html.size() + 1}) {
    std::unique_ptr<char[]> out(new char[size]);
    if (WikiToHtmlSized(page.data(), cell, underline, out.get(), size) !=
        static_cast<std::int32_t>(html.size())) {
      fuzz::Fail(kTarget, "WikiToHtmlSized gives the wrong length");
    }
    if (out[size - 1] != '\0' ||
        std::string_view(out.get()) != std::string_view(html).substr(0, size - 1)) {
      fuzz::Fail(kTarget, "WikiToHtmlSized wrote other than the HTML's beginning");
    }
  }

  if (s.page.size() <= kModelLimit) {
    const std::string model = model::LiteralConvertPage(s.page, s.config, s.cellClass, s.underline);
    if (model != html) fuzz::Fail(kTarget, "scanner and literal model differ");
  }

  testing::SafetyExpectations expect;
  expect.iconPath = s.iconPath;
  const std::string problem = testing::FindUnsafeMarkup(html, expect);
  if (!problem.empty()) fuzz::Fail(kTarget, problem);
  return 0;
}
