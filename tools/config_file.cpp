// Pellora command-line program: the configuration record's fields by name,
// and the configuration file that sets them.
#include "config_file.h"

#include <cstddef>
#include <cstring>

namespace pellora::tool {

namespace {

const std::vector<ByteName> kSwitchNames = {{"off", 0}, {"on", 1}};
const std::vector<ByteName> kIconPlaces = {{"none", 0}, {"after", 1}, {"before", 2}};

#define PELLORA_FIELD(member) #member, offsetof(WikiConfig, member), sizeof(WikiConfig::member)

// Carriage return counts as blank because ParseConfigFile splits at the newline alone; Trim then
// drops what a CRLF line ending leaves behind.
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted value without its quotes, escapes resolved; false when malformed.
bool Unquote(std::string_view quoted, std::string& value, std::string& error) {
  // The length test comes first in importance: a lone quote is both front and back, and without
  // the test the size less 2 below would wrap around.
  if (quoted.size() < 2 || quoted.back() != '"') {
    error = "missing closing quote";
    return false;
  }
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"') {
      error = "quote inside a quoted value (write \\\")";
      return false;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // The last quote was already taken as the closing one, so a value ending in an escaped quote
    // with no quote after it leaves its backslash last in the body and is refused here.
    if (i + 1 >= body.size()) {
      error = "backslash at the end of a quoted value";
      return false;
    }
    const char escaped = body[++i];
    if (escaped == '"' || escaped == '\\') {
      value += escaped;
    } else if (escaped == 'x' && i + 2 < body.size() && HexDigit(body[i + 1]) >= 0 &&
               HexDigit(body[i + 2]) >= 0) {
      // Exactly two digits are taken: \x414 gives 4 * 16 + 1 = 65, the letter A, followed by an
      // ordinary 4.
      value += static_cast<char>(HexDigit(body[i + 1]) * 16 + HexDigit(body[i + 2]));
      i += 2;
    } else {
      error = std::string("unknown escape \\") + escaped + " (use \\\", \\\\ or \\xHH)";
      return false;
    }
  }
  return true;
}

// A text field's bytes as a configuration file keeps them: the text, and
// after its terminator whatever the field holds up to its last non-zero
// byte, so that setting the field from them gives back every byte.
std::string_view StoredText(const WikiConfig& config, const RecordField& field) {
  const char* bytes = reinterpret_cast<const char*>(&config) + field.offset;
  // Only trailing zeros are dropped, since SetField clears the field before copying. A field
  // holding a, b, 0, c, 0, 0 gives four bytes here, while FieldValue stops at the first zero and
  // gives "ab".
  std::size_t length = field.size;
  while (length > 0 && bytes[length - 1] == '\0') --length;
  return std::string_view(bytes, length);
}

// The parameter is unsigned so that bytes from 0x80 up do not pass as less than 0x20. Newlines
// must be escaped, because ParseConfigFile splits lines before it looks at quotes.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the pointers
// FindRecordField hands out, and those kept in each ConfigLine, stay valid. Its order is also the
// order of the lines FormatConfigFile writes.
const std::vector<RecordField>& RecordFields() {
  static const std::vector<RecordField> fields = {
      {"server-name",
       PELLORA_FIELD(ServerName),
       {},
       "NAME",
       "the own server: links to it carry the session identifier, \"[/path]\" links point at "
       "it, and it is the key of session identifiers"},
      {"icon-path",
       PELLORA_FIELD(IconPath),
       {},
       "PATH",
       "put in front of every icon and emoticon image name"},
      {"spare-icon-path", PELLORA_FIELD(SpareIconPath), {}, "PATH", "carried in the record only"},
      {"session-id",
       PELLORA_FIELD(SessionId),
       {},
       "ID",
       "session identifier appended to links to the own server after \"&SessionID=\""},
      {"base-url", PELLORA_FIELD(BaseUrl), {}, "URL", "carried in the record only"},
      {"wiki-name", PELLORA_FIELD(WikiName), {}, "NAME", "carried in the record only"},
      {"reserved-flag", PELLORA_FIELD(ReservedFlag), kSwitchNames, "BYTE",
       "carried in the record only"},
      {"session-id-in-links", PELLORA_FIELD(SessionIdInLinks), kSwitchNames, "BYTE",
       "on (1): bracketed links to the own server carry the session identifier too"},
      {"attachment-icons", PELLORA_FIELD(AttachmentIcons), kIconPlaces, "WHERE",
       "file-type icons of bracketed links: none, after the link text or before it"},
      {"emoticons", PELLORA_FIELD(Emoticons), kSwitchNames, "BYTE",
       "on (1): emoticon codes become images; any other value leaves them text"},
  };
  return fields;
}

#undef PELLORA_FIELD

const RecordField* FindRecordField(std::string_view key) {
  for (const RecordField& field : RecordFields()) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

std::string NameList(const RecordField& field) {
  std::string list;
  for (const ByteName& name : field.names) {
    if (!list.empty()) list += ", ";
    list += name.name;
  }
  return list;
}

std::string FieldValue(const WikiConfig& config, const RecordField& field) {
  const char* bytes = reinterpret_cast<const char*>(&config) + field.offset;
  if (field.IsByte()) {
    const auto value = static_cast<std::uint8_t>(*bytes);
    for (const ByteName& name : field.names) {
      if (name.value == value) return std::string(name.name);
    }
    return std::to_string(value);
  }
  // Text that fills the whole field has no terminator, so the search is bounded by the field size
  // and the full size is used when no zero is found.
  const void* zero = std::memchr(bytes, 0, field.size);
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : field.size;
  return std::string(bytes, length);
}

// Returns an empty string on success, else the message, with the record left unchanged. The value
// must not be a view into the field being set, which is cleared before the copy.
std::string SetField(WikiConfig& config, const RecordField& field, std::string_view value,
                     std::string_view shownName) {
  const std::string shown(shownName);
  char* bytes = reinterpret_cast<char*>(&config) + field.offset;
  if (field.IsByte()) {
    for (const ByteName& name : field.names) {
      if (name.name == value) {
        *bytes = static_cast<char>(name.value);
        return {};
      }
    }
    unsigned number = 0;
    // At most three digits count, so 007 is 7 and 256 fails the range test below. For longer or
    // non-digit values the sum may wrap, but isNumber is already false and the sum is not used.
    bool isNumber = !value.empty() && value.size() <= 3;
    for (char c : value) {
      isNumber = isNumber && c >= '0' && c <= '9';
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (!isNumber || number > 255) {
      return "invalid value '" + std::string(value) + "' for " + shown + " (" + NameList(field) +
             " or a number 0-255)";
    }
    *bytes = static_cast<char>(number);
    return {};
  }
  if (value.size() > field.size) {
    return "value of " + shown + " is longer than " + std::to_string(field.size) + " bytes";
  }
  // Clearing first keeps the tail of a longer old value from surviving behind a shorter new one.
  std::memset(bytes, 0, field.size);
  std::memcpy(bytes, value.data(), value.size());
  return {};
}

// Stops at the first bad line, returning the lines before it with error set. error is not cleared
// here, so it must be empty beforehand to tell success from failure. Repeated keys are all kept,
// in file order, and values are not yet checked against their fields.
std::vector<ConfigLine> ParseConfigFile(std::string_view text, std::string& error) {
  std::vector<ConfigLine> lines;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without a newline needs its own case: npos + 1 is 0, which would remove nothing
    // and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;

    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // The first equals sign divides the line, so a value may contain more of them.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = where + "expected key = value";
      return lines;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    const RecordField* field = FindRecordField(key);
    if (!field) {
      error = where + "unknown key '" + std::string(key) + "'";
      return lines;
    }
    const std::string_view raw = Trim(line.substr(equals + 1));
    std::string value;
    // Outside quotes a backslash is an ordinary character and a # after the value belongs to it;
    // blanks at either end survive only inside quotes.
    if (!raw.empty() && raw.front() == '"') {
      std::string problem;
      if (!Unquote(raw, value, problem)) {
        error = where + problem;
        return lines;
      }
    } else {
      value = std::string(raw);
    }
    lines.push_back({lineNumber, field, std::move(value)});
  }
  return lines;
}

std::string FormatConfigFile(const WikiConfig& config) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const RecordField& field : RecordFields()) {
    out += field.key;
    out += " = ";
    if (field.IsByte()) {
      out += FieldValue(config, field);
    } else {
      // Text is quoted even when plain, so that Trim cannot take blanks at its ends when the file
      // is read back.
      out += '"';
      for (char c : StoredText(config, field)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (NeedsEscape(byte)) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

}  // namespace pellora::tool
