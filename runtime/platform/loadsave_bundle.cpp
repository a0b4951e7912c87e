/*
 * Turns game-data names into paths under one bundle root and reads whole files into engine memory.
 * The root is shared state that every path builder here consults, so it has to be set before names
 * are resolved. Builders strip a known prefix, let Path_CheckName vet and respell the rest, then
 * join it to the root in a caller's buffer. The reader takes finished paths and applies no bundle
 * rules itself.
 */
#include "runtime/platform/loadsave_bundle.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/path_rules.h"

namespace {

constexpr size_t kReadBufferSize = 32768;

char* s_bundleRoot = nullptr;

const char* StripPrefix(const char* name, const char* prefix) {
  size_t length = std::strlen(prefix);
  return length > 0 && std::strncmp(name, prefix, length) == 0 ? name + length : name;
}

// Needs outSize of at least 1. With 2048 bytes a path of 2047 characters still fits; one of 2048
// is refused, not truncated.
bool CopyOut(const std::string& path, char* out, size_t outSize) {
  if (path.size() >= outSize) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

const char* LoadSave_GetBundleRoot() { return s_bundleRoot != nullptr ? s_bundleRoot : "assets/"; }

void LoadSave_SetBundleRoot(const char* root) {
  EngineString_Set(s_bundleRoot, root, __FILE__, __LINE__);
}

int LoadSave_GetBundlePath(char* out, const char* name) {
  out[0] = '\0';
  if (name == nullptr) return -1;
  const char* root = LoadSave_GetBundleRoot();
  // The bundle is read-only game data: a name never climbs out of it.
  std::string rest;
  // The prefix is compared before lower-casing, so with root "assets/" the name "Assets/A.png"
  // keeps its prefix and gives "assets/assets/a.png".
  if (!Path_CheckName(StripPrefix(name, root), true, true, false, &rest)) return -1;
  return CopyOut(root + rest, out, kLoadSavePathSize) ? 0 : -1;
}

bool LoadSave_ResolveBundlePath(const char* name, char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (name == nullptr) return false;
  const char* root = LoadSave_GetBundleRoot();
  const char* rest = name;
  const char* workingDirectory = LoadSave_GetWorkingDirectory();
  // An unset working directory is "", which would match every name and keep the root from being
  // stripped.
  if (workingDirectory[0] != '\0' && std::strncmp(rest, workingDirectory, std::strlen(workingDirectory)) == 0) {
    rest += std::strlen(workingDirectory);
  } else {
    rest = StripPrefix(rest, root);
  }
  std::string spelling;
  if (!Path_CheckName(rest, false, false, false, &spelling) || !CopyOut(root + spelling, out, outSize)) return false;
  if (File_IsRegularFile(out)) return true;
  if (!Path_CheckName(rest, true, true, false, &spelling) || !CopyOut(root + spelling, out, outSize)) return false;
  return File_IsRegularFile(out);
}

// Tests the lower-cased spelling alone, so a file stored with capitals is found by
// LoadSave_ResolveBundlePath but not here.
bool LoadSave_BundleFileExists(const char* name) {
  char path[kLoadSavePathSize];
  return LoadSave_GetBundlePath(path, name) == 0 && File_IsRegularFile(path);
}

char* LoadSave_ReadFile(const char* path, size_t* size) {
  if (size != nullptr) *size = 0;
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat st;
  // Only regular files have a size to read whole; a directory opens but cannot be read.
  if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  // setvbuf has to precede any other operation on the stream, hence before the seek.
  std::setvbuf(file, nullptr, _IOFBF, kReadBufferSize);
  std::fseek(file, 0, SEEK_END);
  long end = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  size_t length = end > 0 ? static_cast<size_t>(end) : 0;
  // The extra byte holds the NUL and gives an empty file a non-null block, distinct from failure.
  char* block = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
  if (block == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  size_t got = 0;
  while (got < length) {
    size_t n = std::fread(block + got, 1, length - got, file);
    if (n == 0) break;
    if (n < length - got) std::printf("read underflow detected");
    got += n;
  }
  std::fclose(file);
  // A file that shrank while it was read gives what was there, never stale bytes.
  block[got] = '\0';
  if (size != nullptr) *size = got;
  return block;
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size) {
  char path[kLoadSavePathSize];
  // A refused name never reaches LoadSave_ReadFile, so the size is cleared here.
  if (LoadSave_GetBundlePath(path, name) != 0) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(path, size);
}
