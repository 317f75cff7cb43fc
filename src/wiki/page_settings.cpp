// Pellora: the page settings derived from a configuration.
#include "wiki/page_settings.h"

#include <cstring>

#include "text/text.h"
#include "wiki/output_buffer.h"
#include "wiki/stages.h"

namespace pellora::wiki {

PageSettings MakePageSettings(const WikiConfig& config, std::string_view cellClass,
                              bool underlineLinks) {
  PageSettings settings;
  settings.ServerName = text::ReadFixedField(config.ServerName, sizeof config.ServerName);
  settings.IconPath = text::ReadFixedField(config.IconPath, sizeof config.IconPath);
  settings.IconPathHoldsSpace = settings.IconPath.find(' ') != std::string_view::npos;
  settings.SessionId = text::ReadFixedField(config.SessionId, sizeof config.SessionId);
  settings.SessionIdInLinks = config.SessionIdInLinks;
  settings.AttachmentIcons = config.AttachmentIcons;
  settings.Emoticons = config.Emoticons == 1;
  settings.CellClass = cellClass;
  settings.UnderlineLinks = underlineLinks;

  // The derived texts go into one block of memory, sized for the longest
  // they can be: no escape makes a character longer than six, and each "||"
  // of the cell class becomes a separator.
  constexpr std::string_view kSeparatorHead = "</td><td Class=\"";
  constexpr std::string_view kRowHead = "<tr><td Class=\"";
  constexpr std::string_view kClassEnd = "\">";
  const std::size_t separatorSize = kSeparatorHead.size() + cellClass.size() + kClassEnd.size();
  const std::size_t capacity = kSessionMarker.size() + 6 * settings.SessionId.size() +
                               separatorSize + kRowHead.size() + cellClass.size() +
                               cellClass.size() / 2 * separatorSize + kClassEnd.size() +
                               kRootLinkHeadSize + 6 * settings.ServerName.size() + 1;
  settings.Texts.reset(new char[capacity]);  // not cleared: written before it is read
  OutputBuffer texts(settings.Texts.get(), capacity);
  // The session identifier may come from a decrypted URL parameter; escaped,
  // it cannot end the attribute it is written into.
  texts += kSessionMarker;
  text::AppendHtmlEscaped(texts, settings.SessionId);
  const std::size_t separatorAt = texts.Size();
  texts += kSeparatorHead;
  texts += cellClass;
  texts += kClassEnd;
  const std::size_t rowStartAt = texts.Size();
  // Every "||" that the cell class puts into the row's beginning separates
  // cells too; the texts around it hold no "|".
  texts += kRowHead;
  std::size_t from = 0;
  for (std::size_t at = cellClass.find("||"); at != std::string_view::npos;
       at = cellClass.find("||", from)) {
    texts += cellClass.substr(from, at - from);
    texts += texts.View(separatorAt).substr(0, separatorSize);
    from = at + 2;
  }
  texts += cellClass.substr(from);
  texts += kClassEnd;
  const std::size_t rootAt = texts.Size();
  SetRootLinks(settings, texts);
  if (!texts.InCallerMemory()) {  // never, with the size above
    settings.Texts.reset(new char[texts.Size()]);
    std::memcpy(settings.Texts.get(), texts.Data(), texts.Size());
  }
  const std::string_view all(settings.Texts.get(), texts.Size());
  settings.SessionSuffix = all.substr(0, separatorAt);
  settings.TableSeparator = all.substr(separatorAt, rowStartAt - separatorAt);
  settings.TableRowStart = all.substr(rowStartAt, rootAt - rowStartAt);
  settings.RootLinkStart = all.substr(rootAt);
  settings.RowMarkupInert = !HoldsTrigger(settings.TableSeparator, settings) &&
                            !HoldsTrigger(settings.TableRowStart, settings);
  return settings;
}

}  // namespace pellora::wiki
