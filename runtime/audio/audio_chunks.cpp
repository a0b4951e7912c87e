#include "runtime/audio/audio_chunks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/audio.h"
#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr uint32_t kTagAUDO = 0x4F445541;  // "AUDO" read as a little-endian word

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The image a chunk's offsets point into, with the bounds every read is checked against.
struct Image {
  const uint8_t* base;
  size_t size;
  const char* chunk;

  // The record at an offset when `bytes` of it lie inside the image; null for
  // offset 0 (no record) and, reported, for one that does not fit.
  const uint8_t* Record(uint32_t offset, size_t bytes, uint32_t index) const {
    if (offset == 0) return nullptr;
    if (size_t(offset) > size || size - offset < bytes) {
      g_Console->Output("%s: record %u lies outside the game data\n", chunk, index);
      return nullptr;
    }
    return base + offset;
  }
  // A NUL-terminated text at an offset, paid for from `texts`; "" for 0, a text
  // that does not end inside the image or one the budget cannot pay for.
  const char* Text(uint32_t offset, ChunkBudget& texts) const {
    const char* text = texts.Text(base, size, offset);
    return text != nullptr ? text : "";
  }
};

// The record offsets of a chunk body: {count, offsets...}; the count is cut to
// what the body holds.
uint32_t RecordCount(const uint8_t* body, uint32_t length, const char* chunk) {
  if (length < 4) return 0;
  uint32_t count = Word(body);
  if (uint64_t(count) * 4 > length - 4) {
    g_Console->Output("%s: %u records do not fit the chunk\n", chunk, count);
    count = (length - 4) / 4;
  }
  return count;
}

// What the records of one chunk may make: records may be named many times, so
// each record read pays for itself and each text copied for its bytes.
struct Budgets {
  ChunkBudget records;
  ChunkBudget texts;
  Budgets(uint32_t length, size_t imageSize) : records(length), texts(ChunkBudget::ForBlock(imageSize)) {}
  // The record when it can be paid for; null (reported once) when not.
  const uint8_t* Pay(const uint8_t* record, size_t bytes, const char* chunk) {
    if (record == nullptr || records.Spend(bytes)) return record;
    if (!reported) {
      g_Console->Output("Damaged game data: chunk %s names its records more often than it holds them\n", chunk);
    }
    reported = true;
    return nullptr;
  }
  bool reported = false;
};

// The encoded entries of an AUDO body ({count, offsets}) at `body` in `image`:
// null for an entry that does not lie inside the image (reported when `report`).
std::vector<const uint8_t*> AudioEntries(const uint8_t* body, uint32_t length, const uint8_t* image, size_t imageSize,
                                         bool report) {
  const Image bounds{image, imageSize, "AUDO"};
  const uint32_t count = RecordCount(body, length, "AUDO");
  std::vector<const uint8_t*> entries(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = Word(body + 4 + 4 * size_t(i));
    const uint8_t* entry = bounds.Record(offset, 4, i);
    // The entry's bytes must lie inside the image too: the library reads them later.
    if (entry != nullptr && imageSize - offset - 4 < Word(entry)) {
      if (report) g_Console->Output("AUDO: record %u lies outside the game data\n", i);
      entry = nullptr;
    }
    entries[i] = entry;
  }
  return entries;
}

// A group file read and waiting to be handed to the library.
struct AudioPendingGroupFile {
  AudioPendingGroupFile* next;
  const char* fileName;
  int32_t state;  // 0 new, 2 read
  uint8_t* image;
  size_t size;
  int32_t group;
};
AudioPendingGroupFile* s_pending = nullptr;

void HandOver(AudioPendingGroupFile* file) {
  const uint8_t* image = file->image;
  const uint32_t tag = file->size >= 16 ? Word(image + 8) : 0;
  const uint32_t chunkLength = file->size >= 16 ? Word(image + 12) : 0;
  if (tag != kTagAUDO || chunkLength == 0 || file->size < 20) {
    std::printf("Format error loading %s, id=%08x, size=%08x\n", file->fileName, tag, chunkLength);
    std::fflush(stdout);
    MemoryManager::Free(file->image);
    return;
  }
  const std::vector<const uint8_t*> entries =
      AudioEntries(image + 16, uint32_t(file->size - 16), image, file->size, false);
  QkAL_AudioSetGroupData(file->group, entries.data(), int32_t(entries.size()), Audio_ReportResult);
  // From here the image is the library's.
  Audio_ReportResult(QkAL_GroupLoad(file->group, file->image));
}

}  // namespace

