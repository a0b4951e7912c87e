// Synchronous extraction of a zip archive into a save-area directory.
#include "runtime/io/unzip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/io/file_handles.h"
#include "runtime/io/zip_archive.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_save.h"

namespace {

constexpr uint8_t kUnixHost = 3;
// Deflate cannot expand data more than about 1032 to 1: a declared size beyond
// that for its compressed size is a lie.
constexpr uint64_t kDeflateMaxRatio = 1032;

// For Unix hosts the upper 16 bits of the external attributes hold the file mode, whose type bits
// tell a symbolic link.
bool IsLink(const ZipStat& stat) {
  return stat.hostSystem == kUnixHost && ((stat.externalAttributes >> 16) & S_IFMT) == S_IFLNK;
}

// Reads a whole entry, never past its declared size: 0, or the error code (the
// bytes read so far are then dropped).
int32_t ReadEntry(ZipArchive* archive, int32_t index, const ZipStat& stat, std::vector<uint8_t>* out) {
  ZipEntryReader* reader = ZipEntry_OpenIndex(archive, index, 0);
  if (!reader) return ZipArchive_Error(archive);
  out->clear();
  int32_t code = 0;
  for (;;) {
    const size_t at = out->size();
    // Asks for one byte more than is still expected, so that surplus data shows up. For a size of
    // 10 the first request is 11 bytes; after 10 arrive, the next asks for 1 and should get none.
    // An eleventh byte makes the size check below fail.
    const size_t chunk = size_t(std::min<uint64_t>(stat.size - at + 1, 65536));
    out->resize(at + chunk);
    const int64_t n = ZipEntry_Read(reader, out->data() + at, chunk);
    if (n < 0) code = ZipEntry_Error(reader);
    // Trims the buffer to what really arrived, so its size is the running count.
    out->resize(at + size_t(n < 0 ? 0 : n));
    if (n <= 0) break;
  }
  const int32_t closeCode = ZipEntry_Close(reader);
  // A read error takes precedence over one reported on closing.
  if (code == 0) code = closeCode;
  if (code == 0 && out->size() != stat.size) code = ZIP_ER_EOF;
  return code;
}

bool WriteFile(void*, const std::string& path, std::vector<uint8_t>& bytes) {
  if (LoadSave_WriteSaveFile(path.c_str(), bytes.data(), bytes.size())) return true;
  g_Console->Output("UNZIP: Failed to write compressed file entry :o\n");
  return false;
}

}  // namespace

bool Unzip_IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  // Refuses drive forms such as "C:x", which have no leading slash.
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  // Both slash kinds separate components, so "a\..\b" is refused, while "a..b" passes because only
  // whole components are compared. The last round sets start to size + 1, which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

int32_t Unzip_Walk(ZipArchive* archive, const char* directory, bool makeDirectories, UnzipFileSink sink, void* context,
                   int32_t* failures) {
  const int32_t count = ZipArchive_GetEntryCount(archive);
  uint64_t total = 0;
  int32_t failed = 0;
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < count; ++i) {
    ZipStat stat;
    if (ZipArchive_StatIndex(archive, i, 0, &stat) != 0) {
      ++failed;
      continue;
    }
    const std::string name(stat.name);
    const std::string path = std::string(directory ? directory : "") + "/" + name;
    // These entries are dropped without counting as failures. The name check also rules out an
    // empty name, which name.back() below relies on.
    if (!Unzip_IsSafeEntryName(name) || IsLink(stat)) {
      g_Console->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", path.c_str());
      continue;
    }
    if (name.back() == '/' || name.back() == '\\') {
      if (makeDirectories) File_CreatePathDirectories(path);
      continue;
    }
    // Method 8 is deflate: 10 compressed bytes may declare up to 10 * 1032 + 1024 = 11344. Other
    // methods must declare equal sizes. The check comes before any reading, so a false size costs
    // no memory.
    const bool impossible = stat.method == 8
                                ? uint64_t(stat.size) > uint64_t(stat.compressedSize) * kDeflateMaxRatio + 1024
                                : stat.size != stat.compressedSize;
    if (impossible || stat.size > kUnzipMaxEntryBytes || total + stat.size > kUnzipMaxTotalBytes) {
      g_Console->Output("UNZIP: Entry %s is too large or its sizes are wrong; skipped\n", name.c_str());
      ++failed;
      continue;
    }
    if (const int32_t code = ReadEntry(archive, i, stat, &bytes); code != 0) {
      g_Console->Output("UNZIP: Entry %s is damaged (error %d); skipped\n", name.c_str(), code);
      ++failed;
      continue;
    }
    // Only entries read in full count towards the total, even if the sink then fails to keep them.
    total += bytes.size();
    // The vector is reused for the next entry, so a sink must copy or move out what it keeps.
    if (!sink(context, path, bytes)) ++failed;
  }
  if (failures != nullptr) *failures = failed;
  return count;
}

int32_t Unzip_ToDirectory(const char* archivePath, const char* directory) {
  int32_t error = 0;
  ZipArchive* archive = archivePath ? ZipArchive_Open(archivePath, 0, &error) : nullptr;
  if (!archive) {
    g_Console->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
    return 0;
  }
  // Passing null for failures means that failed entries show only on the console; the returned
  // count includes skipped entries and directories.
  const int32_t count = Unzip_Walk(archive, directory, true, WriteFile, nullptr, nullptr);
  ZipArchive_Free(archive);
  return count;
}
