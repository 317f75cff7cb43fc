// Pellora command-line program: the subcommands, one function each, and what
// they share.
//
// Each takes the arguments after its own name (argv-style, without the
// program and subcommand names) and returns the process exit code.
#ifndef PELLORA_TOOLS_COMMANDS_H
#define PELLORA_TOOLS_COMMANDS_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace pellora::tool {

// Exit codes of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;     // unknown option, missing or invalid value
constexpr int kExitFailed = 2;    // a file cannot be read or written, an operation failed
constexpr int kExitBadInput = 3;  // a page or a text to encrypt the encoding cannot take

int RunWiki(const Arguments& args);     // pellora wiki [OPTION]... [FILE]
int RunEncrypt(const Arguments& args);  // pellora encrypt --key KEY [TEXT]
int RunDecrypt(const Arguments& args);  // pellora decrypt --key KEY [HEX]
int RunSession(const Arguments& args);  // pellora session encrypt|decrypt ...

// "pellora: MESSAGE" and the hint to --help on stderr; returns kExitUsage.
int UsageError(const std::string& message);

// "pellora: MESSAGE" on stderr; returns kExitFailed.
int Failure(const std::string& message);

// Reads all of a stream; false on a read error.
bool ReadAll(std::FILE* in, std::string& content);

// Reads a whole file, or standard input for "-"; on failure says why on
// stderr ("pellora: FILE: reason") and returns false.
bool ReadInput(const std::string& path, std::string& content);

// Writes text to standard output and flushes it; when that fails says so on
// stderr ("pellora: standard output: cannot write") and returns kExitFailed,
// else kExitOk.
int PrintText(std::string_view text);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_COMMANDS_H
