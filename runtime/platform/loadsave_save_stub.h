// Stub of the save area until the file-location rules land: the save area is one
// settable directory and names are used as given under it (no case or blank rules).
// The INI files and the CSV reader call these; they move to the real LoadSave_
// save-area functions when those exist.
#pragma once

#include <cstddef>

// The save-area directory with its trailing "/" ("" until set: the current directory).
const char* LoadSaveStub_GetSaveArea();
void LoadSaveStub_SetSaveArea(const char* dir);

// Stub of LoadSave_SaveFileExists: the save-area path of the name is a regular file.
bool LoadSaveStub_SaveFileExists(const char* name);
// Stub of LoadSave_ReadSaveFile: like LoadSave_ReadBundleFile, on the save-area path
// (the block is freed with EngineMemory_Free).
char* LoadSaveStub_ReadSaveFile(const char* name, size_t* size);
// Stub of LoadSave_WriteSaveFile: replaces the save-area file with the bytes
// (making missing directories of the path); false when it cannot be written.
bool LoadSaveStub_WriteSaveFile(const char* name, const void* data, size_t length);
