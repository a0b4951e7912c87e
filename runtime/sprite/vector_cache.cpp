// The vector render cache: a recency list of entries over all shapes (head
// most recent), per-shape keys, and the byte budget they are charged against.
#include "runtime/sprite/vector_cache.h"

#include <algorithm>

#include "runtime/platform/real_to_int.h"
#include "runtime/run/frame.h"
#include "runtime/sprite/vector_shape.h"

// Live settings. VectorCache_SetLimit changes the limit and prunes to it, while
// VectorSprites_Reset writes the defaults back directly.
VectorCacheSettings g_VectorCache;

namespace {

struct CacheState {
  int64_t used = 0;
  int64_t peak = 0;
  int32_t count = 0;
  int64_t allowance = 0;
  VectorCacheEntry* head = nullptr;  // most recently used
  VectorCacheEntry* tail = nullptr;
} g_Cache;

int64_t Now() { return g_RunTiming.totalFrames; }

// The entry must be in the list: with both links null it is taken for the sole entry, and head and
// tail become null.
void Unlink(VectorCacheEntry* e) {
  (e->older != nullptr ? e->older->newer : g_Cache.tail) = e->newer;
  (e->newer != nullptr ? e->newer->older : g_Cache.head) = e->older;
  e->older = e->newer = nullptr;
}

void PushHead(VectorCacheEntry* e) {
  e->older = g_Cache.head;
  e->newer = nullptr;
  if (g_Cache.head != nullptr) g_Cache.head->newer = e;
  g_Cache.head = e;
  if (g_Cache.tail == nullptr) g_Cache.tail = e;
}

// The key's entries must be detached first, or their key pointers would dangle.
void DeleteKey(VectorCacheKey* key) {
  if (key->shape != nullptr && key->shape->cache != nullptr) {
    auto& keys = key->shape->cache->keys;
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
  }
  delete key;
}

// Takes an entry off its key; a key left empty goes too, unless protected.
void Detach(VectorCacheEntry* e, VectorCacheKey* protect) {
  // Afterwards VectorCache_Find can no longer return the entry, but it stays in the recency list
  // and charged until it is released.
  VectorCacheKey* key = e->key;
  if (key == nullptr) return;
  e->key = nullptr;
  key->entries.erase(std::remove(key->entries.begin(), key->entries.end(), e), key->entries.end());
  if (key->entries.empty() && key != protect) DeleteKey(key);
}

// The byte count is left to the caller: VectorCache_Prune subtracts what it freed in one step and
// VectorCache_Clear sets it to 0.
void Release(VectorCacheEntry* e) {
  Unlink(e);
  e->buffer.FreeDeviceBuffer();
  g_Cache.count -= 1;
  delete e;
}

}  // namespace

VectorCacheKey* VectorCache_Key(VectorShape* shape, bool antialias, const int32_t multiply[4], const int32_t add[4]) {
  if (shape->cache == nullptr) {
    shape->cache = new VectorCacheKeys();
    shape->cache->keys.reserve(8);
  }
  for (VectorCacheKey* k : shape->cache->keys) {
    bool same = k->antialias == antialias;
    for (int i = 0; i < 4 && same; ++i) same = k->multiply[i] == multiply[i] && k->add[i] == add[i];
    if (same) return k;
  }
  // A new key has no entries. It goes when its last entry is detached, unless protected, or with
  // the shape's cache.
  auto* k = new VectorCacheKey();
  k->antialias = antialias;
  for (int i = 0; i < 4; ++i) k->multiply[i] = multiply[i], k->add[i] = add[i];
  k->shape = shape;
  shape->cache->keys.push_back(k);
  return k;
}

