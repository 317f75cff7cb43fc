// Pellora command-line program: which pages a batch converts and where each
// one's HTML goes.
#include "batch_paths.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "safe_output.h"

namespace pellora::tool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWikiEnding = ".wiki";

bool IsWikiName(const std::string& name) {
  return name.size() > kWikiEnding.size() &&
         name.compare(name.size() - kWikiEnding.size(), kWikiEnding.size(), kWikiEnding) == 0;
}

// The path with the .wiki ending of its file name replaced by .html, or
// .html added.
fs::path HtmlName(fs::path path) {
  std::string name = path.filename().u8string();
  if (IsWikiName(name)) name.resize(name.size() - kWikiEnding.size());
  path.replace_filename(fs::u8path(name + ".html"));
  return path;
}

// The path in its lexically normal form, without a trailing separator.
fs::path Normal(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  return normal;
}

void AddProblem(BatchPages& found, const fs::path& path, const std::error_code& error) {
  found.problems.push_back(path.u8string() + ": " + error.message());
}

// The entries of one directory, sorted by name; false when it cannot be read.
bool ReadDirectory(const fs::path& dir, std::vector<fs::directory_entry>& entries,
                   BatchPages& found) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  if (error) {
    AddProblem(found, dir, error);
    return false;
  }
  std::sort(entries.begin(), entries.end());
  return true;
}

// Adds the *.wiki files under root, at their paths relative to it. Symbolic
// links are passed over, whatever they point at.
void WalkDirectory(const fs::path& root, BatchPages& found) {
  std::vector<fs::path> pending{fs::path()};  // relative to root
  while (!pending.empty()) {
    const fs::path relative = pending.back();
    pending.pop_back();
    const fs::path dir = relative.empty() ? root : root / relative;
    std::vector<fs::directory_entry> entries;
    if (!ReadDirectory(dir, entries, found)) continue;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      const fs::path name = entry->path().filename();
      if (IsTemporaryName(name.u8string())) continue;  // a file a run was writing
      // The type the directory listing gave, where it gave one: no call
      // per entry to learn it.
      std::error_code error;
      const bool link = entry->is_symlink(error);
      const bool directory = !error && !link && entry->is_directory(error);
      const bool regular = !error && !link && !directory && entry->is_regular_file(error);
      if (error) {
        AddProblem(found, entry->path(), error);
      } else if (directory) {
        pending.push_back(relative / name);
      } else if (regular && IsWikiName(name.u8string())) {
        found.pages.push_back({entry->path(), HtmlName(relative / name), name.u8string(),
                               found.roots.size() - 1, relative / name});
      }
    }
  }
}

// What two output paths are compared by: their names, on Windows without
// regard to the case of ASCII letters, as its file systems compare them.
std::string OutputKey(const fs::path& path) {
  std::string key = path.generic_u8string();
#ifdef _WIN32
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
  return key;
}

}  // namespace

bool IsPlainRelative(const fs::path& path) {
  if (path.empty() || path.has_root_name() || path.has_root_directory()) return false;
  for (const fs::path& part : path) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

fs::path OutputPathFor(const fs::path& relative) {
  fs::path normal = Normal(relative);
  if (!IsPlainRelative(normal)) normal = normal.filename();
  if (!IsPlainRelative(normal)) return fs::path();
  return HtmlName(normal);
}

BatchPages CollectPages(const std::vector<fs::path>& files) {
  BatchPages found;
  for (const fs::path& path : files) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      found.roots.push_back(path);
      WalkDirectory(path, found);
    } else {
      found.pages.push_back({path, OutputPathFor(path), Normal(path).filename().u8string()});
    }
  }
  return found;
}

std::string FindOutputClash(const std::vector<BatchPage>& pages, const fs::path& outDir) {
  std::unordered_map<std::string, const BatchPage*> byOutput;
  for (const BatchPage& page : pages) {
    if (page.output.empty()) {
      return page.input.u8string() + ": no file name to write the page under";
    }
    const auto [first, added] = byOutput.emplace(OutputKey(page.output), &page);
    if (!added) {
      return first->second->input.u8string() + " and " + page.input.u8string() +
             " would both be written to " + (outDir / first->second->output).u8string();
    }
  }
  for (const BatchPage& page : pages) {
    for (fs::path dir = page.output.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      const auto file = byOutput.find(OutputKey(dir));
      if (file != byOutput.end()) {
        return file->second->input.u8string() + " would be written to " +
               (outDir / dir).u8string() + ", the directory of " + page.input.u8string();
      }
    }
  }
  return std::string();
}

}  // namespace pellora::tool
