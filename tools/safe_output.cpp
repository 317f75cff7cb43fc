// Pellora command-line program: files written whole or not at all, made
// relative to directories held open.
#include "safe_output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif
#endif

namespace pellora::tool {

namespace fs = std::filesystem;

const char kTemporaryPrefix[] = ".pellora-";
const char kTemporarySuffix[] = ".tmp";

namespace {

// What is held back before a write: pages are written in one call, large
// ones in pieces of this size.
constexpr std::size_t kBufferSize = 1 << 16;

// How many names are tried when the ones drawn are taken.
constexpr int kNameAttempts = 64;

// A fresh temporary name: the process's random start and a count, mixed, so
// that names are neither repeated nor guessed. O_EXCL makes a name already
// taken, by anyone, a failed try rather than a file shared.
std::string NextTemporaryName() {
  static const std::uint64_t start = [] {
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
      std::random_device device;
      seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
      // The clock alone: the names are still tried with O_EXCL.
    }
    return seed;
  }();
  static std::atomic<std::uint64_t> count{0};
  std::uint64_t x = start + 0x9E3779B97F4A7C15ull * (count.fetch_add(1) + 1);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char kDigits[] = "0123456789abcdef";
  std::string name = kTemporaryPrefix;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(x >> shift) & 0xF];
  return name + kTemporarySuffix;
}

std::atomic<int> recordedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores the signal");

extern "C" void RecordSignal(int signal) {
  int none = 0;
  recordedSignal.compare_exchange_strong(none, signal);
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  const std::string_view prefix = kTemporaryPrefix;
  const std::string_view suffix = kTemporarySuffix;
  return name.size() > prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

int Interrupted() { return recordedSignal.load(); }

OutputDirectory::~OutputDirectory() { Close(); }

OutputDirectory::OutputDirectory(OutputDirectory&& other) noexcept { *this = std::move(other); }

SafeOutputFile::~SafeOutputFile() { Discard(); }

std::string SafeOutputFile::Create(const fs::path& path) {
  Discard();
  // A device or a pipe named by the user (/dev/stdout, a FIFO) is written
  // to as it is: it holds no file to lose, and it must not be replaced.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    return OpenDirect(path);
  }
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string problem = ownDirectory_.Open(dir);
  if (!problem.empty()) return problem;
  return Create(ownDirectory_, path.filename());
}

bool SafeOutputFile::Write(std::string_view bytes) {
  if (!created_) {
    problem_ = "not created";
    return false;
  }
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(bytes);
    return true;
  }
  if (!Flush()) return false;
  if (bytes.size() >= kBufferSize) return WriteOut(bytes.data(), bytes.size());
  buffer_.append(bytes);
  return true;
}

bool SafeOutputFile::Flush() {
  if (buffer_.empty()) return true;
  const bool written = WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

std::string WriteFileSafely(const fs::path& path, std::string_view bytes, bool sync) {
  InterruptScope scope;
  SafeOutputFile file;
  std::string problem = file.Create(path);
  if (problem.empty() && !file.Write(bytes)) problem = file.Problem();
  if (problem.empty()) problem = file.Commit(sync);
  if (problem.empty()) return problem;
  return path.u8string() + ": " + problem;
}

#ifdef _WIN32

namespace {

// The system's text for an error code, without its line break and stop.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::string LastError() { return SystemMessage(GetLastError()); }

constexpr char kLink[] = "a symbolic link";

// Opens a directory for as long as the program writes in it. Without
// FILE_SHARE_DELETE it cannot be renamed or removed meanwhile; with
// refuseLinks a reparse point (a symbolic link or junction) is opened
// itself, not followed, and refused (kLink).
std::string OpenDirectoryHandle(const std::wstring& path, bool refuseLinks, void*& handle) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (refuseLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION info;
  std::string problem;
  if (!GetFileInformationByHandle(opened, &info)) {
    problem = LastError();
  } else if (refuseLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    problem = kLink;
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    problem = "not a directory";
  }
  if (!problem.empty()) {
    CloseHandle(opened);
    return problem;
  }
  handle = opened;
  return std::string();
}

std::wstring WithSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path;
}

}  // namespace

