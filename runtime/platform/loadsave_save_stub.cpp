/*
 * Keeps one process-wide directory string and reads, writes and tests whole files under it. A path
 * is that string with the name appended, so LoadSaveStub_SetSaveArea has to run first; until then
 * a relative name resolves against the process's current directory.
 */
#include "runtime/platform/loadsave_save_stub.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/platform/loadsave_bundle.h"

namespace {

std::string& SaveArea() {
  static std::string dir;
  return dir;
}

// Plain concatenation, so the save area must carry its own final slash: "/tmp/s" and "a.txt" give
// "/tmp/sa.txt". name must not be null.
std::string SavePath(const char* name) {
  return SaveArea() + name;
}

// Makes every missing directory in front of the file name of path.
void MakeParentDirectories(const std::string& path) {
  // Starting at index 1 skips the root slash of an absolute path, which would yield an empty
  // directory name. "/s/a/b.txt" makes "/s", then "/s/a".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

const char* LoadSaveStub_GetSaveArea() {
  // The pointer is into the static string and is good only until the next
  // LoadSaveStub_SetSaveArea.
  return SaveArea().c_str();
}

void LoadSaveStub_SetSaveArea(const char* dir) {
  SaveArea() = dir != nullptr ? dir : "";
}

bool LoadSaveStub_SaveFileExists(const char* name) {
  if (name == nullptr) return false;
  struct stat st;
  return ::stat(SavePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char* LoadSaveStub_ReadSaveFile(const char* name, size_t* size) {
  if (name == nullptr) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(SavePath(name).c_str(), size);
}

bool LoadSaveStub_WriteSaveFile(const char* name, const void* data, size_t length) {
  if (name == nullptr) return false;
  const std::string path = SavePath(name);
  MakeParentDirectories(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t written = 0;
  while (written < length) {
    const size_t n = std::fwrite(bytes + written, 1, length - written, file);
    if (n == 0) break;
    written += n;
  }
  // A short write or a failed close leaves a file that differs from the data.
  const bool closed = std::fclose(file) == 0;
  return written == length && closed;
}
