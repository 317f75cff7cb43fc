// Pellora: the DLL entry point. Process attach fills the process-wide
// configuration with its defaults, so the exports work before the host calls
// InitWikiPage; the counterpart of the static initialiser that does it for
// the shared object elsewhere.
//
// Thread attach and detach do nothing here. Thread notifications are left on:
// the C and C++ runtimes linked into the DLL use them for their per-thread
// data.
#include <windows.h>

#include "library/process_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    pellora::LoadProcessDefaults();
  }
  return TRUE;
}
