#include "runtime/io/builtins/os_builtins.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/file_handles.h"
#include "runtime/io/json_support.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/network_status.h"
#include "runtime/platform/os_services.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

bool g_Paused = false;

void SetResultText(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text);
}

// The checks shared by the cloud saves: two arguments, at least one a string.
bool CloudArgumentsValid(int argc, RValue* args) {
  if (argc != 2) {
    Code_Error("Illegal argument count");
    return false;
  }
  if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
    Code_Error("Illegal argument type");
    return false;
  }
  return true;
}

// The text after "file:/" for a file name: its save-area path when it is there,
// else its bundle path; "" when it is in neither.
std::string FileUrlPath(const char* name) {
  char path[kLoadSavePathSize];
  if (LoadSave_SaveFileExists(name) && LoadSave_GetSavePath(path, name) == 0) return path;
  if (LoadSave_BundleFileExists(name) && LoadSave_GetBundlePath(path, name) == 0) return path;
  return std::string();
}

// clang-format off
constexpr char kProtocolMissing[] = "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";
// clang-format on

void OpenUrl(const char* url) {
  const char* colon = std::strchr(url, ':');
  // No scheme (or a drive letter): a file of the game.
  if (colon == nullptr || colon == url + 1) {
    const std::string path = FileUrlPath(url);
    if (path.empty()) {
      Code_Error("%s", kProtocolMissing);
      return;
    }
    Platform_OpenURL(("file:/" + path).c_str());
    return;
  }
  // The first 11 characters of "javascript:/": the scheme and its colon.
  if (strncasecmp(url, "file:/", 6) == 0 || strncasecmp(url, "javascript:/", 11) == 0) {
    Code_Error("Requested URI protocol is not supported.");
    return;
  }
  Platform_OpenURL(url);
}

// A GL text cut to 2047 characters, "" without a context.
std::string GlText(GLenum name) {
  const GLubyte* text = g_GL.GetString(name);
  std::string s = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  if (s.size() > 2047) s.resize(2047);
  return s;
}

bool GetOsType(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, Platform_GetOSType());
  return true;
}
bool GetMinusOne(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, -1);
  return true;
}
bool GetOsVersion(CInstance*, int32_t, RValue* out) {
  static const double version = Platform_GetOSVersion();
  RValue_SetReal(out, version);
  return true;
}
bool GetBrowserWidth(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_WindowWidth);
  return true;
}
bool GetBrowserHeight(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_WindowHeight);
  return true;
}

}  // namespace

void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!CloudArgumentsValid(argc, args)) return;
  const char* name = QkGetString(args, 0);
  const std::string path = File_PresentPath(name);
  if (path.empty()) {
    g_Console->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  size_t size = 0;
  char* bytes = LoadSave_ReadFile(path.c_str(), &size);
  if (bytes == nullptr) {
    g_Console->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return;
  }
  // No cloud service on this platform: the file is read, the request id is
  // answered and nothing is sent.
  MemoryManager::Free(bytes);
  RValue_SetReal(&result, g_AsyncNextRequestId);
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (CloudArgumentsValid(argc, args)) RValue_SetReal(&result, g_AsyncNextRequestId);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, g_AsyncNextRequestId);
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResultText(result, "localhost"); }

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (argc != 1) {
    Code_Error("Illegal argument count");
    return;
  }
  if (args[0].kind != VALUE_STRING) {
    Code_Error("Illegal argument type");
    return;
  }
  OpenUrl(args[0].str != nullptr && args[0].str->text != nullptr ? args[0].str->text : "");
}

void F_UrlOpenExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 1) {
    RValue_SetReal(&result, 0);
    Code_Error("Illegal argument count");
    return;
  }
  F_UrlOpen(result, self, other, 1, args);
}

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, double(Timing_GetMicroseconds()));
}

void F_RealZero(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }
void F_RealOne(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }
void F_LeaveResult(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
  int32_t map = -1;
  {
    DsLock lock;
    map = CreateDsMap();
    DsMap_AddString(map, "gl_vendor_string", GlText(0x1F00).c_str());
    DsMap_AddString(map, "gl_renderer_string", GlText(0x1F01).c_str());
    DsMap_AddString(map, "gl_version_string", GlText(0x1F02).c_str());
    char* id = Platform_GetMachineId();
    std::string udid = id != nullptr ? id : "";
    MemoryManager::Free(id);
    if (udid != "NOT YET SUPPORTED") {
      if (udid.size() > 2047) udid.resize(2047);
      DsMap_AddString(map, "udid", udid.c_str());
    }
    DsMap_AddReal(map, "is64bit", 1);
  }
  RValue_SetRef(&result, RefType_FindTag("ds_map"), map);
}

void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int, RValue*) {
  const char* config = g_GameHeader.configName;
  SetResultText(result, config != nullptr ? config : "Default");
}

void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetResultText(result, Platform_GetLanguage());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResultText(result, Platform_GetRegion()); }

void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_Paused ? 1 : 0); }

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  result.flags = 0;
  result.kind = VALUE_BOOL;
  const int32_t mode = argc < 1 ? 0 : QkGetInt32(args, 0);
  if (mode >= 0 && mode <= 3) {
    // Modes past the last query kind ask the widest one.
    const int32_t query = mode < kNetworkStatusQueryInternet ? mode : kNetworkStatusQueryInternet;
    result.real = Network_GetStatus(query) == kNetworkStatusConnected ? 1.0 : 0.0;
    return;
  }
  result.real = 0.0;
  Code_Error("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
}

void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The platform's orientation lock ignores what it is handed.
  RValue_SetReal(&result, 0);
}

void F_KwlReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (g_CommandLine.wallpaper) return;
  // Release mode takes the unchecked forms of the grid builtins and the vertex builtins.
  const bool release = QkGetReal(args, 0) >= 0.5;
  Runner_SetReleaseMode(release);
  DS_SetGridChecks(!release);
  VertexBuffer_SetValidation(!release);
}

void F_ExtensionStubfuncString(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResultText(result, ""); }

void Platform_UpdatePauseEvent() {
  if (g_PauseRequested) {
    g_Console->Output("Pause event has been registered for this frame\n");
    g_Paused = true;
    g_PauseRequested = false;
  } else if (g_Paused) {
    g_Console->Output("Pause event has been unregistered\n");
    g_Paused = false;
  }
}

int32_t Platform_GetOSType() { return 6; }

void OrvoFunctions_InitVariables() {
  BuiltinVariable_Add("os_type", GetOsType, nullptr, false);
  BuiltinVariable_Add("os_device", GetMinusOne, nullptr, false);
  BuiltinVariable_Add("os_version", GetOsVersion, nullptr, false);
  BuiltinVariable_Add("os_browser", GetMinusOne, nullptr, false);
  BuiltinVariable_Add("browser_width", GetBrowserWidth, nullptr, false);
  BuiltinVariable_Add("browser_height", GetBrowserHeight, nullptr, false);
}
