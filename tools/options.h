// Pellora command-line program: every command's options, in one table.
//
// Commands() is the one description of the program's command line: for each
// command its usage lines, what it does, its options (names, argument, default,
// help text, accepted values, the options it needs or that take its effect
// away) and the paragraphs after the options; and the exit statuses. The
// parser reads it, and so do the help texts, the manual page, the bash
// completion script, the JSON description and the tests, so that none can
// disagree with what the program accepts.
//
// The JSON description (pellora-options.json, written next to the program by
// the build) is the table for programs outside C++. Its format, version 1:
//
//   { "format": "pellora-options", "version": 1, "program": "pellora",
//     "programVersion": "1.0.1.7",
//     "commands": [                  // "pellora" first: the program's own
//       { "name": "wiki", "usage": ["pellora wiki [OPTION]... [FILE]", ...],
//         "summary": "...", "description": "...", "notes": ["...", ...],
//         "oneRequired": ["--key", ...],   // exactly one of these is needed
//         "options": [
//           { "long": "--attachment-icons", "short": null,  // or "-q"
//             "argument": "required",     // "none", "required", "optional"
//             "metavar": "WHERE",         // null without an argument
//             "type": "byte",             // "flag", "text", "file",
//                                         // "directory", "byte", "choice",
//                                         // "count", "environment"
//             "default": "none", "help": "...",
//             "field": "AttachmentIcons", // member of WikiConfig and of
//                                         // pellora::Configuration, or null
//             "configKey": "attachment-icons",  // configuration-file key, or null
//             "parameter": null,          // or the conversion's parameter
//                                         // ("CellClass", "UnderlineLinks")
//             "maxBytes": null,           // text fields: at most this many
//                                         // bytes, as Windows-1252
//             "values": [{"name": "none", "value": 0}, ...],  // names taken
//             "range": [0, 255],          // numbers taken, or null
//             "alone": null,              // the value of the option given
//                                         // without one ("on"), or null
//             "once": false,              // true: given twice is an error
//             "needs": [],                // without one of these it has no
//                                         // effect: a usage error
//             "conflicts": [] } ] } ],    // beside any of these, the same
//     "exitStatus": [ { "code": 0, "label": "0", "meaning": "success",
//                       "commands": ["pellora", "wiki", ...] }, ... ] }
//                       // "label" "128+N" for a code of 128 and above
//
// Texts are UTF-8. A value of a "byte" option is one of "values" by name or a
// number in "range"; of a "choice" option one of "values" by name; of a
// "count" option a decimal number in "range".
#ifndef PELLORA_TOOLS_OPTIONS_H
#define PELLORA_TOOLS_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::tool {

struct RecordField;

using Arguments = std::vector<std::string>;

enum class Argument {
  kNone,      // --name
  kRequired,  // --name VALUE, --name=VALUE, -n VALUE or -nVALUE
  kOptional,  // --name or --name=VALUE (never the next argument)
};

// What an option's value is, for its checks and for completion.
enum class ValueKind {
  kFlag,         // no value
  kText,         // any text
  kFile,         // a file name
  kDirectory,    // a directory name
  kByte,         // a record byte: a name of values or a number in range
  kChoice,       // a name of values
  kCount,        // a decimal number in range
  kEnvironment,  // the name of an environment variable
};

// What the command does with an option.
enum class OptionId {
  kHelp,
  kVersion,
  kConfig,
  kRecord,
  kWriteRecord,
  kPrintConfig,
  kField,  // one field of the record: OptionRow::field
  kCellClass,
  kUnderlineLinks,
  kEncoding,
  kPage,
  kTitle,
  kOutput,
  kOutDir,
  kJobs,
  kQuiet,
  kSync,
  kKey,
  kKeyFile,
  kKeyEnv,
  kServerName,
};

struct ValueName {
  std::string name;
  int value;
};

