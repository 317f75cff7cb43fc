// Pellora: what a conversion reads from its configuration.
//
// Two parts, derived at different times:
// - RecordSettings, from the configuration record: its three texts that the
//   converter reads, its switches and the texts written from them (the
//   session identifier's suffix, the start of a link to the own server). It
//   is derived when the record changes, into fixed storage: the derived
//   texts are bounded by the record's 80- and 120-byte fields, so deriving
//   allocates nothing and cannot fail.
// - PageSettings, one conversion's: the record's part, the cell class and
//   the link style, which come with every call. It is made in a few stores;
//   the table texts that the cell class makes are derived the first time a
//   table row asks for them, and not at all for a page without tables.
//
// The types live outside namespace wiki, which the 32-bit DLL renames for its
// second copy of the converter: both copies read the same settings.
#ifndef PELLORA_WIKI_PAGE_SETTINGS_H
#define PELLORA_WIKI_PAGE_SETTINGS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pellora/pellora.h"

namespace pellora::conversion {

// What the converter reads of a configuration record, as views into storage
// kept by whoever derived it.
struct RecordFields {
  std::string_view ServerName;
  std::string_view IconPath;
  bool IconPathHoldsSpace = false;
  std::string_view SessionId;
  std::uint8_t SessionIdInLinks = 0;
  std::uint8_t AttachmentIcons = 0;
  bool Emoticons = false;
  // "&SessionID=" and the HTML-escaped SessionId.
  std::string_view SessionSuffix;
  // For links to the own server ("[/"), whose target is the server name,
  // "/" and the path: the anchor's start up to the path, whether the session
  // identifier follows (the host part lies within the server name), and what
  // the server name holds for the attachment icon (an extension never spans
  // the "/").
  std::string_view RootLinkStart;
  bool RootLinkOwn = false;
  bool RootHoldsDot = false;
  std::size_t RootIcon = 0;
};

// The record's part, derived from a record and holding its own copies of the
// texts (the record may change or go away afterwards). Its views point into
// itself, so it is neither copied nor moved: derive another one instead.
class RecordSettings : public RecordFields {
 public:
  // The settings of the record with every byte zero; Derive gives others.
  RecordSettings() noexcept;
  explicit RecordSettings(const WikiConfig& record) noexcept { Derive(record); }
  RecordSettings(const RecordSettings&) = delete;
  RecordSettings& operator=(const RecordSettings&) = delete;

  // Everything again, from record.
  void Derive(const WikiConfig& record) noexcept;
  // Only what SessionId gives (the identifier and its suffix), from record,
  // whose other fields are those last derived.
  void DeriveSessionId(const WikiConfig& record) noexcept;

 private:
  static constexpr std::size_t kServerNameSize = sizeof WikiConfig::ServerName;
  static constexpr std::size_t kSessionIdSize = sizeof WikiConfig::SessionId;
  // No escape writes more than six characters for one.
  char serverName_[kServerNameSize];
  char iconPath_[sizeof WikiConfig::IconPath];
  char sessionId_[kSessionIdSize];
  char sessionSuffix_[11 + 6 * kSessionIdSize];       // "&SessionID=", the identifier
  char rootLinkStart_[16 + 6 * kServerNameSize + 1];  // "<a href=\"HTTP://", the name, "/"
};

// From the cell class: the text between two cells, and a row's beginning up
// to its first cell's text, with every "||" in it already replaced by the
// former; and whether those two hold nothing the scanner stops at, so that a
// row whose cells hold nothing either is its own HTML.
struct TableTexts {
  std::string_view Separator;
  std::string_view RowStart;
  bool RowMarkupInert = false;
};

// One conversion's settings: the record's part (copied views: the
// RecordSettings must outlive these), the cell class and the link style.
// The cell class is read up to its first zero byte; it must outlive these
// too. Views point into it, so it is neither copied nor moved.
class PageSettings : public RecordFields {
 public:
  PageSettings(const RecordFields& record, std::string_view cellClass, bool underlineLinks) noexcept
      : RecordFields(record),
        CellClass(cellClass.substr(0, cellClass.find('\0'))),
        UnderlineLinks(underlineLinks) {}
  PageSettings(const PageSettings&) = delete;
  PageSettings& operator=(const PageSettings&) = delete;

  std::string_view CellClass;
  bool UnderlineLinks = false;

  // The cell class's table texts, derived on the first call. One thread at
  // a time may make that first call (settings shared by threads derive them
  // before they are shared); later calls only read. May throw
  // std::bad_alloc for a cell class too long for the settings' own room.
  const TableTexts& Table() const {
    if (!tableDerived_) DeriveTable();
    return table_;
  }

 private:
  void DeriveTable() const;

  // Room for the table texts of a cell class of up to 60 characters with no
  // "||"; longer ones take memory from the heap.
  static constexpr std::size_t kTableRoom = 2 * 60 + 35;
  mutable bool tableDerived_ = false;
  mutable TableTexts table_;
  mutable char tableRoom_[kTableRoom];
  mutable std::unique_ptr<char[]> tableHeap_;
};

}  // namespace pellora::conversion

namespace pellora::wiki {

using conversion::PageSettings;
using conversion::RecordFields;
using conversion::RecordSettings;

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_PAGE_SETTINGS_H
