// Pellora command-line program: the wiki subcommand.
//
// The configuration the converter reads is built in layers: the library's
// defaults, then a record file (--record), then a configuration file
// (--config), then the field options of the command line in their order.
// With --encoding utf-8 (the default) the page, the option values and the
// configuration file are UTF-8, turned into Windows-1252 for the library, and
// the HTML is turned back into UTF-8.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "config_file.h"
#include "options.h"
#include "pellora/pellora.hpp"
#include "wiki_page.h"

namespace pellora::tool {

namespace {

// Turns the arguments of one wiki run into a configuration and then writes that configuration out
// or converts pages with it. The option table's callbacks only store what they are given in this
// struct; texts stay in the encoding they were typed in until the whole command line is parsed.
// RunWiki then checks the combination, has BuildPageSettings lay the configuration layers over
// each other, and hands the result to WriteConfiguration, RunBatch or ConvertSinglePage. Each step
// returns an exit status, and the first one that is not kExitOk ends the run.
struct WikiSettings {
  bool help = false;
  // An empty optional means the option was not given. FileOption relies on that to notice a second
  // use, so these must not get a default value here.
  std::optional<std::string> configFile;
  std::optional<std::string> recordFile;
  std::optional<std::string> writeRecordFile;
  bool printConfig = false;
  // Field options in command-line order: the field, the option's value.
  std::vector<std::pair<const RecordField*, std::string>> fields;
  // Raw option text; BuildPageSettings turns it into Windows-1252. Not giving the option and
  // giving an empty value come to the same thing here, unlike title.
  std::string cellClass;
  bool underline = false;
  Encoding encoding = Encoding::kUtf8;
  bool page = false;
  // An empty title that was given still counts as given: ConvertPageTo then uses it instead of the
  // page's name.
  std::optional<std::string> title;
  std::optional<std::string> outDir;
  // Handed on only to RunBatch, so a run without --out-dir accepts it and it changes nothing.
  bool quiet = false;
};

using WikiOption = Option<WikiSettings>;

// Stores a file-name option once; a second one is a usage error.
WikiOption FileOption(std::string name, std::string help, std::string defaultText,
                      std::optional<std::string> WikiSettings::*member) {
  // Must be copied before name is moved from on the next line, or the message would have no option
  // name in it. The callback keeps its own copy because it runs long after this function has
  // returned.
  const std::string shown = "--" + name;
  return {std::move(name),
          0,
          Argument::kRequired,
          "FILE",
          std::move(defaultText),
          std::move(help),
          [member, shown](WikiSettings& s, const std::optional<std::string>& value) {
            if (s.*member) return "option " + shown + " given twice";
            // The dereference depends on Argument::kRequired above: an option with this setting
            // comes with a value.
            s.*member = *value;
            return std::string();
          }};
}

// An option without a value that switches member on.
WikiOption SwitchOption(std::string name, char shortName, std::string defaultText, std::string help,
                        bool WikiSettings::*member) {
  return {std::move(name),
          shortName,
          Argument::kNone,
          "",
          std::move(defaultText),
          std::move(help),
          [member](WikiSettings& s, const std::optional<std::string>&) {
            s.*member = true;
            return std::string();
          }};
}

// An option whose value is stored in member as given; the last one counts.
template <typename Member>
WikiOption TextOption(std::string name, std::string argumentName, std::string defaultText,
                      std::string help, Member WikiSettings::*member) {
  return {std::move(name),
          0,
          Argument::kRequired,
          std::move(argumentName),
          std::move(defaultText),
          std::move(help),
          [member](WikiSettings& s, const std::optional<std::string>& value) {
            // Member is std::string for cellClass and std::optional<std::string> for title; the
            // same assignment serves both, and for title it also marks the option as given.
            s.*member = *value;
            return std::string();
          }};
}

// Where the configuration comes from, and where it goes instead of a page.
void AddConfigurationOptions(std::vector<WikiOption>& table) {
  table.push_back(FileOption("config", "read settings from a configuration file (see below)",
                             "none", &WikiSettings::configFile));
  table.push_back(FileOption("record",
                             "start from the 644-byte configuration record in FILE, as "
                             "InitWikiPage takes it",
                             "the library's defaults", &WikiSettings::recordFile));
  table.push_back(FileOption("write-record",
                             "write the configuration record to FILE (- for standard output) "
                             "instead of converting a page",
                             "none", &WikiSettings::writeRecordFile));
  table.push_back(SwitchOption("print-config", 0, "off",
                               "print the configuration as a configuration file instead of "
                               "converting a page",
                               &WikiSettings::printConfig));
}

// The option that sets one field of the record; its default is the field's
// value in defaults. A byte field that is a switch may be given alone, for on.
WikiOption FieldOption(const RecordField& field, const WikiConfig& defaults) {
  // The help shows the library's own value as the default, so the text follows the library when a
  // default changes there.
  std::string defaultText = FieldValue(defaults, field);
  if (defaultText.empty()) defaultText = "empty";
  std::string help(field.help);
  Argument argument = Argument::kRequired;
  if (field.IsByte()) {
    // A switch is a field with exactly two named values, the second called "on". The size is
    // tested first, so names[1] is not touched for a field with fewer names.
    const bool isSwitch = field.names.size() == 2 && field.names[1].name == "on";
    // The field reserved-flag keeps a required value even when its names look like a switch, so it
    // cannot be set by accident with the bare option.
    if (isSwitch && field.key != "reserved-flag") {
      argument = Argument::kOptional;
      help += "; alone: on";
    }
    help += "; " + NameList(field) + " or a number 0-255";
  }
  return {std::string(field.key),
          0,
          argument,
          std::string(field.argumentName),
          defaultText,
          help,
          [f = &field](WikiSettings& s, const std::optional<std::string>& value) {
            // The bare form is stored as the text "on" and takes the same path through
            // ToRecordText and SetField as a typed value. Fields are appended, not replaced, so
            // repeated options are all applied later in their order. The pointer f requires the
            // RecordField objects to outlive the option table.
            s.fields.emplace_back(f, value ? *value : std::string("on"));
            return std::string();
          }};
}

WikiOption EncodingOption() {
  return {"encoding",
          0,
          Argument::kRequired,
          "ENCODING",
          "utf-8",
          "encoding of the page, the option values, the configuration file and the output: "
          "utf-8 or windows-1252",
          [](WikiSettings& s, const std::optional<std::string>& value) {
            // The spelling must match exactly, so "UTF-8" is refused. Because the other callbacks
            // store raw text, the encoding also governs values that stand before it on the command
            // line; when given twice, the last one counts.
            if (*value == "utf-8") {
              s.encoding = Encoding::kUtf8;
            } else if (*value == "windows-1252") {
              s.encoding = Encoding::kWindows1252;
            } else {
              return "invalid value '" + *value + "' for --encoding (utf-8, windows-1252)";
            }
            return std::string();
          }};
}

// How a page is converted and written.
void AddConversionOptions(std::vector<WikiOption>& table) {
  table.push_back(TextOption("cell-class", "CLASS", "empty",
                             "class attribute of every table cell, written unescaped",
                             &WikiSettings::cellClass));
  table.push_back(SwitchOption("underline-links", 0, "off",
                               "links become underlined text without anchors",
                               &WikiSettings::underline));
  table.push_back(EncodingOption());
  table.push_back(SwitchOption("page", 0, "off",
                               "write a whole HTML document with a charset and a small "
                               "stylesheet, not only the fragment",
                               &WikiSettings::page));
  table.push_back(TextOption("title", "TEXT",
                             "the FILE name, or \"standard input\"; with --out-dir each page's "
                             "file name",
                             "title of the document with --page", &WikiSettings::title));
}

// Many pages into a directory.
void AddBatchOptions(std::vector<WikiOption>& table) {
  table.push_back(FileOption("out-dir",
                             "convert every FILE, and every *.wiki file under a directory given "
                             "as FILE, into DIR (see below)",
                             "none", &WikiSettings::outDir));
  // FileOption names its argument FILE; this renames it for the entry just pushed, so it has to
  // stay directly after that push.
  table.back().argumentName = "DIR";
  table.push_back(SwitchOption(
      "quiet", 'q', "off", "with --out-dir: no progress bar and no summary", &WikiSettings::quiet));
}

std::vector<WikiOption> BuildWikiOptions() {
  std::vector<WikiOption> table;
  AddConfigurationOptions(table);
  // A record of untouched defaults, needed only while the table is built: FieldOption copies the
  // default texts out of it.
  const WikiConfig defaults = Configuration().ToRecord();
  for (const RecordField& field : RecordFields()) table.push_back(FieldOption(field, defaults));
  AddConversionOptions(table);
  AddBatchOptions(table);
  table.push_back(SwitchOption("help", 'h', "", "show this help", &WikiSettings::help));
  return table;
}

const std::vector<WikiOption>& WikiOptions() {
  // Built on the first call and kept for the rest of the program, so the parser and the help text
  // work from the same table, and the reference returned stays valid.
  static const std::vector<WikiOption> table = BuildWikiOptions();
  return table;
}

std::string WikiHelp() {
  std::string help =
      "Usage: pellora wiki [OPTION]... [FILE]\n"
      "  or:  pellora wiki --out-dir DIR [OPTION]... FILE...\n"
      "Convert the wiki page in FILE (or standard input when FILE is absent or -)\n"
      "to HTML on standard output, or many pages into files under DIR.\n"
      "\n";
  help += FormatOptions(WikiOptions());
  help +=
      "\n"
      "The configuration is built from the library's defaults, then --record, then\n"
      "--config, then the options above in their order.\n"
      "\n"
      "A configuration file holds \"key = value\" lines; the keys are the option names\n"
      "from server-name to emoticons, without the dashes. Blank lines and lines that\n"
      "start with # are skipped. A value may be written in double quotes, with the\n"
      "escapes \\\" \\\\ and \\xHH (a byte of the record); a text ends at \\x00, and\n"
      "the bytes after it are kept after its terminator. --print-config writes one\n"
      "that reads back as the same record.\n"
      "\n"
      "With --encoding utf-8 the page is turned into Windows-1252 for the converter,\n"
      "every character Windows-1252 lacks written as a reference such as &#937;, and\n"
      "the HTML turned back into UTF-8; a byte order mark at the start is dropped.\n"
      "Option and configuration values must be characters of Windows-1252. With\n"
      "--encoding windows-1252 bytes pass through unchanged.\n"
      "\n"
      "A page is converted up to its first zero byte, with a warning.\n"
      "\n"
      "With --out-dir every page is converted, in parallel, under the same\n"
      "configuration into DIR/PATH.html, where PATH is the page's path relative to\n"
      "the directory walked, or for a FILE relative to the current directory, less\n"
      "its .wiki ending; a FILE given by an absolute path or leaving the current\n"
      "directory through .. goes into DIR by its file name alone. Directories are\n"
      "walked for *.wiki files without following symbolic links. Two pages with the\n"
      "same output file are a usage error before anything is written; existing\n"
      "files are overwritten. A page that fails is reported on its own line and the\n"
      "rest go on; the exit status is the highest any single page would give. A\n"
      "progress bar (when standard error is a terminal) and a summary go to\n"
      "standard error.\n"
      "\n";
  help += kExitStatusHelp;
  return help;
}

// The line of a text that holds offset, counted from 1.
std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// A value from the command line or a configuration file, as Windows-1252
// bytes. Returns false and sets problem when it is no Windows-1252 text.
bool ToRecordText(std::string_view value, Encoding encoding, std::string& bytes,
                  std::string& problem) {
  if (encoding == Encoding::kWindows1252) {
    // Every byte string is valid here, so this encoding has no failing case.
    bytes = std::string(value);
    return true;
  }
  // Refusing, where a page would get a reference, keeps text such as "&#937;" from ending up in a
  // setting in place of the character. "é" (two bytes) becomes the one byte 0xE9; "aΩ" fails at
  // byte offset 1. On failure bytes is left as it was.
  Utf8Conversion converted = Utf8ToWindows1252(value, Unmappable::Refuse);
  if (converted.InvalidAt) {
    problem = "invalid UTF-8 at byte offset " + std::to_string(*converted.InvalidAt);
    return false;
  }
  if (converted.UnmappableAt) {
    problem =
        "a character Windows-1252 lacks at byte offset " + std::to_string(*converted.UnmappableAt);
    return false;
  }
  bytes = std::move(converted.Bytes);
  return true;
}

bool ReadRecord(const std::string& path, WikiConfig& config) {
  std::string bytes;
  if (!ReadInput(path, bytes)) return false;
  // The size must match exactly, since the copy below fills the whole struct. Only the size is
  // checked here; the contents are taken as they are.
  if (bytes.size() != sizeof config) {
    Failure(path + ": " + std::to_string(bytes.size()) + " bytes; a configuration record is " +
            std::to_string(sizeof config));
    return false;
  }
  std::memcpy(&config, bytes.data(), sizeof config);
  return true;
}

bool WriteOutput(const std::string& path, std::string_view bytes) {
  const bool toStdout = path == "-";
  // Binary mode, so that a record's bytes reach the file without line-end translation. An existing
  // file is emptied by the open, before anything is written.
  std::FILE* out = toStdout ? stdout : std::fopen(path.c_str(), "wb");
  if (!out) {
    Failure(path + ": " + std::strerror(errno));
    return false;
  }
  // The three results are taken separately, and only then tested, so that the file is closed even
  // when writing or flushing failed. Buffered data may hit a full disk only at the flush or the
  // close, which is why a complete fwrite is not enough. Standard output is flushed but left open.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool flushed = std::fflush(out) == 0;
  const bool closed = toStdout || std::fclose(out) == 0;
  if (!written || !flushed || !closed) {
    Failure((toStdout ? std::string("standard output") : path) + ": cannot write");
    return false;
  }
  return true;
}

// Whether the run converts pages, rather than only writing the
// configuration.
bool Converting(const WikiSettings& settings) {
  return !settings.writeRecordFile && !settings.printConfig;
}

// What is wrong with the combination of options and FILE operands, or the
// empty text.
std::string UsageProblem(const WikiSettings& settings, const Arguments& files) {
  const bool converting = Converting(settings);
  // With --out-dir the operands are judged by BatchUsageProblem, and an empty answer goes on to
  // the checks below. Without it one FILE is the limit, and none is fine, as standard input is
  // read then.
  if (settings.outDir) {
    const std::string problem = BatchUsageProblem(files, converting);
    if (!problem.empty()) return problem;
  } else if (files.size() > 1) {
    return "more than one FILE given (--out-dir converts many)";
  }
  if (!converting && !files.empty()) return "--write-record and --print-config read no page";
  // An empty optional never equals "-", so this holds only when --write-record was really given.
  // With a real file name both options may be used in one run.
  if (settings.printConfig && settings.writeRecordFile == "-") {
    return "--print-config and --write-record - both write to standard output";
  }
  return {};
}

// A configuration file's text as Windows-1252 bytes. Returns false, with
// the reason and its line in problem, for a UTF-8 file that is no
// Windows-1252 text; a byte order mark at the start is dropped.
bool ConfigFileBytes(const std::string& text, Encoding encoding, std::string& bytes,
                     std::string& problem) {
  if (encoding == Encoding::kWindows1252) {
    bytes = text;
    return true;
  }
  const std::size_t bom = Utf8BomLength(text);
  Utf8Conversion converted =
      Utf8ToWindows1252(std::string_view(text).substr(bom), Unmappable::Refuse);
  if (converted.InvalidAt || converted.UnmappableAt) {
    const std::size_t at =
        bom + (converted.InvalidAt ? *converted.InvalidAt : *converted.UnmappableAt);
    problem = "line " + std::to_string(LineOf(text, at)) + ": " +
              (converted.InvalidAt ? "invalid UTF-8" : "a character Windows-1252 lacks");
    return false;
  }
  bytes = std::move(converted.Bytes);
  return true;
}

// Sets the fields a configuration file names, in its order.
int ApplyConfigFile(const std::string& path, Encoding encoding, WikiConfig& config) {
  std::string text;
  if (!ReadInput(path, text)) return kExitFailed;
  std::string bytes;
  std::string problem;
  if (!ConfigFileBytes(text, encoding, bytes, problem)) return UsageError(path + ": " + problem);
  const std::vector<ConfigLine> lines = ParseConfigFile(bytes, problem);
  // ConfigFileBytes leaves problem empty when it succeeds, so a text here comes from
  // ParseConfigFile. The whole file is parsed before the first field is set.
  if (!problem.empty()) return UsageError(path + ": " + problem);
  for (const ConfigLine& line : lines) {
    problem = SetField(config, *line.field, line.value, line.field->key);
    if (!problem.empty()) {
      // Lines before this one have already changed config by now. That does no harm because the
      // caller passes the status up and RunWiki gives up its settings without using them.
      return UsageError(path + ": line " + std::to_string(line.lineNumber) + ": " + problem);
    }
  }
  return kExitOk;
}

// Sets the fields the command line names, in its order.
int ApplyFieldOptions(const WikiSettings& settings, WikiConfig& config) {
  for (const auto& [field, value] : settings.fields) {
    // Passed to SetField as the name to show, so messages speak of "--key" here and of the bare
    // key for a configuration file.
    const std::string shown = "--" + std::string(field->key);
    std::string bytes;
    std::string problem;
    if (!ToRecordText(value, settings.encoding, bytes, problem)) {
      return UsageError("value of " + shown + ": " + problem);
    }
    problem = SetField(config, *field, bytes, shown);
    if (!problem.empty()) return UsageError(problem);
  }
  return kExitOk;
}

// What every page is converted with: the configuration, layer by layer (the
// library's defaults, --record, --config, the field options), and the other
// options, their texts as Windows-1252 bytes.
int BuildPageSettings(const WikiSettings& settings, PageSettings& page) {
  page.config = Configuration().ToRecord();
  // The record replaces all of config at once, so it has to come before the layers that set single
  // fields; read any later, it would wipe out what --config and the field options had set.
  if (settings.recordFile && !ReadRecord(*settings.recordFile, page.config)) return kExitFailed;
  if (settings.configFile) {
    const int status = ApplyConfigFile(*settings.configFile, settings.encoding, page.config);
    if (status != kExitOk) return status;
  }
  if (const int status = ApplyFieldOptions(settings, page.config); status != kExitOk) {
    return status;
  }
  std::string problem;
  if (!ToRecordText(settings.cellClass, settings.encoding, page.cellClass, problem)) {
    return UsageError("value of --cell-class: " + problem);
  }
  page.underline = settings.underline;
  page.encoding = settings.encoding;
  page.document = settings.page;
  // Kept as typed, unlike cellClass: WriteDocumentHead converts it and writes references for
  // characters Windows-1252 lacks, so such a title is accepted.
  page.title = settings.title;
  return kExitOk;
}

// --write-record and --print-config.
int WriteConfiguration(const WikiSettings& settings, const WikiConfig& config) {
  if (settings.writeRecordFile) {
    // The record is the struct's bytes as they lie in memory, the same form ReadRecord copies back
    // in.
    const std::string_view record(reinterpret_cast<const char*>(&config), sizeof config);
    if (!WriteOutput(*settings.writeRecordFile, record)) return kExitFailed;
  }
  if (settings.printConfig) {
    const std::string text = FormatConfigFile(config);
    const bool written =
        WriteOutput("-", settings.encoding == Encoding::kUtf8 ? Windows1252ToUtf8(text) : text);
    if (!written) return kExitFailed;
  }
  return kExitOk;
}

// Converts one page, FILE or standard input for "-", to standard output.
int ConvertSinglePage(const PageSettings& settings, const std::string& file) {
  const std::string shownName = file == "-" ? "standard input" : file;
  std::string page;
  if (!ReadInput(file, page)) return kExitFailed;
  const PageSink toStdout = [](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  };
  std::vector<std::string> notes;
  const PageOutcome outcome =
      ConvertPageTo(std::move(page), shownName, shownName, settings, toStdout, notes);
  // Notes go to standard error whatever the outcome. A zero-byte warning alone leaves the exit
  // status at kExitOk; for invalid UTF-8 the note holds the reason, and nothing has been written
  // to standard output.
  for (const std::string& note : notes) std::fprintf(stderr, "pellora: %s\n", note.c_str());
  if (outcome == PageOutcome::kInvalidUtf8) return kExitBadInput;
  // The flush belongs to the test because fwrite may only have filled the buffer, and an error
  // would otherwise show after the status was decided.
  if (outcome == PageOutcome::kWriteFailed || std::fflush(stdout) != 0) {
    return Failure("standard output: cannot write");
  }
  return kExitOk;
}

}  // namespace

int RunWiki(const Arguments& args) {
  WikiSettings settings;
  const ParseResult parsed = ParseOptions(args, 0, WikiOptions(), settings);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  // Help comes before the check of the combination, so --help works together with operands that
  // would be refused otherwise, but a command line that does not parse is reported first.
  if (settings.help) return PrintText(WikiHelp());
  const std::string problem = UsageProblem(settings, parsed.positional);
  if (!problem.empty()) return UsageError(problem);

  PageSettings pageSettings;
  // Everything that can be wrong with the settings shows up here, before a record file is written
  // or a page is read.
  if (const int status = BuildPageSettings(settings, pageSettings); status != kExitOk) {
    return status;
  }
  // Does nothing when neither --write-record nor --print-config was given, so it can be called on
  // every run. It needs the finished configuration, with all layers applied.
  if (const int status = WriteConfiguration(settings, pageSettings.config); status != kExitOk) {
    return status;
  }
  if (!Converting(settings)) return kExitOk;
  if (settings.outDir) {
    return RunBatch(pageSettings, BatchOptions{*settings.outDir, settings.quiet},
                    parsed.positional);
  }
  return ConvertSinglePage(pageSettings, parsed.positional.empty() ? "-" : parsed.positional[0]);
}

}  // namespace pellora::tool
