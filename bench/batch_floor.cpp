// Pellora benchmarks: the two parts of pellora wiki --out-dir measured apart,
// for bench/batch_throughput.sh.
//
//   pellora_batch_floor floor JOBS TREE EXPECTED OUT
//   pellora_batch_floor memory JOBS TREE EXPECTED
//
// Both find every *.wiki file under TREE and load, before the clock starts,
// what they need. "floor" then does what the program must do with files and
// nothing else: each page read from its file, and the bytes the program
// writes for it (EXPECTED/PATH.html, loaded beforehand) written the safe way
// under OUT/PATH.html: a fresh dot-named file made with O_CREAT | O_EXCL |
// O_NOFOLLOW in the output directory, held open by descriptor, written,
// closed and renamed over the final name; the directories are made first.
// "memory" converts every page, loaded beforehand, as the program does with
// --emoticons, both transcodings included (UTF-8 to Windows-1252, the
// converter, back to UTF-8), and checks the result against EXPECTED. JOBS
// threads take the next page not yet taken. Prints "SECONDS USER SYSTEM" of
// the timed part (wall, and the process's processor times).
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pellora/pellora.hpp"

namespace {

namespace fs = std::filesystem;

struct Page {
  fs::path input;        // under TREE
  fs::path output;       // relative: PATH.html
  std::string expected;  // the program's bytes for it
  std::string text;      // memory: the page's bytes
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "pellora_batch_floor: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return bytes.str();
}

std::vector<Page> FindPages(const fs::path& tree, const fs::path& expected) {
  std::vector<Page> pages;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".wiki") continue;
    Page page;
    page.input = entry.path();
    page.output = fs::relative(entry.path(), tree).replace_extension(".html");
    page.expected = ReadWhole(expected / page.output);
    pages.push_back(std::move(page));
  }
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.input < b.input; });
  return pages;
}

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs work(page) for every page on jobs threads and prints the timed part.
template <class Work>
void RunTimed(std::vector<Page>& pages, unsigned jobs, Work work) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  const auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < pages.size();) work(pages[i]);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(loop);
  loop();
  for (std::thread& thread : threads) thread.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("%.6f %.6f %.6f\n", wall, Seconds(after.ru_utime) - Seconds(before.ru_utime),
              Seconds(after.ru_stime) - Seconds(before.ru_stime));
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pellora_batch_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// A page's file read whole, as the program reads it: opened without
// following a link, read until its end.
void ReadPage(const fs::path& path, std::string& content) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(path);
  char chunk[1 << 16];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0) Fail(path);
    content.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
}

// Each thread's descriptors of the output directories, opened from OUT's
// descriptor without following links, one per directory.
class Directories {
 public:
  explicit Directories(int root) : root_(root) {}
  ~Directories() {
    for (const auto& [path, fd] : open_) close(fd);
  }
  int Of(const fs::path& dir) {
    if (dir.empty()) return root_;
    const auto found = open_.find(dir);
    if (found != open_.end()) return found->second;
    const int fd = openat(root_, dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) Fail(dir);
    open_[dir] = fd;
    return fd;
  }

 private:
  int root_;
  std::map<fs::path, int> open_;
};

void WriteSafely(int dir, const std::string& name, const std::string& bytes,
                 unsigned long& serial) {
  char temporary[64];
  std::snprintf(temporary, sizeof temporary, ".pellora-%08x%08lx.tmp",
                static_cast<unsigned>(getpid()), serial++);
  const int fd = openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) Fail(temporary);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail(name);
  if (close(fd) != 0) Fail(name);
  if (renameat(dir, temporary, dir, name.c_str()) != 0) Fail(name);
}

void Floor(std::vector<Page>& pages, unsigned jobs, const fs::path& out) {
  std::atomic<unsigned long> threadSerial{0};
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  // The directories, as the program makes them before it converts.
  mkdir(out.c_str(), 0777);
  const int root = open(out.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) Fail(out);
  std::set<fs::path> dirs;
  for (const Page& page : pages) {
    for (fs::path d = page.output.parent_path(); !d.empty(); d = d.parent_path()) dirs.insert(d);
  }
  for (const fs::path& dir : dirs) {
    if (mkdirat(root, dir.c_str(), 0777) != 0 && errno != EEXIST) Fail(dir);
  }
  // Pages handed out as the program hands them out: runs of eight of one
  // directory, the directories' runs in turn, so that threads write in
  // different directories.
  std::map<fs::path, std::vector<std::size_t>> byDirectory;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    byDirectory[pages[i].output.parent_path()].push_back(i);
  }
  constexpr std::size_t kRun = 8;
  std::vector<std::size_t> order;
  for (std::size_t run = 0; order.size() < pages.size(); ++run) {
    for (const auto& [dir, indexes] : byDirectory) {
      for (std::size_t k = run * kRun; k < indexes.size() && k < (run + 1) * kRun; ++k) {
        order.push_back(indexes[k]);
      }
    }
  }
  std::atomic<std::size_t> next{0};
  const auto loop = [&] {
    Directories directories(root);
    unsigned long serial = threadSerial.fetch_add(1) << 32;
    std::string content;
    for (std::size_t at; (at = next.fetch_add(kRun)) < order.size();) {
      for (std::size_t end = std::min(at + kRun, order.size()); at < end; ++at) {
        const std::size_t i = order[at];
        content.clear();
        ReadPage(pages[i].input, content);
        WriteSafely(directories.Of(pages[i].output.parent_path()), pages[i].output.filename(),
                    pages[i].expected, serial);
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(loop);
  loop();
  for (std::thread& thread : threads) thread.join();
  close(root);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("%.6f %.6f %.6f\n", wall, Seconds(after.ru_utime) - Seconds(before.ru_utime),
              Seconds(after.ru_stime) - Seconds(before.ru_stime));
}

void Memory(std::vector<Page>& pages, unsigned jobs) {
  for (Page& page : pages) page.text = ReadWhole(page.input);
  pellora::Configuration config;
  config.Emoticons = pellora::Flag::On;
  std::vector<std::string> html(pages.size());
  RunTimed(pages, jobs, [&](Page& page) {
    const pellora::Utf8Conversion bytes = pellora::Utf8PageToWindows1252(page.text);
    html[static_cast<std::size_t>(&page - pages.data())] = pellora::Windows1252ToUtf8(
        pellora::ConvertPage(bytes.Bytes, config, "", pellora::LinkStyle::Anchors));
  });
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (html[i] != pages[i].expected) {
      std::fprintf(stderr, "pellora_batch_floor: %s converts to other bytes than the program's\n",
                   pages[i].input.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "floor" && argc == 6) || (mode == "memory" && argc == 5))) {
    std::fputs(
        "usage: pellora_batch_floor floor JOBS TREE EXPECTED OUT\n"
        "       pellora_batch_floor memory JOBS TREE EXPECTED\n",
        stderr);
    return 1;
  }
  const unsigned jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
  // As the pellora program does: freed memory is not given back to the
  // system page by page (each such madvise interrupts every thread).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  std::vector<Page> pages = FindPages(argv[3], argv[4]);
  if (mode == "floor") {
    Floor(pages, jobs, argv[5]);
  } else {
    Memory(pages, jobs);
  }
  return 0;
}
