#include "runtime/input/allowed_paths.h"

#include <cwctype>
#include <deque>
#include <string>
#include <vector>

#include "runtime/platform/mutex.h"
#include "runtime/platform/utf8.h"

namespace {

struct AllowedPath {
  std::u32string path;  // lower-cased code points, "." and ".." resolved
  bool isDirectory;
};

// Lists are read by path resolution on any thread and grown by extensions.
Mutex& ListMutex() {
  static Mutex* mutex = new Mutex("AllowedPathMutex");
  return *mutex;
}
std::deque<AllowedPath> s_lists[2];

bool ValidList(int list) { return list == kAllowedPathsRead || list == kAllowedPathsWrite; }

// Lower-cased code points with empty and "." components dropped and ".." taking
// away the component before it (never above the root or the path's start). A
// trailing separator is kept, so "dir/" still reads as a directory.
std::u32string Normalise(const char* text) {
  std::vector<std::u32string> parts;
  std::u32string part;
  const bool absolute = text[0] == '/';
  const char* cursor = text;
  bool trailingSlash = false;
  auto flush = [&] {
    if (part == U"..") {
      if (!parts.empty() && parts.back() != U"..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != U".") {
      parts.push_back(part);
    }
    part.clear();
  };
  while (*cursor != '\0') {
    const int c = Utf8_DecodeChar(&cursor);
    trailingSlash = c == '/';
    if (c == '/') {
      flush();
    } else {
      part.push_back(char32_t(std::towlower(wint_t(c))));
    }
  }
  flush();
  std::u32string out = absolute ? U"/" : U"";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += U'/';
    out += parts[i];
  }
  if (trailingSlash && !parts.empty()) out += U'/';
  return out;
}

// A directory grants itself and whatever lies beneath it, but not a sibling that
// merely starts with the same letters.
bool DirectoryHolds(const std::u32string& directory, const std::u32string& path) {
  if (path.compare(0, directory.size(), directory) != 0) return false;
  if (path.size() == directory.size() || directory.empty()) return true;
  return directory.back() == U'/' || path[directory.size()] == U'/';
}

bool Matches(int list, const char* path, bool directoriesOnly) {
  if (!ValidList(list) || path == nullptr) return false;
  const std::u32string wanted = Normalise(path);
  MutexGuard guard(ListMutex());
  for (const AllowedPath& entry : s_lists[list]) {
    if (entry.isDirectory ? DirectoryHolds(entry.path, wanted) : !directoriesOnly && entry.path == wanted) return true;
  }
  return false;
}

}  // namespace

void LoadSave_AddAllowedPath(int list, const char* path, bool isDirectory) {
  if (!ValidList(list) || path == nullptr || path[0] == '\0') return;
  AllowedPath entry{Normalise(path), isDirectory};
  MutexGuard guard(ListMutex());
  s_lists[list].push_front(std::move(entry));
}

void LoadSave_RemoveAllowedPath(int list, const char* path) {
  if (!ValidList(list) || path == nullptr) return;
  const std::u32string wanted = Normalise(path);
  MutexGuard guard(ListMutex());
  std::erase_if(s_lists[list], [&wanted](const AllowedPath& entry) { return entry.path == wanted; });
}

bool LoadSave_IsPathAllowed(int list, const char* path) { return Matches(list, path, false); }

bool LoadSave_IsPathInAllowedDirectory(int list, const char* path) { return Matches(list, path, true); }

void LoadSave_ClearAllowedPaths() {
  MutexGuard guard(ListMutex());
  s_lists[0].clear();
  s_lists[1].clear();
}
