// Pellora command-line program: the configuration record's fields by name,
// and the configuration file that sets them.
//
// A configuration file holds one setting per line, "key = value", with the
// keys named after the record's fields (server-name, icon-path, ...). Blank
// lines and lines whose first non-blank character is "#" are skipped. The
// value runs from the first to the last non-blank character after the "=";
// written in double quotes it may hold blanks at its ends and the escapes
// \" \\ and \xHH (any byte). Text fields take at most their size in bytes.
// A text ends at its first zero byte (\x00); what a value holds after it is
// stored after the terminator, where the converter does not look, as a
// record handed over by a host may have it. The four byte fields take a number 0-255 or a name: off
// and on (0 and 1) for reserved-flag, session-id-in-links and emoticons; none, after and before (0,
// 1, 2) for attachment-icons. A key given twice keeps its last value.
#ifndef PELLORA_TOOLS_CONFIG_FILE_H
#define PELLORA_TOOLS_CONFIG_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/pellora.h"

namespace pellora::tool {

struct ByteName {
  std::string_view name;
  std::uint8_t value;
};

// One field of WikiConfig.
struct RecordField {
  std::string_view key;     // the config-file key and command-line option name
  std::string_view member;  // the member of WikiConfig, "ServerName"
  std::size_t offset;
  std::size_t size;               // 1 for a byte field
  std::vector<ByteName> names;    // byte fields: the names of values; empty for text
  std::string_view argumentName;  // "NAME", "PATH", ...
  std::string_view help;

  bool IsByte() const { return size == 1; }
};

// Every field of the record, in record order.
const std::vector<RecordField>& RecordFields();

// The field with that key, or null.
const RecordField* FindRecordField(std::string_view key);

// A field's value as a config file writes it: a text up to its first zero
// byte (raw bytes), or a byte's name, or its number when it has none.
std::string FieldValue(const WikiConfig& config, const RecordField& field);

// Sets a field from a value (Windows-1252 bytes for a text field, the text
// up to a zero byte, then what the field holds after its terminator; the
// rest of the field is zero). Returns an error message that calls the field
// shownName, or the empty text.
std::string SetField(WikiConfig& config, const RecordField& field, std::string_view value,
                     std::string_view shownName);

// The names a byte field takes, "off, on", for messages and help.
std::string NameList(const RecordField& field);

// One "key = value" line of a configuration file, parsed.
struct ConfigLine {
  std::size_t lineNumber;
  const RecordField* field;
  std::string value;  // unquoted and unescaped
};

// Parses a configuration file, Windows-1252 text (the program converts a
// UTF-8 file first, so that \xHH always stands for a byte of the record). On
// a malformed line sets error to "line N: ..." and returns what came before.
std::vector<ConfigLine> ParseConfigFile(std::string_view text, std::string& error);

// The configuration as a configuration file, every field on one line and
// text values quoted and escaped, so that reading it back gives the same
// 644 bytes: a text field is written up to its last non-zero byte, so that
// bytes after its terminator follow a \x00. Control bytes and the five bytes
// Windows-1252 leaves undefined are written as \xHH.
std::string FormatConfigFile(const WikiConfig& config);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_CONFIG_FILE_H
