// Pellora command-line program: wiki pages to HTML, text encryption and
// session identifiers, on the library's C++ entry points.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "commands.h"
#include "pellora/pellora.hpp"
#include "platform.h"
#include "shown_text.h"

namespace pellora::tool {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "pellora: %s\nUse --help for more info.\n", ShownText(message).c_str());
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "pellora: %s\n", ShownText(message).c_str());
  return kExitFailed;
}

bool ReadAll(std::FILE* in, std::string& content) {
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
  return !std::ferror(in);
}

bool ReadInput(const std::string& path, std::string& content) {
  if (path == "-") {
    if (ReadAll(stdin, content)) return true;
    Failure(std::string("standard input: ") + std::strerror(errno));
    return false;
  }
  std::FILE* in = OpenFile(PathFromArgument(path), "rb");
  if (!in) {
    Failure(path + ": " + std::strerror(errno));
    return false;
  }
  const bool ok = ReadAll(in, content);
  const int error = errno;
  std::fclose(in);
  if (!ok) Failure(path + ": " + std::strerror(error));
  return ok;
}

int PrintText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Failure("standard output: cannot write");
  }
  return kExitOk;
}

namespace {

// argv: the program's arguments as UTF-8, the program's name first.
int Run(const Arguments& argv) {
  const CommandEntry& program = FindCommand("pellora");
  if (argv.size() < 2) {
    std::fputs(CommandHelp(program).c_str(), stderr);
    return kExitUsage;
  }
  const std::string command = argv[1];
  const Arguments args(argv.begin() + 2, argv.end());
  if (command.size() > 1 && command[0] == '-') {
    // The program's own options stand alone.
    const ParseResult parsed = ParseOptions(Arguments{command}, 0, program);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (!parsed.positional.empty()) return UsageError("unknown option " + command);
    if (parsed.help) return PrintText(CommandHelp(program));
    // The release version of the library the program runs with, then the
    // numbers of Pellora2.dll's version resource.
    return PrintText("pellora " + std::string(Version()) +
                     " (file version " PELLORA_FILE_VERSION_STRING
                     ", product version " PELLORA_PRODUCT_VERSION_STRING ")\n");
  }
  if (command == "wiki") return RunWiki(args);
  if (command == "encrypt") return RunEncrypt(args);
  if (command == "decrypt") return RunDecrypt(args);
  if (command == "session") return RunSession(args);
  return UsageError("unknown command " + command);
}

}  // namespace

}  // namespace pellora::tool

// Every failure ends in one line on stderr and an exit status; an exception
// that escapes a subcommand (out of memory, most likely, on a huge page) is
// reported here rather than left to abort the program. Windows gives the
// arguments as UTF-16 to wmain (the program is linked with -municode); they
// are turned into UTF-8 once, here, so that every option, text and file name
// reads as on other systems.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  using namespace pellora::tool;
  UseBinaryStandardStreams();
#if defined(__GLIBC__)
  // The batch's threads each allocate and free a page's texts over and over
  // in an arena of their own; by default glibc gives the free top of such an
  // arena back to the system (madvise) almost every page, and every such
  // call interrupts all the other threads' processors to flush their address
  // translations. The process is short-lived: memory freed stays for reuse.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  try {
#ifdef _WIN32
    return Run(Utf8Arguments(argc, argv));
#else
    return Run(Arguments(argv, argv + argc));
#endif
  } catch (const std::bad_alloc&) {
    return Failure("out of memory");
  } catch (const std::exception& e) {
    return Failure(std::string("unexpected error: ") + e.what());
  } catch (...) {
    return Failure("unexpected error");
  }
}
