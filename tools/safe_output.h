// Pellora command-line program: files written so that a failure or a signal
// never leaves a file cut short, and nothing renamed or linked into the
// output tree while the program runs can redirect a write.
//
// A file is written to a fresh temporary name in the directory it goes to,
// ".pellora-" and sixteen hexadecimal digits and ".tmp", made with
// O_CREAT | O_EXCL | O_NOFOLLOW (so no link is followed and no hard-linked
// file written through), closed, and renamed over its final name only when
// it is whole. Directories are held open by descriptor (by handle on
// Windows) and files are made relative to them, never by a path resolved
// again from the root.
#ifndef PELLORA_TOOLS_SAFE_OUTPUT_H
#define PELLORA_TOOLS_SAFE_OUTPUT_H

#include <filesystem>
#include <string>
#include <string_view>

namespace pellora::tool {

// The beginning and end of every temporary file name.
extern const char kTemporaryPrefix[];  // ".pellora-"
extern const char kTemporarySuffix[];  // ".tmp"

// True for a name of the temporary files' form.
bool IsTemporaryName(std::string_view name);

// Reads the whole file at path into content. "" or the reason.
std::string ReadWholeFile(const std::filesystem::path& path, std::string& content);

// A directory that files are made in (or pages read from), open for as long
// as the object lives: it stays the same directory whatever is renamed into
// its place.
class OutputDirectory {
 public:
  OutputDirectory() = default;
  ~OutputDirectory();
  OutputDirectory(OutputDirectory&& other) noexcept;
  OutputDirectory& operator=(OutputDirectory&& other) noexcept;
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // Opens the directory at path, its links followed (the path is the
  // user's). "" or the reason, without the path.
  std::string Open(const std::filesystem::path& path);

  // Opens the subdirectory name of dir into this object, made first when
  // make is true and it is missing; a symbolic link (a reparse point on
  // Windows) is refused, not followed. "" or the reason, without the path.
  std::string OpenChild(const OutputDirectory& dir, const std::filesystem::path& name, bool make);

  // Opens the same directory into out. "" or the reason.
  std::string Duplicate(OutputDirectory& out) const;

  // Writes the directory's entries to the disk; "" or the reason.
  std::string Sync() const;

  // Reads the regular file at relative (plain names) under this directory,
  // the root of a directory walked for pages, into content. No part of the
  // path may be a symbolic link, whatever was swapped in since the walk:
  // openat2 with RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH on Linux, each
  // directory opened from the one before with O_NOFOLLOW where the kernel
  // lacks it; on Windows each directory opened in turn and held, a reparse
  // point refused, then the file itself. "" or the reason.
  std::string ReadBeneath(const std::filesystem::path& relative, std::string& content) const;

 private:
  friend class SafeOutputFile;
  void Close();
#ifdef _WIN32
  void* handle_ = nullptr;
  std::wstring path_;  // with a trailing separator
#else
  int fd_ = -1;
#endif
};

// One output file on its way to its final name. Nothing is written under
// the final name until Commit; a file not committed, whatever the reason,
// leaves no temporary behind and the final name as it was.
class SafeOutputFile {
 public:
  SafeOutputFile() = default;
  ~SafeOutputFile();
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;

  // Starts the file name (one plain name) in dir, which must outlive this
  // object. "" or the reason, without the path.
  std::string Create(const OutputDirectory& dir, const std::filesystem::path& name);

  // Starts the file at path, its directory opened (as the user gave it) and
  // held by this object. A path that names a device or a pipe (/dev/stdout,
  // a FIFO) is opened and written to as it is. "" or the reason, without the
  // path.
  std::string Create(const std::filesystem::path& path);

  bool IsCreated() const { return created_; }

  // Adds bytes; false, with the reason in Problem(), when they cannot be
  // written or a signal came (see InterruptScope).
  bool Write(std::string_view bytes);

  // Writes what is held back, closes the file and renames it over its final
  // name; with sync the file is written to the disk first, and when the
  // directory is this object's own (the second Create), the directory after.
  // A file never created is created empty. "" or the reason, without the
  // path.
  std::string Commit(bool sync);

  // Takes the temporary away, if there is one.
  void Discard();

  const std::string& Problem() const { return problem_; }

 private:
  std::string OpenDirect(const std::filesystem::path& path);
  bool Flush();
  bool WriteOut(const char* data, std::size_t size);
  void CloseFile();

  OutputDirectory ownDirectory_;
  const OutputDirectory* dir_ = nullptr;
  std::filesystem::path name_;
  std::filesystem::path temporary_;
  std::string buffer_;
  std::string problem_;
  bool created_ = false;
  bool direct_ = false;  // a device or pipe, written to in place
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Writes bytes to the file at path the way SafeOutputFile does, under an
// InterruptScope. "" or the line that says why, "PATH: reason".
std::string WriteFileSafely(const std::filesystem::path& path, std::string_view bytes, bool sync);

// While an InterruptScope lives, SIGINT, SIGTERM and SIGHUP (those that were
// not ignored when it began; on Windows SIGINT, SIGBREAK and SIGTERM) are
// only recorded: SafeOutputFile refuses to go on, and the code that writes
// checks Interrupted() between files and stops. When the outermost scope
// ends after a signal came, the handlers are put back and the program ends
// by that signal (status 128 + its number). A second signal ends the
// program at once, by its default action. Scopes are made by the main
// thread only; they nest.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// The number of the signal recorded since the outermost InterruptScope
// began, 0 for none. Safe from any thread.
int Interrupted();

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_SAFE_OUTPUT_H
