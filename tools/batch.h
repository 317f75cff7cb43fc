// Pellora command-line program: pellora wiki --out-dir, many pages at once.
#ifndef PELLORA_TOOLS_BATCH_H
#define PELLORA_TOOLS_BATCH_H

#include <string>

#include "options.h"
#include "wiki_page.h"

namespace pellora::tool {

struct BatchOptions {
  std::string outDir;
  bool quiet = false;  // no progress bar, no summary
  unsigned jobs = 0;   // pages converted at a time; 0: one per processor
  bool sync = false;   // every file and directory written to the disk before the end
};

// "" when the FILE arguments suit a batch, or the usage error; converting is
// false when --write-record or --print-config was given.
std::string BatchUsageProblem(const Arguments& files, bool converting);

// Converts every page of files (see CollectPages) into options.outDir, over
// all processors. Returns the highest exit status a single conversion of any
// page would give, kExitUsage when two pages would share an output file. A
// SIGINT, SIGTERM or SIGHUP stops it between pages, takes away the files
// being written, and ends the program by the signal.
int RunBatch(const PageSettings& settings, const BatchOptions& options, const Arguments& files);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_BATCH_H
