// The packages' native libraries: opening and binding them at start-up, handing
// each the runner interface table, the calls by function id, and the
// initialisation and finalisation functions run when the game starts and ends.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_calls.h"
#include "runtime/io/extension_main.h"
#include "runtime/io/extension_package.h"
#include "runtime/io/runner_interface.h"
#include "runtime/platform/console.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/script/code_error.h"
#include "runtime/script/script_table.h"
#include "runtime/value/held_values.h"
#include "runtime/value/instance.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/object_def.h"

namespace {

std::vector<int32_t> g_BoundIndex;  // per function id: the DLL entry, -1 none
std::vector<int32_t> g_CallKind;    // per function id: 0 call, 5 never, -1 skipped

constexpr const char* kInitialiseSymbol = "_Z21QkExtensionInitialisePK17QkRunnerInterfacem";

bool IsMakersPackage(const CExtensionPackage* p) {
  return p->m_identifier != nullptr && std::strcmp(p->m_identifier, gamedata::EXTN_MAKER_IDENTIFIER) == 0;
}

// A file whose name has no extension, or one starting with "kwl", holds scripts only.
bool IsScriptOnly(const CExtensionFile* file) {
  const char* dot = file->m_fileName != nullptr ? std::strrchr(file->m_fileName, '.') : nullptr;
  return dot == nullptr || std::strncmp(dot + 1, "kwl", 3) == 0;
}

bool ValidId(int32_t id) { return id >= 0 && size_t(id) < g_CallKind.size(); }

void HandOverInterface(void* handle, const char* path) {
  const int32_t entry = DLL_Bind(handle, path, kInitialiseSymbol, DLL_CALL_C, 0, nullptr, false);
  const DLL_RFunction* bound = DLL_GetEntry(entry);
  if (bound == nullptr) return;
  // Built for this call only; libraries keep the slot addresses, not the table.
  QkRunnerInterface table;
  RunnerInterface_Fill(&table);
  reinterpret_cast<void (*)(const QkRunnerInterface*, size_t)>(bound->address)(&table, sizeof table);
}

// A library opened (or not) for a file name, kept so that files naming it again
// search the disk no more.
struct OpenedLibrary {
  void* handle;
  std::string path;
};

void LoadFile(CExtensionPackage* package, const CExtensionFile* file,
              std::unordered_map<std::string, OpenedLibrary>& opened) {
  char path[kDllPathSize];
  const std::string name = file->m_fileName != nullptr ? file->m_fileName : "";
  auto known = opened.find(name);
  if (known == opened.end()) {
    void* handle = DLL_OpenLibrary(file->m_fileName, path, sizeof path);
    known = opened.emplace(name, OpenedLibrary{handle, path}).first;
  }
  void* handle = known->second.handle;
  std::snprintf(path, sizeof path, "%s", known->second.path.c_str());
  for (int32_t i = 0; i < file->m_functionCount; ++i) {
    CExtensionFunction* f = file->m_functions[i];
    f->m_package = package;
    int32_t argIsText[kDllMaxArgs + 1];
    for (int32_t k = 0; k <= kDllMaxArgs; ++k) argIsText[k] = f->GetArgKind(k) == kExtensionKindString ? 1 : 0;
    const int32_t index = DLL_Bind(handle, path, f->m_externalName, f->m_callKind == gamedata::EXTN_CALL_KIND_CDECL ? 0 : 1,
                                   f->m_argCount, argIsText, f->m_resultKind == kExtensionKindString);
    if (!ValidId(f->m_id)) continue;
    g_BoundIndex[size_t(f->m_id)] = index;
    g_CallKind[size_t(f->m_id)] = file->m_kind == gamedata::EXTN_FILE_KIND_NOT_CALLED ? kExtensionCallNever
                                                                                      : kExtensionCallNative;
  }
  if (handle != nullptr) HandOverInterface(handle, path);
}

// Runs a file's initialisation or finalisation function: a compiled script of
// that name first, else the package's function of that name. False (after the
// error; a failed script raises the last script error text) when neither exists
// or the script fails.
bool RunFileFunction(CExtensionPackage* package, const char* name, bool initialisation) {
  // A collected object, retired when the function is done (by a raised error
  // too): a method bound to it may live on in a global, so the collector frees it.
  struct RetiredAfter {
    CInstance* instance;
    ~RetiredAfter() { instance->Retire(); }
  };
  // Initialisation runs on an instance of the runner's placeholder object,
  // finalisation on one of object 0.
  const int32_t object = initialisation ? g_ObjectInternalIndex : 0;
  const RetiredAfter holder{new CInstance(0, 0, 0, object, false)};
  CInstance& instance = *holder.instance;
  HeldValues<1> result;
  HeldValues<kDllMaxArgs> noArguments;
  const int32_t script = Script_FindIndex((std::string("kwl_Script_") + name).c_str());
  if (script >= 0) {
    const ScriptArgumentRecord record{kDllMaxArgs, noArguments.Values()};
    const int32_t id = script < 100000 ? script + 100000 : script;
    if (!Script_PerformArgs(id, &instance, &instance, 0, &result[0], &record)) {
      // The start stops with the script's own report.
      Code_ErrorText(g_ErrorLast != nullptr && g_ErrorLast->text != nullptr ? g_ErrorLast->text : "");
      return false;
    }
  } else if (const CExtensionFunction* f = package->FindFunction(name)) {
    if (ValidId(f->m_id) && g_CallKind[size_t(f->m_id)] == kExtensionCallNative) {
      DLL_Call(&instance, &instance, g_BoundIndex[size_t(f->m_id)], 0, noArguments.Values(), &result[0]);
    }
  } else {
    if (initialisation) {
      Code_Error("Could not locate initialization function %s", name);
    } else {
      Code_Error("Could not locate finalization function %s", name);
    }
    return false;
  }
  return true;
}

}  // namespace

