// Pellora: the page driver.
//
// Cuts the page into lines at every line break (CR LF, lone CR, lone LF),
// renders each line (block stage, then inline scanner) and closes at the end
// of the page whatever is still open. Lines are joined with nothing between
// them: each rendered line carries its own line break. A page that ends in a
// line break has no empty last line.
#include "wiki/converter.h"

#include <string>

#include "text/text.h"
#include "wiki/fast_text.h"
#include "wiki/find_any.h"
#include "wiki/html_writer.h"
#include "wiki/stages.h"

namespace pellora::wiki {

PageSettings MakePageSettings(const WikiConfig& config, std::string_view cellClass,
                              bool underlineLinks) {
  PageSettings settings;
  settings.ServerName = text::ReadFixedField(config.ServerName, sizeof config.ServerName);
  settings.IconPath = text::ReadFixedField(config.IconPath, sizeof config.IconPath);
  settings.SessionId = text::ReadFixedField(config.SessionId, sizeof config.SessionId);
  settings.SessionIdInLinks = config.SessionIdInLinks;
  settings.AttachmentIcons = config.AttachmentIcons;
  settings.Emoticons = config.Emoticons == 1;
  settings.CellClass = cellClass;
  settings.UnderlineLinks = underlineLinks;
  // The session identifier may come from a decrypted URL parameter; escaped,
  // it cannot end the attribute it is written into.
  {
    HtmlWriter suffix(settings.SessionSuffix);
    suffix += kSessionMarker;
    AppendHtmlEscaped(suffix, settings.SessionId);
  }
  if (settings.Emoticons) {
    for (int code = 1; code <= kEmoticonCount; ++code) {
      settings.EmoticonTags[code - 1] = EmoticonTag(code, settings.IconPath);
    }
  }
  if (!HoldsZero(cellClass)) {
    settings.TableSeparator = "</td><td Class=\"";
    settings.TableSeparator += cellClass;
    settings.TableSeparator += "\">";
    std::string rowStart = "<tr><td Class=\"";
    rowStart += cellClass;
    rowStart += "\">";
    AppendReplaced(settings.TableRowStart, rowStart, "||", settings.TableSeparator, true);
  }
  return settings;
}

namespace {

void RenderLine(std::string_view line, LineMarks marks, ConverterState& state,
                const PageSettings& settings, BlockLine& block, HtmlWriter& out) {
  RenderBlockInto(line, state, settings, block, marks);
  ScanInline(block, state.CodeBlockOpen, settings, out);
}

}  // namespace

namespace {

void ConvertLines(std::string_view page, const PageSettings& settings, HtmlWriter& out) {
  ConverterState state;
  BlockLine block;
  const char* const data = page.data();
  const std::size_t size = page.size();
  // Each line is searched once, for its end and for what the block stage
  // needs to know of it on the way.
  std::size_t from = 0;
  while (from < size) {
    LineMarks marks{false, false};
    std::size_t at = FindAnyOf<'\r', '\n', '<', '>', '='>(data, from, size);
    for (; at < size && data[at] != '\r' && data[at] != '\n';
         at = FindAnyOf<'\r', '\n', '<', '>', '='>(data, at + 1, size)) {
      (data[at] == '=' ? marks.equalsSigns : marks.angleBrackets) = true;
    }
    // The line without its line break.
    RenderLine(page.substr(from, at - from), marks, state, settings, block, out);
    if (at < size && data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') ++at;
    from = at + 1;
  }

  while (OpenListCount(state.Lists) > 0) {
    out += "\r\n";
    out += CloseTopList(state.Lists);
  }
  if (state.TableOpen) out += "</table>";
  if (state.CodeBlockOpen) out += "</pre>";
}

}  // namespace

std::string ConvertPage(std::string_view page, const WikiConfig& config,
                        std::string_view cellClass, bool underlineLinks) {
  page = page.substr(0, page.find('\0'));
  if (page.empty()) return std::string(kEmptyPageHtml);
  cellClass = cellClass.substr(0, cellClass.find('\0'));

  const PageSettings settings = MakePageSettings(config, cellClass, underlineLinks);
  std::string html;
  html.reserve(page.size() + page.size() / 2 + 64);
  HtmlWriter out(html);
  ConvertLines(page, settings, out);
  out.Finish();
  return html;
}

}  // namespace pellora::wiki