VectorCacheEntry* VectorCache_Find(VectorCacheKey* key, float scale) {
  for (size_t i = 0; i < key->entries.size(); ++i) {
    VectorCacheEntry* e = key->entries[i];
    // An entry built at scale 1 serves 0.8 to 1.25. One built at 0 serves just 0, so a key without
    // anti-aliasing needs a single entry. Entries without a device buffer are passed over.
    if (0.8f * e->scale <= scale && scale <= 1.25f * e->scale && e->buffer.HasDeviceBuffer()) {
      // Moves the entry to the front and keeps the order of those before it.
      std::rotate(key->entries.begin(), key->entries.begin() + ptrdiff_t(i), key->entries.begin() + ptrdiff_t(i) + 1);
      return e;
    }
  }
  return nullptr;
}

bool VectorCache_MakeRoom(VectorCacheKey* key, int32_t bytes) {
  const int64_t wanted = int64_t(bytes) + kVectorCacheEntryCost;
  if (g_Cache.used + wanted <= g_VectorCache.limit) return true;
  // The key is protected because the caller still holds it for VectorCache_Add, even if pruning
  // takes its last entry. A false result may still have freed some entries.
  return VectorCache_Prune(wanted, key, true, -1, -1);
}

VectorCacheEntry* VectorCache_Add(VectorCacheKey* key, float scale, int32_t vertexCount, int32_t stride) {
  auto* e = new VectorCacheEntry();
  e->scale = scale;
  e->vertexCount = vertexCount;
  e->stride = stride;
  e->bytes = vertexCount * stride;
  e->key = key;
  key->entries.insert(key->entries.begin(), e);
  PushHead(e);
  // The charge is made here and not in VectorCache_MakeRoom, so the two calls belong together.
  g_Cache.used += int64_t(e->bytes) + kVectorCacheEntryCost;
  g_Cache.peak = std::max(g_Cache.peak, g_Cache.used);
  g_Cache.count += 1;
  return e;
}

void VectorCache_Touch(VectorCacheEntry* e) {
  e->lastUse = Now();
  Unlink(e);
  PushHead(e);
}

bool VectorCache_Prune(int64_t wanted, VectorCacheKey* protect, bool ageOnly, int64_t cutOff, int64_t entryLimit) {
  // With limit 1000, used 900 and wanted 300, 200 bytes must go. Wanted 0 asks just for the excess
  // over the limit, and a negative value for all bytes in use.
  const int64_t target = g_Cache.used - g_VectorCache.limit + (wanted < 0 ? g_VectorCache.limit : wanted);
  if (target <= 0) return true;
  // At frame 100 an entry last used at 97 may go and one used at 98 stays. A cut-off can make this
  // stricter, not looser.
  int64_t last = Now() - 3;
  if (cutOff >= 0 && cutOff < last) last = cutOff;
  if (entryLimit < 0) entryLimit = g_Cache.count;
  int64_t freed = 0, removed = 0;
  for (VectorCacheEntry* e = g_Cache.tail; e != nullptr && removed < entryLimit && freed < target;) {
    // The walk goes from the tail towards more recent entries, so the first one that is too recent
    // ends it.
    if (ageOnly && e->lastUse > last) break;
    // Read before Release deletes the entry.
    VectorCacheEntry* next = e->newer;
    freed += int64_t(e->bytes) + kVectorCacheEntryCost;
    Detach(e, protect);
    Release(e);
    ++removed;
    e = next;
  }
  g_Cache.used -= freed;
  return freed >= target;
}

