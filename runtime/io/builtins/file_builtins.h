// The builtins of the "File.." family that work on files, directories, file
// names, the command line and CSV files. Names are resolved against the bundle
// (read-only) and the save area (writable); reads prefer the save area.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

#define ORV_FILE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Binary files by handle.
ORV_FILE_BUILTIN(F_FileBinOpen);
ORV_FILE_BUILTIN(F_FileBinRewrite);
ORV_FILE_BUILTIN(F_FileBinClose);
ORV_FILE_BUILTIN(F_FileBinPosition);
ORV_FILE_BUILTIN(F_FileBinSize);
ORV_FILE_BUILTIN(F_FileBinSeek);
ORV_FILE_BUILTIN(F_FileBinReadByte);
ORV_FILE_BUILTIN(F_FileBinWriteByte);

// Text files by handle.
ORV_FILE_BUILTIN(F_FileTextOpenFromString);
ORV_FILE_BUILTIN(F_FileTextOpenRead);
ORV_FILE_BUILTIN(F_FileTextOpenWrite);
ORV_FILE_BUILTIN(F_FileTextOpenAppend);
ORV_FILE_BUILTIN(F_FileTextClose);
ORV_FILE_BUILTIN(F_FileTextReadString);
ORV_FILE_BUILTIN(F_FileTextReadReal);
ORV_FILE_BUILTIN(F_FileTextReadln);
ORV_FILE_BUILTIN(F_FileTextEof);
ORV_FILE_BUILTIN(F_FileTextEoln);
ORV_FILE_BUILTIN(F_FileTextWriteString);
ORV_FILE_BUILTIN(F_FileTextWriteReal);
ORV_FILE_BUILTIN(F_FileTextWriteln);

// Whole files and directories.
ORV_FILE_BUILTIN(F_FileExists);
ORV_FILE_BUILTIN(F_FileDelete);
ORV_FILE_BUILTIN(F_FileRename);
ORV_FILE_BUILTIN(F_FileCopy);
ORV_FILE_BUILTIN(F_DirectoryExists);
ORV_FILE_BUILTIN(F_DirectoryCreate);
ORV_FILE_BUILTIN(F_DirectoryDestroy);
ORV_FILE_BUILTIN(F_FileAttributes);

// The file-finding iterator.
ORV_FILE_BUILTIN(F_FileFindFirst);
ORV_FILE_BUILTIN(F_FileFindNext);
ORV_FILE_BUILTIN(F_FileFindClose);

// File-name strings.
ORV_FILE_BUILTIN(F_FilenameName);
ORV_FILE_BUILTIN(F_FilenamePath);
ORV_FILE_BUILTIN(F_FilenameDir);
ORV_FILE_BUILTIN(F_FilenameDrive);
ORV_FILE_BUILTIN(F_FilenameExt);
ORV_FILE_BUILTIN(F_FilenameChangeExt);

// The command line, the environment and CSV files.
ORV_FILE_BUILTIN(F_ParameterCount);
ORV_FILE_BUILTIN(F_ParameterString);
ORV_FILE_BUILTIN(F_EnvironmentGetVariable);
ORV_FILE_BUILTIN(F_LoadCsv);

#undef ORV_FILE_BUILTIN

// Forgets the file-find list (registration of the family).
void FileFind_Reset();
