// Pellora command-line program: pellora wiki --out-dir, many pages at once.
//
// The pages are found and their output paths checked first, so that a clash
// stops the batch before anything is written; then the output directories
// are made, one thread; then the pages are converted by one thread per
// processor, each taking the next page not yet taken. Every file is written
// by SafeOutputFile: under a temporary name, renamed over its own when
// whole.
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
#include "safe_output.h"

namespace pellora::tool {

namespace fs = std::filesystem;

namespace {

// The output tree: DIR and every directory under it that a page needs. They
// are made from an open descriptor of their parent, none followed where it
// is a symbolic link, and each thread opens the one it writes in the same
// way, from DIR down, so that nothing swapped in during the run can
// redirect a write.
class OutputTree {
 public:
  // Makes outDir (its path followed as given) and the directories the pages
  // need; a problem with one is kept, to be reported for each page in it.
  OutputTree(const fs::path& outDir, const std::vector<BatchPage>& pages);

  // The directory of page i: its index, or the line that says why there is
  // none.
  std::size_t DirectoryOf(std::size_t page) const { return pageDirectory_[page]; }
  const std::string& Problem(std::size_t dir) const { return dirs_[dir].problem; }

  // Opens directory dir, from DIR down: path holds every directory from
  // DIR's child to dir, each opened from the one before and held (on Windows
  // that keeps every one of them from being renamed while files are made by
  // their paths); dir itself is path.back(). "" or the line that says why
  // not.
  std::string Open(std::size_t dir, std::vector<OutputDirectory>& path) const;

  // Writes the entries of every directory to the disk, and DIR's in its
  // parent (--sync); the messages that say what failed.
  std::vector<std::string> SyncAll() const;

  // The most directories below DIR any page's directory lies.
  std::size_t Depth() const { return depth_; }

 private:
  struct Dir {
    fs::path relative;  // empty for DIR
    std::size_t parent = 0;
    std::string problem;  // "" or the line
  };
  std::string Shown(const Dir& dir) const {
    return (dir.relative.empty() ? outDir_ : outDir_ / dir.relative).u8string();
  }

