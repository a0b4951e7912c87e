// The own-slot cache of instances, for compiled code's variable access: each
// instance keeps the slot pointers of up to kSlotCacheSize of its variables in
// a small array, at positions its layout assigns, and those of further ones in
// an extra array of its own, made when first needed. A layout is an
// append-only list of variable ids, one per object (instances take their
// object's layout when first cached and keep it through instance_change), so
// a position once given to an id means that id for every instance of the
// layout. A call site remembers (layout, id, position) and reaches the slot
// with two loads (three past the inline ones) instead of a map probe. Slots
// never move while the instance lives, so a cached pointer stays the map's
// slot for the id until the variables are freed (teardown, or instance_copy
// rebuilding the map, which clears the cache).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

// Six: with the cache's header, the instance's walk fields and the object
// header's kind, everything the step walk and compiled access touch fits two
// cache lines (instance.cpp checks it).
constexpr int32_t kSlotCacheSize = 6;
// Positions past the inline ones a layout gives (the game's characters use
// some seventy variables; a layout past this many ids leaves the rest to the
// map).
constexpr int32_t kSlotCacheExtraSize = 250;

// Layout numbers are never reused, so a call site's remembered number can
// never name a different layout. 0: none assigned yet; 1: the layout shared by
// instances without an object.
constexpr uint32_t kSlotLayoutNone = 0;
constexpr uint32_t kSlotLayoutShared = 1;

// A new layout's number.
uint32_t SlotLayout_New();
// Forgets a layout whose object is gone (the shared one stays).
void SlotLayout_Free(uint32_t layout);
// The position of id among the layout's inline ones, appended when there is
// room; -1 when they are full.
int32_t SlotLayout_Position(uint32_t layout, int32_t id);
// The position of id in the whole layout: an inline one, else one past them
// (kSlotCacheSize and up), appended when there is room; -1 when the layout is
// full or gone.
int32_t SlotLayout_CachePosition(uint32_t layout, int32_t id);

// An instance's cache: its layout, the own slots at the inline positions (null
// when not cached) and how many extra positions its extra array holds.
struct SlotCache {
  uint32_t layout;  // kSlotLayoutNone until the first slot is cached
  int32_t extraCount;
  RValue* slots[kSlotCacheSize];
};

// Every instance keeps its cache right after its QkObjectBase part (instance.cpp
// checks it), so that code which only knows an object is an instance reaches
// the cache without the instance's whole class.
inline SlotCache* SlotCache_OfInstance(QkObjectBase* instance) {
  return reinterpret_cast<SlotCache*>(reinterpret_cast<char*>(instance) + sizeof(QkObjectBase));
}
inline const SlotCache* SlotCache_OfInstance(const QkObjectBase* instance) {
  return reinterpret_cast<const SlotCache*>(reinterpret_cast<const char*>(instance) + sizeof(QkObjectBase));
}

// The extra array's pointer is the instance's last field, in the padding of its
// last cache line (instance.cpp checks the offset).
constexpr size_t kSlotCacheExtraOffset = 568;
inline RValue** SlotCache_ExtraOfInstance(const QkObjectBase* instance) {
  return *reinterpret_cast<RValue** const*>(reinterpret_cast<const char*>(instance) + kSlotCacheExtraOffset);
}

// The cached slot at a position of the whole layout; null when not cached.
inline RValue* SlotCache_At(const QkObjectBase* instance, int32_t position) {
  const SlotCache* cache = SlotCache_OfInstance(instance);
  if (position < kSlotCacheSize) [[likely]] return cache->slots[position];
  const int32_t k = position - kSlotCacheSize;
  return k < cache->extraCount ? SlotCache_ExtraOfInstance(instance)[k] : nullptr;
}
