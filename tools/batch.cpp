// Pellora command-line program: pellora wiki --out-dir, many pages at once.
//
// The pages are found and their output paths checked first, so that a clash
// stops the batch before anything is written; then the output directories
// are made, one thread; then the pages are converted by one thread per
// processor, each taking the next page not yet taken.
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "batch_paths.h"
#include "commands.h"
#include "platform.h"
#include "progress.h"

namespace pellora::tool {

namespace fs = std::filesystem;

namespace {

// Directories that could not be made, relative to the output directory,
// with the line that says why.
using DirectoryProblems = std::map<fs::path, std::string>;

// Makes dir if it is missing; "" or the reason it is no directory to write
// in. A symbolic link is not written through.
std::string MakeDirectory(const fs::path& dir) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(dir, error);
  if (fs::is_directory(status)) return std::string();
  if (fs::is_symlink(status)) return dir.u8string() + ": a symbolic link; not written through";
  if (fs::exists(status)) return dir.u8string() + ": not a directory";
  if (fs::create_directory(dir, error) || !error) return std::string();
  return dir.u8string() + ": " + error.message();
}

// Makes the output directory (its path followed as given) and every
// directory under it that an output needs.
DirectoryProblems MakeOutputDirectories(const fs::path& outDir,
                                        const std::vector<BatchPage>& pages) {
  std::set<fs::path> needed;  // parents sort before their children
  for (const BatchPage& page : pages) {
    for (fs::path dir = page.output.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (!needed.insert(dir).second) break;
    }
  }
  DirectoryProblems problems;
  std::error_code error;
  fs::create_directories(outDir, error);
  if (!fs::is_directory(outDir, error)) {
    problems[fs::path()] = outDir.u8string() + ": cannot make the directory";
  }
  for (const fs::path& dir : needed) {
    const auto parent = problems.find(dir.parent_path());
    std::string problem = parent != problems.end() ? parent->second : MakeDirectory(outDir / dir);
    if (!problem.empty()) problems[dir] = std::move(problem);
  }
  return problems;
}

// A page's output file: made, or emptied, when the first piece comes, so
// that a page that fails before any output leaves the file as it was.
class OutputFile {
 public:
  explicit OutputFile(fs::path path) : path_(std::move(path)) {}
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Write(std::string_view piece) {
    if (!file_ && !Open()) return false;
    if (std::fwrite(piece.data(), 1, piece.size(), file_) == piece.size()) return true;
    problem_ = std::strerror(errno);
    return false;
  }

  // Closes the file, made empty when nothing was written; "" or the reason.
  std::string Close() {
    if (!file_ && !Open()) return Problem();
    std::FILE* file = std::exchange(file_, nullptr);
    const bool flushed = std::fflush(file) == 0;
    const int error = errno;
    if (std::fclose(file) == 0 && flushed) return std::string();
    problem_ = std::strerror(flushed ? errno : error);
    return Problem();
  }

  // Takes away a file that was not written whole; the reason.
  std::string Discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    std::error_code error;
    fs::remove(path_, error);
    return Problem();
  }

 private:
  // A symbolic link in the output's place is replaced, not written through.
  bool Open() {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path_, error))) fs::remove(path_, error);
    file_ = OpenFile(path_, "wb");
    if (!file_) problem_ = std::strerror(errno);
    return file_ != nullptr;
  }

  std::string Problem() const {
    return path_.u8string() + ": " + (problem_.empty() ? "cannot write" : problem_);
  }

  fs::path path_;
  std::FILE* file_ = nullptr;
  std::string problem_;
};

// Reads a whole page; false, with the line that says why, when it cannot.
bool ReadPage(const fs::path& path, std::string& content, std::vector<std::string>& lines) {
  std::FILE* in = OpenFile(path, "rb");
  if (!in) {
    lines.push_back("pellora: " + path.u8string() + ": " + std::strerror(errno));
    return false;
  }
  const bool read = ReadAll(in, content);
  const int error = errno;
  std::fclose(in);
  if (!read) lines.push_back("pellora: " + path.u8string() + ": " + std::strerror(error));
  return read;
}

