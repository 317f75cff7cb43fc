// Pellora: what one page's conversion reads from its configuration.
//
// The configuration record's texts and switches, the cell class and the link
// style, with the texts the converter writes from them derived once, before
// the first line is read.
#ifndef PELLORA_WIKI_PAGE_SETTINGS_H
#define PELLORA_WIKI_PAGE_SETTINGS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pellora/pellora.h"

namespace pellora::wiki {

// What one page's conversion reads from the configuration, taken once.
struct PageSettings {
  std::string_view ServerName;
  std::string_view IconPath;
  bool IconPathHoldsSpace = false;
  std::string_view SessionId;
  std::uint8_t SessionIdInLinks = 0;
  std::uint8_t AttachmentIcons = 0;
  bool Emoticons = false;
  std::string_view CellClass;
  bool UnderlineLinks = false;
  // The texts below are derived once per page, into one block of memory
  // that the settings own (Texts).
  // "&SessionID=" and the HTML-escaped SessionId.
  std::string_view SessionSuffix;
  // From CellClass (empty when it holds a zero byte): the text between two
  // cells, and a row's beginning up to its first cell's text, with every
  // "||" in it already replaced by the former.
  std::string_view TableSeparator;
  std::string_view TableRowStart;
  // Whether those two hold nothing the scanner stops at: then a row whose
  // cells hold nothing either is its own HTML.
  bool RowMarkupInert = false;
  // For links to the own server ("[/"), whose target is the server name,
  // "/" and the path: the anchor's start up to the path, whether the session
  // identifier follows (the host part lies within the server name), and what
  // the server name holds for the attachment icon (an extension never spans
  // the "/").
  std::string_view RootLinkStart;
  bool RootLinkOwn = false;
  bool RootHoldsDot = false;
  std::size_t RootIcon = 0;
  std::unique_ptr<char[]> Texts;
};

PageSettings MakePageSettings(const WikiConfig& config, std::string_view cellClass,
                              bool underlineLinks);

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_PAGE_SETTINGS_H