  fs::path outDir_;
  OutputDirectory root_;
  std::vector<Dir> dirs_;
  std::vector<std::size_t> pageDirectory_;
  std::size_t depth_ = 0;
};

OutputTree::OutputTree(const fs::path& outDir, const std::vector<BatchPage>& pages)
    : outDir_(outDir) {
  std::set<fs::path> needed;  // parents sort before their children, depth first
  for (const BatchPage& page : pages) {
    for (fs::path dir = page.output.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (!needed.insert(dir).second) break;
    }
  }
  std::map<fs::path, std::size_t> index{{fs::path(), 0}};
  dirs_.push_back(Dir{});
  std::error_code error;
  fs::create_directories(outDir, error);
  std::string problem = root_.Open(outDir);
  if (!problem.empty()) {
    dirs_[0].problem = outDir.u8string() + ": cannot make the directory: " + problem;
  }
  // The directories from DIR to the one made last, open.
  std::vector<std::pair<std::size_t, OutputDirectory>> open;
  for (const fs::path& relative : needed) {
    const std::size_t parent = index.at(relative.parent_path());
    const std::size_t at = dirs_.size();
    index.emplace(relative, at);
    dirs_.push_back(Dir{relative, parent, dirs_[parent].problem});
    depth_ = std::max<std::size_t>(depth_, std::distance(relative.begin(), relative.end()));
    if (!dirs_[at].problem.empty()) continue;
    while (!open.empty() && open.back().first != parent) open.pop_back();
    const OutputDirectory& base = open.empty() ? root_ : open.back().second;
    OutputDirectory dir;
    problem = dir.OpenChild(base, relative.filename(), true);
    if (problem.empty()) {
      open.emplace_back(at, std::move(dir));
    } else {
      dirs_[at].problem = Shown(dirs_[at]) + ": " + problem;
    }
  }
  pageDirectory_.reserve(pages.size());
  for (const BatchPage& page : pages) pageDirectory_.push_back(index.at(page.output.parent_path()));
}

std::string OutputTree::Open(std::size_t dir, std::vector<OutputDirectory>& path) const {
  path.clear();
  if (!dirs_[dir].problem.empty()) return dirs_[dir].problem;
  std::vector<std::size_t> chain;  // from dir up to, not including, DIR
  for (std::size_t at = dir; at != 0; at = dirs_[at].parent) chain.push_back(at);
  if (chain.empty()) {
    path.emplace_back();
    const std::string problem = root_.Duplicate(path.back());
    if (problem.empty()) return problem;
    path.clear();
    return Shown(dirs_[0]) + ": " + problem;
  }
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    OutputDirectory next;
    const OutputDirectory& base = path.empty() ? root_ : path.back();
    const std::string problem = next.OpenChild(base, dirs_[*at].relative.filename(), false);
    if (!problem.empty()) {
      path.clear();
      return Shown(dirs_[*at]) + ": " + problem;
    }
    path.push_back(std::move(next));
  }
  return std::string();
}

std::vector<std::string> OutputTree::SyncAll() const {
  std::vector<std::string> lines;
  for (std::size_t dir = 0; dir < dirs_.size(); ++dir) {
    if (!dirs_[dir].problem.empty()) continue;
    std::vector<OutputDirectory> path;
    std::string problem = Open(dir, path);
    if (problem.empty()) {
      problem = path.back().Sync();
      if (!problem.empty()) problem = Shown(dirs_[dir]) + ": " + problem;
    }
    if (!problem.empty()) lines.push_back(problem);
  }
  // DIR's own entry, in case it was made ("out/" is "out" here).
  fs::path named = outDir_.lexically_normal();
  if (!named.has_filename()) named = named.parent_path();
  OutputDirectory parent;
  const fs::path above = named.parent_path().empty() ? fs::path(".") : named.parent_path();
  std::string problem = parent.Open(above);
  if (problem.empty()) problem = parent.Sync();
  if (!problem.empty()) lines.push_back(above.u8string() + ": " + problem);
  return lines;
}

// What every thread of a batch shares.
struct BatchRun {
  const PageSettings& settings;
  const fs::path outDir;
  const std::vector<BatchPage>& pages;
  const std::vector<fs::path>& roots;  // the directories walked
  const OutputTree& tree;
  const bool sync;
  BatchProgress& progress;
  std::vector<int> status;  // one per page, each written by the thread that took it
  // The pages in the order they are handed out: runs of a few pages of one
  // output directory, the runs of the directories taken in turn, so that
  // threads taking one run each write in different directories instead of
  // queueing for one directory's lock in the kernel.
  std::vector<std::size_t> order;
  std::atomic<std::size_t> next{0};
};

// Pages a thread takes at once, all of one output directory.
constexpr std::size_t kRunOfPages = 8;

// The order of BatchRun::order; for one thread the pages' own, which keeps
// each directory open for all of its pages.
std::vector<std::size_t> HandOutOrder(const std::vector<BatchPage>& pages, unsigned threads) {
  std::vector<std::size_t> order;
  order.reserve(pages.size());
  if (threads <= 1) {
    for (std::size_t i = 0; i < pages.size(); ++i) order.push_back(i);
    return order;
  }
  std::map<fs::path, std::vector<std::size_t>> byDirectory;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    byDirectory[pages[i].output.parent_path()].push_back(i);
  }
  for (std::size_t run = 0; order.size() < pages.size(); ++run) {
    for (const auto& [dir, indexes] : byDirectory) {
      const std::size_t from = run * kRunOfPages;
      for (std::size_t k = from; k < indexes.size() && k < from + kRunOfPages; ++k) {
        order.push_back(indexes[k]);
      }
    }
  }
  return order;
}

// The directory a thread writes in, and those above it up to DIR, kept open
// while its pages go there; and the directory walked that it reads from.
struct Workplace {
  std::size_t index = static_cast<std::size_t>(-1);
  std::vector<OutputDirectory> path;
  std::size_t root = BatchPage::kNotWalked;
  OutputDirectory rootDir;
};

// Reads a whole page; false, with the line that says why, when it cannot.
// A page found in a directory is read from that directory's descriptor
// (opened by the path it was walked by, one at a time for each thread), not
// through a link put on its path since.
bool ReadPage(const BatchRun& run, const BatchPage& page, Workplace& place, std::string& content,
              std::vector<std::string>& lines) {
  std::string problem;
  if (page.root == BatchPage::kNotWalked) {
    problem = ReadWholeFile(page.input, content);
  } else {
    if (place.root != page.root) {
      place.root = BatchPage::kNotWalked;
      problem = place.rootDir.Open(run.roots[page.root]);
      if (problem.empty()) place.root = page.root;
    }
    if (problem.empty()) problem = place.rootDir.ReadBeneath(page.relative, content);
  }
  if (problem.empty()) return true;
  lines.push_back("pellora: " + page.input.u8string() + ": " + problem);
  return false;
}

// A page that was not written because a signal came; not counted as done.
constexpr int kStopped = -1;

