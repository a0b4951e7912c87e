// Extracting zip archives into the save area. Archives come from anywhere (the
// network, a player's files), so every entry is checked before it is written:
// names that would leave the target directory, links, sizes that cannot be
// true and entries that inflate past their declared size are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipArchive;

// Largest entry and largest total extracted from one archive.
constexpr uint64_t kUnzipMaxEntryBytes = uint64_t(256) << 20;
constexpr uint64_t kUnzipMaxTotalBytes = uint64_t(1) << 30;

// True when an entry name stays inside the directory it is extracted to: not
// empty, relative (no leading slash, backslash or drive), no "." or ".."
// component, no NUL byte.
bool Unzip_IsSafeEntryName(const std::string& name);

// Receives a file entry's full path and bytes; false when it could not keep them.
using UnzipFileSink = bool (*)(void* context, const std::string& path, std::vector<uint8_t>& bytes);

// Walks every entry of an open archive meant for the directory (full path
// "%s/%s" of the directory and the entry name): names that would leave it are
// reported and dropped, directory entries are made when `makeDirectories`, and
// every other entry's bytes go to the sink. `failures` (may be null) receives
// the number of entries that could not be read or kept. Returns the entry
// count. Touches only the archive and what the sink touches.
int32_t Unzip_Walk(ZipArchive* archive, const char* directory, bool makeDirectories, UnzipFileSink sink, void* context,
                   int32_t* failures);

// Extracts every entry of the archive file into the directory ("%s/%s" of the
// directory and the entry name, written through the save-area rules). Returns
// the archive's entry count, or 0 when it cannot be opened. Runs on the caller.
int32_t Unzip_ToDirectory(const char* archivePath, const char* directory);

// Loads the archive asynchronously, reads its files into buffers on a worker,
// saves each buffer asynchronously to its full path and, once the last save
// completed, posts a Save-Load event {"id": the returned id, "status": 0, or -1
// when the archive could not be read or a file could not be read or written}.
// -1 (no event) inside a buffer async group (raised) or when the load cannot be
// queued.
int32_t Unzip_Async(const char* archivePath, const char* directory);
