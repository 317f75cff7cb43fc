// Pellora: the page driver.
//
// Brings every line break to CR LF, cuts the page into lines, renders each
// line (block stage, then inline scanner) and closes at the end of the page
// whatever is still open. Lines are joined with nothing between them: each
// rendered line carries its own line break.
#include "wiki/converter.h"

#include <string>

#include "text/text.h"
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
  settings.SessionSuffix = kSessionMarker;
  AppendHtmlEscaped(settings.SessionSuffix, settings.SessionId);
  return settings;
}

namespace {

void RenderLine(std::string_view line, ConverterState& state, const PageSettings& settings,
                std::string& out) {
  const BlockLine block = RenderBlock(line, state, settings);
  ScanInline(block, state.CodeBlockOpen, settings, out);
}

}  // namespace

std::string ConvertPage(std::string_view page, const WikiConfig& config,
                        std::string_view cellClass, bool underlineLinks) {
  page = page.substr(0, page.find('\0'));
  if (page.empty()) return std::string(kEmptyPageHtml);
  cellClass = cellClass.substr(0, cellClass.find('\0'));

  const PageSettings settings = MakePageSettings(config, cellClass, underlineLinks);
  const std::string normalised = text::NormaliseLineBreaks(page);
  const std::string_view rest = normalised;
  ConverterState state;
  std::string out;
  out.reserve(rest.size() + rest.size() / 2 + 64);

  std::size_t from = 0;
  for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n', from)) {
    RenderLine(rest.substr(from, lf - 1 - from), state, settings, out);  // without its CR LF
    from = lf + 1;
  }
  if (from < rest.size()) RenderLine(rest.substr(from), state, settings, out);

  while (OpenListCount(state.Lists) > 0) {
    out += "\r\n";
    out += CloseTopList(state.Lists);
  }
  if (state.TableOpen) out += "</table>";
  if (state.CodeBlockOpen) out += "</pre>";
  return out;
}

}  // namespace pellora::wiki
