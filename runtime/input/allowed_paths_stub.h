// The two lists of paths granted for reading and for writing outside the save area
// (file dialogs, native extensions, the cache and temporary directories). Stub until
// the input area lands: a plain list per kind with the same matching rule.
#pragma once

enum AllowedPathList { kAllowedPathsRead = 0, kAllowedPathsWrite = 1 };

// Prepends a copy of the path to the list; a directory entry matches by prefix, a
// file entry only whole.
void LoadSave_AddAllowedPath(int list, const char* path, bool isDirectory);
// Removes every entry of the list that is exactly this path.
void LoadSave_RemoveAllowedPath(int list, const char* path);
// True when an entry of the list matches the path.
bool LoadSave_IsPathAllowed(int list, const char* path);
// The same with the directory entries only.
bool LoadSave_IsPathInAllowedDirectory(int list, const char* path);
// Stub only: empties both lists (tests).
void LoadSave_ClearAllowedPaths();
