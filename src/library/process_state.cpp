// Pellora: the process-wide configuration record, its load-time defaults and
// the converter's settings derived from it.
#include "library/process_state.h"

#include <cstring>

#include "crypt/session.h"

namespace pellora {

namespace {

WikiConfig g_config;  // zero until the load step below fills it
conversion::RecordSettings g_settings;

template <std::size_t N>
void Store(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::strlen(text));
}

#if !defined(_WIN32)
// Shared objects run static initialisers when they are loaded, before any
// export can be called: the counterpart of the DLL's process-attach step.
// It comes after the two above, whose initialisation it relies on.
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

const WikiConfig& ProcessConfig() { return g_config; }

const conversion::RecordSettings& ProcessSettings() { return g_settings; }

void SetProcessConfig(const WikiConfig& config) noexcept {
  std::memmove(&g_config, &config, sizeof g_config);  // config may be g_config itself
  g_settings.Derive(g_config);
}

void SetProcessSessionId(std::string_view id) noexcept {
  crypt::WriteSessionId(g_config, id);
  g_settings.DeriveSessionId(g_config);
}

void LoadProcessDefaults() { SetProcessConfig(DefaultWikiConfig()); }

}  // namespace pellora
