// Pellora command-line program: the subcommands, one function each.
//
// Each takes the arguments after its own name (argv-style, without the
// program and subcommand names) and returns the process exit code.
#ifndef PELLORA_TOOLS_COMMANDS_H
#define PELLORA_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace pellora::tool {

using Arguments = std::vector<std::string>;

int RunWiki(const Arguments& args);
int RunEncrypt(const Arguments& args);         // pellora encrypt --key KEY [TEXT]
int RunDecrypt(const Arguments& args);         // pellora decrypt --key KEY [HEX]
int RunSession(const Arguments& args);         // pellora session encrypt|decrypt ...

// Reads all of standard input.
std::string ReadStandardInput();

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_COMMANDS_H
