/*
 * Normalises names and tests whether a path stays under a base directory. Path_CheckName works on
 * text alone, looking for parent components after normalising. Path_StaysInside asks the file
 * system, resolving both paths before comparing them, so its answer holds only while the links on
 * disk stay unchanged.
 */
#include "runtime/platform/path_rules.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/utf8.h"

std::string Path_Normalise(const char* text, bool lowerCase, bool blanksToUnderscore) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(std::strlen(text));
  const char* cursor = text;
  while (*cursor != '\0') {
    int c = Utf8_DecodeChar(&cursor);
    if (c == '\\') c = '/';
    if (blanksToUnderscore && c == ' ') c = '_';
    // The C library's single-character lower-casing in the "C" locale: A to Z only.
    if (lowerCase && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    char bytes[4];
    char* end = bytes;
    Utf8_EncodeChar(&end, c);
    out.append(bytes, static_cast<size_t>(end - bytes));
  }
  return out;
}

bool Path_HasParentReference(const char* text) {
  if (text == nullptr) return false;
  const char* start = text;
  // The terminator ends a component too, so "a/.." is caught, while "..." and "a..b" pass.
  for (const char* p = text;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
      if (*p == '\0') return false;
      start = p + 1;
    }
  }
}

bool Path_CheckName(const char* text, bool lowerCase, bool blanksToUnderscore, bool parentAllowed,
                    std::string* out) {
  if (text == nullptr || !Utf8_IsWellFormed(text)) return false;
  std::string normal = Path_Normalise(text, lowerCase, blanksToUnderscore);
  if (!parentAllowed && Path_HasParentReference(normal.c_str())) return false;
  *out = std::move(normal);
  return true;
}

std::string Path_ResolveExisting(const std::string& path) {
  std::string head = path;
  std::string tail;
  // Moves trailing components from head to tail until head resolves. If only "/save" exists,
  // "/save/new/a.txt" takes three probes, with tail growing to "a.txt" and then "new/a.txt".
  for (;;) {
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    const char* probe = head.empty() ? "." : head.c_str();
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    if (char* real = ::realpath(probe, nullptr)) {
      std::string resolved = real;
      std::free(real);
      if (!tail.empty()) {
        if (resolved.back() != '/') resolved += '/';
        resolved += tail;
      }
      return resolved;
    }
    if (errno != ENOENT && errno != ENOTDIR) return std::string();
    // Something is there yet does not resolve: a link to nowhere, which a later
    // create would follow to wherever it points.
    struct stat st;
    if (::lstat(probe, &st) == 0 || head.empty()) return std::string();
    const size_t cut = head.find_last_of('/');
    const std::string last = cut == std::string::npos ? head : head.substr(cut + 1);
    tail = tail.empty() ? last : last + "/" + tail;
    if (cut == std::string::npos) {
      head.clear();
    } else {
      // Cutting "/new" must leave "/", since an empty head means the current directory.
      head.resize(cut == 0 ? 1 : cut);
    }
  }
}

bool Path_StaysInside(const std::string& base, const std::string& path) {
  const std::string root = Path_ResolveExisting(base);
  const std::string resolved = Path_ResolveExisting(path);
  if (root.empty() || resolved.empty()) return false;
  // The separator test below would fail here: in "/data" the character after the root is "d".
  if (root == "/") return true;
  // The prefix must end at a separator, or "/data/save2" would count as inside "/data/save".
  return resolved.compare(0, root.size(), root) == 0 &&
         (resolved.size() == root.size() || resolved[root.size()] == '/');
}
