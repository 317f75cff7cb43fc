// Pellora: the process-wide configuration record and its load-time defaults.
#include "library/process_state.h"

#include <cstring>

namespace pellora {

namespace {

WikiConfig g_config;  // zero until the load step below fills it

template <std::size_t N>
void Store(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::strlen(text));
}

#if !defined(_WIN32)
// Shared objects run static initialisers when they are loaded, before any
// export can be called: the counterpart of the DLL's process-attach step.
struct LoadStep {
  LoadStep() { LoadProcessDefaults(); }
} g_loadStep;
#endif

}  // namespace

WikiConfig DefaultWikiConfig() {
  WikiConfig config;
  std::memset(&config, 0, sizeof config);
  Store(config.ServerName, "localhost");
  Store(config.IconPath, "images/");
  Store(config.SpareIconPath, "images/");
  Store(config.BaseUrl, "http://localhost/");
  Store(config.WikiName, "wiki");
  return config;
}

WikiConfig& ProcessConfig() { return g_config; }

void LoadProcessDefaults() { g_config = DefaultWikiConfig(); }

}  // namespace pellora
