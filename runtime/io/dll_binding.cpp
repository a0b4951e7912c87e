#include "runtime/io/dll_binding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/input/async_post_stub.h"
#include "runtime/io/runner_interface.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"
#include "runtime/data/ds_event_maps.h"

bool g_ExtensionCallsDisabled = false;

namespace {

// Tried in order on the name without its extension once the name itself fails.
const char* const kLibraryNamePatterns[] = {
    "%s.so",           "lib%s.so",           "%s_linux.so",          "lib%s_linux.so",
    "%s_arm.so",       "lib%s_arm.so",       "lib%s_linux_arm.so",   "%s_armeabi-v7a.so",
    "lib%s_armeabi-v7a.so", "lib%s_linux_armeabi-v7a.so", "%s_arm64.so", "lib%s_arm64.so",
    "lib%s_linux_arm64.so", "%s_arm64-v8a.so", "lib%s_arm64-v8a.so", "lib%s_linux_arm64-v8a.so",
};

std::vector<DLL_RFunction*> g_Entries;
std::string g_LastOpenError;

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// The handle of an entry opened under exactly this path, else a new dlopen.
void* OpenResolved(const char* path) {
  if (path[0] == '\0') return nullptr;
  for (const DLL_RFunction* e : g_Entries) {
    if (e->handle != nullptr && SameText(e->libraryPath, path)) return e->handle;
  }
  void* handle = dlopen(path, RTLD_LAZY);
  if (handle == nullptr) {
    const char* error = dlerror();
    g_LastOpenError = error != nullptr ? error : "";
  }
  return handle;
}

std::string FlagList(int32_t argCount, const int32_t* argIsText) {
  std::string list;
  for (int32_t i = 0; i < argCount && i <= kDllMaxArgs; ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(argIsText[i]);
  }
  // The message's buffer holds 512 bytes.
  if (list.size() > 511) list.resize(511);
  return list;
}

using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

void* Address(auto function) { return reinterpret_cast<void*>(function); }

}  // namespace

const char* DLL_LastOpenError() { return g_LastOpenError.c_str(); }

void DLL_ResolveLibraryPath(const char* name, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (name == nullptr) return;
  char path[kLoadSavePathSize];
  if (LoadSave_ResolveBundlePath(name, path, sizeof path)) {
    if (std::strlen(path) < size) std::memcpy(out, path, std::strlen(path) + 1);
    return;
  }
  if (LoadSave_GetSavePath(path, name) < 0) return;
  if (std::strlen(name) < size) std::memcpy(out, name, std::strlen(name) + 1);
}

void* DLL_OpenLibrary(const char* name, char* pathOut, size_t size) {
  DLL_ResolveLibraryPath(name, pathOut, size);
  void* handle = OpenResolved(pathOut);
  if (handle != nullptr) return handle;
  const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
  if (dot != nullptr) {
    const std::string stem(name, size_t(dot - name));
    for (const char* pattern : kLibraryNamePatterns) {
      char candidate[kDllPathSize];
      std::snprintf(candidate, sizeof candidate, pattern, stem.c_str());
      char resolved[kDllPathSize];
      DLL_ResolveLibraryPath(candidate, resolved, sizeof resolved);
      handle = OpenResolved(resolved);
      if (handle != nullptr) return handle;
    }
  }
  g_Console->Output("dlopen(%s) failed with error: \"%s\"\n", pathOut, g_LastOpenError.c_str());
  return nullptr;
}

void* DLL_FindSymbol(void* handle, const char* name, int32_t* kind) {
  if (handle == nullptr || name == nullptr) return nullptr;
  if (void* address = dlsym(handle, name)) return address;
  char mangled[512];
  std::snprintf(mangled, sizeof mangled, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(name), name);
  void* address = dlsym(handle, mangled);
  if (address != nullptr && kind != nullptr) *kind = DLL_CALL_BUILTIN;
  return address;
}

