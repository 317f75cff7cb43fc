// Pellora command-line program: what a batch says on standard error while it
// runs, safe to call from all of its threads.
#ifndef PELLORA_TOOLS_PROGRESS_H
#define PELLORA_TOOLS_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

namespace pellora::tool {

class BatchProgress {
 public:
  // pages: how many the batch converts; bar: draw a progress bar (for a
  // terminal); summary: end with the summary line.
  BatchProgress(std::size_t pages, bool bar, bool summary);

  // A page is done: bytes read from it, whether it failed, and the lines to
  // report for it, each written whole on a line of its own.
  void PageDone(std::uint64_t bytes, bool failed, const std::vector<std::string>& lines);

  // Takes the bar away and writes the summary: pages, bytes, time, MB/s,
  // failures.
  void Finish();

  // Takes the bar away and says that the batch was stopped by signal.
  void Stopped(int signal);

 private:
  void DrawBar(bool force);
  void EraseBar();

  Lock lock_;
  const std::size_t total_;
  const bool bar_;
  const bool summary_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t barWidth_ = 0;  // characters of the bar on the screen now
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
};

// The summary line, without its line end.
std::string BatchSummary(std::size_t pages, std::size_t failed, std::uint64_t bytes,
                         double seconds);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_PROGRESS_H
