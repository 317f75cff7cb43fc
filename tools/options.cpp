// Pellora command-line program: the table of every command's options, its
// parser and the help texts it gives.
#include "options.h"

#include <algorithm>
#include <utility>

#include "config_file.h"
#include "pellora/pellora.hpp"

namespace pellora::tool {

namespace {

// Builds one table of commands, each with its option rows, and takes the parsing of the command
// line, the checks and the help texts from it. The row and command builders run once, on the first
// call of Commands(). ParseOptions then matches arguments against a command's rows and records
// pointers to those rows with their values. CheckCombination works on that record and must be
// called separately, after a parse without error. The help functions read the same rows, so a
// changed row changes parsing and help together.
constexpr std::size_t kLineWidth = 79;
constexpr std::size_t kHelpColumn = 28;
constexpr long kMostJobs = 1024;

// Rows that matter only when a page is converted list these two as conflicts, because with either
// of them no page is converted. The vector is filled during static initialization and copied into
// the rows by WikiCommand, so Commands() must not be called first from a static initializer in
// another source file.
const std::vector<OptionId> kNotConverting = {OptionId::kWriteRecord, OptionId::kPrintConfig};

// Fills what every option has; callers set once, needs, conflicts, values and the range on the
// returned row. A shortName of 0 means there is no short form. The default text is only for
// display: the parser never adds an option that was not given.
OptionRow Row(OptionId id, std::string name, char shortName, std::string argumentName,
              ValueKind kind, std::string defaultText, std::string help) {
  OptionRow row;
  row.id = id;
  row.name = std::move(name);
  row.shortName = shortName;
  // The argument follows from the kind: a flag takes none, all other kinds require one. FieldRow
  // later loosens this to optional for switches.
  row.argument = kind == ValueKind::kFlag ? Argument::kNone : Argument::kRequired;
  row.argumentName = std::move(argumentName);
  row.kind = kind;
  row.defaultText = std::move(defaultText);
  row.help = std::move(help);
  return row;
}

OptionRow HelpRow(std::string help) {
  return Row(OptionId::kHelp, "help", 'h', "", ValueKind::kFlag, "", std::move(help));
}

// Marks a row the parser refuses the second time. Rows without the mark may be repeated, and each
// occurrence is recorded in the order given.
OptionRow Once(OptionRow row) {
  row.once = true;
  return row;
}

// --encoding of the encrypt, decrypt and session commands.
OptionRow CryptEncodingRow(std::string help) {
  OptionRow row = Row(OptionId::kEncoding, "encoding", 0, "ENCODING", ValueKind::kChoice, "utf-8",
                      std::move(help) + ": utf-8 or windows-1252");
  // CheckValue compares these names exactly, so UTF-8 in capitals does not match. The list must
  // agree with the help text above, which spells the names out by hand.
  row.values = {{"utf-8", 0}, {"windows-1252", 1}};
  return row;
}

// How --encoding utf-8 takes the texts of encrypt, decrypt and session.
const char kCryptEncodingNote[] =
    "With --encoding utf-8 the texts are turned into Windows-1252 with the library's mapping, as "
    "every surface of the library turns them; a character Windows-1252 lacks is refused, since a "
    "numeric reference would mean nothing inside a ciphertext. With --encoding windows-1252 bytes "
    "pass through unchanged.";

// The option that sets one field of the record; its default is the field's
// value in defaults. A byte field that is a switch may be given alone, for on.
OptionRow FieldRow(const RecordField& field, const WikiConfig& defaults) {
  std::string defaultText = FieldValue(defaults, field);
  // An empty default text makes the help leave out the "(default: ...)" part, so an empty field is
  // named in words instead.
  if (defaultText.empty()) defaultText = "empty";
  // Every record field gets the same id, kField. FindOption and Given therefore cannot tell one
  // field from another; row.field, or the address of the row, does that.
  OptionRow row = Row(OptionId::kField, std::string(field.key), 0, std::string(field.argumentName),
                      field.IsByte() ? ValueKind::kByte : ValueKind::kText, defaultText,
                      std::string(field.help));
  // Only the address is kept, so the field passed in must outlive the row.
  row.field = &field;
  if (field.IsByte()) {
    for (const ByteName& name : field.names)
      row.values.push_back({std::string(name.name), name.value});
    row.minimum = 0;
    row.maximum = 255;
    // A switch is recognised by having exactly two names, the second being "on". reserved-flag is
    // kept out by name and always needs a value.
    const bool isSwitch = field.names.size() == 2 && field.names[1].name == "on";
    if (isSwitch && field.key != "reserved-flag") {
      // With an optional argument the value must be joined by an equals sign: in "--NAME off" the
      // word off becomes a positional argument. When the option stands alone the parser records no
      // value; it does not put "on" in its place.
      row.argument = Argument::kOptional;
      row.alone = "on";
      row.help += "; alone: on";
    }
    // AcceptedValues reads the names and the range, so both must be set before this line. Names
    // off and on with the range 0-255 give "off, on or a number 0-255".
    row.help += "; " + AcceptedValues(row);
  }
  return row;
}

CommandEntry ProgramCommand() {
  CommandEntry c;
  c.name = "pellora";
  c.usage = {"pellora COMMAND [OPTION]... [ARGUMENT]...", "pellora --help | --version"};
  c.summary = "wiki pages to HTML, text encryption and session identifiers";
  c.description =
      "Convert pages of Pellora wiki markup to HTML, encrypt and decrypt texts with AES-128 "
      "into hexadecimal text, and encrypt and decrypt session identifiers, with the Pellora "
      "library.";
  c.options = {
      HelpRow("show this help"),
      Row(OptionId::kVersion, "version", 'V', "", ValueKind::kFlag, "",
          "show the release version, then the file and product versions of Pellora2.dll"),
  };
  c.notes = {"Run 'pellora COMMAND --help' for a command's options."};
  return c;
}

// The order in which rows are added here is the order in which the help lists them.
CommandEntry WikiCommand() {
  CommandEntry c;
  c.name = "wiki";
  c.usage = {"pellora wiki [OPTION]... [FILE]", "pellora wiki --out-dir DIR [OPTION]... FILE..."};
  c.summary = "convert wiki pages to HTML";
  c.description =
      "Convert the wiki page in FILE (or standard input when FILE is absent or -) to HTML on "
      "standard output (or into the file given by --output), or many pages into files under "
      "DIR.";
  std::vector<OptionRow>& o = c.options;
  o.push_back(Once(Row(OptionId::kConfig, "config", 0, "FILE", ValueKind::kFile, "none",
                       "read settings from a configuration file (see below)")));
  o.push_back(
      Once(Row(OptionId::kRecord, "record", 0, "FILE", ValueKind::kFile, "the library's defaults",
               "start from the 644-byte configuration record in FILE, as InitWikiPage "
               "takes it")));
  o.push_back(Once(Row(OptionId::kWriteRecord, "write-record", 0, "FILE", ValueKind::kFile, "none",
                       "write the configuration record to FILE (- for standard output) instead "
                       "of converting a page")));
  o.push_back(Row(OptionId::kPrintConfig, "print-config", 0, "", ValueKind::kFlag, "off",
                  "print the configuration as a configuration file instead of converting a "
                  "page"));
  // The defaults shown in the help are read from a record the library fills, so they need no copy
  // in this table.
  const WikiConfig defaults = Configuration().ToRecord();
  for (const RecordField& field : RecordFields()) o.push_back(FieldRow(field, defaults));

  OptionRow cellClass = Row(OptionId::kCellClass, "cell-class", 0, "CLASS", ValueKind::kText,
                            "empty", "class attribute of every table cell, written unescaped");
  cellClass.parameter = "CellClass";
  cellClass.conflicts = kNotConverting;
  o.push_back(cellClass);
  OptionRow underline = Row(OptionId::kUnderlineLinks, "underline-links", 0, "", ValueKind::kFlag,
                            "off", "links become underlined text without anchors");
  underline.parameter = "UnderlineLinks";
  underline.conflicts = kNotConverting;
  o.push_back(underline);
  OptionRow encoding =
      Row(OptionId::kEncoding, "encoding", 0, "ENCODING", ValueKind::kChoice, "utf-8",
          "encoding of the page, the option values, the configuration file and "
          "the output: utf-8 or windows-1252");
  encoding.values = {{"utf-8", 0}, {"windows-1252", 1}};
  o.push_back(encoding);
  OptionRow page = Row(OptionId::kPage, "page", 0, "", ValueKind::kFlag, "off",
                       "write a whole HTML document with a charset and a small stylesheet, not "
                       "only the fragment");
  page.conflicts = kNotConverting;
  o.push_back(page);
  OptionRow title = Row(OptionId::kTitle, "title", 0, "TEXT", ValueKind::kText,
                        "the FILE name, or \"standard input\"; with --out-dir each page's file "
                        "name",
                        "title of the document with --page");
  // The conflicts of --page need no repeating here: a title needs --page, and --page itself is
  // refused together with --write-record or --print-config.
  title.needs = {OptionId::kPage};
  o.push_back(title);

  OptionRow output =
      Once(Row(OptionId::kOutput, "output", 'o', "FILE", ValueKind::kFile, "standard output",
               "write the HTML to FILE (- for standard output), under a temporary "
               "name renamed over FILE once whole"));
  // A conflict needs to be listed on one side only, since CheckCombination visits every option
  // given. That is why --out-dir does not name --output in turn.
  output.conflicts = {OptionId::kOutDir, OptionId::kWriteRecord, OptionId::kPrintConfig};
  o.push_back(output);
  OptionRow outDir = Once(Row(OptionId::kOutDir, "out-dir", 0, "DIR", ValueKind::kDirectory, "none",
                              "convert every FILE, and every *.wiki file under a directory given "
                              "as FILE, into DIR (see below)"));
  outDir.conflicts = kNotConverting;
  o.push_back(outDir);
  OptionRow jobs = Row(OptionId::kJobs, "jobs", 'j', "N", ValueKind::kCount,
                       "the number of processors", "with --out-dir: convert N pages at a time");
  // CheckValue enforces this range while parsing, so a count outside 1 to 1024 ends the parse with
  // an error.
  jobs.minimum = 1;
  jobs.maximum = kMostJobs;
  jobs.needs = {OptionId::kOutDir};
  o.push_back(jobs);
  OptionRow quiet = Row(OptionId::kQuiet, "quiet", 'q', "", ValueKind::kFlag, "off",
                        "with --out-dir: no progress bar and no summary");
  quiet.needs = {OptionId::kOutDir};
  o.push_back(quiet);
  OptionRow sync = Row(OptionId::kSync, "sync", 0, "", ValueKind::kFlag, "off",
                       "write every output file, and its directory, to the disk before the "
                       "program ends (fsync)");
  // Any one of these is enough. With none of them the message reads "option --sync has no effect
  // without --out-dir, --output or --write-record".
  sync.needs = {OptionId::kOutDir, OptionId::kOutput, OptionId::kWriteRecord};
  o.push_back(sync);
  o.push_back(HelpRow("show this help"));

  c.notes = {
      "The configuration is built from the library's defaults, then --record, then --config, "
      "then the options above in their order.",
      "A configuration file holds \"key = value\" lines; the keys are the option names from "
      "server-name to emoticons, without the dashes. Blank lines and lines that start with # "
      "are skipped. A value may be written in double quotes, with the escapes \\\" \\\\ and "
      "\\xHH (a byte of the record); a text ends at \\x00, and the bytes after it are kept "
      "after its terminator. --print-config writes one that reads back as the same record.",
      "With --encoding utf-8 the page is turned into Windows-1252 for the converter, every "
      "character Windows-1252 lacks written as a reference such as &#937;, and the HTML turned "
      "back into UTF-8; a byte order mark at the start is dropped. Option and configuration "
      "values must be characters of Windows-1252. With --encoding windows-1252 bytes pass "
      "through unchanged.",
      "A page is converted up to its first zero byte, with a warning.",
      "With --out-dir every page is converted, in parallel, under the same configuration into "
      "DIR/PATH.html, where PATH is the page's path relative to the directory walked, or for a "
      "FILE relative to the current directory, less its .wiki ending; a FILE given by an "
      "absolute path or leaving the current directory through .. goes into DIR by its file "
      "name alone. Directories are walked for *.wiki files without following symbolic links. "
      "Two pages with the same output file are a usage error before anything is written; "
      "existing files are overwritten. A page that fails is reported on its own line and the "
      "rest go on; the exit status is the highest any single page would give. A progress bar "
      "(when standard error is a terminal) and a summary go to standard error.",
      "Every file is written under a temporary name in its own directory, .pellora- and 16 "
      "hexadecimal digits and .tmp, and renamed over its final name only when whole; a link in "
      "its place is replaced, never written through. A page that fails leaves its file as it "
      "was. SIGINT, SIGTERM or SIGHUP stops the run between pages, takes the temporaries away "
      "and ends the program with status 128 + the signal's number.",
      "An option that has no effect in the command given (--title without --page, --quiet "
      "without --out-dir, --output with --out-dir, --page with --write-record) is a usage "
      "error.",
  };
  return c;
}

// Shared by encrypt and decrypt. --key may be repeated, while --key-file and --key-env are refused
// a second time.
std::vector<OptionRow> KeyOptions() {
  std::vector<OptionRow> rows;
  rows.push_back(Row(OptionId::kKey, "key", 0, "KEY", ValueKind::kText, "none",
                     "key text; its first 16 bytes count, a shorter key is filled up with zero "
                     "bytes, an empty key is all zeros. Other users of the machine can see it in "
                     "the process list: --key-file or --key-env keep it out of sight"));
  rows.push_back(Once(Row(OptionId::kKeyFile, "key-file", 0, "FILE", ValueKind::kFile, "none",
                          "read the key text from FILE, without one trailing line break (LF or "
                          "CR LF)")));
  rows.push_back(Once(Row(OptionId::kKeyEnv, "key-env", 0, "NAME", ValueKind::kEnvironment, "none",
                          "take the key text from the environment variable NAME")));
  rows.push_back(CryptEncodingRow("encoding of the text, the key and what is printed"));
  rows.push_back(HelpRow("show this help"));
  return rows;
}

// Used as oneRequired, which means exactly one of the three: CheckCombination refuses none as well
// as two different ones.
const std::vector<OptionId> kKeyOptions = {OptionId::kKey, OptionId::kKeyFile, OptionId::kKeyEnv};

CommandEntry EncryptCommand() {
  CommandEntry c;
  c.name = "encrypt";
  c.usage = {"pellora encrypt --key KEY|--key-file FILE|--key-env NAME [TEXT]"};
  c.summary = "encrypt a text under a key, as hexadecimal text";
  c.description =
      "Encrypt TEXT (or standard input) with AES-128 in ECB mode and print the hexadecimal "
      "ciphertext: 8 digits of length, then 32 digits per block.";
  c.options = KeyOptions();
  c.notes = {
      "One of --key, --key-file and --key-env gives the key. Standard input is read when TEXT "
      "is absent; one trailing line break (LF or CR LF) is removed from it.",
      kCryptEncodingNote};
  c.oneRequired = kKeyOptions;
  return c;
}

CommandEntry DecryptCommand() {
  CommandEntry c;
  c.name = "decrypt";
  c.usage = {"pellora decrypt --key KEY|--key-file FILE|--key-env NAME [HEX]"};
  c.summary = "decrypt hexadecimal text under a key";
  c.description =
      "Decrypt a hexadecimal ciphertext (digits of either case) made by 'pellora encrypt' and "
      "print the text.";
  c.options = KeyOptions();
  c.notes = {
      "One of --key, --key-file and --key-env gives the key. Standard input is read when HEX is "
      "absent; one trailing line break (LF or CR LF) is removed from it. A wrong key is not "
      "detected: it gives garbled text.",
      kCryptEncodingNote};
  c.oneRequired = kKeyOptions;
  return c;
}

CommandEntry SessionCommand() {
  CommandEntry c;
  c.name = "session";
  // The words encrypt and decrypt are not options: the parser hands them back as the first
  // positional argument, before the numbers or the hexadecimal text.
  c.usage = {"pellora session encrypt --server-name NAME FIRST SECOND",
             "pellora session decrypt --server-name NAME HEX"};
  c.summary = "encrypt or decrypt a session identifier";
  c.description =
      "Encrypt a session identifier's two 32-bit numbers into the hexadecimal text carried in "
      "URLs, or decrypt such a text and print the two numbers. The key is the server name (its "
      "first 16 bytes).";
  c.options = {
      Row(OptionId::kServerName, "server-name", 0, "NAME", ValueKind::kText, "none, required",
          "the server name the host has configured; the key of the identifier"),
      CryptEncodingRow("encoding of the server name"),
      HelpRow("show this help"),
  };
  c.notes = {
      "Numbers are decimal (or hexadecimal with a 0x prefix). 'decrypt' prints FIRST SECOND, "
      "with -1 for a number it could not recover, and fails when either is -1.",
      kCryptEncodingNote};
  c.oneRequired = {OptionId::kServerName};
  return c;
}

// Names must match in full; abbreviations are not accepted. The result points into the command's
// own rows and is null when no row matches.
const OptionRow* FindLong(const CommandEntry& command, std::string_view name) {
  for (const OptionRow& row : command.options) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const OptionRow* FindShort(const CommandEntry& command, char name) {
  for (const OptionRow& row : command.options) {
    // The test for 0 keeps rows without a short name from matching a zero character.
    if (row.shortName != 0 && row.shortName == name) return &row;
  }
  return nullptr;
}

// A decimal number of at most nine digits, or -1.
long DecimalValue(std::string_view text) {
  // Nine digits at most keep the value at or below 999999999, which fits even a 32-bit long, so
  // the loop cannot overflow. Leading zeros are accepted: 007 gives 7. As no sign is accepted, -1
  // can only mean failure.
  if (text.empty() || text.size() > 9) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "" when the row takes value, or the usage error. Byte fields are checked
// when the record is built (SetField), after the value's encoding.
std::string CheckValue(const OptionRow& row, const std::string& value) {
  // Only choices and counts are checked here. Texts, file names and the other kinds pass as they
  // are, even when empty.
  if (row.kind != ValueKind::kChoice && row.kind != ValueKind::kCount) return {};
  for (const ValueName& name : row.values) {
    if (name.name == value) return {};
  }
  if (row.TakesNumbers()) {
    const long number = DecimalValue(value);
    // A text that is no number arrives as -1 and fails against a minimum of 0 or more. For --jobs
    // 0 the number is below 1, and the error reads "invalid value '0' for --jobs (a number
    // 1-1024)".
    if (number >= row.minimum && number <= row.maximum) return {};
  }
  return "invalid value '" + value + "' for " + LongName(row) + " (" + AcceptedValues(row) + ")";
}

// "--a", "--a or --b", "--a, --b or --c".
std::string NameAlternatives(const CommandEntry& command, const std::vector<OptionId>& ids,
                             const char* last) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The last joint takes the caller's word and earlier ones a comma: the three key options with
    // " and " give "--key, --key-file and --key-env".
    if (i > 0) text += i + 1 == ids.size() ? last : ", ";
    // The result of FindOption is used without a null test, so every id in needs, conflicts and
    // oneRequired must belong to a row of the same command.
    text += LongName(*FindOption(command, ids[i]));
  }
  return text;
}

}  // namespace

const std::vector<CommandEntry>& Commands() {
  // Built on the first call and unchanged afterwards, so pointers to rows and entries stay valid
  // while the program runs; the parse result and CommandHelp depend on that. The program's own
  // entry must stay first, because FindCommand falls back to it.
  static const std::vector<CommandEntry> commands = {
      ProgramCommand(), WikiCommand(), EncryptCommand(), DecryptCommand(), SessionCommand()};
  return commands;
}

// An unknown name gives the program's own entry, not an error. A caller that must tell the two
// apart has to compare the name of the entry returned.
const CommandEntry& FindCommand(std::string_view name) {
  for (const CommandEntry& command : Commands()) {
    if (command.name == name) return command;
  }
  return Commands().front();
}

const std::vector<ExitStatus>& ExitStatuses() {
  // The command names decide whose help shows a status, and must be spelled as in the table. The
  // manual page adds an "only" remark when a list is shorter than Commands(), so a new command has
  // to be added to every status that holds for all.
  static const std::vector<ExitStatus> statuses = {
      {0, "success", {"pellora", "wiki", "encrypt", "decrypt", "session"}, ""},
      {1,
       "usage error: an unknown command or option, a missing or invalid value, an option that "
       "has no effect in the command given or options that exclude each other, a malformed "
       "configuration file",
       {"pellora", "wiki", "encrypt", "decrypt", "session"},
       ""},
      {2,
       "a file (standard input and output included) cannot be read or written, a record file "
       "is not 644 bytes, an encryption or session operation failed, or the program ran out of "
       "memory",
       {"pellora", "wiki", "encrypt", "decrypt", "session"},
       ""},
      {3,
       "the page is not valid UTF-8 (pellora wiki --encoding utf-8), or the text to encrypt is "
       "not or holds a character Windows-1252 lacks (pellora encrypt --encoding utf-8)",
       {"pellora", "wiki", "encrypt"},
       ""},
      {128,
       "stopped by signal N (SIGINT 130, SIGTERM 143, SIGHUP 129) while writing files; no file "
       "was left part written",
       {"pellora", "wiki"},
       "128+N"},
  };
  return statuses;
}

// Gives the first row with this id, or null when the command has none.
const OptionRow* FindOption(const CommandEntry& command, OptionId id) {
  for (const OptionRow& row : command.options) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

std::string LongName(const OptionRow& row) { return "--" + row.name; }

std::string AcceptedValues(const OptionRow& row) {
  std::string list;
  for (const ValueName& name : row.values) {
    if (!list.empty()) list += ", ";
    list += name.name;
  }
  if (row.TakesNumbers()) {
    if (!list.empty()) list += " or ";
    list += "a number " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum);
  }
  return list;
}

// Stops at the first error and returns with result.error set; what was gathered until then stays
// in the result. Options and positional arguments may be mixed, and both lists keep the order of
// the command line.
ParseResult ParseOptions(const Arguments& args, std::size_t first, const CommandEntry& command) {
  ParseResult result;
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A dash followed by a digit is a number, so "pellora session encrypt --server-name NAME 5 -1"
    // takes -1 as its second number. It follows that no short option can be a digit.
    const bool negativeNumber = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
    // The size test lets an empty argument and a single "-", which stands for a standard stream,
    // through as positional.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || negativeNumber) {
      result.positional.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped; a later one is positional, like everything after it.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionRow* row = nullptr;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      // The first equals sign divides name and value. In "--title=a=b" it is at index 7, so the
      // name is the 5 characters from index 2, "title", and the value is "a=b". "--title=" gives
      // an empty value, which is not the same as none.
      const std::size_t equals = arg.find('=');
      row = FindLong(command,
                     arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) value = arg.substr(equals + 1);
    } else {
      row = FindShort(command, arg[1]);
      // -jN: the value joined to a short option that takes one.
      if (row && arg.size() > 2) {
        if (row->argument == Argument::kRequired) {
          value = arg.substr(2);
        } else {
          // Flags cannot be bundled: "-qj" is reported as an unknown option, not read as -q and
          // -j.
          row = nullptr;
        }
      }
    }
    if (!row) {
      result.error = "unknown option " + arg;
      return result;
    }
    const std::string shown = LongName(*row);
    if (row->argument == Argument::kNone && value) {
      result.error = "option " + shown + " takes no value";
      return result;
    }
    if (row->argument == Argument::kRequired && !value) {
      if (i + 1 >= args.size()) {
        result.error = "option " + shown + " needs a value";
        return result;
      }
      // The next argument is taken whatever it looks like, so "--title --page" sets the title to
      // "--page". Moving i on keeps the loop from reading the value again as an argument.
      value = args[++i];
    }
    if (value) {
      result.error = CheckValue(*row, *value);
      if (!result.error.empty()) return result;
    }
    // Rows are compared by address and not by id, since all record fields share one id.
    if (row->once && std::any_of(result.given.begin(), result.given.end(),
                                 [row](const GivenOption& g) { return g.row == row; })) {
      result.error = "option " + shown + " given twice";
      return result;
    }
    // Parsing goes on after --help, so a result can hold both help and an error from a later
    // argument; the caller decides which comes first.
    if (row->id == OptionId::kHelp) result.help = true;
    // The value stays unset for a flag and for an optional argument left out.
    result.given.push_back({row, std::move(value)});
  }
  return result;
}

