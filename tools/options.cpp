// Pellora command-line program: the help layout of option tables.
#include "options.h"

namespace pellora::tool {

namespace {

// Lays out option help in two columns: FormatOptionHelp builds the names, has WrapText wrap the
// help and the default into lines with a fixed indent, and joins the two.
constexpr std::size_t kLineWidth = 79;
constexpr std::size_t kHelpColumn = 28;

}  // namespace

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
    at = end + 1;
    if (word.empty()) continue;
    // The 1 is the blank before the word. With indent 28 and width 79 a line holds at most 51
    // characters of text, unless a single word is longer.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) flush();
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) flush();
  return out;
}

std::string FormatOptionHelp(char shortName, const std::string& name, Argument argument,
                             const std::string& argumentName, const std::string& help,
                             const std::string& defaultText) {
  std::string names = shortName != 0 ? std::string("  -") + shortName + ", " : "      ";
  names += "--" + name;
  if (argument == Argument::kRequired) names += " " + argumentName;
  if (argument == Argument::kOptional) names += "[=" + argumentName + "]";

  std::string text = help;
  if (!defaultText.empty()) text += " (default: " + defaultText + ")";
  std::string wrapped = WrapText(text, kHelpColumn, kLineWidth);
  // The first wrapped line starts with 28 blanks, so cutting names.size() characters from it
  // removes only blanks: "  -h, --help" has 12 characters and leaves 16. Names longer than 26 get
  // a line of their own, which keeps at least two blanks between the columns.
  if (names.size() + 2 <= kHelpColumn) {
    // The first help line goes beside the names.
    return names + wrapped.substr(names.size());
  }
  return names + "\n" + wrapped;
}

}  // namespace pellora::tool
