// Extracting zip archives into the save area. Archives come from anywhere (the
// network, a player's files), so every entry is checked before it is written:
// names that would leave the target directory, links, sizes that cannot be
// true and entries that inflate past their declared size are skipped.
#pragma once

#include <cstdint>
#include <string>

struct ZipArchive;

// Largest entry and largest total extracted from one archive.
constexpr uint64_t kUnzipMaxEntryBytes = uint64_t(256) << 20;
constexpr uint64_t kUnzipMaxTotalBytes = uint64_t(1) << 30;

// True when an entry name stays inside the directory it is extracted to: not
// empty, relative (no leading slash, backslash or drive), no "." or ".."
// component, no NUL byte.
bool Unzip_IsSafeEntryName(const std::string& name);

// Extracts every entry of an open archive into the directory; `failures` (may
// be null) receives the number of entries skipped or not written. Returns the
// entry count. Touches only the archive and the files: safe on a worker.
int32_t Unzip_Extract(ZipArchive* archive, const char* directory, int32_t* failures);

// Extracts every entry of the archive file into the directory ("%s/%s" of the
// directory and the entry name, written through the save-area rules). Returns
// the archive's entry count, or 0 when it cannot be opened. Runs on the caller.
int32_t Unzip_ToDirectory(const char* archivePath, const char* directory);

// Loads the archive asynchronously, extracts it on a worker and posts a
// Save-Load event {"id": the returned id, "status": 0, or -1 when the archive
// could not be read or any entry was skipped}. -1 (no event) inside a buffer
// async group (raised) or when the load cannot be queued.
int32_t Unzip_Async(const char* archivePath, const char* directory);