bool Given(const std::vector<GivenOption>& given, OptionId id) {
  return std::any_of(given.begin(), given.end(),
                     [id](const GivenOption& g) { return g.row->id == id; });
}

// Reports the first complaint in the order the options were given, then looks at the required
// ones. It makes no exception for --help: "encrypt --help" alone would be reported as missing a
// key, so the caller has to deal with result.help before calling this.
std::string CheckCombination(const CommandEntry& command, const std::vector<GivenOption>& given) {
  for (const GivenOption& option : given) {
    const OptionRow& row = *option.row;
    // The test for an empty list is needed because none_of is true for an empty range, which would
    // refuse every option that needs nothing.
    if (!row.needs.empty() && std::none_of(row.needs.begin(), row.needs.end(),
                                           [&given](OptionId id) { return Given(given, id); })) {
      return "option " + LongName(row) + " has no effect without " +
             NameAlternatives(command, row.needs, " or ");
    }
    for (OptionId id : row.conflicts) {
      if (Given(given, id)) {
        return "option " + LongName(row) + " has no effect with " +
               LongName(*FindOption(command, id));
      }
    }
  }
  if (!command.oneRequired.empty()) {
    // Counts different options, not occurrences, so --key given twice counts as one.
    const auto count = std::count_if(command.oneRequired.begin(), command.oneRequired.end(),
                                     [&given](OptionId id) { return Given(given, id); });
    if (count == 0) {
      // For the key options this gives "missing --key (or --key-file or --key-env)"; with a single
      // required option the part in brackets is left out.
      std::string text = "missing " + LongName(*FindOption(command, command.oneRequired[0]));
      if (command.oneRequired.size() > 1) {
        const std::vector<OptionId> others(command.oneRequired.begin() + 1,
                                           command.oneRequired.end());
        text += " (or " + NameAlternatives(command, others, " or ") + ")";
      }
      return text;
    }
    if (count > 1) {
      return "only one of " + NameAlternatives(command, command.oneRequired, " and ") +
             " may be given";
    }
  }
  return {};
}