OutputDirectory& OutputDirectory::operator=(OutputDirectory&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

void OutputDirectory::Close() {
  if (handle_) CloseHandle(std::exchange(handle_, nullptr));
  path_.clear();
}

std::string OutputDirectory::Open(const fs::path& path) {
  Close();
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return error.message();
  const std::string problem = OpenDirectoryHandle(absolute.wstring(), false, handle_);
  if (problem.empty()) path_ = WithSeparator(absolute.wstring());
  return problem;
}

std::string OutputDirectory::OpenChild(const OutputDirectory& dir, const fs::path& name,
                                       bool make) {
  Close();
  const std::wstring path = dir.path_ + name.wstring();
  if (make && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  const std::string problem = OpenDirectoryHandle(path, true, handle_);
  if (problem.empty()) path_ = WithSeparator(path);
  return problem == kLink ? problem + "; not written through" : problem;
}

std::string OutputDirectory::Duplicate(OutputDirectory& out) const {
  out.Close();
  HANDLE process = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, static_cast<HANDLE>(handle_), process, &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  out.handle_ = copy;
  out.path_ = path_;
  return std::string();
}

// Each directory on the way is opened in turn, a reparse point refused, and
// held (so that it cannot be renamed) until the file is open; the file is
// opened itself, not what a reparse point in its place would lead to.
std::string OutputDirectory::ReadBeneath(const fs::path& relative, std::string& content) const {
  std::vector<OutputDirectory> held;
  std::wstring path = path_;
  for (const fs::path& part : relative.parent_path()) {
    held.emplace_back();
    std::string problem = OpenDirectoryHandle(path + part.wstring(), true, held.back().handle_);
    if (problem == kLink) problem += " on its path; not read through";
    if (!problem.empty()) return problem;
    path += part.wstring() + L'\\';
  }
  path += relative.filename().wstring();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  held.clear();
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  std::string problem;
  if (!GetFileInformationByHandle(file, &info)) {
    problem = LastError();
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    problem = std::string(kLink) + "; not read through";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    problem = "not a regular file";
  }
  try {
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (problem.empty()) content.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    DWORD got = 0;
    while (problem.empty()) {
      if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
        problem = LastError();
      } else if (got == 0) {
        break;
      } else {
        content.append(chunk, got);
      }
    }
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  CloseHandle(file);
  return problem;
}

// Read through the C runtime, by the name's own characters.
std::string ReadWholeFile(const std::filesystem::path& path, std::string& content) {
  std::FILE* in = _wfopen(path.c_str(), L"rb");
  if (!in) return std::strerror(errno);
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  return failed ? std::strerror(error) : std::string();
}

// The entries of a renamed file reach the disk with MOVEFILE_WRITE_THROUGH.
std::string OutputDirectory::Sync() const { return std::string(); }

std::string SafeOutputFile::Create(const OutputDirectory& dir, const fs::path& name) {
  Discard();
  dir_ = &dir;
  name_ = name;
  problem_.clear();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring temporary = dir.path_ + fs::u8path(NextTemporaryName()).wstring();
    HANDLE opened = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      handle_ = opened;
      temporary_ = temporary;
      created_ = true;
      return std::string();
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  problem_ = LastError();
  return problem_;
}

std::string SafeOutputFile::OpenDirect(const fs::path& path) {
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    problem_ = LastError();
    return problem_;
  }
  handle_ = opened;
  created_ = direct_ = true;
  return std::string();
}

bool SafeOutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    if (Interrupted()) {
      problem_ = "interrupted";
      return false;
    }
    const DWORD piece = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), data, piece, &written, nullptr)) {
      problem_ = LastError();
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

void SafeOutputFile::CloseFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

std::string SafeOutputFile::Commit(bool sync) {
  if (!created_) {
    const std::string problem = Create(*dir_, name_);
    if (!problem.empty()) return problem;
  }
  if (Flush() && sync && !direct_ && !FlushFileBuffers(static_cast<HANDLE>(handle_))) {
    problem_ = LastError();
  }
  CloseFile();
  if (direct_) {
    const std::string problem = problem_;
    Discard();
    return problem;
  }
  if (problem_.empty() && Interrupted()) problem_ = "interrupted";
  if (problem_.empty()) {
    const std::wstring final = dir_->path_ + name_.wstring();
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (sync) flags |= MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(temporary_.c_str(), final.c_str(), flags)) {
      created_ = false;
      return std::string();
    }
    problem_ = LastError();
  }
  const std::string problem = problem_;
  Discard();
  return problem;
}

