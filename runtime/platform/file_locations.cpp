#include "runtime/platform/file_locations.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/allowed_paths.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/temp_directory_sweep.h"
#include "runtime/platform/utf8.h"

namespace {

constexpr size_t kDirectoryBufferSize = 4096;

char s_cacheDirectory[kDirectoryBufferSize];
bool s_cacheDirectoryMade = false;
char s_tempDirectory[kDirectoryBufferSize];
bool s_tempDirectoryMade = false;

char* CopyRange(const char* text, size_t length) { return EngineString_DupRange(text, length, __FILE__, __LINE__); }

std::string DirectoryPart(const char* path, bool keep) {
  size_t at = Path_LastSeparator(path);
  if (at == std::string::npos) return std::string();
  return std::string(path, keep ? at + 1 : at);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Depth first: entries are unlinked, and an entry that turns out to be a directory
// is emptied and removed the same way. Symbolic links are unlinked, never followed.
void RemoveTree(const char* directory) {
  DIR* dir = ::opendir(directory);
  if (dir != nullptr) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      char path[kDirectoryBufferSize];
      std::snprintf(path, sizeof path, "%s/%s", directory, entry->d_name);
      if (::unlink(path) != 0 && (errno == EISDIR || errno == EPERM)) RemoveTree(path);
    }
    ::closedir(dir);
  }
  ::rmdir(directory);
}

}  // namespace

const char* Platform_ProjectDirectoryName() {
  const char* name = GameHeader_GetProjectName();
  if (name == nullptr || name[0] == '\0' || !Utf8_IsWellFormed(name)) return nullptr;
  // The name is one directory under HOME/.config, the cache or /tmp: damaged header
  // text must not move the save area somewhere else.
  if (std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return nullptr;
  }
  return name;
}

bool File_DeleteDirectoryTree(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  // A link to a directory goes itself; what it points to is not ours to empty.
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) return ::unlink(path) == 0;
  RemoveTree(path);
  return !File_IsDirectory(path);
}

size_t Path_LastSeparator(const char* path) {
  if (path == nullptr) return std::string::npos;
  const char* at = Utf8_FindLastOf(path, '/', '\\');
  return at == nullptr ? std::string::npos : static_cast<size_t>(at - path);
}

bool File_IsDirectory(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool File_IsRegularFile(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool File_CreateDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  if (File_IsDirectory(path)) return true;
  // A trailing "/" gives the same path without it as the parent, which is then made.
  std::string parent = DirectoryPart(path, false);
  if (!parent.empty() && !File_CreateDirectory(parent.c_str())) return false;
  if (::mkdir(path, 0777) == 0 || errno == EEXIST) return true;
  g_Console->Output("Error creating directory %s: %s\n", path, std::strerror(errno));
  return false;
}

const char* Platform_GetCacheDirectory() {
  if (s_cacheDirectoryMade) return s_cacheDirectory;
  const char* project = Platform_ProjectDirectoryName();
  if (project == nullptr) return nullptr;
  int written;
  if (const char* xdg = NonEmptyEnv("XDG_CACHE_HOME")) {
    written = std::snprintf(s_cacheDirectory, sizeof s_cacheDirectory, "%s/%s/", xdg, project);
  } else if (const char* home = NonEmptyEnv("HOME")) {
    written = std::snprintf(s_cacheDirectory, sizeof s_cacheDirectory, "%s/.cache/%s/", home, project);
  } else {
    g_Console->Output("Unable to create cache directory - neither XDG_CACHE_HOME nor HOME found in environment\n");
    return nullptr;
  }
  // A cut path would name some other directory.
  if (written < 0 || static_cast<size_t>(written) >= sizeof s_cacheDirectory ||
      !File_CreateDirectory(s_cacheDirectory)) {
    g_Console->Output("Unable to create cache directory %s\n", s_cacheDirectory);
    s_cacheDirectory[0] = '\0';
    return nullptr;
  }
  // Granted for reading and writing, as the temporary directory: files named
  // under it are used there, not moved into the save area.
  LoadSave_AddAllowedPath(kAllowedPathsRead, s_cacheDirectory, true);
  LoadSave_AddAllowedPath(kAllowedPathsWrite, s_cacheDirectory, true);
  s_cacheDirectoryMade = true;
  return s_cacheDirectory;
}

void Platform_ResetCacheDirectory() {
  s_cacheDirectoryMade = false;
  s_cacheDirectory[0] = '\0';
}

namespace {

// A process that ends through exit() (a game file that cannot be read, say) skips
// the shutdown walk; its directory goes too. After a shutdown nothing is left to do.
void RemoveTempDirectoryAtExit() {
  if (s_tempDirectoryMade) RemoveTree(s_tempDirectory);
}

}  // namespace

void Platform_CreateTempDirectory() {
  const char* project = Platform_ProjectDirectoryName();
  if (project == nullptr) project = "Corvantis";
  // Runners ended by a signal or a crash left theirs behind.
  TempDirectory_SweepEnded("/tmp", project);
  std::snprintf(s_tempDirectory, sizeof s_tempDirectory, "/tmp/%s.XXXXXX", project);
  if (::mkdtemp(s_tempDirectory) == nullptr) {
    g_Console->Output("Unable to create temporary directory - %s\n", std::strerror(errno));
    s_tempDirectory[0] = '\0';
    return;
  }
  // So that a later runner can tell whether this one still runs.
  TempDirectory_Mark(s_tempDirectory);
  std::strncat(s_tempDirectory, "/", sizeof s_tempDirectory - std::strlen(s_tempDirectory) - 1);
  s_tempDirectoryMade = true;
  static const bool s_removedAtExit = std::atexit(&RemoveTempDirectoryAtExit) == 0;
  (void)s_removedAtExit;
  LoadSave_AddAllowedPath(kAllowedPathsRead, s_tempDirectory, true);
  LoadSave_AddAllowedPath(kAllowedPathsWrite, s_tempDirectory, true);
}

const char* Platform_GetTempDirectory() { return s_tempDirectoryMade ? s_tempDirectory : nullptr; }

void Platform_RemoveTempDirectory() {
  if (!s_tempDirectoryMade) return;
  RemoveTree(s_tempDirectory);
  // A removed directory is no longer granted: the next pass makes and grants its own.
  LoadSave_RemoveAllowedPath(kAllowedPathsRead, s_tempDirectory);
  LoadSave_RemoveAllowedPath(kAllowedPathsWrite, s_tempDirectory);
  s_tempDirectoryMade = false;
  s_tempDirectory[0] = '\0';
}

char* Path_GetDirectory(const char* path, bool keep) {
  std::string directory = DirectoryPart(path != nullptr ? path : "", keep);
  return CopyRange(directory.data(), directory.size());
}

char* Path_GetFileName(const char* path) {
  if (path == nullptr) return CopyRange("", 0);
  size_t at = Path_LastSeparator(path);
  const char* name = at == std::string::npos ? path : path + at + 1;
  return CopyRange(name, std::strlen(name));
}

char* Path_GetExtension(const char* path) {
  if (path == nullptr) return CopyRange("", 0);
  // Only the file name is searched: a full stop in a directory name is no extension.
  size_t at = Path_LastSeparator(path);
  const char* name = at == std::string::npos ? path : path + at + 1;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return CopyRange("", 0);
  return CopyRange(dot, std::strlen(dot));
}

char* Path_GetDrive(const char* path) {
  if (path == nullptr) return CopyRange("", 0);
  return CopyRange(path, std::strlen(path));
}
