// The save area: the per-user directory "HOME/.config/<project>//" where the game
// writes everything, the rules that turn a name given by the game or a script into
// a path there, and whole-file helpers over those paths. The working directory (the
// game data file's directory) is kept here because the rules re-root names in it.
#pragma once

#include <cstddef>

// The save area with its final "//", made on first use (temporary files left there
// by crashed saves are cleared then); "" while HOME or a usable project name is
// missing (the next call tries again).
const char* LoadSave_GetSaveArea();
// Replaces the save area by a copy of `dir` (tests, embedders); null forgets it so
// the next use builds it again.
void LoadSave_SetSaveArea(const char* dir);

// The working directory: the game file's directory with its final separator, "" when
// unset or when the path has no separator (or only a leading one).
const char* LoadSave_GetWorkingDirectory();
bool LoadSave_WorkingDirectoryIsSet();
// Computes it from the game path (printed between two rows of "#"); null clears it.
void LoadSave_SetWorkingDirectoryFromPath(const char* gamePath);
// The value of working_directory: the working directory, or "/" when it is "".
const char* LoadSave_GetWorkingDirectoryVariable();

// Writes the save-area path of `name` into out (kLoadSavePathSize bytes). With
// option bit 28 the name is used as given; otherwise a name under the working
// directory or the save area is re-rooted in the save area, a name granted for
// writing is used as given, and any other name is put under the save area; the
// re-rooted part is lower-cased. Backslashes become slashes. Returns 0, or -1 for
// a null name or a refused one (not well-formed UTF-8, a ".." component in a
// re-rooted or granted name, an absolute name while there is no save area, a
// symbolic link leading out of the save area, or too long); out is then "".
int LoadSave_GetSavePath(char* out, const char* name);
// The same choice of base without lower-casing: the exact spelling first, then (for
// re-rooted names) the lower-cased one with blanks as "_". True when a regular file
// was found; out holds the spelling found (or the last one tried).
bool LoadSave_ResolveSavePath(const char* name, char* out, size_t outSize);

char* LoadSave_ReadSaveFile(const char* name, size_t* size);
// Replaces the save-area file with the bytes (its directory is made first) through
// File_ReplaceWhole: flushed to the disk, and a failed write leaves the previous
// file intact. False when any step fails.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t length);
bool LoadSave_DeleteSaveFile(const char* name);
bool LoadSave_SaveFileExists(const char* name);
