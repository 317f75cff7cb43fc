// Pellora command-line program: the encrypt, decrypt and session subcommands.
//
// They call the library's C++ entry points with the key or server name given
// on the command line, so nothing depends on the process-wide configuration.
// With --encoding utf-8 (the default) the key, the server name and the text
// to encrypt are turned into Windows-1252 with the library's mapping, every
// character it lacks refused, and a decrypted text is printed as UTF-8.
// Exit codes: 0 success, 1 usage error, 2 the operation failed, 3 a text to
// encrypt that the encoding cannot take.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "options.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "platform.h"

namespace pellora::tool {

namespace {

// Writes text and a line break to standard output; any bytes are allowed.
int PrintResult(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // The results of fwrite and fputc are not tested: a failed write sets the stream's error flag,
  // and one still held in the buffer shows when fflush pushes it out.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Failure("cannot write output");
  return kExitOk;
}

// Standard input without one trailing line break; CR LF counts as one. On a
// read error says why and returns false.
bool ReadInputText(std::string& input) {
  if (!ReadInput("-", input)) return false;
  // "abc\r\n" becomes "abc" and "abc\n\n" becomes "abc\n". A CR goes only together with the LF
  // after it, so a lone CR at the end stays. The second empty test covers an input of just one LF.
  if (!input.empty() && input.back() == '\n') {
    input.pop_back();
    if (!input.empty() && input.back() == '\r') input.pop_back();
  }
  return true;
}

// A UTF-8 text as the Windows-1252 bytes the library takes, in place, with
// the library's mapping; false, with the reason, for a text that is not
// UTF-8 or holds a character Windows-1252 lacks.
bool Windows1252Text(std::string& text, std::string& problem) {
  Utf8Conversion converted = Utf8ToWindows1252(text, Unmappable::Refuse);
  if (converted.InvalidAt) {
    problem = "invalid UTF-8 at byte offset " + std::to_string(*converted.InvalidAt);
    return false;
  }
  if (converted.UnmappableAt) {
    // The character's code point, from the form the references give it.
    const std::size_t at = *converted.UnmappableAt;
    const std::string reference =
        Utf8ToWindows1252(std::string_view(text).substr(at, 4), Unmappable::Reference).Bytes;
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "U+%04lX",
                  std::strtoul(reference.c_str() + 2, nullptr, 10));
    problem = "a character Windows-1252 lacks (" + std::string(codePoint) + ") at byte offset " +
              std::to_string(at);
    return false;
  }
  text = std::move(converted.Bytes);
  return true;
}

// The parsed command line of one subcommand: its key (or server name) and
// the positional arguments.
struct CommandLine {
  bool help = false;
  std::optional<std::string> option;  // the key text, or the server name
  std::string optionName;             // where it came from, for messages
  bool utf8 = true;                   // --encoding utf-8
  Arguments positional;
  std::string error;    // non-empty: a usage error
  bool failed = false;  // the key could not be read, and that was said
};

// The key text of --key, --key-file or --key-env (whichever was given; the
// table lets through only one); false, with the reason said, when it cannot
// be had.
bool ReadKey(const GivenOption& given, CommandLine& line) {
  const std::string& value = *given.value;
  line.optionName = given.row->id == OptionId::kKeyFile  ? value
                    : given.row->id == OptionId::kKeyEnv ? "environment variable " + value
                                                         : "value of " + LongName(*given.row);
  switch (given.row->id) {
    case OptionId::kKeyFile: {
      std::string key;
      if (!ReadInput(value, key)) {
        line.failed = true;
        return false;
      }
      if (!key.empty() && key.back() == '\n') {
        key.pop_back();
        if (!key.empty() && key.back() == '\r') key.pop_back();
      }
      // The exports take the key as a zero-terminated text.
      if (key.find('\0') != std::string::npos) {
        Failure(value + ": the key holds a zero byte");
        line.failed = true;
        return false;
      }
      line.option = std::move(key);
      return true;
    }
    case OptionId::kKeyEnv: {
      std::optional<std::string> key = EnvironmentVariable(value);
      if (!key) {
        line.error = "environment variable " + value + " (--key-env) is not set";
        return false;
      }
      line.option = std::move(key);
      return true;
    }
    default: line.option = value; return true;
  }
}

CommandLine ParseCommandLine(const Arguments& args, std::size_t first,
                             const CommandEntry& command) {
  ParseResult parsed = ParseOptions(args, first, command);
  CommandLine line;
  line.help = parsed.help;
  line.positional = std::move(parsed.positional);
  line.error = std::move(parsed.error);
  if (!line.error.empty() || line.help) return line;
  line.error = CheckCombination(command, parsed.given);
  if (!line.error.empty()) return line;
  for (const GivenOption& given : parsed.given) {
    if (given.row->id == OptionId::kEncoding) {
      line.utf8 = *given.value == "utf-8";
    } else if (given.row->id != OptionId::kHelp && !ReadKey(given, line)) {
      return line;
    }
  }
  if (line.utf8 && line.option) {
    std::string problem;
    if (!Windows1252Text(*line.option, problem)) line.error = line.optionName + ": " + problem;
  }
  return line;
}

// The outcome of a command line that does not lead to the operation: the
// help, a usage error, a key that could not be read. Empty otherwise.
std::optional<int> Stop(const CommandLine& line, const CommandEntry& command) {
  if (line.failed) return kExitFailed;
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) return PrintText(CommandHelp(command));
  return std::nullopt;
}