bool SOND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize) {
  if (g_NoAudio) return true;
  const Image bounds{image, imageSize, "SOND"};
  const uint32_t count = RecordCount(chunk, length, "SOND");
  Budgets budgets(length, imageSize);
  char path[kLoadSavePathSize];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = budgets.Pay(bounds.Record(Word(chunk + 4 + 4 * size_t(i)), 40, i), 40, "SOND");
    QkAL_SoundDescription d{"unused", nullptr, 104, 1.0f, -1, -1, -1.0f};
    if (r != nullptr) {
      d.name = bounds.Text(Word(r), budgets.texts);
      std::memcpy(&d.kind, r + 4, 4);
      std::memcpy(&d.gain, r + 20, 4);
      std::memcpy(&d.groupId, r + 28, 4);
      std::memcpy(&d.entryIndex, r + 32, 4);
      std::memcpy(&d.duration, r + 36, 4);
      if (d.kind == 100) {
        path[0] = '\0';
        LoadSave_GetBundlePath(path, bounds.Text(Word(r + 12), budgets.texts));
        d.filePath = path;
      }
    }
    int32_t id = -1;
    Audio_ReportResult(QkAL_AudioCreate(&d, &id));
  }
  return true;
}

bool AGRP_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize) {
  if (g_NoAudio) return true;
  const Image bounds{image, imageSize, "AGRP"};
  const uint32_t count = RecordCount(chunk, length, "AGRP");
  Budgets budgets(length, imageSize);
  std::vector<const char*> names(count), fileNames(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = budgets.Pay(bounds.Record(Word(chunk + 4 + 4 * size_t(i)), 8, i), 8, "AGRP");
    names[i] = r != nullptr ? bounds.Text(Word(r), budgets.texts) : "unused";
    fileNames[i] = r != nullptr ? bounds.Text(Word(r + 4), budgets.texts) : "unused.dat";
  }
  std::vector<int32_t> ids(count, -1);
  QkAL_GroupCreateMany(names.data(), fileNames.data(), int32_t(count), ids.data(), Audio_ReportResult);
  return true;
}

bool AUDO_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize) {
  if (g_NoAudio) return true;
  const std::vector<const uint8_t*> entries = AudioEntries(chunk, length, image, imageSize, true);
  QkAL_AudioSetGroupData(0, entries.data(), int32_t(entries.size()), Audio_ReportResult);
  return true;
}

bool Audio_GroupLoad(int32_t group) {
  if (!Audio_Guard("Audio_GroupLoad")) return false;
  int32_t count = 0;
  Audio_ReportResult(QkAL_GroupGetCount(&count));
  if (group == 0 || group >= count) return false;
  int32_t state = 0;
  if (Audio_ReportResult(QkAL_GroupGetState(group, &state)) != Ok) return false;
  if (state != 0) {
    const char* name = "";
    Audio_ReportResult(QkAL_GroupGetName(group, &name));
    static const char* const kStates[] = {"", "currently loading", "already loaded", "currently unloading"};
    const char* what = state >= 1 && state <= 3 ? kStates[state] : "in an unknown state";
    g_Console->Output("audio_group_load() -> Group '%s' is %s\n", name != nullptr ? name : "", what);
    return false;
  }
  const char* fileName = "";
  Audio_ReportResult(QkAL_GroupGetFileName(group, &fileName));
  if (fileName == nullptr) fileName = "";
  size_t size = 0;
  char* image = LoadSave_ReadBundleFile(fileName, &size);
  if (image == nullptr) {
    std::printf("Failed to load %s\n", fileName);
    std::fflush(stdout);
    return false;
  }
  auto* file = static_cast<AudioPendingGroupFile*>(MemoryManager::Alloc(sizeof(AudioPendingGroupFile), __FILE__,
                                                                       __LINE__, true));
  *file = {s_pending, fileName, 2, reinterpret_cast<uint8_t*>(image), size, group};
  s_pending = file;
  Audio_ProcessGroupFiles();
  return true;
}

void Audio_ProcessGroupFiles() {
  AudioPendingGroupFile** link = &s_pending;
  while (*link != nullptr) {
    AudioPendingGroupFile* file = *link;
    if (file->state != 2) {
      link = &file->next;
      continue;
    }
    *link = file->next;
    HandOver(file);
    MemoryManager::Free(file);
  }
}

void Audio_FreeGameSounds() {
  SoundTables& tables = Audio_GetSoundTables();
  for (size_t id = 0; id < tables.assets.size(); ++id)
    if (tables.assets[id]) QkAL_AudioFree(int32_t(id));
  tables.assets.clear();
  Audio_Library().assetNames.clear();
  Audio_Library().assetIndex.clear();
  AudioGroupManager::Get().Clear();
  // Loads the ended game never heard of, and the group files it read, go with it.
  int32_t loaded = -1;
  while (QkAL_GroupPopLoaded(&loaded) == Ok) {
  }
  void* image = nullptr;
  while (QkAL_GroupPopEvent(&image) == Ok) MemoryManager::Free(image);
}
