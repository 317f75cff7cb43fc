// Pellora command-line program: options described by one table.
//
// Each subcommand lists its options once, as a table of Option rows (name,
// argument, default, help text, what the option does); the same table parses
// the command line and writes the option list of the help text, so the two
// cannot disagree.
#ifndef PELLORA_TOOLS_OPTIONS_H
#define PELLORA_TOOLS_OPTIONS_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellora::tool {

using Arguments = std::vector<std::string>;

enum class Argument {
  kNone,      // --name
  kRequired,  // --name VALUE or --name=VALUE
  kOptional,  // --name or --name=VALUE (never the next argument)
};

template <typename Settings>
struct Option {
  std::string name;  // long name without the dashes
  char shortName;    // 0 for none
  Argument argument;
  std::string argumentName;  // shown in the help, "NAME"
  std::string defaultText;   // shown in the help as "(default: ...)"
  std::string help;
  // Applies the option; the value is absent for an option given without one.
  // Returns a usage error message, or the empty text.
  std::function<std::string(Settings&, const std::optional<std::string>&)> apply;
};

// The outcome of parsing a command line.
struct ParseResult {
  Arguments positional;  // operands, in order
  std::string error;     // non-empty: a usage error
};

// Parses args[first...] against table, applying each option as it comes.
// "--" ends the options; "-", and an argument that starts with "-" and a
// digit (a negative number), are operands.
template <typename Settings>
ParseResult ParseOptions(const Arguments& args, std::size_t first,
                         const std::vector<Option<Settings>>& table, Settings& settings) {
  ParseResult result;
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool negativeNumber = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || negativeNumber) {
      result.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const Option<Settings>* option = nullptr;
    std::string name;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      if (equals != std::string::npos) value = arg.substr(equals + 1);
      for (const Option<Settings>& row : table) {
        if (row.name == name) option = &row;
      }
    } else if (arg.size() == 2) {
      for (const Option<Settings>& row : table) {
        if (row.shortName != 0 && row.shortName == arg[1]) option = &row;
      }
    }
    if (!option) {
      result.error = "unknown option " + arg;
      return result;
    }
    const std::string shown = "--" + option->name;
    if (option->argument == Argument::kNone && value) {
      result.error = "option " + shown + " takes no value";
      return result;
    }
    if (option->argument == Argument::kRequired && !value) {
      if (i + 1 >= args.size()) {
        result.error = "option " + shown + " needs a value";
        return result;
      }
      value = args[++i];
    }
    result.error = option->apply(settings, value);
    if (!result.error.empty()) return result;
  }
  return result;
}

// Lays out text in lines of at most width characters, each after indent
// spaces; a word longer than a line stands alone.
std::string WrapText(const std::string& text, std::size_t indent, std::size_t width);

// One option's help entry: its names and argument, then the help text and
// the default, wrapped into the column beside them.
std::string FormatOptionHelp(char shortName, const std::string& name, Argument argument,
                             const std::string& argumentName, const std::string& help,
                             const std::string& defaultText);

template <typename Settings>
std::string FormatOptions(const std::vector<Option<Settings>>& table) {
  std::string out = "Options:\n";
  for (const Option<Settings>& row : table) {
    out += FormatOptionHelp(row.shortName, row.name, row.argument, row.argumentName, row.help,
                            row.defaultText);
  }
  return out;
}

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_OPTIONS_H
