// Pellora command-line program: what a batch says on standard error while it
// runs.
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "shown_text.h"

namespace pellora::tool {

namespace {

// Counts a batch's finished pages, failures and bytes and shows them on standard error as a bar
// redrawn in place. Other text goes out only after the bar is erased, and barWidth_ records how
// many columns that must blank. PageDone, Finish and Stopped hold lock_ throughout; DrawBar and
// EraseBar take no lock themselves and rely on that.
constexpr std::size_t kBarCells = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

void WriteError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

BatchProgress::BatchProgress(std::size_t pages, bool bar, bool summary)
    : total_(pages), bar_(bar), summary_(summary), start_(std::chrono::steady_clock::now()) {
  // Drawn without the lock, since no other thread can have the object yet.
  if (bar_) DrawBar(true);
}

void BatchProgress::PageDone(std::uint64_t bytes, bool failed,
                             const std::vector<std::string>& lines) {
  LockGuard guard(lock_);
  ++done_;
  failed_ += failed;
  bytes_ += bytes;
  if (!lines.empty()) {
    EraseBar();
    std::string text;
    for (const std::string& line : lines) text += ShownText(line) + "\n";
    WriteError(text);
  }
  // Forced after report lines because the bar was just erased, and on the last page so that the
  // final count is not lost to the 100 ms limit.
  if (bar_) DrawBar(!lines.empty() || done_ == total_);
}

void BatchProgress::Finish() {
  LockGuard guard(lock_);
  EraseBar();
  if (!summary_) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  WriteError(BatchSummary(done_, failed_, bytes_, elapsed.count()) + "\n");
}

// Takes a lock and allocates strings, so it must run in ordinary code, not inside a signal
// handler.
void BatchProgress::Stopped(int signal) {
  LockGuard guard(lock_);
  EraseBar();
  WriteError("pellora: stopped by signal " + std::to_string(signal) + " after " +
             std::to_string(done_) + " of " + std::to_string(total_) +
             " pages; no file was left part written\n");
}

// "[#########.........]  1234/3000 pages", redrawn at most every 100 ms
// unless forced.
void BatchProgress::DrawBar(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - drawn_ < kRedrawEvery) return;
  drawn_ = now;
  // Rounds down: 1234 of 3000 pages gives 37020 / 3000 = 12 cells. An empty batch shows a full bar
  // instead of dividing by zero.
  const std::size_t filled = total_ ? done_ * kBarCells / total_ : kBarCells;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') +
                     "]  " + std::to_string(done_) + "/" + std::to_string(total_) + " pages";
  if (failed_) line += ", " + std::to_string(failed_) + " failed";
  // The leading carriage return takes no column.
  const std::size_t width = line.size() - 1;
  if (width < barWidth_) line += std::string(barWidth_ - width, ' ');
  barWidth_ = std::max(width, barWidth_);
  WriteError(line);
}

// Blanks the bar's line and puts the cursor at its start.
void BatchProgress::EraseBar() {
  if (barWidth_ == 0) return;
  WriteError("\r" + std::string(barWidth_, ' ') + "\r");
  barWidth_ = 0;
}

std::string BatchSummary(std::size_t pages, std::size_t failed, std::uint64_t bytes,
                         double seconds) {
  // Megabytes are decimal: 5000000 bytes in 2 s give 2.5. The floor on seconds prevents division
  // by zero.
  const double megabytesPerSecond = static_cast<double>(bytes) / 1e6 / std::max(seconds, 1e-6);
  char figures[96];
  std::snprintf(figures, sizeof figures, " in %.2f s (%.1f MB/s), ", seconds, megabytesPerSecond);
  return "pellora: " + std::to_string(pages) + (pages == 1 ? " page, " : " pages, ") +
         std::to_string(bytes) + " bytes" + figures + std::to_string(failed) + " failed";
}

}  // namespace pellora::tool
