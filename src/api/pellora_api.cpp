// Pellora: the C++ interface's configuration values and page conversion,
// over the converter. The encryption and session operations it declares are
// defined beside their implementation, in src/crypt. A Converter keeps the
// settings derived for it; nothing else here keeps state between calls.
#include "pellora/pellora.hpp"

#include <cstring>
#include <stdexcept>

#include "text/text.h"
#include "wiki/converter.h"
#include "wiki/page_settings.h"

namespace pellora {

namespace {

// N is deduced from the array itself, so the length handed on is the field's declared size and
// cannot drift from the record's layout.
template <std::size_t N>
std::string ReadField(const char (&field)[N]) {
  return std::string(text::ReadFixedField(field, N));
}

// A text given as a value holding a zero byte is refused, not cut there: the
// converter would stop at the zero and what follows would be lost without a
// word. Returns the text.
std::string_view CheckNoZero(std::string_view value, const std::string& name) {
  const std::size_t zero = value.find('\0');
  if (zero != std::string_view::npos) {
    throw std::invalid_argument(name + " holds a zero at index " + std::to_string(zero));
  }
  return value;
}

template <std::size_t N>
void CheckFits(const std::string& value, const char (&)[N], const char* name) {
  CheckNoZero(value, std::string("pellora::Configuration::") + name);
  if (value.size() > N) {
    throw std::length_error(std::string("pellora::Configuration::") + name + " is longer than " +
                            std::to_string(N) + " bytes");
  }
}

// Copies only the value's own bytes and adds no zero, so the caller must have run CheckFits on the
// same field and must have cleared the record.
template <std::size_t N>
void WriteField(char (&field)[N], const std::string& value) {
  std::memcpy(field, value.data(), value.size());  // fits: checked before
}

}  // namespace

std::string_view Version() noexcept { return PELLORA_VERSION_STRING; }

Configuration Configuration::FromRecord(const WikiConfig& record) {
  Configuration config;
  config.ServerName = ReadField(record.ServerName);
  config.IconPath = ReadField(record.IconPath);
  config.SpareIconPath = ReadField(record.SpareIconPath);
  config.SessionId = ReadField(record.SessionId);
  config.BaseUrl = ReadField(record.BaseUrl);
  config.WikiName = ReadField(record.WikiName);
  config.ReservedFlag = record.ReservedFlag;
  config.SessionIdInLinks = static_cast<Flag>(record.SessionIdInLinks);
  config.AttachmentIcons = static_cast<IconPlacement>(record.AttachmentIcons);
  config.Emoticons = static_cast<Flag>(record.Emoticons);
  return config;
}

// All six length checks run before the first copy, because WriteField has no bound of its own. The
// first text that is too long, in the order checked, is the one named in the std::length_error,
// and the caller then gets no record.
WikiConfig Configuration::ToRecord() const {
  WikiConfig record;
  // Clearing the whole record first leaves zero bytes behind each text shorter than its field.
  std::memset(&record, 0, sizeof record);
  CheckFits(ServerName, record.ServerName, "ServerName");
  CheckFits(IconPath, record.IconPath, "IconPath");
  CheckFits(SpareIconPath, record.SpareIconPath, "SpareIconPath");
  CheckFits(SessionId, record.SessionId, "SessionId");
  CheckFits(BaseUrl, record.BaseUrl, "BaseUrl");
  CheckFits(WikiName, record.WikiName, "WikiName");
  WriteField(record.ServerName, ServerName);
  WriteField(record.IconPath, IconPath);
  WriteField(record.SpareIconPath, SpareIconPath);
  WriteField(record.SessionId, SessionId);
  WriteField(record.BaseUrl, BaseUrl);
  WriteField(record.WikiName, WikiName);
  record.ReservedFlag = ReservedFlag;
  record.SessionIdInLinks = static_cast<std::uint8_t>(SessionIdInLinks);
  record.AttachmentIcons = static_cast<std::uint8_t>(AttachmentIcons);
  record.Emoticons = static_cast<std::uint8_t>(Emoticons);
  return record;
}

std::string ConvertPage(std::string_view page, const WikiConfig& config, std::string_view cellClass,
                        LinkStyle links) {
  // The converter takes a bool, so any link style other than Underlined is passed as false.
  return wiki::ConvertPage(page, config, cellClass, links == LinkStyle::Underlined);
}

std::string ConvertPage(std::string_view page, const Configuration& config,
                        std::string_view cellClass, LinkStyle links) {
  const WikiConfig record = config.ToRecord();
  return ConvertPage(page, record, CheckNoZero(cellClass, "cellClass"), links);
}

// The settings of a Converter, derived in full when it is made (the table
// texts too), so that converting only reads them.
struct Converter::Settings {
  Settings(const WikiConfig& config, std::string_view cellClassIn, bool underlineLinks)
      : record(config),
        cellClass(cellClassIn.substr(0, cellClassIn.find('\0'))),
        page(record, cellClass, underlineLinks) {
    page.Table();
  }

  conversion::RecordSettings record;
  std::string cellClass;
  conversion::PageSettings page;  // views into the two above
};

Converter::Converter(const WikiConfig& config, std::string_view cellClass, LinkStyle links)
    : settings_(
          std::make_shared<const Settings>(config, cellClass, links == LinkStyle::Underlined)) {}

Converter::Converter(const Configuration& config, std::string_view cellClass, LinkStyle links)
    : Converter(config.ToRecord(), CheckNoZero(cellClass, "cellClass"), links) {}

std::string Converter::Convert(std::string_view page) const {
  return wiki::ConvertPage(page, settings_->page);
}

std::size_t Converter::ConvertInto(std::string_view page, char* output,
                                   std::size_t outputSize) const {
  return wiki::ConvertPageInto(page, settings_->page, output, outputSize);
}

}  // namespace pellora
