// Reading and writing zip archives (one disk, 32-bit sizes, stored and deflated
// entries, no encryption) backed by a file or by engine buffers. Every operation
// records an error code in the archive (or the entry reader) and returns null or
// -1 on failure; nothing is printed. An archive is used by one thread at a time.
#pragma once

#include <cstdint>
#include <ctime>

class IBuffer;
struct ZipArchive;
struct ZipEntryReader;
struct ZipSource;

enum ZipErrorCode : int32_t {
  ZIP_ER_OK = 0,
  ZIP_ER_MULTIDISK = 1,
  ZIP_ER_RENAME = 2,
  ZIP_ER_CLOSE = 3,
  ZIP_ER_SEEK = 4,
  ZIP_ER_READ = 5,
  ZIP_ER_WRITE = 6,
  ZIP_ER_CRC = 7,
  ZIP_ER_ZIPCLOSED = 8,
  ZIP_ER_NOENT = 9,
  ZIP_ER_EXISTS = 10,
  ZIP_ER_OPEN = 11,
  ZIP_ER_TMPOPEN = 12,
  ZIP_ER_ZLIB = 13,
  ZIP_ER_MEMORY = 14,
  ZIP_ER_CHANGED = 15,
  ZIP_ER_COMPNOTSUPP = 16,
  ZIP_ER_EOF = 17,
  ZIP_ER_INVAL = 18,
  ZIP_ER_NOZIP = 19,
  ZIP_ER_INTERNAL = 20,
  ZIP_ER_INCONS = 21,
  ZIP_ER_REMOVE = 22,
  ZIP_ER_DELETED = 23,
};

// Open flags.
constexpr int32_t kZipCreate = 1;
constexpr int32_t kZipExclusive = 2;
constexpr int32_t kZipCheckConsistency = 4;
// Lookup and entry flags.
constexpr int32_t kZipNoCase = 1;
constexpr int32_t kZipNoDir = 2;
constexpr int32_t kZipCompressed = 4;
constexpr int32_t kZipUnchanged = 8;

struct ZipStat {
  const char* name = nullptr;
  int32_t index = -1;
  uint32_t size = 0;
  uint32_t compressedSize = 0;
  time_t modified = 0;
  uint32_t crc = 0;
  uint16_t method = 0;
  int32_t encryption = 0;
  // The creator's system (high byte of "version made by") and the external
  // attributes: a Unix creator keeps the file mode in the top 16 bits.
  uint8_t hostSystem = 0;
  uint32_t externalAttributes = 0;
};

ZipArchive* ZipArchive_Open(const char* path, int32_t flags, int32_t* errorOut);
// An input buffer with no used bytes gives a new empty archive; a rewritten
// archive is built in `output` and then copied over `input`.
ZipArchive* ZipArchive_OpenBuffer(IBuffer* input, int32_t flags, int32_t* errorOut, IBuffer* output);
int32_t ZipArchive_GetEntryCount(const ZipArchive* archive);
const char* ZipArchive_GetEntryName(ZipArchive* archive, int32_t index, int32_t flags);
int32_t ZipArchive_Locate(ZipArchive* archive, const char* name, int32_t flags);
int32_t ZipArchive_Stat(ZipArchive* archive, const char* name, int32_t flags, ZipStat* out);
int32_t ZipArchive_StatIndex(ZipArchive* archive, int32_t index, int32_t flags, ZipStat* out);
// The archive's last error code.
int32_t ZipArchive_Error(const ZipArchive* archive);

ZipEntryReader* ZipEntry_Open(ZipArchive* archive, const char* name, int32_t flags);
ZipEntryReader* ZipEntry_OpenIndex(ZipArchive* archive, int32_t index, int32_t flags);
// Bytes read, 0 at the end, -1 on error (the code stays in the reader).
int64_t ZipEntry_Read(ZipEntryReader* reader, void* out, uint64_t length);
int32_t ZipEntry_Error(const ZipEntryReader* reader);
// Frees the reader; returns its error code.
int32_t ZipEntry_Close(ZipEntryReader* reader);

// The memory stays the caller's unless `freeData` (then freed with free()).
ZipSource* ZipSource_FromMemory(ZipArchive* archive, const void* data, int64_t length, bool freeData);
void ZipSource_Free(ZipSource* source);
// The new entry's index, or -1 (the source then stays the caller's).
int32_t ZipArchive_Add(ZipArchive* archive, const char* name, ZipSource* source);

// Writes the archive when it changed, then frees it: 0, or -1 with the archive
// left open and the file or input buffer unchanged.
int32_t ZipArchive_Close(ZipArchive* archive);
void ZipArchive_Free(ZipArchive* archive);
