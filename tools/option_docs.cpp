// Pellora command-line program: the option table written out for readers
// other than the program: the JSON description (its format is in options.h),
// the manual page and the bash completion script.
#include <algorithm>
#include <string>

#include "config_file.h"
#include "options.h"

namespace pellora::tool {

namespace {

// --- JSON -------------------------------------------------------------------

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonOrNull(std::string_view text) {
  return text.empty() ? std::string("null") : JsonString(text);
}

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

std::string Names(const CommandEntry& command, const std::vector<OptionId>& ids) {
  std::vector<std::string> names;
  for (OptionId id : ids) names.push_back(LongName(*FindOption(command, id)));
  return JsonStrings(names);
}

const char* ArgumentName(Argument argument) {
  switch (argument) {
    case Argument::kNone: return "none";
    case Argument::kRequired: return "required";
    case Argument::kOptional: return "optional";
  }
  return "none";
}

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kFlag: return "flag";
    case ValueKind::kText: return "text";
    case ValueKind::kFile: return "file";
    case ValueKind::kDirectory: return "directory";
    case ValueKind::kByte: return "byte";
    case ValueKind::kChoice: return "choice";
    case ValueKind::kCount: return "count";
    case ValueKind::kEnvironment: return "environment";
  }
  return "text";
}

std::string OptionJson(const CommandEntry& command, const OptionRow& row) {
  const std::string in = "\n          ";
  std::string out = "{";
  out += in + "\"long\": " + JsonString(LongName(row)) + ",";
  out += in + "\"short\": " +
         (row.shortName ? JsonString(std::string("-") + row.shortName) : std::string("null")) + ",";
  out += in + "\"argument\": " + JsonString(ArgumentName(row.argument)) + ",";
  out += in + "\"metavar\": " + JsonOrNull(row.argumentName) + ",";
  out += in + "\"type\": " + JsonString(KindName(row.kind)) + ",";
  out += in + "\"default\": " + JsonOrNull(row.defaultText) + ",";
  out += in + "\"help\": " + JsonString(row.help) + ",";
  out += in + "\"field\": " + JsonOrNull(row.field ? row.field->member : "") + ",";
  out += in + "\"configKey\": " + JsonOrNull(row.field ? row.field->key : "") + ",";
  out += in + "\"parameter\": " + JsonOrNull(row.parameter) + ",";
  out += in + "\"maxBytes\": " +
         (row.field && !row.field->IsByte() ? std::to_string(row.field->size) : "null") + ",";
  out += in + "\"values\": [";
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    out += std::string(i ? ", " : "") + "{\"name\": " + JsonString(row.values[i].name) +
           ", \"value\": " + std::to_string(row.values[i].value) + "}";
  }
  out += "],";
  out += in + "\"range\": " +
         (row.TakesNumbers()
              ? "[" + std::to_string(row.minimum) + ", " + std::to_string(row.maximum) + "]"
              : std::string("null")) +
         ",";
  out += in + "\"alone\": " + JsonOrNull(row.alone) + ",";
  out += in + "\"once\": " + (row.once ? "true" : "false") + ",";
  out += in + "\"needs\": " + Names(command, row.needs) + ",";
  out += in + "\"conflicts\": " + Names(command, row.conflicts);
  return out + "\n        }";
}

// --- manual page --------------------------------------------------------------

// Text as roff reads it: backslashes and minus signs escaped, and a line
// that would start with a control character protected.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string RoffOptionNames(const OptionRow& row) {
  std::string names;
  if (row.shortName) names += "\\fB\\-" + std::string(1, row.shortName) + "\\fR, ";
  names += "\\fB" + Roff(LongName(row)) + "\\fR";
  if (row.argument == Argument::kRequired) names += " \\fI" + Roff(row.argumentName) + "\\fR";
  if (row.argument == Argument::kOptional) names += "[=\\fI" + Roff(row.argumentName) + "\\fR]";
  return names;
}

std::string RoffOptions(const std::vector<OptionRow>& rows) {
  std::string out;
  for (const OptionRow& row : rows) {
    std::string text = row.help;
    if (!row.defaultText.empty()) text += " (default: " + row.defaultText + ")";
    out += ".TP\n" + RoffOptionNames(row) + "\n" + Roff(text) + "\n";
  }
  return out;
}

std::string RoffParagraphs(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const std::string& paragraph : paragraphs) out += ".PP\n" + Roff(paragraph) + "\n";
  return out;
}

// --- bash completion ------------------------------------------------------------

std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The case arms that complete the value after an option of command.
std::string ValueCompletions(const CommandEntry& command) {
  std::string out;
  for (const OptionRow& row : command.options) {
    if (row.argument != Argument::kRequired) continue;
    std::vector<std::string> spellings = {LongName(row)};
    if (row.shortName) spellings.push_back(std::string("-") + row.shortName);
    std::string action;
    switch (row.kind) {
      case ValueKind::kFile: action = "_pellora_files"; break;
      case ValueKind::kDirectory: action = "_pellora_directories"; break;
      case ValueKind::kEnvironment: action = "COMPREPLY=($(compgen -e -- \"$cur\"))"; break;
      default: {
        std::vector<std::string> names;
        for (const ValueName& name : row.values) names.push_back(name.name);
        // A free text or number: nothing to offer.
        action = names.empty() ? std::string(":")
                               : "COMPREPLY=($(compgen -W \"" + Words(names) + "\" -- \"$cur\"))";
      }
    }
    std::string pattern;
    for (const std::string& spelling : spellings)
      pattern += (pattern.empty() ? "" : "|") + spelling;
    out += "        " + pattern + ") " + action + "; return ;;\n";
  }
  return out;
}

