// The runtime's own hash map for its caches (static-struct cache, interpreter
// line tables, the collector's remembered sets): open addressing with Robin Hood
// displacement, integer or address keys, pointer-sized values.
#pragma once

#include <cstdint>

struct RuntimeHashSlot {
  void* value;
  uint64_t key;
  uint32_t hash;  // 31 bits; 0 marks an empty slot
};

// Run when an existing key is overwritten (with the old slot), and for every
// live entry a compaction re-inserts.
using RuntimeHashCallback = void (*)(RuntimeHashSlot* slot);

struct RuntimeHashMap {
  int32_t capacity;  // power of two
  int32_t count;
  int32_t mask;
  int32_t growThreshold;  // int(0.6 x capacity)
  RuntimeHashSlot* slots;
  int32_t longestProbe;
  int32_t shrinkThreshold;  // int(0.4 x capacity)
  RuntimeHashCallback onOverwrite;
};

inline uint32_t RuntimeHash_Int(int32_t key) { return (uint32_t(key) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu; }
inline uint32_t RuntimeHash_Address(const void* key) {
  return uint32_t((reinterpret_cast<uintptr_t>(key) >> 8) + 1) & 0x7FFFFFFFu;
}

RuntimeHashMap* RuntimeHashMap_Create(int32_t capacity, RuntimeHashCallback onOverwrite);
void RuntimeHashMap_Destroy(RuntimeHashMap* map);
// Insert or overwrite with a precomputed hash (0 is taken as 1). False only when
// the table is full and could not grow (the entry is not stored).
bool RuntimeHashMap_Insert(RuntimeHashMap* map, uint64_t key, uint32_t hash, void* value);
RuntimeHashSlot* RuntimeHashMap_Find(const RuntimeHashMap* map, uint64_t key, uint32_t hash);
// Removes the key (backward-shift deletion); false when absent.
bool RuntimeHashMap_Remove(RuntimeHashMap* map, uint64_t key, uint32_t hash);
// Rebuilds at the smallest power of two >= max(16, count x 1.6666666) when that
// is not above the current capacity.
void RuntimeHashMap_Compact(RuntimeHashMap* map);

// Typed conveniences.
inline bool RuntimeHashMap_InsertInt(RuntimeHashMap* map, int32_t key, void* value) {
  return RuntimeHashMap_Insert(map, uint64_t(uint32_t(key)), RuntimeHash_Int(key), value);
}
inline void* RuntimeHashMap_FindInt(const RuntimeHashMap* map, int32_t key) {
  RuntimeHashSlot* s = RuntimeHashMap_Find(map, uint64_t(uint32_t(key)), RuntimeHash_Int(key));
  return s != nullptr ? s->value : nullptr;
}
inline bool RuntimeHashMap_InsertPtr(RuntimeHashMap* map, const void* key, void* value) {
  return RuntimeHashMap_Insert(map, reinterpret_cast<uintptr_t>(key), RuntimeHash_Address(key), value);
}
inline void* RuntimeHashMap_FindPtr(const RuntimeHashMap* map, const void* key) {
  RuntimeHashSlot* s = RuntimeHashMap_Find(map, reinterpret_cast<uintptr_t>(key), RuntimeHash_Address(key));
  return s != nullptr ? s->value : nullptr;
}
