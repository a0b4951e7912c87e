#include "runtime/io/extension_load_stub.h"

#include <string>

#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"

// Stub: the extension descriptions are read when native extensions land.
bool Extension_Load(const uint8_t*, uint32_t length, const uint8_t*) {
  g_DebugConsole->Output("Extension_Load: %u bytes read past (not built yet)\n", length);
  return true;
}

// Stub: no libraries are opened yet.
void Extension_LoadNativeLibraries() {}

// Stub: finds the first file that exists but opens nothing yet.
bool Extension_PreGraphicsInit(const char* files, const char*, const char*) {
  std::string list = files != nullptr ? files : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t bar = list.find('|', start);
    std::string name = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!name.empty() && (LoadSave_SaveFileExists(name.c_str()) || LoadSave_BundleFileExists(name.c_str()))) {
      return true;
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  g_Console->Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
  return false;
}
