#include "runtime/input/allowed_paths_stub.h"

#include <cstring>
#include <deque>
#include <string>

namespace {
struct AllowedPath {
  std::string path;
  bool isDirectory;
};
std::deque<AllowedPath> s_lists[2];
}  // namespace

// Stub: the real lists live with the input area's file-dialog code.
void LoadSave_AddAllowedPath(int list, const char* path, bool isDirectory) {
  if ((list != kAllowedPathsRead && list != kAllowedPathsWrite) || path == nullptr) return;
  s_lists[list].push_front({path, isDirectory});
}

void LoadSave_RemoveAllowedPath(int list, const char* path) {
  if ((list != kAllowedPathsRead && list != kAllowedPathsWrite) || path == nullptr) return;
  std::erase_if(s_lists[list], [path](const AllowedPath& entry) { return entry.path == path; });
}

namespace {
bool Matches(int list, const char* path, bool directoriesOnly) {
  if ((list != kAllowedPathsRead && list != kAllowedPathsWrite) || path == nullptr) return false;
  for (const AllowedPath& entry : s_lists[list]) {
    if (entry.isDirectory ? std::strncmp(path, entry.path.c_str(), entry.path.size()) == 0
                          : !directoriesOnly && entry.path == path) {
      return true;
    }
  }
  return false;
}
}  // namespace

bool LoadSave_IsPathAllowed(int list, const char* path) { return Matches(list, path, false); }

bool LoadSave_IsPathInAllowedDirectory(int list, const char* path) { return Matches(list, path, true); }

void LoadSave_ClearAllowedPaths() {
  s_lists[0].clear();
  s_lists[1].clear();
}
