// Pellora: the settings derived from a configuration and a cell class.
#include "wiki/page_settings.h"

#include <cassert>
#include <cstring>

#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/output_buffer.h"
#include "wiki/stages.h"

namespace pellora::conversion {

namespace {

// A fixed text field copied whole into to, which has its size; the view of
// the text it holds.
template <std::size_t N>
std::string_view CopyField(char (&to)[N], const char (&field)[N]) {
  std::memcpy(to, field, N);
  return text::ReadFixedField(to, N);
}

// Writes into memory sized for the longest text it can be given, so that it
// never checks a bound; the escaping of text::AppendHtmlEscaped goes
// through it.
struct FixedWriter {
  char* at;
  FixedWriter& operator+=(std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
    return *this;
  }
  FixedWriter& operator+=(char c) {
    *at++ = c;
    return *this;
  }
};

}  // namespace

RecordSettings::RecordSettings() noexcept {
  WikiConfig zero;
  std::memset(&zero, 0, sizeof zero);
  Derive(zero);
}

void RecordSettings::Derive(const WikiConfig& record) noexcept {
  ServerName = CopyField(serverName_, record.ServerName);
  IconPath = CopyField(iconPath_, record.IconPath);
  IconPathHoldsSpace = IconPath.find(' ') != std::string_view::npos;
  SessionIdInLinks = record.SessionIdInLinks;
  AttachmentIcons = record.AttachmentIcons;
  Emoticons = record.Emoticons == 1;
  // Written through an output buffer over the room kept for it, which
  // holds the longest it can be (16 characters and six for each of the
  // server name's): the buffer never takes memory of its own.
  wiki::OutputBuffer root(rootLinkStart_, sizeof rootLinkStart_);
  wiki::SetRootLinks(*this, root);
  RootLinkStart = root.View(0);
  DeriveSessionId(record);
}

void RecordSettings::DeriveSessionId(const WikiConfig& record) noexcept {
  SessionId = CopyField(sessionId_, record.SessionId);
  // The session identifier may come from a decrypted URL parameter; escaped,
  // it cannot end the attribute it is written into.
  FixedWriter suffix{sessionSuffix_};
  suffix += wiki::kSessionMarker;
  // Most identifiers (hexadecimal digits) hold nothing to escape.
  const std::size_t escape =
      wiki::FindAnyOf<'&', '"', '<', '>'>(SessionId.data(), 0, SessionId.size());
  suffix += SessionId.substr(0, escape);
  text::AppendHtmlEscaped(suffix, SessionId.substr(escape));
  SessionSuffix =
      std::string_view(sessionSuffix_, static_cast<std::size_t>(suffix.at - sessionSuffix_));
}

void PageSettings::DeriveTable() const {
  const std::string_view cellClass = CellClass;
  constexpr std::string_view kSeparatorHead = "</td><td Class=\"";
  constexpr std::string_view kRowHead = "<tr><td Class=\"";
  constexpr std::string_view kClassEnd = "\">";
  // Every "||" that the cell class puts into the row's beginning separates
  // cells too (the texts around it hold no "|"): it becomes a separator.
  std::size_t bars = 0;
  for (std::size_t at = cellClass.find("||"); at != std::string_view::npos;
       at = cellClass.find("||", at + 2)) {
    ++bars;
  }
  const std::size_t separatorSize = kSeparatorHead.size() + cellClass.size() + kClassEnd.size();
  const std::size_t size = separatorSize + kRowHead.size() + cellClass.size() - 2 * bars +
                           bars * separatorSize + kClassEnd.size();
  char* room = tableRoom_;
  if (size > kTableRoom) {
    tableHeap_.reset(new char[size]);  // not cleared: written before it is read
    room = tableHeap_.get();
  }
  FixedWriter texts{room};
  texts += kSeparatorHead;
  texts += cellClass;
  texts += kClassEnd;
  const std::string_view separator(room, separatorSize);
  texts += kRowHead;
  std::size_t from = 0;
  for (std::size_t at = cellClass.find("||"); at != std::string_view::npos;
       at = cellClass.find("||", from)) {
    texts += cellClass.substr(from, at - from);
    texts += separator;
    from = at + 2;
  }
  texts += cellClass.substr(from);
  texts += kClassEnd;
  assert(texts.at == room + size);
  table_.Separator = separator;
  table_.RowStart = std::string_view(room + separatorSize, size - separatorSize);
  table_.RowMarkupInert =
      !wiki::HoldsTrigger(table_.Separator, *this) && !wiki::HoldsTrigger(table_.RowStart, *this);
  tableDerived_ = true;
}

}  // namespace pellora::conversion