// Fills lines greedily, each indented and ended by a line break. Runs of spaces shrink to one, and
// a word too long for the width gets its own line uncut. An empty text gives an empty string,
// without a line break. Lengths are counted in bytes.
std::string WrapText(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out;
  std::string line;
  std::size_t at = 0;
  const auto flush = [&] {
    out.append(indent, ' ');
    out += line;
    out += '\n';
    line.clear();
  };
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::size_t end = space == std::string::npos ? text.size() : space;
    const std::string word = text.substr(at, end - at);
    // After the last word this is one past the end of the text, which ends the loop.
    at = end + 1;
    if (word.empty()) continue;
    // The width includes the indent and the joining space. At indent 28 and width 79 a line holds
    // 51 bytes: after 40 bytes a word of 10 still fits, and one of 11 starts a new line.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) flush();
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) flush();
  return out;
}

std::string FormatOptionHelp(const OptionRow& row) {
  // Both forms are six characters wide, so long names line up whether or not there is a short one.
  std::string names = row.shortName != 0 ? std::string("  -") + row.shortName + ", " : "      ";
  names += LongName(row);
  if (row.argument == Argument::kRequired) names += " " + row.argumentName;
  if (row.argument == Argument::kOptional) names += "[=" + row.argumentName + "]";

  std::string text = row.help;
  if (!row.defaultText.empty()) text += " (default: " + row.defaultText + ")";
  std::string wrapped = WrapText(text, kHelpColumn, kLineWidth);
  // Names of up to 26 characters leave at least two blanks before column 28. Cutting names.size()
  // characters off the wrapped text removes only indent: "  -h, --help" is 12 long, so 16 blanks
  // remain. The row must have some help or default text, as substr on a shorter, empty result
  // would throw. Longer names get a line of their own.
  if (names.size() + 2 <= kHelpColumn) {
    // The first help line goes beside the names.
    return names + wrapped.substr(names.size());
  }
  return names + "\n" + wrapped;
}

