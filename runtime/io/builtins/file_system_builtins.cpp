// Whole files, directories and the file-finding iterator. Writes go to the save
// area only; a bundle file is never changed or removed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/input/loadsave_file.h"
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/console.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/path_rules.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"

namespace {

void SetBool(RValue& result, bool value) {
  result.real = value ? 1.0 : 0.0;
  result.flags = 0;
  result.kind = VALUE_BOOL;
}

void SetResultText(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text);
}

// The file-find state: the names found (no duplicates), a cursor and a flag.
struct FindState {
  std::vector<std::string> names;
  size_t cursor = 0;
  bool active = false;
};
FindState g_Find;

void AddFound(const char* name) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  for (const std::string& known : g_Find.names) {
    if (known == name) return;
  }
  g_Find.names.emplace_back(name);
}

// The save area itself ("", ".", "/" and the like resolve to it, and so does a link
// to it).
bool IsSaveAreaRoot(const std::string& path) {
  const std::string root = Path_ResolveExisting(LoadSave_GetSaveArea());
  return root.empty() || Path_ResolveExisting(path) == root;
}

}  // namespace

void FileFind_Reset() { g_Find = FindState(); }

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  RValue_SetReal(&result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  SetBool(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name));
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* from = QkGetString(args, 0);
  const char* to = QkGetString(args, 1);
  bool renamed = false;
  if (LoadSave_SaveFileExists(from)) {
    const std::string source = File_SavePath(from);
    const std::string destination = File_SavePath(to);
    renamed = !destination.empty() && std::rename(source.c_str(), destination.c_str()) == 0;
  }
  SetBool(result, renamed);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, -1);
  const char* from = QkGetString(args, 0);
  const char* to = QkGetString(args, 1);
  const std::string source = File_PresentPath(from);
  // The destination's directories come first: a copy that fails still leaves them.
  const std::string destination = File_SavePath(to);
  if (!destination.empty()) File_CreatePathDirectories(destination);
  size_t size = 0;
  char* bytes = source.empty() ? nullptr : LoadSave_ReadFile(source.c_str(), &size);
  if (bytes == nullptr) {
    g_Console->Output("Unable to open source file %s\n", from);
    return;
  }
  // Written whole to a new file that then replaces the old one: a failed copy
  // leaves the destination as it was.
  const bool written = !destination.empty() && LoadSave_WriteSaveFile(destination.c_str(), bytes, size);
  MemoryManager::Free(bytes);
  if (!written) {
    g_Console->Output("Unable to open destination file %s\n", to);
    return;
  }
  RValue_SetReal(&result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  const std::string save = File_SavePath(name);
  bool exists = !save.empty() && File_IsDirectory(save.c_str());
  if (!exists) {
    const std::string bundle = File_BundlePath(name);
    exists = !bundle.empty() && File_IsDirectory(bundle.c_str());
  }
  RValue_SetReal(&result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const std::string path = File_SavePath(QkGetString(args, 0));
  SetBool(result, !path.empty() && File_CreateDirectory(path.c_str()));
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const std::string path = File_SavePath(QkGetString(args, 0));
  // An empty name names the save area itself: every saved file would go.
  if (path.empty() || IsSaveAreaRoot(path)) return;
  File_DeleteDirectoryTree(path.c_str());
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetResultText(result, "");
  FileFind_Reset();
  const char* mask = QkGetString(args, 0);
  const std::string save = File_SavePath(mask);
  const std::string bundle = File_BundlePath(mask);
  FileFind_AddMatches(save.c_str(), bundle.c_str(), AddFound);
  if (g_Find.names.empty()) return;
  g_Find.active = true;
  SetResultText(result, g_Find.names[0].c_str());
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (!g_Find.active) {
    SetResultText(result, "");
    return;
  }
  ++g_Find.cursor;
  SetResultText(result, g_Find.cursor < g_Find.names.size() ? g_Find.names[g_Find.cursor].c_str() : "");
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*) { FileFind_Reset(); }
