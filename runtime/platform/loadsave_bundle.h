// The bundle: the read-only directory that holds the game data file and its
// companions ("splash.png", "options.ini").
#pragma once

#include <cstddef>

// Size the bundle path builder writes at most (terminator included).
constexpr size_t kLoadSavePathSize = 2048;

// The bundle root with its trailing "/" ("assets/" until main sets it).
const char* LoadSave_GetBundleRoot();
// Replaces the bundle root by a copy of `root` (which carries its trailing "/").
void LoadSave_SetBundleRoot(const char* root);

// Writes the bundle path of `name` into `out` (kLoadSavePathSize bytes): the bundle
// root followed by the name, with a leading copy of the root in the name dropped.
// Returns 0, or -1 for a null name (out = "").
int LoadSave_GetBundlePath(char* out, const char* name);
// True when the bundle path of the name is a regular file.
bool LoadSave_BundleFileExists(const char* name);

// Reads a whole file into a new engine-memory block with a NUL after the data
// (the caller frees it with EngineMemory_Free); null when it cannot be read.
char* LoadSave_ReadFile(const char* path, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