std::string FormatOptions(const std::vector<OptionRow>& rows) {
  std::string out = "Options:\n";
  for (const OptionRow& row : rows) out += FormatOptionHelp(row);
  return out;
}

std::string CommandHelp(const CommandEntry& command) {
  std::string help;
  for (std::size_t i = 0; i < command.usage.size(); ++i) {
    // Both prefixes are seven characters wide, which keeps the usage lines aligned.
    help += (i == 0 ? "Usage: " : "  or:  ") + command.usage[i] + "\n";
  }
  help += WrapText(command.description, 0, kLineWidth);
  help += "\n";
  if (command.name == "pellora") {
    help += "Commands:\n";
    for (const CommandEntry& other : Commands()) {
      // Compares addresses, so command must be the entry from Commands() itself; a copy would list
      // the program among its own commands.
      if (&other == &command) continue;
      std::string line = "  " + other.name;
      // Pads "  encrypt" from 9 to 12 characters. resize also cuts, so a command name longer than
      // 10 characters would lose its end, and one of exactly 10 would touch the summary.
      line.resize(12, ' ');
      help += line + other.summary + "\n";
    }
    help += "\n";
  }
  help += FormatOptions(command.options);
  for (const std::string& note : command.notes) help += "\n" + WrapText(note, 0, kLineWidth);
  help += "\nExit status:\n";
  for (const ExitStatus& status : ExitStatuses()) {
    const auto& names = status.commands;
    if (std::find(names.begin(), names.end(), command.name) == names.end()) continue;
    std::string code = "  " + status.Shown() + " ";
    // The code sets its own indent, with a minimum of 5: "  0 " is padded from 4 to 5, while "
    // 128+N " takes 8. The wrapped meaning then loses that many leading blanks, because the code
    // stands in their place.
    const std::size_t indent = std::max<std::size_t>(code.size(), 5);
    code.resize(indent, ' ');
    help += code + WrapText(status.meaning, indent, kLineWidth).substr(indent);
  }
  return help;
}

}  // namespace pellora::tool
