// Pellora command-line program: threads, a lock, files opened by path and
// the terminal test.
#include "platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace pellora::tool {

#ifdef _WIN32

unsigned ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

namespace {

// Entry point for _beginthreadex. The work pointer refers to the std::function RunOnThreads was
// given, which stays alive because that call waits for each thread before it returns.
unsigned __stdcall ThreadStart(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

}  // namespace

// Runs work on up to count threads and returns when all have finished. The calling thread is one
// of them, so a count of 4 starts three more, and 0 or 1 starts none. All threads call the same
// function object at once, so whatever it touches needs its own locking.
void RunOnThreads(unsigned count, const std::function<void()>& work) {
  std::vector<HANDLE> threads;
  void* argument = const_cast<std::function<void()>*>(&work);
  for (unsigned i = 1; i < count; ++i) {
    // _beginthreadex, not CreateThread, so that the C runtime is set up for
    // the thread.
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, ThreadStart, argument, 0, nullptr);
    // Failing to start a thread is no error: the work goes on with the threads already running, at
    // worst the caller alone.
    if (handle == 0) break;
    threads.push_back(reinterpret_cast<HANDLE>(handle));
  }
  work();
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

struct Lock::Impl {
  CRITICAL_SECTION section;
};

Lock::Lock() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }
Lock::~Lock() { DeleteCriticalSection(&impl_->section); }
// A critical section lets its owner enter again, but the std::mutex used on other systems does
// not, so a holder must not call Acquire a second time.
void Lock::Acquire() { EnterCriticalSection(&impl_->section); }
void Lock::Release() { LeaveCriticalSection(&impl_->section); }

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode;
  for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
  return _wfopen(path.c_str(), wideMode.c_str());
}

// Nothing is raised here; the figure equals the one the other version returns for an unlimited
// process.
unsigned long RaiseOpenFileLimit() { return 1ul << 20; }

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 as UTF-8, a lone surrogate as the three bytes of its value.
std::string Utf8FromWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // A high surrogate counts as a pair only when a low one follows. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600, and the ++i below consumes the second unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    AppendUtf8(out, c);
  }
  return out;
}

// UTF-8 as UTF-16, the inverse of Utf8FromWide: a surrogate's three bytes
// give it back. A byte that begins no character gives U+FFFD, which no
// argument holds (they all come from Utf8FromWide).
std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  // Reading past the end yields 0, which is no continuation byte, so a character cut short at the
  // end fails the check below without an out-of-range access.
  const auto byte = [&](std::size_t i) {
    return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned lead = byte(i);
    // Stays 0 for a byte that cannot begin a character: 80 to C1, and F5 upwards.
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      c = lead & 0x07;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // An overlong form or a value above U+10FFFF is no character either.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length test comes first, since c means nothing when it is 0. E0 80 80 decodes to 0,
    // below the 0x800 that three bytes must reach, and is refused.
    if (length == 0 || c < least[length] || c > 0x10FFFF) {
      out += L'\xFFFD';
      // Skips one byte only, so that a valid character right after the bad byte is still read: E2
      // 41 gives U+FFFD and then "A".
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // The reverse of the pairing in Utf8FromWide: U+1F600 less 0x10000 is F600, whose upper bits
      // 3D and lower ten bits 200 give D83D DE00.
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += length;
  }
  return out;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  return args;
}

std::filesystem::path PathFromArgument(std::string_view argument) {
  return std::filesystem::path(WideFromUtf8(argument));
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const wchar_t* value = _wgetenv(WideFromUtf8(name).c_str());
  if (!value) return std::nullopt;
  return Utf8FromWide(value);
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// In text mode the C runtime would turn each "\n" written into "\r\n" and take a Ctrl-Z in the
// input for its end. This must run before the first read or write.
void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

#else

// The processors this process may run on (a container or taskset may allow
// fewer than the machine has).
unsigned ProcessorCount() {
#ifdef __linux__
  cpu_set_t allowed;
  // Fails when the kernel's processor mask is larger than cpu_set_t; the count then comes from
  // hardware_concurrency, which may itself return 0 for unknown.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

// As on Windows, the caller is one of the count threads. Each std::thread gets its own copy of
// work, however, so state to be shared must be captured by reference or pointer. An exception
// leaving work on a started thread ends the program.
void RunOnThreads(unsigned count, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < count; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
}

struct Lock::Impl {
  std::mutex mutex;
};

Lock::Lock() : impl_(new Impl) {}
Lock::~Lock() = default;
void Lock::Acquire() { impl_->mutex.lock(); }
void Lock::Release() { impl_->mutex.unlock(); }

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

unsigned long RaiseOpenFileLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  // A process may raise its soft limit up to the hard one without privileges. If setrlimit
  // refuses, limit keeps the old values and those are reported.
  if (limit.rlim_cur != limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? 1ul << 20 : static_cast<unsigned long>(limit.rlim_cur);
}

std::filesystem::path PathFromArgument(std::string_view argument) {
  return std::filesystem::path(std::string(argument));
}

// A variable set to nothing gives an empty string, distinct from the nullopt of an unset one.
std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void UseBinaryStandardStreams() {}

#endif

}  // namespace pellora::tool
