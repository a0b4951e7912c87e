// Zip archives come from players and the network (zip_unzip, zip_unzip_async):
// opening any bytes, reading every entry and rewriting the archive must stay
// inside the input, end every read at the declared size and free what it made.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "runtime/data/buffer.h"
#include "runtime/io/zip_archive.h"
#include "runtime/platform/memory_manager.h"

namespace {

void ReadEntries(ZipArchive* archive) {
  static uint8_t block[4096];
  const int32_t count = ZipArchive_GetEntryCount(archive);
  for (int32_t i = 0; i < count; ++i) {
    ZipStat stat;
    ZipArchive_StatIndex(archive, i, 0, &stat);
    ZipArchive_Locate(archive, stat.name, kZipNoCase | kZipNoDir);
    for (int32_t flags : {0, kZipCompressed}) {
      ZipEntryReader* reader = ZipEntry_OpenIndex(archive, i, flags);
      if (!reader) continue;
      // Bounded even for a lying size: at most 64 MiB per entry here.
      for (int n = 0; n < 16384 && ZipEntry_Read(reader, block, sizeof block) > 0; ++n) {
      }
      ZipEntry_Close(reader);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemoryManager::Init();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  for (int32_t flags : {0, kZipCheckConsistency}) {
    IBuffer* input = Buffer_NewObject(0, BUFFER_GROW, 1);
    IBuffer* output = Buffer_NewObject(0, BUFFER_GROW, 1);
    if (size > 0) input->WriteBytes(data, int32_t(size), 1);
    ZipArchive* archive = ZipArchive_OpenBuffer(input, flags, nullptr, output);
    if (archive) {
      ReadEntries(archive);
      // Adding forces a rewrite that copies every old entry.
      static const char kExtra[] = "extra";
      ZipSource* source = ZipSource_FromMemory(archive, kExtra, sizeof kExtra, false);
      if (ZipArchive_Add(archive, "fuzz/extra", source) < 0) ZipSource_Free(source);
      if (ZipArchive_Close(archive) != 0) ZipArchive_Free(archive);
    }
    delete input;
    delete output;
  }
  return 0;
}
