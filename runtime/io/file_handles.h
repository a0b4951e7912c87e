// The open-file tables of the file builtins: 32 binary slots and 32 text slots
// (slot 0 unused, so handles are 1 to 31; the two tables are independent), the
// name rules the file builtins share, and the shutdown of binary files.
#pragma once

#include <cstdint>
#include <string>

struct LoadSaveFile;

constexpr int kFileSlotCount = 32;

struct BinaryFileSlot {
  char* path;         // resolved path (engine memory)
  int32_t mode;       // 0 read, 1 write, 2 read and write; others stored as given
  LoadSaveFile* file;
  bool inUse;
};

enum TextFileState : int32_t { TEXT_FILE_FREE = 0, TEXT_FILE_READ = 1, TEXT_FILE_WRITE = 2 };

struct TextFileSlot {
  char* path;  // resolved path, or "FileFromString"
  LoadSaveFile* file;
  int32_t state;
};

extern BinaryFileSlot g_BinaryFiles[kFileSlotCount];
extern TextFileSlot g_TextFiles[kFileSlotCount];

// Frees every slot without saving (registration of the family).
void File_ClearTables();
// Closes every binary file still open, saving written ones, and frees its path
// (shutdown). Text files still open are not saved. The asynchronous requests
// still queued go too.
void File_CloseAll();

// The lowest free slot 1..31 of a table, or -1 after raising "Cannot open
// another file (maximum exceeded).".
int File_AllocateBinarySlot();
int File_AllocateTextSlot();

// Name resolution. The save path / bundle path of a name ("" when the name is
// refused: a ".." component, or too long).
std::string File_SavePath(const char* name);
std::string File_BundlePath(const char* name);
// The save path when the name is a file in the save area, else the bundle path
// when it is one in the bundle; "" when it is in neither.
std::string File_PresentPath(const char* name);
// The same, but the save path when the name is in neither.
std::string File_ReadPath(const char* name);
// Creates the directories above the file at path.
void File_CreatePathDirectories(const std::string& path);