// The TEXT or HEX operand, or standard input without it.
bool ReadOperand(const CommandLine& line, std::string& text) {
  // An operand is used exactly as given, with no line break removed, and an empty one still counts
  // as present. A single "-" is an operand too, so here it stands for itself and not for standard
  // input.
  if (line.positional.empty()) return ReadInputText(text);
  text = line.positional[0];
  return true;
}

// Why a session identifier did not give two numbers.
std::string DescribeSessionFailure(const std::string& hex, const std::string& serverName) {
  // Decrypts the identifier a second time, because the Code and Text of a CryptResult tell the
  // causes apart; the caller has just seen DecryptSessionRecord fail.
  const CryptResult r = DecryptText(hex, serverName);
  switch (r.Code) {
    case CryptCode::EmptyInput: return "empty input";
    case CryptCode::NotHex: return "not hexadecimal";
    case CryptCode::NoWholeBlocks:
      return r.Text ? "no whole blocks after the length field" : "too short for a length field";
    case CryptCode::Ok:
      // Ok here means that the decryption step succeeded and the trouble is in the decrypted text.
      // Without a Text there is nothing to search, and the last message is returned.
      if (r.Text && r.Text->find('?') == std::string::npos) {
        return "decrypted text holds no \"?\" (wrong server name?)";
      }
      return "a number did not parse or is -1";
  }
  // The switch has no default, so the compiler can warn when a CryptCode is added; a value outside
  // the cases ends up here.
  return "decryption failed with code " + std::to_string(static_cast<std::int32_t>(r.Code));
}

int RunSessionEncrypt(const CommandLine& line) {
  // Operands such as -5 arrive here because ParseOptions takes a dash followed by a digit for a
  // number and not for an option.
  if (line.positional.size() != 2) return UsageError("expected FIRST and SECOND numbers");
  const std::optional<std::int32_t> first = ParseInteger(line.positional[0]);
  const std::optional<std::int32_t> second = ParseInteger(line.positional[1]);
  if (!first) return UsageError("not a 32-bit integer: " + line.positional[0]);
  if (!second) return UsageError("not a 32-bit integer: " + line.positional[1]);

  SessionIdRecord record{};
  record.FirstNumber = *first;
  record.SecondNumber = *second;
  return PrintResult(EncryptSessionRecord(record, *line.option));
}

