// file_bin_*: byte files by handle. An open file is an in-memory copy written
// back whole when it is closed.
#include <cstring>

#include "runtime/input/loadsave_file.h"
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

// The slot of a valid handle (1..31, in use), else null.
BinaryFileSlot* OpenSlot(int32_t handle) {
  // The range test comes first because the handle is a script's number and indexes the table.
  if (handle < 1 || handle >= kFileSlotCount || !g_BinaryFiles[handle].inUse) return nullptr;
  return &g_BinaryFiles[handle];
}

// "File is not opened." for an invalid handle.
BinaryFileSlot* RequireOpen(RValue* args) {
  BinaryFileSlot* slot = OpenSlot(QkGetInt32(args, 0));
  if (slot == nullptr) Code_Error("File is not opened.");
  return slot;
}

// Does not close the file: callers do that first, as the reset drops the only pointer the slot has
// to it.
void FreeSlot(BinaryFileSlot& slot) {
  MemoryManager::Free(slot.path);
  slot = BinaryFileSlot{nullptr, 0, nullptr, false};
}

}  // namespace

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Set up front, so that each early return below reports failure.
  RValue_SetReal(&result, -1);
  const char* name = QkGetString(args, 0);
  const int32_t mode = QkGetInt32(args, 1);
  const int handle = File_AllocateBinarySlot();
  if (handle < 0) return;
  BinaryFileSlot& slot = g_BinaryFiles[handle];
  // The slot handed out can still hold a file; it is closed and its path freed before the new
  // entry overwrites both pointers.
  if (slot.file != nullptr) {
    LoadSave_FClose(slot.file);
    FreeSlot(slot);
  }
  const std::string path = File_ReadPath(name);
  LoadSaveFile* file = nullptr;
  // A refused name has no path and opens nothing.
  if (!path.empty()) {
    // Only mode 0 leaves the directories alone; mode 1 opens for writing and any other value opens
    // with "rw".
    if (mode == 0) {
      file = LoadSave_FOpen(path.c_str(), "rb");
    } else {
      File_CreatePathDirectories(path);
      file = LoadSave_FOpen(path.c_str(), mode == 1 ? "wb" : "rw");
    }
  }
  if (file == nullptr) {
    g_Console->Output("Error opening binary file %s\n", name);
    return;
  }
  // The slot owns its own copy of the path, since the local string ends with this call and
  // F_FileBinRewrite reopens from it.
  slot = BinaryFileSlot{Memory_StrDup(path.c_str()), mode, file, true};
  RValue_SetReal(&result, handle);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(QkGetInt32(args, 0));
  if (slot == nullptr) {
    Code_Error("Trying to rewrite unopened file.");
    return;
  }
  // The old file is closed before the same path is opened again, so its write-back cannot land on
  // top of the new content.
  LoadSave_FClose(slot->file);
  slot->file = LoadSave_FOpen(slot->path, "wb+");
  LoadSave_FSeek(slot->file, 0, 0);
  // From here on reading a byte raises an error, even if the file was opened with mode 0 or 2.
  slot->mode = 1;
}

void F_FileBinClose(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(QkGetInt32(args, 0));
  if (slot == nullptr) {
    Code_Error("Trying to close unopened file.");
    return;
  }
  // The close does the write-back, so its outcome is what the script gets; 0 means the data was
  // not saved.
  const bool saved = LoadSave_FClose(slot->file);
  FreeSlot(*slot);
  RValue_SetReal(&result, saved ? 1 : 0);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (BinaryFileSlot* slot = RequireOpen(args)) RValue_SetReal(&result, double(LoadSave_FTell(slot->file)));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  BinaryFileSlot* slot = RequireOpen(args);
  if (slot == nullptr) return;
  // Measures by seeking to the end, then restores the position: at byte 3 of a 10-byte file the
  // seek gives 10 and the script continues at 3.
  const size_t position = LoadSave_FTell(slot->file);
  const size_t size = LoadSave_FSeek(slot->file, 0, 2);
  LoadSave_FSeek(slot->file, int64_t(position), 0);
  RValue_SetReal(&result, double(size));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (BinaryFileSlot* slot = RequireOpen(args)) LoadSave_FSeek(slot->file, QkGetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  BinaryFileSlot* slot = RequireOpen(args);
  if (slot == nullptr) return;
  RValue_SetReal(&result, 0);
  uint8_t byte = 0;
  // The mode is tested before the read, so a refused read does not move the position. Reading at
  // the end raises the same error, with the result left at 0.
  if ((slot->mode == 0 || slot->mode == 2) && LoadSave_FRead(&byte, 1, 1, slot->file) == 1) {
    RValue_SetReal(&result, byte);
    return;
  }
  Code_Error("Error reading byte.");
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args) {
  BinaryFileSlot* slot = RequireOpen(args);
  if (slot == nullptr) return;
  // Keeps the low eight bits: 256 is written as 0, 300 as 44 and -1 as 255.
  const uint8_t byte = uint8_t(QkGetInt32(args, 1) & 0xFF);
  if ((slot->mode == 1 || slot->mode == 2) && LoadSave_FWrite(&byte, 1, 1, slot->file) != 1) {
    Code_Error("Error writing byte: the file would pass 256 MB.");
  }
}
