// Pellora command-line program: wiki pages to HTML, text encryption and
// session identifiers, on the library's C++ entry points.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "commands.h"
#include "library/process_state.h"
#include "text/text.h"
#include "wiki/converter.h"

#ifndef PELLORA_VERSION
#define PELLORA_VERSION "unknown"
#endif

namespace pellora::tool {

namespace {

constexpr const char* kUsage =
    "Usage: pellora COMMAND [OPTION]... [ARGUMENT]...\n"
    "\n"
    "Commands:\n"
    "  wiki      convert a wiki page to an HTML fragment\n"
    "  encrypt   encrypt a text under a key, as hexadecimal text\n"
    "  decrypt   decrypt hexadecimal text under a key\n"
    "  session   encrypt or decrypt a session identifier\n"
    "\n"
    "Run 'pellora COMMAND --help' for a command's options.\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 for a usage error, 2 when the input cannot be\n"
    "read or the operation fails.\n";

constexpr const char* kWikiUsage =
    "Usage: pellora wiki [OPTION]... [FILE]\n"
    "Convert the wiki page in FILE (or standard input when FILE is absent or -)\n"
    "to an HTML fragment on standard output. The page is read as Windows-1252\n"
    "bytes and written back in the same encoding.\n"
    "\n"
    "Options:\n"
    "      --server-name NAME      the own server: links to it carry the session\n"
    "                              identifier, \"[/path]\" links point at it\n"
    "                              (default: localhost)\n"
    "      --icon-path PATH        put in front of icon image names (default: images/)\n"
    "      --session-id ID         session identifier appended to own-server links\n"
    "                              after \"&SessionID=\" (default: empty)\n"
    "      --session-id-in-links   bracketed links to the own server carry it too\n"
    "                              (default: only bare links)\n"
    "      --attachment-icons WHERE  file-type icons beside bracketed links:\n"
    "                              none, after or before (default: none)\n"
    "      --emoticons             turn emoticon codes into images (default: off)\n"
    "      --cell-class CLASS      class attribute of every table cell (default: empty)\n"
    "      --underline-links       underlined text instead of anchors (default: off)\n"
    "  -h, --help                  show this help\n"
    "\n"
    "Exit status: 0 on success, 1 for a usage error, 2 when FILE cannot be read.\n";

int UsageError(const std::string& message) {
  std::cerr << "pellora: " << message << "\nUse --help for more info.\n";
  return 1;
}

// Reads all of a stream; false on a read error, with errno set.
bool ReadAll(std::FILE* in, std::string& content) {
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
  return !std::ferror(in);
}

// Reads FILE, or standard input for "-"; on failure, says why on stderr.
bool ReadInput(const std::string& path, std::string& content) {
  if (path == "-") {
    if (ReadAll(stdin, content)) return true;
    std::cerr << "pellora: standard input: " << std::strerror(errno) << "\n";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    std::cerr << "pellora: " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool ok = ReadAll(in, content);
  const int error = errno;
  std::fclose(in);
  if (!ok) std::cerr << "pellora: " << path << ": " << std::strerror(error) << "\n";
  return ok;
}

}  // namespace

std::string ReadStandardInput() {
  std::string content;
  ReadAll(stdin, content);
  return content;
}

int RunWiki(const Arguments& args) {
  WikiConfig config = DefaultWikiConfig();
  std::string cellClass;
  bool underline = false;
  std::string file = "-";
  bool haveFile = false;

  // Options that take a value, and where it goes.
  struct ValueOption {
    const char* name;
    char* field;
    std::size_t size;
  };
  const ValueOption fields[] = {
      {"--server-name", config.ServerName, sizeof config.ServerName},
      {"--icon-path", config.IconPath, sizeof config.IconPath},
      {"--session-id", config.SessionId, sizeof config.SessionId},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
      inlineValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };

    if (name == "-h" || name == "--help") {
      std::cout << kWikiUsage;
      return 0;
    }
    const ValueOption* field = nullptr;
    for (const ValueOption& f : fields) {
      if (name == f.name) field = &f;
    }
    if (field) {
      if (!takeValue()) return UsageError("option " + name + " needs a value");
      if (value.size() > field->size || value.find('\0') != std::string::npos) {
        return UsageError("value of " + name + " is longer than " + std::to_string(field->size) +
                          " bytes");
      }
      std::memset(field->field, 0, field->size);
      std::memcpy(field->field, value.data(), value.size());
    } else if (name == "--attachment-icons") {
      if (!takeValue()) return UsageError("option " + name + " needs a value");
      if (value == "none") {
        config.AttachmentIcons = 0;
      } else if (value == "after") {
        config.AttachmentIcons = 1;
      } else if (value == "before") {
        config.AttachmentIcons = 2;
      } else {
        return UsageError("invalid value '" + value + "' for --attachment-icons (none, after, before)");
      }
    } else if (name == "--cell-class") {
      if (!takeValue()) return UsageError("option " + name + " needs a value");
      cellClass = value;
    } else if (name == "--session-id-in-links" && !inlineValue) {
      config.SessionIdInLinks = 1;
    } else if (name == "--emoticons" && !inlineValue) {
      config.Emoticons = 1;
    } else if (name == "--underline-links" && !inlineValue) {
      underline = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "'");
    } else if (haveFile) {
      return UsageError("more than one FILE given");
    } else {
      file = arg;
      haveFile = true;
    }
  }

  std::string page;
  if (!ReadInput(file, page)) return 2;
  const std::size_t zero = page.find('\0');
  if (zero != std::string::npos) {
    std::cerr << "pellora: warning: " << (file == "-" ? std::string("standard input") : file)
              << " holds a zero byte at offset " << zero << "; converted the "
              << zero << " bytes before it\n";
  }
  const std::string html = wiki::ConvertPage(page, config, cellClass, underline);
  std::cout.write(html.data(), static_cast<std::streamsize>(html.size()));
  std::cout.flush();
  return std::cout ? 0 : 2;
}

}  // namespace pellora::tool

int main(int argc, char** argv) {
  using namespace pellora::tool;
  if (argc < 2) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string command = argv[1];
  const Arguments args(argv + 2, argv + argc);
  if (command == "-h" || command == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "pellora " PELLORA_VERSION "\n";
    return 0;
  }
  if (command == "wiki") return RunWiki(args);
  if (command == "encrypt") return RunEncrypt(args);
  if (command == "decrypt") return RunDecrypt(args);
  if (command == "session") return RunSession(args);
  std::cerr << "pellora: unknown command '" << command << "'\nUse --help for more info.\n";
  return 1;
}