void SafeOutputFile::Discard() {
  CloseFile();
  if (created_ && !direct_) DeleteFileW(temporary_.c_str());
  created_ = direct_ = false;
  buffer_.clear();
}

namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGBREAK, SIGTERM};
using Handler = void (*)(int);
Handler previousHandlers[3];
int scopeDepth = 0;

}  // namespace

InterruptScope::InterruptScope() {
  if (scopeDepth++ > 0) return;
  for (int i = 0; i < 3; ++i) {
    previousHandlers[i] = std::signal(kCaughtSignals[i], RecordSignal);
    if (previousHandlers[i] == SIG_IGN) std::signal(kCaughtSignals[i], SIG_IGN);
  }
}

InterruptScope::~InterruptScope() {
  if (--scopeDepth > 0) return;
  for (int i = 0; i < 3; ++i) {
    if (previousHandlers[i] != SIG_ERR) std::signal(kCaughtSignals[i], previousHandlers[i]);
  }
  if (const int signal = Interrupted()) {
    std::fflush(nullptr);
    std::_Exit(128 + signal);
  }
}

#else  // POSIX

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

OutputDirectory& OutputDirectory::operator=(OutputDirectory&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OutputDirectory::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::string OutputDirectory::Open(const fs::path& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A directory that may be written in but not read is still one to make
  // files in.
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (fd_ >= 0) return std::string();
  return ErrorText(errno);
}

std::string OutputDirectory::OpenChild(const OutputDirectory& dir, const fs::path& name,
                                       bool make) {
  Close();
  if (make && ::mkdirat(dir.fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
    return ErrorText(errno);
  }
  constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::openat(dir.fd_, name.c_str(), O_RDONLY | kFlags);
#ifdef O_PATH
  if (fd_ < 0 && errno == EACCES) fd_ = ::openat(dir.fd_, name.c_str(), O_PATH | kFlags);
#endif
  if (fd_ >= 0) return std::string();
  const int error = errno;
  struct stat status;
  if ((error == ELOOP || error == ENOTDIR) &&
      ::fstatat(dir.fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) return "a symbolic link; not written through";
    if (!S_ISDIR(status.st_mode)) return "not a directory";
  }
  return ErrorText(error);
}

std::string OutputDirectory::Duplicate(OutputDirectory& out) const {
  out.Close();
  out.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (out.fd_ >= 0) return std::string();
  return ErrorText(errno);
}

namespace {

// One read of the size the file has, and one more to see its end.
std::string ReadOpenFile(int fd, bool regularOnly, std::string& content) {
  struct stat status;
  std::size_t size = 0;
  const bool known = ::fstat(fd, &status) == 0;
  if (regularOnly && (!known || !S_ISREG(status.st_mode))) {
    ::close(fd);
    return "not a regular file";
  }
  if (known && S_ISREG(status.st_mode) && status.st_size > 0) {
    size = static_cast<std::size_t>(status.st_size);
  }
  std::string problem;
  try {
    content.resize(size + 1);
    std::size_t have = 0;
    for (;;) {
      if (have == content.size()) content.resize(content.size() * 2);
      const ssize_t got = ::read(fd, &content[have], content.size() - have);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR && !Interrupted()) continue;
        problem = std::strerror(errno);
        break;
      }
      have += static_cast<std::size_t>(got);
    }
    content.resize(have);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return problem;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  return ReadOpenFile(fd, false, content);
}

namespace {

// What a failed open of a page under a walked directory says.
std::string ReadProblem(int error) {
  if (error == ELOOP) return "a symbolic link on its path; not read through";
  return ErrorText(error);
}

}  // namespace

std::string OutputDirectory::ReadBeneath(const fs::path& relative, std::string& content) const {
  // O_NONBLOCK: a FIFO swapped in is refused (not a regular file), not
  // waited on; reads of a regular file do not heed it.
  constexpr int kFileFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
#ifdef SYS_openat2
  static std::atomic<bool> missing{false};
  if (!missing.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = kFileFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd =
        static_cast<int>(::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how));
    if (fd >= 0) return ReadOpenFile(fd, true, content);
    // A kernel before 5.6, or a filter that refuses the call: the steps below.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return ReadProblem(errno);
    missing.store(true, std::memory_order_relaxed);
  }
#endif
  int dir = fd_;
  const fs::path name = relative.filename();
  for (const fs::path& part : relative.parent_path()) {
    const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (dir != fd_) ::close(dir);
    if (next < 0) return ReadProblem(error);
    dir = next;
  }
  const int fd = ::openat(dir, name.c_str(), kFileFlags | O_NOFOLLOW);
  const int error = errno;
  if (dir != fd_) ::close(dir);
  if (fd < 0) return ReadProblem(error);
  return ReadOpenFile(fd, true, content);
}

std::string OutputDirectory::Sync() const {
  // A directory opened by O_PATH cannot be synced; its entries are the
  // file system's to write.
  if (::fsync(fd_) == 0 || errno == EBADF || errno == EINVAL) return std::string();
  return ErrorText(errno);
}

std::string SafeOutputFile::Create(const OutputDirectory& dir, const fs::path& name) {
  Discard();
  dir_ = &dir;
  name_ = name;
  problem_.clear();
  // The mode is what a new file of that name would get (0666 less the
  // umask); O_NOFOLLOW and O_EXCL: a name that exists, a link included, is
  // never opened.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = NextTemporaryName();
    fd_ = ::openat(dir.fd_, temporary.c_str(), kFlags, 0666);
    if (fd_ >= 0) {
      temporary_ = std::move(temporary);
      created_ = true;
      return std::string();
    }
    if (errno != EEXIST) break;
  }
  problem_ = ErrorText(errno);
  return problem_;
}

