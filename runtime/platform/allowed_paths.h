// The two lists of paths granted for reading and for writing outside the save area
// (the cache and temporary directories, native extensions). A directory entry
// grants what lies beneath it, a file entry only itself; both compare by code
// point ignoring case. Paths are compared after "." and ".." are resolved, so a
// name cannot climb out of a granted directory.
#pragma once

enum AllowedPathList { kAllowedPathsRead = 0, kAllowedPathsWrite = 1 };

// Puts a copy of the path at the head of the list.
void LoadSave_AddAllowedPath(int list, const char* path, bool isDirectory);
// Removes every entry of the list that names this path (after the same
// resolution and case folding the checks use).
void LoadSave_RemoveAllowedPath(int list, const char* path);
// True when an entry of the list grants the path.
bool LoadSave_IsPathAllowed(int list, const char* path);
// The same with the directory entries only.
bool LoadSave_IsPathInAllowedDirectory(int list, const char* path);
// Empties both lists (tests).
void LoadSave_ClearAllowedPaths();
