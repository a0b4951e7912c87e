// The render cache of vector shapes: shapes that need no texture coordinates
// are turned into a GPU vertex buffer per colour transform and scale band and
// kept under a byte limit; entries unused for a while are pruned a little each
// frame, and entries used in the last 3 frames are never released.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx/gl_device.h"

struct VectorShape;
struct VectorCacheKey;

struct VectorCacheEntry {
  float scale = 0;  // 0 when built without anti-aliasing
  DeviceVertexBuffer buffer;
  int32_t vertexCount = 0;
  int32_t bytes = 0;
  int32_t stride = 16;
  int64_t lastUse = 0;
  VectorCacheKey* key = nullptr;  // null once detached
  VectorCacheEntry* older = nullptr;
  VectorCacheEntry* newer = nullptr;
};

// One colour transform of a shape; its entries, most recently used first.
struct VectorCacheKey {
  bool antialias = false;
  // Whole values: transforms that differ beyond 16 bits are not one key.
  int32_t multiply[4] = {}, add[4] = {};
  VectorShape* shape = nullptr;
  std::vector<VectorCacheEntry*> entries;
};

// A shape's keys (few per shape: compared in full).
struct VectorCacheKeys {
  std::vector<VectorCacheKey*> keys;
};

// Settings, with their defaults: limit 32 MiB, prune fraction 0.01 of the limit
// per frame, prune age 1800 frames.
struct VectorCacheSettings {
  int32_t limit = 33554432;
  float pruneFraction = 0.01f;
  int32_t pruneAge = 1800;
};
extern VectorCacheSettings g_VectorCache;

// What an entry costs beside its vertex data.
constexpr int32_t kVectorCacheEntryCost = 72;

// The key of a colour transform, made when missing.
VectorCacheKey* VectorCache_Key(VectorShape* shape, bool antialias, const int32_t multiply[4], const int32_t add[4]);
// An entry of the key for the scale (within 0.8 .. 1.25 of its own), moved to
// the front; null when none.
VectorCacheEntry* VectorCache_Find(VectorCacheKey* key, float scale);
// Room for `bytes` of vertex data (pruning old entries); false when there is
// none, and the shape is then drawn without the cache.
bool VectorCache_MakeRoom(VectorCacheKey* key, int32_t bytes);
// A new entry of the key, charged against the limit; the caller fills its buffer.
VectorCacheEntry* VectorCache_Add(VectorCacheKey* key, float scale, int32_t vertexCount, int32_t stride);
// Marks an entry used in this frame.
void VectorCache_Touch(VectorCacheEntry* entry);

void VectorCache_SetLimit(int32_t bytes);
void VectorCache_FrameTrim();
// Frames since the least recently used entry was used; -1 when empty.
int64_t VectorCache_OldestEntryAge();
bool VectorCache_Prune(int64_t wanted, VectorCacheKey* protect, bool ageOnly, int64_t cutOff, int64_t entryLimit);

// State for the cache builtins and tests.
int64_t VectorCache_Used();
int64_t VectorCache_Peak();
int32_t VectorCache_EntryCount();
// Releases every entry (between games and in tests).
void VectorCache_Clear();