void Extension_LoadNativeLibraries() {
  int32_t highest = 0;
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    const CExtensionPackage* package = Extension_GetPackage(p);
    if (package == nullptr || IsMakersPackage(package)) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_files[f];
      for (int32_t i = 0; i < file->m_functionCount; ++i) {
        const int32_t id = file->m_functions[i]->m_id;
        if (id > kExtensionMaxFunctionId) {
          g_Console->Output("Extension function %s has an id out of range (%d): it will not be called\n",
                            file->m_functions[i]->m_name != nullptr ? file->m_functions[i]->m_name : "", id);
        } else if (id > highest) {
          highest = id;
        }
      }
    }
  }
  g_BoundIndex.assign(size_t(highest) + 1, -1);
  g_CallKind.assign(size_t(highest) + 1, -1);
  std::unordered_map<std::string, OpenedLibrary> opened;
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    CExtensionPackage* package = Extension_GetPackage(p);
    if (package == nullptr || IsMakersPackage(package)) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_files[f];
      if (!IsScriptOnly(file)) LoadFile(package, file, opened);
    }
  }
}

void Extension_Free() {
  Extension_FreePackages();
  g_BoundIndex.clear();
  g_CallKind.clear();
}

int32_t Extension_MaxFunctionId() { return g_CallKind.empty() ? 0 : int32_t(g_CallKind.size()) - 1; }
int32_t Extension_BoundIndex(int32_t id) { return ValidId(id) ? g_BoundIndex[size_t(id)] : -1; }
int32_t Extension_CallKind(int32_t id) { return ValidId(id) ? g_CallKind[size_t(id)] : -1; }

bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args, RValue* result) {
  if (!ValidId(id) || g_CallKind[size_t(id)] != kExtensionCallNative) return false;
  DLL_Call(self, other, g_BoundIndex[size_t(id)], argc, args, result);
  return true;
}

namespace {

// Every file's initialisation (or finalisation) function, packages and files in
// order (the maker's packages and script-only files included); stops at the
// first that fails.
bool RunEveryFileFunction(bool initialisation) {
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    CExtensionPackage* package = Extension_GetPackage(p);
    if (package == nullptr) continue;
    for (int32_t f = 0; f < package->m_fileCount; ++f) {
      const CExtensionFile* file = package->m_files[f];
      const char* name = initialisation ? file->m_initName : file->m_finalName;
      if (name == nullptr || name[0] == '\0') continue;
      if (!RunFileFunction(package, name, initialisation)) return false;
    }
  }
  return true;
}

}  // namespace

bool Extension_Initialize() { return RunEveryFileFunction(true); }
bool Extension_Finalize() { return RunEveryFileFunction(false); }

bool Extension_PreGraphicsInit(const char* files, const char* function, const char* argument) {
  return DLL_CallNamedInFileList(files, function, argument) == 0;
}