int RunSessionDecrypt(const CommandLine& line) {
  if (line.positional.size() != 1) return UsageError("expected one HEX argument");
  const std::string& hex = line.positional[0];
  SessionIdRecord record{};
  // CipherText has a fixed size, so this test must come before the copy. copy adds no terminator:
  // a shorter text is followed by the zero bytes of record{}, and one that fills the array has
  // none after it.
  if (hex.size() > sizeof record.CipherText) {
    return Failure("session identifier longer than 120 characters");
  }
  hex.copy(record.CipherText, hex.size());
  const SessionResult result = DecryptSessionRecord(record, *line.option);
  // The numbers are printed, -1 for one not recovered, even when decryption
  // failed; a failure to print them is the one reported.
  const int printed =
      PrintResult(std::to_string(record.FirstNumber) + " " + std::to_string(record.SecondNumber));
  if (printed != kExitOk) return printed;
  // The line of numbers is already on standard output, so a calling script has to go by the exit
  // status and not by the presence of output.
  if (result.Code != SessionCode::Ok) return Failure(DescribeSessionFailure(hex, *line.option));
  return kExitOk;
}

}  // namespace

int RunEncrypt(const Arguments& args) {
  const CommandEntry& command = FindCommand("encrypt");
  const CommandLine line = ParseCommandLine(args, 0, command);
  if (const std::optional<int> status = Stop(line, command)) return *status;
  if (line.positional.size() > 1) return UsageError("too many arguments");

  std::string plain;
  if (!ReadOperand(line, plain)) return kExitFailed;
  if (std::string problem; line.utf8 && !Windows1252Text(plain, problem)) {
    Failure("the text: " + problem);
    return kExitBadInput;
  }
  // The exports take zero-terminated texts, so decryption stops at a zero byte.
  if (plain.find('\0') != std::string::npos) return Failure("text holds a zero byte");
  const CryptResult result = EncryptText(plain, *line.option);
  if (result.Code == CryptCode::EmptyInput) return Failure("empty input");
  if (result.Code != CryptCode::Ok || !result.Text) {
    return Failure("encryption failed with code " +
                   std::to_string(static_cast<std::int32_t>(result.Code)));
  }
  return PrintResult(*result.Text);
}

int RunDecrypt(const Arguments& args) {
  const CommandEntry& command = FindCommand("decrypt");
  const CommandLine line = ParseCommandLine(args, 0, command);
  if (const std::optional<int> status = Stop(line, command)) return *status;
  if (line.positional.size() > 1) return UsageError("too many arguments");

  std::string hex;
  if (!ReadOperand(line, hex)) return kExitFailed;
  const CryptResult result = DecryptText(hex, *line.option);
  switch (result.Code) {
    case CryptCode::Ok: {
      const std::string text = result.Text ? *result.Text : std::string();
      return PrintResult(line.utf8 ? Windows1252ToUtf8(text) : text);
    }
    case CryptCode::EmptyInput: return Failure("empty input");
    case CryptCode::NotHex: return Failure("not hexadecimal");
    case CryptCode::NoWholeBlocks:
      return Failure(result.Text ? "no whole blocks after the length field"
                                 : "too short for a length field");
  }
  return Failure("decryption failed with code " +
                 std::to_string(static_cast<std::int32_t>(result.Code)));
}

int RunSession(const Arguments& args) {
  const CommandEntry& command = FindCommand("session");
  if (args.empty()) return UsageError("expected encrypt or decrypt");
  const std::string& action = args[0];
  if (action == "-h" || action == "--help") return PrintText(CommandHelp(command));
  if (action != "encrypt" && action != "decrypt") {
    return UsageError("unknown session command " + action);
  }
  const CommandLine line = ParseCommandLine(args, 1, command);
  if (const std::optional<int> status = Stop(line, command)) return *status;
  return action == "encrypt" ? RunSessionEncrypt(line) : RunSessionDecrypt(line);
}

}  // namespace pellora::tool
