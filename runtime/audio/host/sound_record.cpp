/*
 * Resolves a sound id by splitting it into a table number and a slot in that table, over tables
 * built on first use.
 */
#include "runtime/audio/host/sound_record.h"

SoundTables& Audio_GetSoundTables() {
  static SoundTables tables;
  return tables;
}

SoundRecord* Audio_LookupAsset(int32_t id) {
  if (id < 0) return nullptr;
  SoundTables& t = Audio_GetSoundTables();
  std::vector<std::unique_ptr<SoundRecord>>* table;
  // Id 200003 gives 2, the queues, then slot 3.
  switch (id / kSoundIdBlock) {
    case 1: table = &t.bufferSounds; break;
    case 2: table = &t.queues; break;
    case 3: table = &t.streams; break;
    default: table = &t.assets; break;
  }
  size_t index = size_t(id % kSoundIdBlock);
  return index < table->size() ? (*table)[index].get() : nullptr;
}
