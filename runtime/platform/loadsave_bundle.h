// The bundle: the read-only directory that holds the game data file and its
// companions ("splash.png", "options.ini", the debug side file), and whole-file
// reading shared with the save area.
#pragma once

#include <cstddef>

// Size of the buffers the path builders write into (terminator included). Names
// whose path would not fit are refused (out = "", result -1 or false).
constexpr size_t kLoadSavePathSize = 2048;

// The bundle root with its trailing "/" ("assets/" until main sets it).
const char* LoadSave_GetBundleRoot();
// Replaces the bundle root by a copy of `root` (which carries its trailing "/").
void LoadSave_SetBundleRoot(const char* root);

// Writes the bundle path of `name` into `out` (kLoadSavePathSize bytes): the bundle
// root followed by the name (a leading copy of the root dropped) in lower case, with
// blanks turned into "_" and backslashes into slashes. Returns 0, or -1 for a null
// name or a refused one (a ".." component, or too long); out is then "".
int LoadSave_GetBundlePath(char* out, const char* name);
// Case-insensitive lookup: the exact spelling under the bundle first, then the
// lower-cased one with blanks as "_". True when a regular file was found; out holds
// the spelling found (or the last one tried).
bool LoadSave_ResolveBundlePath(const char* name, char* out, size_t outSize);
// True when the bundle path of the name is a regular file.
bool LoadSave_BundleFileExists(const char* name);

// Reads a whole file into a new engine-memory block with a NUL after the data
// (the caller frees it with MemoryManager::Free); null when it cannot be opened or
// is not a regular file. *size (when given) is the number of bytes read.
char* LoadSave_ReadFile(const char* path, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
