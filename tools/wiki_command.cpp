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
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "config_file.h"
#include "options.h"
#include "pellora/pellora.hpp"
#include "platform.h"
#include "safe_output.h"
#include "shown_text.h"
#include "wiki_page.h"

namespace pellora::tool {

namespace fs = std::filesystem;

namespace {

struct WikiSettings {
  std::optional<std::string> configFile;
  std::optional<std::string> recordFile;
  std::optional<std::string> writeRecordFile;
  bool printConfig = false;
  // Field options in command-line order: the field, the option's value.
  std::vector<std::pair<const RecordField*, std::string>> fields;
  std::string cellClass;
  bool underline = false;
  Encoding encoding = Encoding::kUtf8;
  bool page = false;
  std::optional<std::string> title;
  std::optional<std::string> output;  // -o FILE; standard output without it or for "-"
  std::optional<std::string> outDir;
  unsigned jobs = 0;  // 0: one per processor
  bool quiet = false;
  bool sync = false;
};

// The settings of the options given, each applied in command-line order.
WikiSettings Apply(const std::vector<GivenOption>& given) {
  WikiSettings s;
  for (const GivenOption& option : given) {
    const std::string value = option.value ? *option.value : option.row->alone;
    switch (option.row->id) {
      case OptionId::kConfig: s.configFile = value; break;
      case OptionId::kRecord: s.recordFile = value; break;
      case OptionId::kWriteRecord: s.writeRecordFile = value; break;
      case OptionId::kPrintConfig: s.printConfig = true; break;
      case OptionId::kField: s.fields.emplace_back(option.row->field, value); break;
      case OptionId::kCellClass: s.cellClass = value; break;
      case OptionId::kUnderlineLinks: s.underline = true; break;
      case OptionId::kEncoding:
        s.encoding = value == "windows-1252" ? Encoding::kWindows1252 : Encoding::kUtf8;
        break;
      case OptionId::kPage: s.page = true; break;
      case OptionId::kTitle: s.title = value; break;
      case OptionId::kOutput: s.output = value; break;
      case OptionId::kOutDir: s.outDir = value; break;
      case OptionId::kJobs: s.jobs = static_cast<unsigned>(std::stoul(value)); break;
      case OptionId::kQuiet: s.quiet = true; break;
      case OptionId::kSync: s.sync = true; break;
      default: break;  // --help, and no other row of the wiki command
    }
  }
  return s;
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

// Writes bytes to path (standard output for "-"); a file is written whole
// under a temporary name and renamed over path only then.
bool WriteOutput(const std::string& path, std::string_view bytes, bool sync) {
  if (path != "-") {
    const std::string problem = WriteFileSafely(PathFromArgument(path), bytes, sync);
    if (!problem.empty()) Failure(problem);
    return problem.empty();
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written || std::fflush(stdout) != 0) {
    Failure("standard output: cannot write");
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
    const std::string_view record(reinterpret_cast<const char*>(&config), sizeof config);
    if (!WriteOutput(*settings.writeRecordFile, record, settings.sync)) return kExitFailed;
  }
  if (settings.printConfig) {
    const std::string text = FormatConfigFile(config);
    const bool written = WriteOutput(
        "-", settings.encoding == Encoding::kUtf8 ? Windows1252ToUtf8(text) : text, false);
    if (!written) return kExitFailed;
  }
  return kExitOk;
}

// Converts one page, FILE or standard input for "-", to standard output,
// or with output to that file, written under a temporary name and renamed
// over it only when whole: a page that fails leaves the file as it was.
int ConvertSinglePage(const PageSettings& settings, const std::string& file,
                      const std::optional<std::string>& output, bool sync) {
  const std::string shownName = file == "-" ? "standard input" : file;
  std::string page;
  if (!ReadInput(file, page)) return kExitFailed;
  const bool toFile = output && *output != "-";
  InterruptScope interrupt;  // outlives the file, so that a signal finds it taken away
  SafeOutputFile out;
  if (toFile) {
    const std::string problem = out.Create(PathFromArgument(*output));
    if (!problem.empty()) return Failure(*output + ": " + problem);
  }
  const PageSink sink = [&out, toFile](std::string_view piece) {
    if (toFile) return out.Write(piece);
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  };
  std::vector<std::string> notes;
  const PageOutcome outcome =
      ConvertPageTo(std::move(page), shownName, shownName, settings, sink, notes);
  for (const std::string& note : notes) {
    std::fprintf(stderr, "pellora: %s\n", ShownText(note).c_str());
  }
  if (outcome == PageOutcome::kInvalidUtf8) return kExitBadInput;
  if (toFile) {
    const std::string problem =
        outcome == PageOutcome::kWriteFailed ? out.Problem() : out.Commit(sync);
    if (!problem.empty()) return Failure(*output + ": " + problem);
    return kExitOk;
  }
  if (outcome == PageOutcome::kWriteFailed || std::fflush(stdout) != 0) {
    return Failure("standard output: cannot write");
  }
  return kExitOk;
}

}  // namespace

int RunWiki(const Arguments& args) {
  const CommandEntry& command = FindCommand("wiki");
  const ParseResult parsed = ParseOptions(args, 0, command);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  if (parsed.help) return PrintText(CommandHelp(command));
  if (const std::string problem = CheckCombination(command, parsed.given); !problem.empty()) {
    return UsageError(problem);
  }
  const WikiSettings settings = Apply(parsed.given);
  const std::string problem = UsageProblem(settings, parsed.positional);
  if (!problem.empty()) return UsageError(problem);

  PageSettings pageSettings;
  if (const int status = BuildPageSettings(settings, pageSettings); status != kExitOk) {
    return status;
  }
  if (const int status = WriteConfiguration(settings, pageSettings.config); status != kExitOk) {
    return status;
  }
  if (!Converting(settings)) return kExitOk;
  if (settings.outDir) {
    return RunBatch(pageSettings,
                    BatchOptions{*settings.outDir, settings.quiet, settings.jobs, settings.sync},
                    parsed.positional);
  }
  return ConvertSinglePage(pageSettings, parsed.positional.empty() ? "-" : parsed.positional[0],
                           settings.output, settings.sync);
}

}  // namespace pellora::tool
