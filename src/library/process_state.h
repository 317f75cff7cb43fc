// Pellora: the process-wide configuration record shared by the exports.
//
// The exports are the only code that touches it; everything inside the
// library receives the configuration by reference.
#ifndef PELLORA_LIBRARY_PROCESS_STATE_H
#define PELLORA_LIBRARY_PROCESS_STATE_H

#include "pellora/pellora.h"

namespace pellora {

// The record with its load-time defaults: ServerName "localhost", IconPath and
// SpareIconPath "images/", BaseUrl "http://localhost/", WikiName "wiki", every
// other byte zero.
WikiConfig DefaultWikiConfig();

// The configuration the exports use. Filled with the defaults when the
// library is loaded (static initialisation here, the DLL entry point on
// Windows), replaced by InitWikiPage, SessionId written by the session exports.
WikiConfig& ProcessConfig();

// Fills the process-wide record with the defaults; the load-time step.
void LoadProcessDefaults();

}  // namespace pellora

#endif  // PELLORA_LIBRARY_PROCESS_STATE_H
