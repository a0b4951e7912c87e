// Directory helpers and the engine's own directories outside the bundle and the
// save area: the per-user cache directory and the per-run temporary directory,
// plus the name helpers shared by the file builtins.
#pragma once

#include <cstddef>
#include <string>

// Makes the directory and every missing parent; true when it exists afterwards.
// Empty or null: false. Other failures print "Error creating directory %s: %s\n".
bool File_CreateDirectory(const char* path);
// True when the path exists and is a directory.
bool File_IsDirectory(const char* path);
// True when the path exists and is a regular file.
bool File_IsRegularFile(const char* path);
// Removes the directory with everything below it (symbolic links are unlinked,
// never followed, the path itself included); true when it is gone afterwards.
// Empty or null: false.
bool File_DeleteDirectoryTree(const char* path);

// The game's project name when it can name one directory (not empty, well-formed
// UTF-8, no slash, not "." or ".."); null otherwise, as when it is missing.
const char* Platform_ProjectDirectoryName();

// The cache directory (XDG_CACHE_HOME/<project>/ or HOME/.cache/<project>/), made on
// the first call that succeeds; null when there is no project name, no environment
// to build it from, or it cannot be made.
const char* Platform_GetCacheDirectory();
// Forgets the cache directory (tests; the next call builds it again).
void Platform_ResetCacheDirectory();

// Makes the per-run temporary directory "/tmp/<project>.XXXXXX/" (start-up),
// marked as this process's; first removes those of runners of the same project
// that have ended without removing theirs (temp_directory_sweep.h).
void Platform_CreateTempDirectory();
// The temporary directory with its final "/", or null when it was not made.
const char* Platform_GetTempDirectory();
// Deletes the temporary directory with everything in it (shutdown); only when made.
void Platform_RemoveTempDirectory();

// Name helpers; each result is a new engine-memory string (MemoryManager::Free).
// The text before the last slash or backslash (plus it when keep); "" without one.
char* Path_GetDirectory(const char* path, bool keep);
// The text after the last slash or backslash; the whole name without one.
char* Path_GetFileName(const char* path);
// The file name's text from its last full stop on; "" without one.
char* Path_GetExtension(const char* path);
// The drive part: the whole name (there are no drives here).
char* Path_GetDrive(const char* path);

// Byte position of the last slash or backslash (searched by code point), or npos.
size_t Path_LastSeparator(const char* path);