void VectorCache_FrameTrim() {
  const int64_t now = Now();
  // No gradual pruning happens until the game has run for as many frames as the prune age.
  const bool old = now >= g_VectorCache.pruneAge;
  int64_t step = 0;
  if (old) {
    // A script's fraction may be NaN: it counts as 0, so at least a byte a frame.
    step = std::clamp<int64_t>(Real_ToInt64(double(float(g_VectorCache.limit) * g_VectorCache.pruneFraction)), 1,
                               std::max<int64_t>(g_Cache.used, 1));
    // Unused allowance does not pile up beyond one step, while a debt is paid off over frames:
    // with a step of 335544, -500000 becomes -164456.
    g_Cache.allowance = std::min(g_Cache.allowance + step, step);
  }
  int64_t freed = 0;
  if (g_Cache.used > g_VectorCache.limit) {
    const int64_t before = g_Cache.used;
    VectorCache_Prune(0, nullptr, true, -1, -1);
    freed = before - g_Cache.used;
    g_Cache.peak = g_Cache.used;
  }
  if (old) {
    g_Cache.allowance -= freed;
    if (g_Cache.allowance > 0) {
      // Free up to the allowance of entries older than the prune age.
      const int64_t before = g_Cache.used;
      // Cancels the limit term in VectorCache_Prune: with limit 1000, used 700 and allowance 10,
      // wanted is 310 and the target 700 - 1000 + 310 = 10.
      const int64_t wanted = g_Cache.allowance - (g_Cache.used - g_VectorCache.limit);
      VectorCache_Prune(wanted, nullptr, true, now - g_VectorCache.pruneAge, -1);
      // Entries go whole, so this can fall below 0. The debt then holds back pruning in later
      // frames.
      g_Cache.allowance -= before - g_Cache.used;
    }
  }
}

void VectorCache_SetLimit(int32_t n) {
  if (n != g_VectorCache.limit) g_Cache.peak = 0;
  n = std::max(n, 0);
  const bool smaller = n < g_VectorCache.limit;
  g_VectorCache.limit = n;
  if (!smaller || g_Cache.used <= n || VectorCache_Prune(0, nullptr, true, -1, -1)) return;
  // Entries used in the last frames are only detached; a later prune frees them.
  int64_t detached = 0;
  const int64_t over = g_Cache.used - n;
  for (VectorCacheEntry* e = g_Cache.tail; e != nullptr && detached < over; e = e->newer) {
    // Entries detached earlier are not counted towards the excess.
    if (e->key == nullptr) continue;
    Detach(e, nullptr);
    detached += int64_t(e->bytes) + kVectorCacheEntryCost;
  }
}

int64_t VectorCache_OldestEntryAge() { return g_Cache.tail == nullptr ? -1 : Now() - g_Cache.tail->lastUse; }

void VectorShape::FreeCache() {
  if (cache == nullptr) return;
  for (VectorCacheKey* k : cache->keys) {
    // The entries outlive the shape in the recency list. Their key must be cleared before it is
    // deleted, because Detach follows it.
    for (VectorCacheEntry* e : k->entries) e->key = nullptr;  // pruned later
    delete k;
  }
  delete cache;
  cache = nullptr;
}

int64_t VectorCache_Used() { return g_Cache.used; }
int64_t VectorCache_Peak() { return g_Cache.peak; }
int32_t VectorCache_EntryCount() { return g_Cache.count; }

void VectorCache_Clear() {
  // Releases entries of any age, even those used in this frame.
  while (g_Cache.tail != nullptr) {
    VectorCacheEntry* e = g_Cache.tail;
    Detach(e, nullptr);
    Release(e);
  }
  g_Cache.used = g_Cache.peak = 0;
  g_Cache.allowance = 0;
}

VectorShape::VectorShape(VectorShape&& o) noexcept
    : subshapes(std::move(o.subshapes)),
      minX(o.minX),
      maxX(o.maxX),
      minY(o.minY),
      maxY(o.maxY),
      triangleVertexCount(o.triangleVertexCount),
      totalVertexCount(o.totalVertexCount),
      needsTexCoords(o.needsTexCoords),
      cache(o.cache) {
  // Ownership moves with the pointer: otherwise the destructor of the moved-from shape would free
  // the keys.
  o.cache = nullptr;
  if (cache != nullptr) {
    // DeleteKey reaches the key list through this pointer, so it must follow the shape to its new
    // address.
    for (VectorCacheKey* k : cache->keys) k->shape = this;
  }
}

VectorShape::~VectorShape() { FreeCache(); }
