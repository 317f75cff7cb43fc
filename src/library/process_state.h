// Pellora: the process-wide configuration record shared by the exports, and
// the converter's settings derived from it.
//
// The exports are the only code that touches them; everything inside the
// library receives the configuration by reference. The record and its
// settings change together, only through the functions below (InitWikiPage
// and the session exports), and conversions only read them.
#ifndef PELLORA_LIBRARY_PROCESS_STATE_H
#define PELLORA_LIBRARY_PROCESS_STATE_H

#include <string_view>

#include "pellora/pellora.h"
#include "wiki/page_settings.h"

namespace pellora {

// The record with its load-time defaults: ServerName "localhost", IconPath and
// SpareIconPath "images/", BaseUrl "http://localhost/", WikiName "wiki", every
// other byte zero.
WikiConfig DefaultWikiConfig();

// The configuration the exports use. Filled with the defaults when the
// library is loaded (static initialisation here, the DLL entry point on
// Windows), replaced by InitWikiPage, SessionId written by the session exports.
const WikiConfig& ProcessConfig();
// The converter's settings derived from it, kept in step with it.
const conversion::RecordSettings& ProcessSettings();

// Replaces the record and derives its settings; allocates nothing.
void SetProcessConfig(const WikiConfig& config) noexcept;
// Writes id into the record's SessionId as crypt::WriteSessionId does, and
// derives what the settings take from it.
void SetProcessSessionId(std::string_view id) noexcept;

// Fills the process-wide record with the defaults; the load-time step.
void LoadProcessDefaults();

}  // namespace pellora

#endif  // PELLORA_LIBRARY_PROCESS_STATE_H
