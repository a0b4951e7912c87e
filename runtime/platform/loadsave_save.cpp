#include "runtime/platform/loadsave_save.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/allowed_paths.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/path_rules.h"
#include "runtime/platform/replace_file.h"

namespace {

char* s_saveArea = nullptr;
char* s_workingDirectory = nullptr;

bool StartsWith(const char* text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return length > 0 && std::strncmp(text, prefix, length) == 0;
}

// Where a save-area name goes: used as given, or re-rooted (save area + rest).
struct SaveTarget {
  bool asGiven = false;
  std::string base;  // the save area when re-rooted
  const char* rest = nullptr;
};

SaveTarget ChooseTarget(const char* name) {
  SaveTarget target;
  if (Options_Flag(kOptionSavePathsAsGiven)) {
    // The game turned the path rules off: its names are real paths.
    target.asGiven = true;
    target.rest = name;
    return target;
  }
  const char* saveArea = LoadSave_GetSaveArea();
  const char* workingDirectory = LoadSave_GetWorkingDirectory();
  // A save area inside the working directory is the closer match: a path this
  // resolution gave (which a file writer hands back when it closes) resolves to
  // itself instead of being nested once more under the save area.
  const bool inSaveArea = StartsWith(name, saveArea);
  if (StartsWith(name, workingDirectory) && !(inSaveArea && std::strlen(saveArea) > std::strlen(workingDirectory))) {
    target.rest = name + std::strlen(workingDirectory);
  } else if (inSaveArea) {
    target.rest = name + std::strlen(saveArea);
  } else if (LoadSave_IsPathAllowed(kAllowedPathsWrite, name)) {
    target.asGiven = true;
    target.rest = name;
    return target;
  } else {
    target.rest = name;
  }
  target.base = saveArea;
  return target;
}

// The path of one spelling of the target's name (names used as given keep theirs),
// or false when the name is refused: not UTF-8, a ".." component (allowed only when
// the game turned the rules off; a granted directory matches by prefix, so ".."
// would lead out of it), an absolute name with no save area to put it under, or a
// re-rooted name that a symbolic link leads out of the save area.
bool SpellingOf(const SaveTarget& target, bool lowerCase, bool blanksToUnderscore, std::string* path) {
  if (target.asGiven) {
    const bool rulesOff = Options_Flag(kOptionSavePathsAsGiven);
    return Path_CheckName(target.rest, false, false, rulesOff, path);
  }
  std::string rest;
  if (!Path_CheckName(target.rest, lowerCase, blanksToUnderscore, false, &rest)) return false;
  // Without a save area a name never leaves the current directory.
  if (target.base.empty() && !rest.empty() && rest[0] == '/') return false;
  *path = target.base + rest;
  return Path_StaysInside(target.base, *path);
}

bool CopyOut(const std::string& path, char* out, size_t outSize) {
  if (path.size() >= outSize) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

bool SavePathOf(const char* name, std::string* path) {
  char out[kLoadSavePathSize];
  if (LoadSave_GetSavePath(out, name) != 0) return false;
  *path = out;
  return true;
}

}  // namespace

const char* LoadSave_GetSaveArea() {
  if (s_saveArea != nullptr) return s_saveArea;
  const char* home = std::getenv("HOME");
  const char* project = Platform_ProjectDirectoryName();
  if (home == nullptr || project == nullptr) return "";
  int length = std::snprintf(nullptr, 0, "%s/.config/%s//", home, project);
  char* area = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
  if (area == nullptr) return "";
  std::snprintf(area, static_cast<size_t>(length) + 1, "%s/.config/%s//", home, project);
  File_CreateDirectory(area);
  // Saves cut short by a crash or a power loss in an earlier run.
  File_ClearStaleTemporaryFiles(area);
  g_Console->Output("SavePrePend %s \n", area);
  s_saveArea = area;
  return s_saveArea;
}

void LoadSave_SetSaveArea(const char* dir) {
  EngineString_Set(s_saveArea, dir, __FILE__, __LINE__);
}

const char* LoadSave_GetWorkingDirectory() {
  return s_workingDirectory != nullptr ? s_workingDirectory : "";
}

bool LoadSave_WorkingDirectoryIsSet() { return s_workingDirectory != nullptr; }

void LoadSave_SetWorkingDirectoryFromPath(const char* gamePath) {
  if (gamePath == nullptr) {
    EngineString_Free(s_workingDirectory);
    return;
  }
  const char* slash = std::strrchr(gamePath, '/');
  if (slash == nullptr) slash = std::strrchr(gamePath, '\\');
  std::string directory;
  // Only a leading separator (a file in "/") also gives "", read as "/".
  if (slash != nullptr && slash != gamePath) directory.assign(gamePath, static_cast<size_t>(slash - gamePath) + 1);
  EngineString_Set(s_workingDirectory, directory.c_str(), __FILE__, __LINE__);
  const std::string rule(92, '#');
  g_DebugConsole->Output("%s\n", rule.c_str());
  g_DebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_workingDirectory);
  g_DebugConsole->Output("%s\n", rule.c_str());
}

const char* LoadSave_GetWorkingDirectoryVariable() {
  const char* directory = LoadSave_GetWorkingDirectory();
  return directory[0] != '\0' ? directory : "/";
}

int LoadSave_GetSavePath(char* out, const char* name) {
  out[0] = '\0';
  if (name == nullptr) return -1;
  std::string path;
  if (!SpellingOf(ChooseTarget(name), true, false, &path)) return -1;
  return CopyOut(path, out, kLoadSavePathSize) ? 0 : -1;
}

bool LoadSave_ResolveSavePath(const char* name, char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (name == nullptr) return false;
  const SaveTarget target = ChooseTarget(name);
  std::string path;
  if (!SpellingOf(target, false, false, &path) || !CopyOut(path, out, outSize)) return false;
  if (File_IsRegularFile(out)) return true;
  if (target.asGiven) return false;
  if (!SpellingOf(target, true, true, &path) || !CopyOut(path, out, outSize)) return false;
  return File_IsRegularFile(out);
}

char* LoadSave_ReadSaveFile(const char* name, size_t* size) {
  std::string path;
  if (!SavePathOf(name, &path)) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(path.c_str(), size);
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t length) {
  std::string path;
  if (!SavePathOf(name, &path)) return false;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) File_CreateDirectory(path.substr(0, slash).c_str());
  return File_ReplaceWhole(path.c_str(), data, length);
}

bool LoadSave_DeleteSaveFile(const char* name) {
  std::string path;
  return SavePathOf(name, &path) && ::unlink(path.c_str()) == 0;
}

bool LoadSave_SaveFileExists(const char* name) {
  std::string path;
  return SavePathOf(name, &path) && File_IsRegularFile(path.c_str());
}
