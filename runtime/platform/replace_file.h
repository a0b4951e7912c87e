// Whole-file replacement that survives a crash or a power loss: the bytes go to a
// temporary file beside the target ("<target>.tmp<pid>.<n>"), which is flushed to
// the disk and renamed over the target, and then the directory is flushed too. A
// reader sees the old file or the new one, never a part. A crash between the steps
// leaves the temporary file; the sweep clears those of processes that are gone.
#pragma once

#include <cstddef>

// Replaces the file at path by the bytes. False (the old file untouched, no
// temporary file left) when any step up to the rename fails.
bool File_ReplaceWhole(const char* path, const void* data, size_t length);

// Removes, below directory (sub-directories included, links not followed), the
// regular files named as File_ReplaceWhole names its temporary files (a name, then
// ".tmp" and digits, nothing after them) whose process is this one or no longer
// runs. Returns the number removed.
int File_ClearStaleTemporaryFiles(const char* directory);
