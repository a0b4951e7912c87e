// file_text_*: text files by handle. Files written here have CR LF line ends.
#include <cstdio>
#include <string>

#include "runtime/input/loadsave_file.h"
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

constexpr const char* kFailedToOpen = "ERROR!!! :: Failed to open file: %s\n";

void SetResultText(RValue& result, const std::string& text) {
  RValue_Free(&result);
  RValue_SetString(&result, text.c_str());
}

// Puts an opened file in the slot and answers its handle; -1 and a message when
// the open failed (the slot stays free).
void Attach(RValue& result, int handle, LoadSaveFile* file, const std::string& path, int32_t state) {
  if (file == nullptr) {
    g_Console->Output(kFailedToOpen, path.c_str());
    return;
  }
  g_TextFiles[handle] = TextFileSlot{Memory_StrDup(path.c_str()), file, state};
  RValue_SetReal(&result, handle);
}

// The slot of a handle in the given state; raises the message otherwise.
TextFileSlot* RequireState(RValue* args, int32_t state, const char* message) {
  const int32_t handle = QkGetInt32(args, 0);
  if (handle < 1 || handle >= kFileSlotCount || g_TextFiles[handle].state != state) {
    Code_Error("%s", message);
    return nullptr;
  }
  return &g_TextFiles[handle];
}

TextFileSlot* ForReading(RValue* args) { return RequireState(args, TEXT_FILE_READ, "File is not opened for reading."); }
TextFileSlot* ForWriting(RValue* args) { return RequireState(args, TEXT_FILE_WRITE, "File not opened for writing."); }

void WriteText(TextFileSlot* slot, const char* text) {
  if (text != nullptr && text[0] != '\0' && LoadSave_FWriteText(slot->file, text) == 0) {
    Code_Error("Error writing text: the file would pass 256 MB.");
  }
}

}  // namespace

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, -1);
  const int handle = File_AllocateTextSlot();
  if (handle < 0) return;
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    g_Console->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  auto* file = new LoadSaveFile;
  const RefString* text = args[0].str;
  if (text != nullptr && text->text != nullptr) {
    file->data.assign(text->text, text->text + RefString_Length(text));
  }
  Attach(result, handle, file, "FileFromString", TEXT_FILE_READ);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, -1);
  const char* name = QkGetString(args, 0);
  const int handle = File_AllocateTextSlot();
  if (handle < 0) return;
  const std::string path = File_PresentPath(name);
  if (path.empty()) {
    g_Console->Output(kFailedToOpen, name);
    return;
  }
  Attach(result, handle, LoadSave_FOpen(path.c_str(), "rt"), path, TEXT_FILE_READ);
}

namespace {

// Opens the save-area file of a name for writing with the mode; with copyShipped
// a file only the bundle has is first copied into the save area.
void OpenForWriting(RValue& result, RValue* args, const char* mode, bool copyShipped) {
  RValue_SetReal(&result, -1);
  const char* name = QkGetString(args, 0);
  const int handle = File_AllocateTextSlot();
  if (handle < 0) return;
  const std::string path = File_SavePath(name);
  // A refused name has no path: it is named as the script gave it.
  if (path.empty()) {
    g_Console->Output(kFailedToOpen, name);
    return;
  }
  if (copyShipped && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    size_t size = 0;
    if (char* bytes = LoadSave_ReadBundleFile(name, &size)) {
      LoadSave_WriteSaveFile(path.c_str(), bytes, size);
      MemoryManager::Free(bytes);
    }
  }
  File_CreatePathDirectories(path);
  Attach(result, handle, LoadSave_FOpen(path.c_str(), mode), path, TEXT_FILE_WRITE);
}

}  // namespace

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  OpenForWriting(result, args, "w", false);
}

// Appending to a shipped file appends to a save-area copy of it.
void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  OpenForWriting(result, args, "a+", true);
}

void F_FileTextClose(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, 0);
  const int32_t handle = QkGetInt32(args, 0);
  if (handle < 1 || handle >= kFileSlotCount) {
    Code_Error("Trying to close text file that has not been opened.");
    return;
  }
  TextFileSlot& slot = g_TextFiles[handle];
  if (slot.state == TEXT_FILE_READ || slot.state == TEXT_FILE_WRITE) {
    MemoryManager::Free(slot.path);
    if (LoadSave_FClose(slot.file)) RValue_SetReal(&result, 1);
  }
  slot = TextFileSlot{nullptr, nullptr, TEXT_FILE_FREE};
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TextFileSlot* slot = ForReading(args);
  if (slot == nullptr) return;
  LoadSaveFile* file = slot->file;
  std::string text;
  for (;;) {
    const int c = LoadSave_FGetc(file);
    if (file->position > file->data.size()) break;  // read past the end
    if (c == '\n' || c == '\r') {
      LoadSave_FSeek(file, -1, 1);  // the line end stays unread
      break;
    }
    // A byte of value 255 reads like the end of the file and is dropped.
    if (c != -1) text += char(c);
  }
  SetResultText(result, text);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (TextFileSlot* slot = ForReading(args)) RValue_SetReal(&result, LoadSave_FReadReal(slot->file));
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TextFileSlot* slot = ForReading(args);
  if (slot == nullptr) return;
  LoadSaveFile* file = slot->file;
  std::string line;
  while (file->position < file->data.size()) {
    const char c = char(file->data[file->position++]);
    line += c;
    if (c == '\n') break;
  }
  SetResultText(result, line);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (TextFileSlot* slot = ForReading(args)) RValue_SetReal(&result, LoadSave_FEof(slot->file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (TextFileSlot* slot = ForReading(args)) RValue_SetReal(&result, LoadSave_FEol(slot->file) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
  TextFileSlot* slot = ForWriting(args);
  if (slot != nullptr) WriteText(slot, QkGetString(args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
  TextFileSlot* slot = ForWriting(args);
  if (slot == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "%g ", QkGetReal(args, 1));
  WriteText(slot, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (TextFileSlot* slot = ForWriting(args)) WriteText(slot, "\n");
}
