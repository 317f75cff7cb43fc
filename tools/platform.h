// Pellora command-line program: threads, a lock, files opened by path and
// the terminal test, on the platform's own primitives where the C++ library
// has none (the Windows build's win32 thread model offers no std::thread or
// std::mutex) or falls short (a narrow file name on Windows holds only the
// characters of the ANSI code page).
#ifndef PELLORA_TOOLS_PLATFORM_H
#define PELLORA_TOOLS_PLATFORM_H

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::tool {

// The number of processors the program may run on, at least 1.
unsigned ProcessorCount();

// Runs work on count threads at once, the calling thread among them, and
// returns when every one has returned. Fewer run when threads cannot be
// started; at least the calling thread does.
void RunOnThreads(unsigned count, const std::function<void()>& work);

// Mutual exclusion between the threads of RunOnThreads.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Acquire();
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a Lock for the lifetime of the guard.
class LockGuard {
 public:
  explicit LockGuard(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~LockGuard() { lock_.Release(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Lock& lock_;
};

// std::fopen of a path, any name the file system holds included.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// The program's arguments are UTF-8 on every platform. On Windows they are
// taken from the wide command line (the narrow one holds only the
// characters of the ANSI code page, the others replaced by look-alikes or
// question marks): a lone surrogate, which a Windows command line may hold,
// becomes the three bytes UTF-8 would give its value, which every UTF-8
// check refuses and PathFromArgument turns back.
#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#endif

// The file an argument names: its UTF-8 as the platform's wide name on
// Windows, its bytes unchanged elsewhere.
std::filesystem::path PathFromArgument(std::string_view argument);

// The value of an environment variable, UTF-8 on Windows as the arguments
// are; none when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// Raises the number of files the process may hold open to the most it is
// allowed, and returns that number (a large one on Windows, which has no
// such limit on handles).
unsigned long RaiseOpenFileLimit();

// True when stream is a terminal.
bool IsTerminal(std::FILE* stream);

// Standard input and output pass bytes unchanged: on Windows the C
// runtime's text mode would turn LF into CR LF and end input at 0x1A.
void UseBinaryStandardStreams();

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_PLATFORM_H
