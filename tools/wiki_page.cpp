// Pellora command-line program: one page from its bytes to what is written
// for it.
#include "wiki_page.h"

#include <cstddef>
#include <string>
#include <utility>

#include "pellora/pellora.hpp"

namespace pellora::tool {

namespace {

// What a whole document puts before and after the fragment. The converter
// writes no scripts and the policy forbids them, so a page viewed this way
// runs none; images may come from anywhere, as the icon path may name
// another server.
std::string DocumentHead(std::string_view title, std::string_view charset) {
  std::string head;
  head += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"";
  head += charset;
  head += "\">\r\n";
  head +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src * data: file:; style-src 'unsafe-inline'\">\r\n";
  head += "<title>";
  head += title;
  head += "</title>\r\n";
  head +=
      "<style>\r\n"
      "body { font-family: sans-serif; line-height: 1.4; margin: 1em 2em; }\r\n"
      "pre.code { font-family: monospace; background: #f4f4f4; border: 1px solid #ccc;"
      " padding: 0.5em 1em; }\r\n"
      "table { border-collapse: collapse; }\r\n"
      "td { border: 1px solid #999; padding: 2px 8px; vertical-align: top; }\r\n"
      "img { vertical-align: middle; margin: 0 0.2em; }\r\n"
      "</style>\r\n"
      "</head>\r\n<body>\r\n";
  return head;
}

constexpr std::string_view kDocumentTail = "\r\n</body>\r\n</html>\r\n";

// Hands Windows-1252 bytes to sink, as UTF-8 when asked, a piece at a time
// so that a large page needs no second whole copy.
bool WriteText(std::string_view bytes, Encoding encoding, const PageSink& sink) {
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    const bool written = encoding == Encoding::kUtf8 ? sink(Windows1252ToUtf8(piece)) : sink(piece);
    if (!written) return false;
  }
  return true;
}

// Cuts the page at its first zero byte, with a warning.
void CutAtZero(std::string& page, std::string_view shownName, std::vector<std::string>& notes) {
  const std::size_t zero = page.find('\0');
  if (zero == std::string::npos) return;
  notes.push_back("warning: " + std::string(shownName) + " holds a zero byte at offset " +
                  std::to_string(zero) + "; converted the " + std::to_string(zero) +
                  " bytes before it");
  page.resize(zero);
}

// A UTF-8 page as Windows-1252 bytes, a byte order mark dropped; false, with
// the reason in notes, for invalid UTF-8.
bool ToWindows1252(std::string& page, std::string_view shownName, std::vector<std::string>& notes) {
  Utf8Conversion converted = Utf8PageToWindows1252(page);
  if (converted.InvalidAt) {
    notes.push_back(std::string(shownName) + ": invalid UTF-8 at byte offset " +
                    std::to_string(*converted.InvalidAt) +
                    " (for a Windows-1252 page use --encoding windows-1252)");
    return false;
  }
  page = std::move(converted.Bytes);
  return true;
}

bool WriteDocumentHead(std::string_view title, Encoding encoding, const PageSink& sink) {
  std::string escaped = EscapeHtml(title);
  if (encoding == Encoding::kUtf8) {
    // The title goes in with references for what Windows-1252 lacks, so
    // that it comes out whole with the rest of the document.
    escaped = Utf8ToWindows1252(SanitiseUtf8(escaped), Unmappable::Reference).Bytes;
  }
  const char* charset = encoding == Encoding::kUtf8 ? "utf-8" : "windows-1252";
  return WriteText(DocumentHead(escaped, charset), encoding, sink);
}

}  // namespace

PageOutcome ConvertPageTo(std::string page, std::string_view shownName, std::string_view title,
                          const PageSettings& settings, const PageSink& sink,
                          std::vector<std::string>& notes) {
  CutAtZero(page, shownName, notes);
  if (settings.encoding == Encoding::kUtf8 && !ToWindows1252(page, shownName, notes)) {
    return PageOutcome::kInvalidUtf8;
  }
  const std::string html =
      ConvertPage(page, settings.config, settings.cellClass,
                  settings.underline ? LinkStyle::Underlined : LinkStyle::Anchors);
  std::string().swap(page);

  const Encoding encoding = settings.encoding;
  bool written = true;
  if (settings.document) {
    written = WriteDocumentHead(settings.title ? *settings.title : title, encoding, sink);
  }
  written = written && WriteText(html, encoding, sink);
  if (settings.document) written = written && WriteText(kDocumentTail, encoding, sink);
  return written ? PageOutcome::kConverted : PageOutcome::kWriteFailed;
}

}  // namespace pellora::tool
