// Files emulated over memory: opening reads the whole file, reads, writes and
// seeks act on the copy, and closing a writable file writes the copy back whole
// (through the save area's replace-by-rename, so a failed write keeps the old
// file). Also the file-search expansion of the file builtins. The bytes are held
// in a vector rather than a grow buffer, which nothing outside needs to see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A write that would make a file longer than this writes nothing: a script can
// seek anywhere below 2 GiB, and one byte there would otherwise grow the copy
// (and the saved file) to that length.
constexpr size_t kLoadSaveFileMaxBytes = size_t(256) << 20;

struct LoadSaveFile {
  std::vector<uint8_t> data;  // the file; its size is the file length
  size_t position = 0;
  bool textMode = false;
  bool writable = false;
  char* name = nullptr;  // engine-memory copy when writable
};

// Modes are searched for 't', 'r', 'w', 'a' and '+'. 'r' and 'a' read the whole
// file (bundle first, then save area); 'w', 'a' and '+' make the file writable
// (empty when nothing was read); 'a' positions at the end; 't' skips a leading
// UTF-8 byte-order mark. Null only for a read mode that finds no file.
LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode);
// Writes a writable file back (true when saved; false for read-only files) and
// frees the record. Null gives false.
bool LoadSave_FClose(LoadSaveFile* file);
size_t LoadSave_FRead(void* destination, size_t size, size_t count, LoadSaveFile* file);
// The count written: 0 when the write would grow the file past kLoadSaveFileMaxBytes.
size_t LoadSave_FWrite(const void* source, size_t size, size_t count, LoadSaveFile* file);
size_t LoadSave_FTell(const LoadSaveFile* file);
// whence 0 start, 1 current, 2 end; any other whence does not move. The position.
size_t LoadSave_FSeek(LoadSaveFile* file, int64_t offset, int whence);
bool LoadSave_FEof(const LoadSaveFile* file);
// At the end, or the byte at the position is CR or LF; the position stays.
bool LoadSave_FEol(const LoadSaveFile* file);
// The byte at the position, advancing; at the end -1, and the position moves one past.
int LoadSave_FGetc(LoadSaveFile* file);
// Skips isspace bytes, parses a number with strtod (C locale) within the file and
// moves past what was parsed; nothing parsable gives 0 and stays.
double LoadSave_FReadReal(LoadSaveFile* file);
// Writes the text, each LF not directly preceded by CR in the text as CR LF.
// The bytes written (0 when the file would pass its bound).
size_t LoadSave_FWriteText(LoadSaveFile* file, const char* text);

// Reads a whole bundle file and hands it to callback(data, size, userData) at
// once, on the caller's thread; the callback owns the engine-memory data (null
// and 0 when the file is missing). False, without a call, for a null name or
// callback.
bool LoadSave_LoadFileAsync(const char* name, void (*callback)(char* data, size_t size, void* userData),
                            void* userData);

// Expands the save-area pattern, then the bundle pattern, with glob and hands
// each match's name part (after the last '/'), converted from the character set
// named by LANG (after its '.'; "UTF-8" without one) to UTF-8, to add.
void FileFind_AddMatches(const char* savePattern, const char* bundlePattern, void (*add)(const char* name));
