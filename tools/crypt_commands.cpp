// Pellora command-line program: the encrypt, decrypt and session subcommands.
//
// They call the library's C++ entry points with the key or server name given
// on the command line, so nothing depends on the process-wide configuration.
// Exit codes: 0 success, 1 usage error, 2 the operation failed.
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

namespace pellora::tool {

namespace {

// The settings of one subcommand: its one named option and --help.
struct CryptSettings {
  bool help = false;
  // An optional, so that --key= with nothing after it still counts as given, while leaving the
  // option out is a usage error.
  std::optional<std::string> option;
};

using CryptOption = Option<CryptSettings>;

// Builds the two rows that the key and the server-name tables share; the value lands in
// CryptSettings::option whatever the option's name is. "none, required" is only shown, as
// "(default: none, required)". ParseOptions does not enforce it, so RunEncrypt, RunDecrypt and
// RunSession test for the missing option themselves.
std::vector<CryptOption> OptionTable(const std::string& name, const std::string& argumentName,
                                     const std::string& help) {
  return {
      {name, 0, Argument::kRequired, argumentName, "none, required", help,
       [](CryptSettings& s, const std::optional<std::string>& value) {
         // Dereferenced without a test because the row is Argument::kRequired: ParseOptions stops
         // with an error before calling this when no value follows. An option given twice keeps
         // its last value.
         s.option = *value;
         return std::string();
       }},
      {"help", 'h', Argument::kNone, "", "", "print this help and exit",
       [](CryptSettings& s, const std::optional<std::string>&) {
         s.help = true;
         return std::string();
       }},
  };
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for the parser and the help text.
const std::vector<CryptOption>& KeyOptions() {
  static const std::vector<CryptOption> table =
      OptionTable("key", "KEY",
                  "key text; its first 16 bytes count, a shorter key is filled up with zero "
                  "bytes, an empty key is all zeros");
  return table;
}

const std::vector<CryptOption>& SessionOptions() {
  static const std::vector<CryptOption> table = OptionTable(
      "server-name", "NAME", "the server name the host has configured; the key of the identifier");
  return table;
}

const char kCryptExitStatus[] =
    "Exit status: 0 done, 1 usage error, 2 the operation failed (the reason goes\n"
    "to standard error).\n";

// The option rows follow any change to KeyOptions; the usage line and the prose are fixed text and
// have to be edited by hand.
std::string EncryptHelp() {
  return "Usage: pellora encrypt --key KEY [TEXT]\n"
         "Encrypt TEXT (or standard input) with AES-128 in ECB mode and print the\n"
         "hexadecimal ciphertext: 8 digits of length, then 32 digits per block.\n"
         "\n" +
         FormatOptions(KeyOptions()) +
         "\n"
         "Standard input is read when TEXT is absent; one trailing line break\n"
         "(LF or CR LF) is removed from it.\n"
         "\n" +
         kCryptExitStatus;
}

std::string DecryptHelp() {
  return "Usage: pellora decrypt --key KEY [HEX]\n"
         "Decrypt a hexadecimal ciphertext (digits of either case) made by\n"
         "'pellora encrypt' and print the text.\n"
         "\n" +
         FormatOptions(KeyOptions()) +
         "\n"
         "Standard input is read when HEX is absent; one trailing line break\n"
         "(LF or CR LF) is removed from it. A wrong key is not detected: it gives\n"
         "garbled text.\n"
         "\n" +
         kCryptExitStatus;
}

std::string SessionHelp() {
  return "Usage: pellora session encrypt --server-name NAME FIRST SECOND\n"
         "       pellora session decrypt --server-name NAME HEX\n"
         "Encrypt a session identifier's two 32-bit numbers into the hexadecimal\n"
         "text carried in URLs, or decrypt such a text and print the two numbers.\n"
         "The key is the server name (its first 16 bytes).\n"
         "\n" +
         FormatOptions(SessionOptions()) +
         "\n"
         "Numbers are decimal (or hexadecimal with a 0x prefix). 'decrypt' prints\n"
         "FIRST SECOND, with -1 for a number it could not recover, and fails when\n"
         "either is -1.\n"
         "\n" +
         kCryptExitStatus;
}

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

// The parsed command line of one subcommand: one named option and the
// positional arguments.
struct CommandLine {
  bool help = false;
  std::optional<std::string> option;
  Arguments positional;
  std::string error;  // non-empty: a usage error
};

// first skips words already handled: 0 for encrypt and decrypt, 1 for session, whose args[0] is
// the action.
CommandLine ParseCommandLine(const Arguments& args, std::size_t first,
                             const std::vector<CryptOption>& table) {
  CryptSettings settings;
  ParseResult parsed = ParseOptions(args, first, table, settings);
  // The initialisers follow the member order of CommandLine, so a member added or moved there has
  // to be matched here. After an error the other members hold what was parsed up to that point,
  // which is why callers look at error first.
  return {settings.help, std::move(settings.option), std::move(parsed.positional),
          std::move(parsed.error)};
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
  const CommandLine line = ParseCommandLine(args, 0, KeyOptions());
  // The order decides which message appears: a parse error comes before help, and help before the
  // missing key, so "encrypt --help" works without --key.
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) return PrintText(EncryptHelp());
  if (!line.option) return UsageError("missing --key");
  if (line.positional.size() > 1) return UsageError("too many arguments");

  std::string plain;
  // ReadInput has already printed the reason, so only the exit code is returned.
  if (!ReadOperand(line, plain)) return kExitFailed;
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
  const CommandLine line = ParseCommandLine(args, 0, KeyOptions());
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) return PrintText(DecryptHelp());
  if (!line.option) return UsageError("missing --key");
  if (line.positional.size() > 1) return UsageError("too many arguments");

  std::string hex;
  if (!ReadOperand(line, hex)) return kExitFailed;
  const CryptResult result = DecryptText(hex, *line.option);
  switch (result.Code) {
    // Ok without a Text prints an empty line and still counts as success.
    case CryptCode::Ok: return PrintResult(result.Text ? *result.Text : std::string());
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
  if (args.empty()) return UsageError("expected encrypt or decrypt");
  const std::string& action = args[0];
  // Help is tested here because parsing starts after args[0]. The action has to come first:
  // "session --server-name X encrypt" is answered with "unknown session command --server-name".
  if (action == "-h" || action == "--help") return PrintText(SessionHelp());
  if (action != "encrypt" && action != "decrypt") {
    return UsageError("unknown session command " + action);
  }
  const CommandLine line = ParseCommandLine(args, 1, SessionOptions());
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) return PrintText(SessionHelp());
  if (!line.option) return UsageError("missing --server-name");
  // Both functions dereference line.option, so the missing-option test has to stay ahead of this
  // call.
  return action == "encrypt" ? RunSessionEncrypt(line) : RunSessionDecrypt(line);
}

}  // namespace pellora::tool