std::string OptionWords(const CommandEntry& command) {
  std::vector<std::string> words;
  for (const OptionRow& row : command.options) {
    words.push_back(LongName(row));
    if (row.shortName) words.push_back(std::string("-") + row.shortName);
  }
  return Words(words);
}

}  // namespace

std::string OptionsJson(std::string_view programVersion) {
  std::string out = "{\n  \"format\": \"pellora-options\",\n  \"version\": 1,\n";
  out += "  \"program\": \"pellora\",\n  \"programVersion\": " + JsonString(programVersion) + ",\n";
  out += "  \"commands\": [";
  const std::vector<CommandEntry>& commands = Commands();
  for (std::size_t c = 0; c < commands.size(); ++c) {
    const CommandEntry& command = commands[c];
    out += c ? ",\n    {" : "\n    {";
    out += "\n      \"name\": " + JsonString(command.name) + ",";
    out += "\n      \"usage\": " + JsonStrings(command.usage) + ",";
    out += "\n      \"summary\": " + JsonString(command.summary) + ",";
    out += "\n      \"description\": " + JsonString(command.description) + ",";
    out += "\n      \"notes\": " + JsonStrings(command.notes) + ",";
    out += "\n      \"oneRequired\": " + Names(command, command.oneRequired) + ",";
    out += "\n      \"options\": [";
    for (std::size_t i = 0; i < command.options.size(); ++i) {
      out += (i ? ", " : "\n        ") + OptionJson(command, command.options[i]);
    }
    out += "\n      ]\n    }";
  }
  out += "\n  ],\n  \"exitStatus\": [";
  const std::vector<ExitStatus>& statuses = ExitStatuses();
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    out += std::string(i ? "," : "") + "\n    {\"code\": " + std::to_string(statuses[i].code) +
           ", \"label\": " + JsonString(statuses[i].Shown()) +
           ", \"meaning\": " + JsonString(statuses[i].meaning) +
           ", \"commands\": " + JsonStrings(statuses[i].commands) + "}";
  }
  return out + "\n  ]\n}\n";
}

std::string ManualPage(std::string_view programVersion) {
  const CommandEntry& program = FindCommand("pellora");
  std::string out;
  out += ".\\\" Generated from the pellora program's option table; do not edit.\n";
  out += ".TH PELLORA 1 \"\" \"pellora " + std::string(programVersion) + "\" \"User Commands\"\n";
  out += ".SH NAME\npellora \\- " + Roff(program.summary) + "\n";
  out += ".SH SYNOPSIS\n";
  for (const CommandEntry& command : Commands()) {
    for (const std::string& usage : command.usage) out += ".br\n" + Roff(usage) + "\n";
  }
  out += ".SH DESCRIPTION\n" + Roff(program.description) + "\n";
  out += RoffParagraphs(program.notes);
  out += ".SH OPTIONS\n" + RoffOptions(program.options);
  out += ".SH COMMANDS\n";
  for (const CommandEntry& command : Commands()) {
    if (command.name == program.name) continue;
    out += ".SS pellora " + Roff(command.name) + "\n";
    for (const std::string& usage : command.usage) out += ".br\n\\fB" + Roff(usage) + "\\fR\n";
    out += ".PP\n" + Roff(command.description) + "\n";
    out += RoffOptions(command.options);
    out += RoffParagraphs(command.notes);
  }
  out += ".SH EXIT STATUS\n";
  for (const ExitStatus& status : ExitStatuses()) {
    std::string meaning = status.meaning;
    if (status.commands.size() < Commands().size()) {
      std::vector<std::string> names;
      for (const std::string& name : status.commands) {
        if (name != program.name) names.push_back("pellora " + name);
      }
      meaning += " (" + Words(names) + " only)";
    }
    out += ".TP\n" + Roff(status.Shown()) + "\n" + Roff(meaning) + "\n";
  }
  return out;
}

std::string BashCompletion() {
  std::string out =
      "# bash completion for pellora. Generated from the program's option table; do not "
      "edit.\n"
      "_pellora_files() { compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "
      "\"$cur\")); }\n"
      "_pellora_directories() { compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "
      "\"$cur\")); }\n"
      "_pellora() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local command= i\n"
      "  for ((i = 1; i < COMP_CWORD; ++i)); do\n"
      "    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac\n"
      "  done\n"
      "  COMPREPLY=()\n"
      "  case $command in\n";
  std::vector<std::string> names;
  for (const CommandEntry& command : Commands()) {
    if (command.name == "pellora") continue;
    names.push_back(command.name);
    out += "    " + command.name + ")\n";
    out += "      case $prev in\n" + ValueCompletions(command) + "      esac\n";
    if (command.name == "session") {
      out +=
          "      if [[ $cur != -* && $((COMP_CWORD - i)) -eq 1 ]]; then\n"
          "        COMPREPLY=($(compgen -W \"encrypt decrypt\" -- \"$cur\")); return\n"
          "      fi\n";
    }
    out += "      if [[ $cur == -* ]]; then\n";
    out += "        COMPREPLY=($(compgen -W \"" + OptionWords(command) + "\" -- \"$cur\"))\n";
    out += "      else\n        _pellora_files\n      fi ;;\n";
  }
  out += "    *)\n";
  out += "      if [[ $cur == -* ]]; then\n";
  out += "        COMPREPLY=($(compgen -W \"" + OptionWords(FindCommand("pellora")) +
         "\" -- \"$cur\"))\n";
  out += "      else\n        COMPREPLY=($(compgen -W \"" + Words(names) + "\" -- \"$cur\"))\n";
  out += "      fi ;;\n  esac\n}\ncomplete -F _pellora pellora\n";
  return out;
}

}  // namespace pellora::tool
