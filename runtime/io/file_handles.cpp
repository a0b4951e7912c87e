/*
 * Keeps the two tables of open files whose slot numbers serve as file handles, and resolves file
 * names to paths in the save area or the bundle. The allocators only look for a free slot: it
 * stays free until the caller fills in inUse for a binary file, or state for a text file.
 * File_ClearTables drops whatever is open, while File_CloseAll closes the binary files normally.
 */
#include "runtime/io/file_handles.h"

#include <cstring>

#include "runtime/input/loadsave_file.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"

BinaryFileSlot g_BinaryFiles[kFileSlotCount];
TextFileSlot g_TextFiles[kFileSlotCount];

namespace {

// Frees an open file without writing it back.
void Discard(LoadSaveFile* file) {
  if (file == nullptr) return;
  // LoadSave_FClose saves a file still marked writable, so the flag has to go down before the
  // call.
  file->writable = false;
  LoadSave_FClose(file);
}

}  // namespace

void File_ClearTables() {
  for (int i = 0; i < kFileSlotCount; ++i) {
    // Files left open by a previous game in this process are dropped unsaved.
    Discard(g_BinaryFiles[i].file);
    Discard(g_TextFiles[i].file);
    MemoryManager::Free(g_BinaryFiles[i].path);
    MemoryManager::Free(g_TextFiles[i].path);
    // Both slots are emptied right after their paths are freed, so no slot keeps a pointer to
    // released memory.
    g_BinaryFiles[i] = BinaryFileSlot{nullptr, 0, nullptr, false};
    g_TextFiles[i] = TextFileSlot{nullptr, nullptr, TEXT_FILE_FREE};
  }
}

void File_CloseAll() {
  for (BinaryFileSlot& slot : g_BinaryFiles) {
    if (!slot.inUse) continue;
    LoadSave_FClose(slot.file);
    MemoryManager::Free(slot.path);
    slot = BinaryFileSlot{nullptr, 0, nullptr, false};
  }
  // Requests still queued belong to the game that ends: none may answer into the
  // next one. They are destroyed (a running transfer is cancelled), not dropped.
  Http_ClearQueue();
}

namespace {

int RaiseTableFull() {
  Code_Error("Cannot open another file (maximum exceeded).");
  return -1;
}

}  // namespace

// The search starts at 1, so 0 is never handed out as a handle.
int File_AllocateBinarySlot() {
  for (int i = 1; i < kFileSlotCount; ++i) {
    if (!g_BinaryFiles[i].inUse) return i;
  }
  return RaiseTableFull();
}

int File_AllocateTextSlot() {
  for (int i = 1; i < kFileSlotCount; ++i) {
    if (g_TextFiles[i].state == TEXT_FILE_FREE) return i;
  }
  return RaiseTableFull();
}

std::string File_SavePath(const char* name) {
  char path[kLoadSavePathSize];
  // A nonzero result means the name was refused; the path buffer is then not read.
  return LoadSave_GetSavePath(path, name) == 0 ? std::string(path) : std::string();
}

std::string File_BundlePath(const char* name) {
  char path[kLoadSavePathSize];
  return LoadSave_GetBundlePath(path, name) == 0 ? std::string(path) : std::string();
}

std::string File_PresentPath(const char* name) {
  // The save area is asked first, so a saved file hides a bundled one of the same name.
  if (LoadSave_SaveFileExists(name)) return File_SavePath(name);
  if (LoadSave_BundleFileExists(name)) return File_BundlePath(name);
  return std::string();
}

std::string File_ReadPath(const char* name) {
  std::string path = File_PresentPath(name);
  return path.empty() ? File_SavePath(name) : path;
}

void File_CreatePathDirectories(const std::string& path) {
  // Either slash separates: "save/a/b.txt" is cut at 6 and asks for "save/a". A cut at 0 leaves no
  // directory name to create.
  const size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0) File_CreateDirectory(path.substr(0, cut).c_str());
}