// Converts a read page into its output file; the page's exit status.
int WritePage(const BatchRun& run, const OutputDirectory& dir, const BatchPage& page,
              std::string text, std::vector<std::string>& lines) {
  SafeOutputFile out;
  const fs::path name = page.output.filename();
  std::string problem;
  // Made when the first piece comes, so that a page that fails before any
  // output makes no file at all.
  const PageSink sink = [&](std::string_view piece) {
    if (!out.IsCreated()) problem = out.Create(dir, name);
    return problem.empty() && out.Write(piece);
  };
  std::vector<std::string> notes;
  const PageOutcome outcome =
      ConvertPageTo(std::move(text), page.input.u8string(), page.title, run.settings, sink, notes);
  for (const std::string& note : notes) lines.push_back("pellora: " + note);
  if (outcome == PageOutcome::kInvalidUtf8) return kExitBadInput;
  if (outcome == PageOutcome::kConverted) {
    problem = out.Commit(run.sync);
  } else if (problem.empty()) {
    problem = out.Problem();
  }
  if (problem.empty()) return kExitOk;
  out.Discard();
  if (Interrupted()) return kStopped;
  lines.push_back("pellora: " + (run.outDir / page.output).u8string() + ": " + problem);
  return kExitFailed;
}

// One page from its file to its output; its exit status.
int ConvertOne(const BatchRun& run, std::size_t i, Workplace& place, std::uint64_t& bytes,
               std::vector<std::string>& lines) {
  const BatchPage& page = run.pages[i];
  const std::size_t dir = run.tree.DirectoryOf(i);
  if (!run.tree.Problem(dir).empty()) {
    lines.push_back("pellora: " + run.tree.Problem(dir));
    return kExitFailed;
  }
  std::string text;
  if (!ReadPage(run, page, place, text, lines)) return Interrupted() ? kStopped : kExitFailed;
  bytes = text.size();
  if (place.index != dir) {
    place.index = static_cast<std::size_t>(-1);
    const std::string problem = run.tree.Open(dir, place.path);
    if (!problem.empty()) {
      lines.push_back("pellora: " + problem);
      return kExitFailed;
    }
    place.index = dir;
  }
  return WritePage(run, place.path.back(), page, std::move(text), lines);
}

// The loop of every thread: the next page not yet taken, until none is left
// or a signal came.
void ConvertPages(BatchRun& run) {
  Workplace place;
  const std::size_t count = run.order.size();
  for (std::size_t at = 0, end = 0; !Interrupted(); ++at) {
    if (at == end) {
      at = run.next.fetch_add(kRunOfPages);
      if (at >= count) break;
      end = std::min(at + kRunOfPages, count);
    }
    const std::size_t i = run.order[at];
    std::uint64_t bytes = 0;
    std::vector<std::string> lines;
    // An exception cannot leave a thread: it is this page's failure.
    try {
      run.status[i] = ConvertOne(run, i, place, bytes, lines);
    } catch (const std::bad_alloc&) {
      lines.push_back("pellora: " + run.pages[i].input.u8string() + ": out of memory");
      run.status[i] = kExitFailed;
    } catch (const std::exception& error) {
      lines.push_back("pellora: " + run.pages[i].input.u8string() + ": " + error.what());
      run.status[i] = kExitFailed;
    }
    if (run.status[i] == kStopped) break;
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
  std::vector<fs::path> paths;
  for (const std::string& file : files) paths.push_back(PathFromArgument(file));
  const fs::path outDir = PathFromArgument(options.outDir);
  const BatchPages found = CollectPages(paths);
  for (const std::string& problem : found.problems) Failure(problem);
  const std::string clash = FindOutputClash(found.pages, outDir);
  if (!clash.empty()) return UsageError(clash);

  // A signal from here on stops the batch between pages, every page being
  // written is taken away, and the program ends by the signal.
  InterruptScope interrupt;
  const OutputTree tree(outDir, found.pages);
  BatchProgress progress(found.pages.size(), !options.quiet && IsTerminal(stderr), !options.quiet);
  const unsigned jobs = options.jobs != 0 ? options.jobs : ProcessorCount();
  // A thread holds, at most, the directory walked and one below it, the
  // page, the output directories from DIR down and the temporary; as many
  // threads run as the limit of open files leaves room for.
  const unsigned long descriptors = RaiseOpenFileLimit();
  const unsigned long each = 4 + tree.Depth();
  const unsigned long fit = descriptors > 16 + each ? (descriptors - 16) / each : 1;
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(
      {jobs, std::max<std::size_t>(found.pages.size(), 1), static_cast<std::size_t>(fit)}));
  BatchRun run{settings,
               outDir,
               found.pages,
               found.roots,
               tree,
               options.sync,
               progress,
               std::vector<int>(found.pages.size(), kExitOk),
               HandOutOrder(found.pages, threads)};
  RunOnThreads(threads, [&run] { ConvertPages(run); });
  if (const int signal = Interrupted()) {
    progress.Stopped(signal);
    return kExitFailed;  // the scope ends the program by the signal
  }
  int status = found.problems.empty() ? kExitOk : kExitFailed;
  if (options.sync) {
    const std::vector<std::string> lines = tree.SyncAll();
    for (const std::string& line : lines) Failure(line);
    if (!lines.empty()) status = kExitFailed;
  }
  progress.Finish();
  for (int page : run.status) status = std::max(status, page);
  return status;
}

}  // namespace pellora::tool