struct OptionRow {
  OptionId id;
  std::string name;  // long name without the dashes
  char shortName;    // 0 for none
  Argument argument;
  std::string argumentName;  // "NAME"; empty without an argument
  ValueKind kind;
  std::string defaultText;  // shown as "(default: ...)"; empty for none shown
  std::string help;
  const RecordField* field = nullptr;  // kField: the record field it sets
  std::string parameter;               // the conversion's parameter it sets
  std::vector<ValueName> values;       // names taken (kByte, kChoice)
  long minimum = 0;                    // numbers taken (kByte, kCount)
  long maximum = -1;                   // below minimum: none
  std::string alone;                   // kOptional: the value when given alone
  bool once = false;                   // given twice: a usage error
  std::vector<OptionId> needs;         // no effect without one of these
  std::vector<OptionId> conflicts;     // no effect beside any of these

  bool TakesNumbers() const { return maximum >= minimum; }
};

struct ExitStatus {
  int code;  // 128 for "128 + N"
  std::string meaning;
  std::vector<std::string> commands;  // the commands that can end with it
  std::string label;                  // how the code is shown, when not as its number

  std::string Shown() const { return label.empty() ? std::to_string(code) : label; }
};

struct CommandEntry {
  std::string name;                // "pellora" for the program's own options
  std::vector<std::string> usage;  // whole lines, "pellora wiki [OPTION]... [FILE]"
  std::string summary;             // one line, for the list of commands
  std::string description;         // the paragraph under the usage lines
  std::vector<OptionRow> options;
  std::vector<std::string> notes;     // paragraphs after the options
  std::vector<OptionId> oneRequired;  // exactly one of these must be given
};

// Every command, the program's own options ("pellora") first.
const std::vector<CommandEntry>& Commands();

// The command of that name; it must exist.
const CommandEntry& FindCommand(std::string_view name);

// Every exit status of the program.
const std::vector<ExitStatus>& ExitStatuses();

// The row of id in command, or null; for kField the first field row.
const OptionRow* FindOption(const CommandEntry& command, OptionId id);

// One option as given on the command line.
struct GivenOption {
  const OptionRow* row;
  std::optional<std::string> value;  // absent for an option given alone
};

// The outcome of parsing a command line.
struct ParseResult {
  std::vector<GivenOption> given;  // in command-line order
  Arguments positional;            // operands, in order
  bool help = false;               // --help was given
  std::string error;               // non-empty: a usage error
};

// Parses args[first...] against command's options and checks each value
// against its row (names, range, once). "--" ends the options; "-", and an
// argument that starts with "-" and a digit (a negative number), are
// operands.
ParseResult ParseOptions(const Arguments& args, std::size_t first, const CommandEntry& command);

// What is wrong with the combination of options given, from the table: an
// option without one it needs, an option beside one that takes its effect
// away, none or two of the options of which one is required. Empty when
// nothing is.
std::string CheckCombination(const CommandEntry& command, const std::vector<GivenOption>& given);

// Whether id was given.
bool Given(const std::vector<GivenOption>& given, OptionId id);

// "--name" of a row.
std::string LongName(const OptionRow& row);

// The names a row takes and its numbers, "off, on or a number 0-255".
std::string AcceptedValues(const OptionRow& row);

// Lays out text in lines of at most width characters, each after indent
// spaces; a word longer than a line stands alone.
std::string WrapText(const std::string& text, std::size_t indent, std::size_t width);

// One option's help entry: its names and argument, then the help text and
// the default, wrapped into the column beside them.
std::string FormatOptionHelp(const OptionRow& row);

// "Options:" and every option's entry.
std::string FormatOptions(const std::vector<OptionRow>& rows);

// The whole help text of a command: usage, description, options, notes,
// exit statuses.
std::string CommandHelp(const CommandEntry& command);

// The generated descriptions of the table (option_docs.cpp).
std::string OptionsJson(std::string_view programVersion);
std::string ManualPage(std::string_view programVersion);
std::string BashCompletion();

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_OPTIONS_H
