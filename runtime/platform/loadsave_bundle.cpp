#include "runtime/platform/loadsave_bundle.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "runtime/platform/engine_string.h"

namespace {
char* s_bundleRoot = nullptr;
}

const char* LoadSave_GetBundleRoot() { return s_bundleRoot != nullptr ? s_bundleRoot : "assets/"; }

void LoadSave_SetBundleRoot(const char* root) {
  EngineString_Set(s_bundleRoot, root, __FILE__, __LINE__);
}

int LoadSave_GetBundlePath(char* out, const char* name) {
  if (name == nullptr) {
    out[0] = '\0';
    return -1;
  }
  const char* root = LoadSave_GetBundleRoot();
  size_t rootLen = std::strlen(root);
  if (std::strncmp(name, root, rootLen) == 0) name += rootLen;
  std::snprintf(out, kLoadSavePathSize, "%s%s", root, name);
  return 0;
}

bool LoadSave_BundleFileExists(const char* name) {
  char path[kLoadSavePathSize];
  if (LoadSave_GetBundlePath(path, name) != 0) return false;
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

char* LoadSave_ReadFile(const char* path, size_t* size) {
  if (size != nullptr) *size = 0;
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  struct stat st;
  // Only regular files have a size to read whole; a directory opens but cannot be read.
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  size_t length = static_cast<size_t>(st.st_size);
  char* block = static_cast<char*>(EngineMemory_Alloc(length + 1, __FILE__, __LINE__, false));
  if (block == nullptr) {
    std::fclose(f);
    return nullptr;
  }
  size_t got = std::fread(block, 1, length, f);
  std::fclose(f);
  if (got != length) {
    EngineMemory_Free(block);
    return nullptr;
  }
  block[length] = '\0';
  if (size != nullptr) *size = length;
  return block;
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size) {
  char path[kLoadSavePathSize];
  if (LoadSave_GetBundlePath(path, name) != 0) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(path, size);
}