// What every thread of a batch shares.
struct BatchRun {
  const PageSettings& settings;
  const fs::path outDir;
  const std::vector<BatchPage>& pages;
  const DirectoryProblems& directoryProblems;
  BatchProgress& progress;
  std::vector<int> status;  // one per page, each written by the thread that took it
  std::atomic<std::size_t> next{0};
};

// Converts a read page into its output file; the page's exit status.
int WritePage(const BatchRun& run, const BatchPage& page, std::string text,
              std::vector<std::string>& lines) {
  OutputFile out(run.outDir / page.output);
  std::vector<std::string> notes;
  PageOutcome outcome;
  try {
    outcome = ConvertPageTo(
        std::move(text), page.input.u8string(), page.title, run.settings,
        [&out](std::string_view piece) { return out.Write(piece); }, notes);
  } catch (const std::bad_alloc&) {
    out.Discard();
    lines.push_back("pellora: " + page.input.u8string() + ": out of memory");
    return kExitFailed;
  }
  for (const std::string& note : notes) lines.push_back("pellora: " + note);
  if (outcome == PageOutcome::kInvalidUtf8) return kExitBadInput;
  const std::string problem = outcome == PageOutcome::kConverted ? out.Close() : out.Discard();
  if (problem.empty()) return kExitOk;
  lines.push_back("pellora: " + problem);
  return kExitFailed;
}

// One page from its file to its output; its exit status.
int ConvertOne(const BatchRun& run, const BatchPage& page, std::uint64_t& bytes,
               std::vector<std::string>& lines) {
  const auto directory = run.directoryProblems.find(page.output.parent_path());
  if (directory != run.directoryProblems.end()) {
    lines.push_back("pellora: " + directory->second);
    return kExitFailed;
  }
  std::string text;
  if (!ReadPage(page.input, text, lines)) return kExitFailed;
  bytes = text.size();
  return WritePage(run, page, std::move(text), lines);
}

// The loop of every thread: the next page not yet taken, until none is left.
void ConvertPages(BatchRun& run) {
  for (std::size_t i; (i = run.next.fetch_add(1)) < run.pages.size();) {
    std::uint64_t bytes = 0;
    std::vector<std::string> lines;
    // An exception cannot leave a thread: it is this page's failure.
    try {
      run.status[i] = ConvertOne(run, run.pages[i], bytes, lines);
    } catch (const std::bad_alloc&) {
      lines.push_back("pellora: " + run.pages[i].input.u8string() + ": out of memory");
      run.status[i] = kExitFailed;
    } catch (const std::exception& error) {
      lines.push_back("pellora: " + run.pages[i].input.u8string() + ": " + error.what());
      run.status[i] = kExitFailed;
    }
    run.progress.PageDone(bytes, run.status[i] != kExitOk, lines);
  }
}

}  // namespace

std::string BatchUsageProblem(const Arguments& files, bool converting) {
  if (!converting) return "--write-record and --print-config convert no pages: not with --out-dir";
  if (files.empty()) return "--out-dir needs a FILE or a directory to convert";
  for (const std::string& file : files) {
    if (file == "-") return "standard input cannot be converted with --out-dir";
  }
  return std::string();
}

int RunBatch(const PageSettings& settings, const BatchOptions& options, const Arguments& files) {
  const BatchPages found = CollectPages(files);
  for (const std::string& problem : found.problems) Failure(problem);
  const std::string clash = FindOutputClash(found.pages, options.outDir);
  if (!clash.empty()) return UsageError(clash);

  const DirectoryProblems directoryProblems = MakeOutputDirectories(options.outDir, found.pages);
  BatchProgress progress(found.pages.size(), !options.quiet && IsTerminal(stderr), !options.quiet);
  BatchRun run{settings,    fs::path(options.outDir),
               found.pages, directoryProblems,
               progress,    std::vector<int>(found.pages.size(), kExitOk)};
  const unsigned jobs = options.jobs != 0 ? options.jobs : ProcessorCount();
  const auto threads = static_cast<unsigned>(
      std::min<std::size_t>(jobs, std::max<std::size_t>(found.pages.size(), 1)));
  RunOnThreads(threads, [&run] { ConvertPages(run); });
  progress.Finish();

  int status = found.problems.empty() ? kExitOk : kExitFailed;
  for (int page : run.status) status = std::max(status, page);
  return status;
}

}  // namespace pellora::tool
