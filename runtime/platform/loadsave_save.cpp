#include "runtime/platform/loadsave_save.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/input/allowed_paths.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"

namespace {

char* s_saveArea = nullptr;
char* s_workingDirectory = nullptr;

bool StartsWith(const char* text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return length > 0 && std::strncmp(text, prefix, length) == 0;
}

// Where a save-area name goes: used as given, or re-rooted (save area + rest).
struct SaveTarget {
  bool refused = false;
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
  if (StartsWith(name, workingDirectory)) {
    target.rest = name + std::strlen(workingDirectory);
  } else if (StartsWith(name, saveArea)) {
    target.rest = name + std::strlen(saveArea);
  } else if (LoadSave_IsPathAllowed(kAllowedPathsWrite, name)) {
    target.asGiven = true;
    target.rest = name;
    // A granted directory matches by prefix, so ".." would lead out of it.
    target.refused = Path_HasParentReference(name);
    return target;
  } else {
    target.rest = name;
  }
  target.base = saveArea;
  // A script name never leaves the save area; without one, it never leaves the
  // current directory.
  target.refused = Path_HasParentReference(target.rest) ||
                   (target.base.empty() && (target.rest[0] == '/' || target.rest[0] == '\\'));
  return target;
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
  const char* project = GameHeader_GetProjectName();
  if (home == nullptr || project == nullptr || project[0] == '\0') return "";
  int length = std::snprintf(nullptr, 0, "%s/.config/%s//", home, project);
  char* area = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
  if (area == nullptr) return "";
  std::snprintf(area, static_cast<size_t>(length) + 1, "%s/.config/%s//", home, project);
  File_CreateDirectory(area);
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
  SaveTarget target = ChooseTarget(name);
  if (target.refused) return -1;
  std::string path = target.asGiven ? Path_Normalise(target.rest, false, false)
                                    : target.base + Path_Normalise(target.rest, true, false);
  return CopyOut(path, out, kLoadSavePathSize) ? 0 : -1;
}

bool LoadSave_ResolveSavePath(const char* name, char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (name == nullptr) return false;
  SaveTarget target = ChooseTarget(name);
  if (target.refused) return false;
  if (!CopyOut(target.base + Path_Normalise(target.rest, false, false), out, outSize)) return false;
  if (File_IsRegularFile(out)) return true;
  if (target.asGiven) return false;
  if (!CopyOut(target.base + Path_Normalise(target.rest, true, true), out, outSize)) return false;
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

  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  while (written < length) {
    size_t n = std::fwrite(bytes + written, 1, length - written, file);
    if (n == 0) break;
    written += n;
  }
  // A short write or a failed close would leave a file that differs from the data.
  bool ok = written == length;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

bool LoadSave_DeleteSaveFile(const char* name) {
  std::string path;
  return SavePathOf(name, &path) && ::unlink(path.c_str()) == 0;
}

bool LoadSave_SaveFileExists(const char* name) {
  std::string path;
  return SavePathOf(name, &path) && File_IsRegularFile(path.c_str());
}