std::string SafeOutputFile::OpenDirect(const fs::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    problem_ = ErrorText(errno);
    return problem_;
  }
  created_ = direct_ = true;
  return std::string();
}

bool SafeOutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR && !Interrupted()) continue;
      problem_ = errno == EINTR ? "interrupted" : ErrorText(errno);
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  if (Interrupted()) {
    problem_ = "interrupted";
    return false;
  }
  return true;
}

void SafeOutputFile::CloseFile() {
  if (fd_ < 0) return;
  if (::close(std::exchange(fd_, -1)) != 0 && problem_.empty()) problem_ = ErrorText(errno);
}

std::string SafeOutputFile::Commit(bool sync) {
  if (!created_) {
    if (!dir_) return "not created";
    const std::string problem = Create(*dir_, name_);
    if (!problem.empty()) return problem;
  }
  if (Flush() && sync && !direct_ && ::fsync(fd_) != 0) problem_ = ErrorText(errno);
  CloseFile();
  if (direct_) {
    const std::string problem = problem_;
    Discard();
    return problem;
  }
  if (problem_.empty() && Interrupted()) problem_ = "interrupted";
  if (problem_.empty()) {
    if (::renameat(dir_->fd_, temporary_.c_str(), dir_->fd_, name_.c_str()) == 0) {
      created_ = false;
      buffer_.clear();
      if (sync && dir_ == &ownDirectory_) return ownDirectory_.Sync();
      return std::string();
    }
    problem_ = ErrorText(errno);
  }
  const std::string problem = problem_;
  Discard();
  return problem;
}

void SafeOutputFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (created_ && !direct_) ::unlinkat(dir_->fd_, temporary_.c_str(), 0);
  created_ = direct_ = false;
  buffer_.clear();
}

namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[3];
bool installed[3];
int scopeDepth = 0;

}  // namespace

InterruptScope::InterruptScope() {
  if (scopeDepth++ > 0) return;
  recordedSignal.store(0);
  for (int i = 0; i < 3; ++i) {
    installed[i] = false;
    if (::sigaction(kCaughtSignals[i], nullptr, &previousActions[i]) != 0) continue;
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    // Not restarted: a read that waits on a pipe ends, and the code that
    // writes decides to stop. Reset once caught: a second signal ends the
    // program at once, as a stuck run should (leaving its temporaries).
    action.sa_flags = SA_RESETHAND;
    installed[i] = ::sigaction(kCaughtSignals[i], &action, nullptr) == 0;
  }
}

InterruptScope::~InterruptScope() {
  if (--scopeDepth > 0) return;
  for (int i = 0; i < 3; ++i) {
    if (installed[i]) ::sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
  }
  const int signal = Interrupted();
  if (signal == 0) return;
  std::fflush(nullptr);
  // Ended by the signal itself, as the shell expects of an interrupted
  // program; should it not end the program, the status says it.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

#endif

}  // namespace pellora::tool