int32_t DLL_Bind(void* handle, const char* libraryPath, const char* functionName, int32_t callKind,
                 int32_t argCount, const int32_t* argIsText, bool returnsText) {
  if (handle == nullptr || functionName == nullptr) return -1;
  int32_t index = -1;
  for (size_t i = 0; i < g_Entries.size(); ++i) {
    if (SameText(g_Entries[i]->libraryPath, libraryPath) && SameText(g_Entries[i]->functionName, functionName)) {
      index = int32_t(i);
      break;
    }
  }
  if (index < 0) {
    int32_t kind = callKind;
    void* address = DLL_FindSymbol(handle, functionName, &kind);
    if (kind != DLL_CALL_BUILTIN) {
      if (argCount > kDllMaxArgs) {
        g_Console->Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n", functionName,
                          argCount);
        return -1;
      }
      bool anyText = false;
      for (int32_t i = 0; argIsText != nullptr && i < argCount; ++i) anyText = anyText || argIsText[i] != 0;
      if (argCount > 4 && anyText) {
        g_Console->Output("ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
                          functionName);
        return -1;
      }
      if (address == nullptr) {
        if (argIsText != nullptr) {
          g_Console->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", functionName,
                            libraryPath, FlagList(argCount, argIsText).c_str());
        }
        return -1;
      }
    }
    auto* entry = new DLL_RFunction{};
    entry->libraryPath = Memory_StrDup(libraryPath);
    entry->handle = handle;
    entry->functionName = Memory_StrDup(functionName);
    entry->address = address;
    entry->callKind = kind;
    g_Entries.push_back(entry);
    index = int32_t(g_Entries.size() - 1);
  }
  DLL_RFunction* entry = g_Entries[size_t(index)];
  entry->argCount = argCount;
  for (int32_t i = 0; i <= kDllMaxArgs; ++i) {
    entry->argIsText[i] = argIsText != nullptr && i < argCount ? argIsText[i] : 0;
  }
  entry->returnsText = returnsText ? 1 : 0;
  if (std::strstr(functionName, "RegisterCallbacks") != nullptr && entry->address != nullptr) {
    reinterpret_cast<RegisterCallbacksFn>(entry->address)(Address(Async_PostEvent), Address(Extension_CreateDsMap),
                                                          Address(DsMap_AddReal), Address(DsMap_AddString));
  }
  return index;
}

int32_t DLL_BindInLibrary(const char* libraryName, const char* functionName, int32_t callKind, int32_t argCount,
                          const int32_t* argIsText, bool returnsText) {
  char path[kDllPathSize];
  void* handle = DLL_OpenLibrary(libraryName, path, sizeof path);
  return DLL_Bind(handle, path, functionName, callKind, argCount, argIsText, returnsText);
}

void DLL_CloseLibrary(const char* libraryName) {
  char path[kDllPathSize];
  DLL_ResolveLibraryPath(libraryName, path, sizeof path);
  bool closed = false;
  for (DLL_RFunction* e : g_Entries) {
    if (e->handle == nullptr || !SameText(e->libraryPath, path)) continue;
    if (!closed) {
      dlclose(e->handle);
      closed = true;
    }
    e->handle = nullptr;
  }
}

int32_t DLL_CallNamedInFileList(const char* files, const char* function, const char* argument) {
  const std::string list = files != nullptr ? files : "";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t bar = list.find('|', start);
    const std::string name = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    start = bar == std::string::npos ? list.size() + 1 : bar + 1;
    if (name.empty() || !(LoadSave_SaveFileExists(name.c_str()) || LoadSave_BundleFileExists(name.c_str()))) continue;
    char path[kDllPathSize];
    void* handle = DLL_OpenLibrary(name.c_str(), path, sizeof path);
    if (handle == nullptr) return -1;
    void* address = dlsym(handle, function);
    if (address == nullptr) {
      g_Console->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", function, path, "1");
      return -1;
    }
    reinterpret_cast<double (*)(const char*)>(address)(argument != nullptr ? argument : "");
    return 0;
  }
  g_Console->Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
  return -1;
}

int32_t DLL_EntryCount() { return int32_t(g_Entries.size()); }

const DLL_RFunction* DLL_GetEntry(int32_t index) {
  return index >= 0 && size_t(index) < g_Entries.size() ? g_Entries[size_t(index)] : nullptr;
}

void DLL_FreeAll() {
  // Libraries stay loaded until the process ends: code they started (threads,
  // handlers) may still run.
  for (DLL_RFunction* e : g_Entries) {
    MemoryManager::Free(e->libraryPath);
    MemoryManager::Free(e->functionName);
    delete e;
  }
  g_Entries.clear();
}
