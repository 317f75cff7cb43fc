// Pellora command-line program: which pages a batch converts and where each
// one's HTML goes.
//
// Every output path is relative to the output directory and made only of
// ordinary names (no root, no "." or ".."), so that joined to the directory
// it stays inside it whatever the input names were. Paths become text as
// UTF-8 (u8string): on Windows a narrow name holds only the characters of the
// ANSI code page, elsewhere the bytes are the name's own.
#ifndef PELLORA_TOOLS_BATCH_PATHS_H
#define PELLORA_TOOLS_BATCH_PATHS_H

#include <filesystem>
#include <string>
#include <vector>

namespace pellora::tool {

// One page of a batch.
struct BatchPage {
  std::filesystem::path input;   // the file to read
  std::filesystem::path output;  // relative to the output directory
  std::string title;             // the page's file name
  // A page found by walking a directory: that directory's index in
  // BatchPages::roots, and the page's path relative to it.
  std::size_t root = kNotWalked;
  std::filesystem::path relative{};

  static constexpr std::size_t kNotWalked = static_cast<std::size_t>(-1);
};

// The pages a batch found, and the lines it could not read.
struct BatchPages {
  std::vector<BatchPage> pages;
  std::vector<std::filesystem::path> roots;  // the directories walked, as given
  std::vector<std::string> problems;         // "PATH: reason", one per unreadable directory
};

// True for a relative path of ordinary names only.
bool IsPlainRelative(const std::filesystem::path& path);

// The output path of a page at relative, its path relative to the directory
// walked or to the current directory: the path with the .wiki ending
// replaced by .html, or .html added. An absolute path, or one that leaves the
// current directory through .., gives the file name alone.
std::filesystem::path OutputPathFor(const std::filesystem::path& relative);

// The pages of the command line's FILE arguments: each directory walked for
// *.wiki files (symbolic links inside it not followed, the program's own
// temporary files passed over), every other argument a page itself.
BatchPages CollectPages(const std::vector<std::filesystem::path>& files);

// "" when every page has an output path of its own, and none is a directory
// another page's output needs; otherwise the usage error naming the two.
std::string FindOutputClash(const std::vector<BatchPage>& pages,
                            const std::filesystem::path& outDir);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_BATCH_PATHS_H
