// Writes the option table's descriptions into a directory, at build time:
// pellora-options.json, pellora.1 (the manual page) and pellora.bash (the
// bash completion script).
//   pellora_option_docs DIR
#include <cstdio>
#include <string>

#include "options.h"
#include "pellora/version.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pellora_option_docs DIR\n", stderr);
    return 1;
  }
  using namespace pellora::tool;
  const std::string dir = argv[1];
  const bool ok = WriteFile(dir + "/pellora-options.json", OptionsJson(PELLORA_VERSION_STRING)) &&
                  WriteFile(dir + "/pellora.1", ManualPage(PELLORA_VERSION_STRING)) &&
                  WriteFile(dir + "/pellora.bash", BashCompletion());
  return ok ? 0 : 1;
}
