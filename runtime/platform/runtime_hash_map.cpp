/*
 * Stores entries in one power-of-two slot array, probing forward from the home slot that the hash
 * selects. Insertion lets the entry farther from home take a slot, and lookup relies on that order
 * to stop early, so insertion, removal and rebuilding must all preserve it. Growth and compaction
 * share one rebuild, which moves the live entries to a new array and makes slot pointers handed
 * out earlier stale. The map frees no values and takes no lock.
 */
#include "runtime/platform/runtime_hash_map.h"

#include "runtime/platform/memory_manager.h"

namespace {

void SetCapacity(RuntimeHashMap* map, int32_t capacity, RuntimeHashSlot* slots) {
  map->capacity = capacity;
  map->mask = capacity - 1;
  // With capacity 8 the limits are 4 and 3: the sixth new key finds count 5, above 4, and doubles
  // the table to 16.
  map->growThreshold = int32_t(0.6 * capacity);
  map->shrinkThreshold = int32_t(0.4 * capacity);
  map->slots = slots;
  map->count = 0;
  map->longestProbe = 0;
}

RuntimeHashSlot* AllocSlots(int32_t capacity) {
  return static_cast<RuntimeHashSlot*>(
      MemoryManager::Alloc(sizeof(RuntimeHashSlot) * size_t(capacity), __FILE__, __LINE__, true));
}

// Needs a free slot or an existing entry for the key, otherwise the probe would never end; callers
// must ensure this.
void Place(RuntimeHashMap* map, RuntimeHashSlot carried) {
  int32_t slot = int32_t(carried.hash & uint32_t(map->mask));
  int32_t distance = 0;
  for (;;) {
    RuntimeHashSlot& s = map->slots[slot];
    if (s.hash == 0) {
      s = carried;
      ++map->count;
      break;
    }
    if (s.hash == carried.hash && s.key == carried.key) {
      if (map->onOverwrite != nullptr) map->onOverwrite(&s);
      s = carried;
      break;
    }
    // Distance of the resident from its home slot, across the array's end if need be: capacity 8,
    // home 6 and slot 1 give (1 + 8 - 6) & 7 = 3.
    const int32_t resident = (slot + map->capacity - int32_t(s.hash & uint32_t(map->mask))) & map->mask;
    if (resident < distance) {
      RuntimeHashSlot swapped = s;
      s = carried;
      carried = swapped;
      distance = resident;
    }
    slot = (slot + 1) & map->mask;
    ++distance;
  }
  if (distance > map->longestProbe) map->longestProbe = distance;
}

bool Rebuild(RuntimeHashMap* map, int32_t capacity, bool runCallback) {
  // Allocated before the map is touched, so a failed allocation leaves the old table usable.
  RuntimeHashSlot* slots = AllocSlots(capacity);
  if (slots == nullptr) return false;
  RuntimeHashSlot* old = map->slots;
  const int32_t oldCapacity = map->capacity;
  SetCapacity(map, capacity, slots);
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash == 0) continue;
    if (runCallback && map->onOverwrite != nullptr) map->onOverwrite(&old[i]);
    Place(map, old[i]);
  }
  MemoryManager::Free(old);
  return true;
}

}  // namespace

RuntimeHashMap* RuntimeHashMap_Create(int32_t capacity, RuntimeHashCallback onOverwrite) {
  int32_t c = 8;
  while (c < capacity) c *= 2;
  auto* map = static_cast<RuntimeHashMap*>(MemoryManager::Alloc(sizeof(RuntimeHashMap), __FILE__, __LINE__, true));
  if (map == nullptr) return nullptr;
  RuntimeHashSlot* slots = AllocSlots(c);
  if (slots == nullptr) {
    MemoryManager::Free(map);
    return nullptr;
  }
  SetCapacity(map, c, slots);
  map->onOverwrite = onOverwrite;
  return map;
}

void RuntimeHashMap_Destroy(RuntimeHashMap* map) {
  if (map == nullptr) return;
  MemoryManager::Free(map->slots);
  MemoryManager::Free(map);
}

bool RuntimeHashMap_Insert(RuntimeHashMap* map, uint64_t key, uint32_t hash, void* value) {
  // 0 marks an empty slot, so such a hash is stored as 1; RuntimeHashMap_Find makes the same
  // change.
  if (hash == 0) hash = 1;
  if (map->count > map->growThreshold || (map->longestProbe > 16 && map->count > map->shrinkThreshold)) {
    // A table that cannot grow still takes the entry while it has a free slot
    // (or holds the key already): only a full one refuses it.
    if (!Rebuild(map, map->capacity * 2, false) && map->count >= map->capacity &&
        RuntimeHashMap_Find(map, key, hash) == nullptr) {
      return false;
    }
  }
  Place(map, RuntimeHashSlot{value, key, hash});
  return true;
}

RuntimeHashSlot* RuntimeHashMap_Find(const RuntimeHashMap* map, uint64_t key, uint32_t hash) {
  if (map == nullptr) return nullptr;
  if (hash == 0) hash = 1;
  int32_t slot = int32_t(hash & uint32_t(map->mask));
  for (int32_t distance = 0; distance <= map->capacity; ++distance) {
    RuntimeHashSlot& s = map->slots[slot];
    if (s.hash == 0) return nullptr;
    const int32_t resident = (slot + map->capacity - int32_t(s.hash & uint32_t(map->mask))) & map->mask;
    // Had the key been stored, it would have displaced a resident this close to home, so it is
    // absent.
    if (distance > resident) return nullptr;
    if (s.hash == hash && s.key == key) return &s;
    slot = (slot + 1) & map->mask;
  }
  return nullptr;
}

void RuntimeHashMap_Compact(RuntimeHashMap* map) {
  // Count 30 gives 49 and so capacity 64, whose growth limit of 38 leaves room for a few more
  // entries.
  int32_t wanted = int32_t(map->count * 1.6666666);
  if (wanted < 16) wanted = 16;
  int32_t capacity = 1;
  while (capacity < wanted) capacity *= 2;
  if (capacity > map->capacity) return;
  Rebuild(map, capacity, true);
}

bool RuntimeHashMap_Remove(RuntimeHashMap* map, uint64_t key, uint32_t hash) {
  RuntimeHashSlot* found = RuntimeHashMap_Find(map, key, hash);
  if (found == nullptr) return false;
  // Backward shift: each follower that is away from its home slot moves back one,
  // so lookups never meet a hole inside a probe run.
  int32_t slot = int32_t(found - map->slots);
  for (;;) {
    const int32_t next = (slot + 1) & map->mask;
    RuntimeHashSlot& n = map->slots[next];
    // An empty slot or an entry already at home ends the run; moving the latter back would put it
    // before its home, where lookup never starts.
    if (n.hash == 0 || int32_t(n.hash & uint32_t(map->mask)) == next) break;
    map->slots[slot] = n;
    slot = next;
  }
  map->slots[slot] = RuntimeHashSlot{nullptr, 0, 0};
  --map->count;
  return true;
}
