/*
 * Keeps the variables of script objects in Robin Hood hash maps from variable id to a separately
 * allocated slot, and recycles slots, small maps and plain objects. A member write finds or makes
 * the slot in the object's own map, releases the old value and stores the new one, while a read by
 * id goes on through the prototype chain. QkObjectBase_Alloc takes an object from its kind's pool
 * or makes one and registers it with the collector; Release unregisters it, empties it and pools
 * or deletes it. The free list and the pools are globals without locks, so code on the collector's
 * thread gathers slots on a deferred list instead.
 */
#include "runtime/value/qk_object.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "runtime/platform/bucket.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/array_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_slices.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/pool_splice.h"
#include "runtime/value/slot_cache.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace {

// ---- Variable slots -------------------------------------------------------

// Freed slots, linked through their payload word. Main thread only.
RValue* g_SlotFreeList = nullptr;
// Must equal the length of the free list, since the memory figures below are computed from it and
// not by walking the list.
int64_t g_SlotFreeCount = 0;

// Fresh slots come from 1 MiB blocks; freed ones never go back to the pool.
CBucketBase& SlotPool() {
  // Made on first use and held by a pointer that is not deleted, so slots stay valid while static
  // objects are being destroyed at exit.
  static CBucketBase* pool = new CBucketBase(sizeof(RValue), 65535, 0, false);
  return *pool;
}

// The slot comes back with old contents: one from the free list still has the link in its payload.
// The caller has to set payload, flags and kind, as AllocSlot does.
RValue* TakeSlot() {
  if (RValue* slot = g_SlotFreeList) {
    g_SlotFreeList = slot->next;
    --g_SlotFreeCount;
    return slot;
  }
  return static_cast<RValue*>(SlotPool().Alloc(false));
}

// ---- Per-kind pools -------------------------------------------------------

QkObjectBase* g_ObjectPools[OBJECT_KIND_COUNT] = {};
// What the pooled objects and the maps they keep take (QkObjectBase_PooledBytes).
int64_t g_ObjectPoolBytes = 0;

// Release asks this before pooling. Objects of other kinds are deleted, so their pool heads stay
// null unless a chain is spliced in.
bool IsPooledKind(int32_t kind) {
  return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

// The object must be emptied before it comes here: its size is added with the map it has now, and
// PoolPop subtracts the size it finds later. A map that changed in between would leave the byte
// total wrong for good.
void PoolPush(QkObjectBase* object) {
  g_ObjectPoolBytes += QkObjectBase_PooledBytes(object);
  QkObjectBase*& head = g_ObjectPools[object->m_objectKind];
  object->m_prev = nullptr;
  object->m_next = head;
  if (head != nullptr) head->m_prev = object;
  head = object;
}

// Gives null for an empty pool. The object's own links are left as they were, so
// QkObjectBase_Alloc resets them. The kind is not range-checked here; the public callers do that.
QkObjectBase* PoolPop(int32_t kind) {
  QkObjectBase*& head = g_ObjectPools[kind];
  QkObjectBase* object = head;
  if (object != nullptr) {
    head = object->m_next;
    if (head != nullptr) head->m_prev = nullptr;
    g_ObjectPoolBytes -= QkObjectBase_PooledBytes(object);
  }
  return object;
}

QkObjectBase* g_SharedStructPrototype = nullptr;

}  // namespace

// ---- Variable map ---------------------------------------------------------

VariableMap* VariableMap_Create(int32_t capacity) {
  // The capacity must be a power of two, because mask is capacity - 1 and picks the low bits of a
  // hash: with capacity 8 the mask is 7.
  auto* map = static_cast<VariableMap*>(MemoryManager::Alloc(sizeof(VariableMap), __FILE__, __LINE__, false));
  if (map == nullptr) return nullptr;
  // Running out of memory for the entries may raise: the header goes then too.
  struct Header {
    // Owned by this guard until the entries exist; clearing it below hands the header to the
    // caller.
    VariableMap* map;
    ~Header() { MemoryManager::Free(map); }
  } header{map};
  // A hash of 0 marks an empty place, so the new block has to start out with zeros in each entry.
  map->entries = static_cast<VariableMapEntry*>(
      MemoryManager::Alloc(sizeof(VariableMapEntry) * size_t(capacity), __FILE__, __LINE__, true));
  if (map->entries == nullptr) return nullptr;
  header.map = nullptr;
  map->capacity = capacity;
  map->used = 0;
  map->mask = capacity - 1;
  // With capacity 8 this is int(4.8) = 4. An insertion tests for used above the threshold, so five
  // variables fit and the sixth doubles the map to 16, whose threshold is 9.
  map->growThreshold = int32_t(0.6 * capacity);
  return map;
}

// Frees the table alone. The slots the entries point to belong to the object, which must have
// recycled them first.
void VariableMap_Destroy(VariableMap* map) {
  if (map == nullptr) return;
  MemoryManager::Free(map->entries);
  MemoryManager::Free(map);
}

namespace {

// Robin Hood placement of an entry known not to be present with a smaller
// probe distance; replaces the slot of an equal id.
void PlaceEntry(VariableMap* map, VariableMapEntry carried) {
  // The loop ends only if there is an empty place or an equal id, which the caller ensures by
  // keeping used below capacity before it counts the new entry.
  const int32_t mask = map->mask;
  int32_t i = carried.hash & mask;
  int32_t d = 0;
  for (;;) {
    VariableMapEntry& e = map->entries[i];
    if (e.hash == 0) {
      e = carried;
      return;
    }
    // InsertSlot has already counted the entry as new, so the count is taken back here. The
    // earlier slot pointer is overwritten and not handed back.
    if (e.hash == carried.hash && e.id == carried.id) {
      e.slot = carried.slot;
      --map->used;
      return;
    }
    // How far the resident sits from its home place, wrapping at the end: with capacity 8, home 6
    // and i = 1 it is (8 + 1 - 6) & 7 = 3, for the steps 6, 7, 0, 1.
    int32_t residentDistance = (map->capacity + i - (e.hash & mask)) & mask;
    // The entry further from home takes the place and the other one travels on. For example, an
    // entry with home 2 reaches place 3 at distance 1 and finds a resident at home there: they
    // swap, and the resident goes on to place 4 with distance 1. Lookups rely on this order to
    // stop early.
    if (residentDistance < d) {
      VariableMapEntry displaced = e;
      e = carried;
      carried = displaced;
      d = residentDistance;
    }
    i = (i + 1) & mask;
    ++d;
  }
}

// On failure the map is untouched and still usable. Moving the entries leaves used alone, and the
// slots themselves stay where they are, so pointers to them remain valid across a growth.
bool Grow(VariableMap* map) {
  const int32_t oldCapacity = map->capacity;
  VariableMapEntry* old = map->entries;
  const int32_t capacity = oldCapacity * 2;
  auto* entries = static_cast<VariableMapEntry*>(
      MemoryManager::Alloc(sizeof(VariableMapEntry) * size_t(capacity), __FILE__, __LINE__, true));
  if (entries == nullptr) return false;
  map->entries = entries;
  map->capacity = capacity;
  map->mask = capacity - 1;
  map->growThreshold = int32_t(0.6 * capacity);
  // Each entry is placed afresh, since the wider mask can give it another home: hash 13 has home 5
  // in 8 places and home 13 in 16.
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) PlaceEntry(map, old[i]);
  }
  MemoryManager::Free(old);
  return true;
}

}  // namespace

// Gives false when the id hashes to 0, the mark of an empty place, or when the map is full and
// cannot grow; the slot then still belongs to the caller.
bool VariableMap_InsertSlot(VariableMap* map, int32_t id, RValue* slot) {
  const int32_t h = VariableMap_Hash(id);
  if (h == 0) return false;
  // The collector may be part way through marking this map, so it is told before entries move or
  // the block is replaced.
  GC_VariableMapChanging(map, false);
  // A failed growth keeps inserting into the old block while it has room.
  if (map->used > map->growThreshold && !Grow(map) && map->used >= map->capacity) return false;
  ++map->used;
  PlaceEntry(map, VariableMapEntry{slot, id, h});
  return true;
}

// Takes the entry out and hands its slot to the caller, who must release the value and recycle the
// slot. Null means the id was not there or the map is null.
RValue* VariableMap_Remove(VariableMap* map, int32_t id) {
  const int32_t h = VariableMap_Hash(id);
  if (map == nullptr || h == 0) return nullptr;
  const int32_t mask = map->mask;
  int32_t i = h & mask;
  for (int32_t d = 0;; ++d) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == h) break;
    // An entry closer to its home than the search has come proves the id absent, because insertion
    // would have put the id in that place. This spares a walk to the next empty place.
    if (e.hash == 0 || ((map->capacity + i - (e.hash & mask)) & mask) < d) return nullptr;
    i = (i + 1) & mask;
  }
  GC_VariableMapChanging(map, false);
  RValue* slot = map->entries[i].slot;
  // Later entries of the same run move back one place, keeping every probe
  // sequence unbroken.
  for (int32_t next = (i + 1) & mask;; next = (next + 1) & mask) {
    const VariableMapEntry& e = map->entries[next];
    // An entry at its own home must stay, as a lookup for it starts there. With A and B of home 2
    // in places 2 and 3 and C of home 4 in place 4, removing A moves B to place 2, stops at C and
    // empties place 3.
    if (e.hash == 0 || ((map->capacity + next - (e.hash & mask)) & mask) == 0) break;
    map->entries[i] = e;
    i = next;
  }
  map->entries[i] = VariableMapEntry{nullptr, 0, 0};
  --map->used;
  return slot;
}

// ---- Slot lists -----------------------------------------------------------

void GCSlotList_Push(RValue* slot, GCDeferredList* list) {
  // Without a list the slot goes on the global free list, which is allowed on the main thread
  // only. The link overwrites the payload, so the value must have been released before.
  if (list == nullptr) {
    slot->next = g_SlotFreeList;
    g_SlotFreeList = slot;
    ++g_SlotFreeCount;
    return;
  }
  slot->next = list->slotHead;
  // New slots go in at the head, so the first one pushed stays the tail. Knowing it lets the whole
  // chain be spliced without a walk.
  if (list->slotHead == nullptr) list->slotTail = slot;
  list->slotHead = slot;
  ++list->slotCount;
}

// Takes the same time for a chain of any length. count must be the real number of slots from first
// to last; it is not checked, and an error would stay in g_SlotFreeCount.
void GCSlotList_Splice(RValue* first, RValue* last, uint64_t count) {
  if (first == nullptr || last == nullptr) return;
  last->next = g_SlotFreeList;
  g_SlotFreeList = first;
  g_SlotFreeCount += int64_t(count);
}

int64_t GCSlots_FreeCount() { return g_SlotFreeCount; }

// Slots on the free list were not given back to the pool, so the two counts do not overlap.
int64_t GCSlots_SpareBytes() {
  return int64_t(sizeof(RValue)) * (g_SlotFreeCount + int64_t(SlotPool().FreeCount()));
}

int64_t GCSlots_ReserveBytes() {
  return 16 * (g_SlotFreeCount + int64_t(SlotPool().InUseCount()));
}

// ---- QkObjectBase ---------------------------------------------------------

QkObjectBase::QkObjectBase(int32_t slotCount, uint32_t defaultKind)
    : m_variables(nullptr),
      m_next(nullptr),
      m_prev(nullptr),
      m_prototype(nullptr),
      m_className(nullptr),
      m_getOwnProperty(nullptr),
      m_deleteProperty(nullptr),
      m_defineOwnProperty(nullptr),
      m_weakRefs(nullptr),
      m_weakRefCount(0),
      m_slotCount(slotCount),
      m_flags(OBJECT_FLAG_EXTENSIBLE),
      m_slotCapacity(slotCount),
      m_markEpoch(0),
      m_generation(0),
      m_creationEpoch(g_GCEpoch),
      m_tableSlot(-1),
      m_objectKind(OBJECT_KIND_STRUCT),
      m_defaultKind(defaultKind) {}

// Runs on the main thread, since the slots go straight to the global free list. Prototypes are
// just forgotten, as the object does not own them.
QkObjectBase::~QkObjectBase() {
  // An object that goes while the table still holds it (a constructor that
  // raised after it registered, so no destructor of its own ran) takes its entry
  // along: the collector must never meet the freed memory.
  if (m_tableSlot >= 0) {
    GCObjectTable_Remove(this);
    m_tableSlot = -1;
  }
  if (m_variables != nullptr) {
    VariableMapEntry* entries = m_variables->entries;
    for (int32_t i = 0; i < m_variables->capacity; ++i) {
      if (entries[i].hash == 0) continue;
      RValue* slot = entries[i].slot;
      // The value is released before the push, which writes the list link over the payload that
      // points to it.
      if (RValue_HoldsRef(slot)) RValue_Free(slot);
      RValue_SetUndefined(slot);
      GCSlotList_Push(slot, nullptr);
    }
    VariableMap_Destroy(m_variables);
    m_variables = nullptr;
  }
  MemoryManager::Free(m_weakRefs);
  m_weakRefs = nullptr;
  m_weakRefCount = 0;
  m_prototype = nullptr;
  m_slotCount = 0;
}

// Adds a slot without looking for an existing one, so callers search first. Null means out of
// memory or a map that takes no more.
RValue* QkObjectBase::AllocSlot(int32_t id) {
  if (m_variables == nullptr) {
    m_variables = VariableMap_Create(8);
    if (m_variables == nullptr) return nullptr;
  }
  RValue* slot = TakeSlot();
  if (slot == nullptr) return nullptr;
  slot->bits = 0;
  slot->flags = 0;
  // The object chooses what a new variable looks like. The prototypes made below use VALUE_UNSET,
  // so a slot that was created but not written still counts as missing in HasMember.
  slot->kind = m_defaultKind;
  if (!VariableMap_InsertSlot(m_variables, id, slot)) {
    // A full map that cannot grow holds no new variable: the slot goes back, so
    // that no read or write takes one the map would never give back.
    GCSlotList_Push(slot, nullptr);
    return nullptr;
  }
  return slot;
}

// Looks in the object, then in each prototype, and the nearest match wins. An id found nowhere
// gets a new slot in the object itself, so even a read can add a variable. The slot may belong to
// a prototype, and a write through it would then show in other objects that share the prototype.
RValue* QkObjectBase::GetSlot(int32_t id) {
  if (m_variables == nullptr) {
    m_variables = VariableMap_Create(8);
    if (m_variables == nullptr) return nullptr;
  }
  RValue* slot = VariableMap_Find(m_variables, id);
  for (QkObjectBase* p = m_prototype; slot == nullptr && p != nullptr; p = p->m_prototype) {
    if (p->m_variables != nullptr) slot = VariableMap_Find(p->m_variables, id);
  }
  if (slot == nullptr) return AllocSlot(id);
  // A "Property" member is read through its getter into a scratch temporary.
  if (RValue_Kind(slot) == VALUE_OBJECT && slot->obj != nullptr &&
      slot->obj->m_objectKind == OBJECT_KIND_PROPERTY) {
    // The caller gets the getter's result in a temporary, so writing to it changes neither the
    // property nor the object.
    auto* temporary = static_cast<RValue*>(GC_NurseryAlloc(sizeof(RValue)));
    if (temporary == nullptr) return nullptr;
    RValue_SetUndefined(temporary);
    // The object being read is passed, not the prototype where the property was found, so an
    // unbound property works on the right object. INT_MIN stands for no index, as in
    // ClassProperty_Index.
    RValue_GetIndexed(temporary, slot, reinterpret_cast<CInstance*>(this), INT_MIN);
    return temporary;
  }
  return slot;
}

RValue* QkObjectBase::GetOwnSlot(int32_t id) { return FindOrAllocSlot(id); }

// The slot leaves the map and the caches before it is recycled, because the next AllocSlot may
// hand the same address to another variable.
bool QkObjectBase::RemoveSlot(int32_t id) {
  RValue* slot = VariableMap_Remove(m_variables, id);
  if (slot == nullptr) return false;
  // An instance's own-slot cache must not keep the recycled slot.
  if (m_objectKind == OBJECT_KIND_INSTANCE) {
    SlotCache* cache = SlotCache_OfInstance(this);
    for (RValue*& cached : cache->slots) {
      if (cached == slot) cached = nullptr;
    }
    RValue** extra = cache->extraCount > 0 ? SlotCache_ExtraOfInstance(this) : nullptr;
    for (int32_t k = 0; k < cache->extraCount; ++k) {
      if (extra[k] == slot) extra[k] = nullptr;
    }
  }
  RValue_Free(slot);
  RValue_SetUndefined(slot);
  GCSlotList_Push(slot, nullptr);
  return true;
}

// Gives true only on the first visit in an epoch. Children are mostly queued through the collector
// and not visited by recursion here.
bool QkObjectBase::Mark(uint32_t* markBits, int32_t bitCount) {
  const bool forced = g_GCMarkForced;
  // The force applies to one object: it is cleared at once so that the next object marked does not
  // inherit it.
  g_GCMarkForced = false;
  // Objects in generations older than this cycle covers are passed over unless the mark is forced.
  if (!forced && m_generation > g_GCCycleOldestGeneration) return false;
  if (m_markEpoch == g_GCEpoch) return false;
  // Set before the children are handled, so a cycle that leads back here stops at the test above.
  m_markEpoch = g_GCEpoch;
  ++g_GCMarkedCount;
  m_flags &= ~OBJECT_FLAG_DISPOSED;
  if (m_tableSlot >= 0 && m_tableSlot < bitCount) {
    // One bit per table slot, 32 to a word: slot 37 is bit 5 of word 1. Slots at or past bitCount
    // have no bit in this array.
    markBits[m_tableSlot >> 5] |= 1u << (m_tableSlot & 31);
  }
  if (m_prototype != nullptr) GC_QueueMark(m_prototype, false);
  // A large map is looked at by the collector's following slices.
  if (m_variables != nullptr &&
      (m_variables->capacity <= GC_SLICED_MAP_CAPACITY || !GC_DeferVariables(this))) {
    for (int32_t i = 0; i < m_variables->capacity; ++i) {
      if (m_variables->entries[i].hash != 0) GC_MarkValue(m_variables->entries[i].slot, this);
    }
  }
  // The weak reference objects are kept alive as long as their target, because ClearWeakRefs
  // writes to them when the target goes.
  for (uint32_t i = 0; i < m_weakRefCount; ++i) GC_QueueMark(m_weakRefs[i], false);
  return true;
}

// Marks without regard to generation and without following children. As it sets the same epoch, a
// later Mark in this epoch returns at once and does not visit the children either.
bool QkObjectBase::MarkThisOnly(uint32_t* markBits, int32_t bitCount) {
  if (m_markEpoch == g_GCEpoch) return false;
  m_markEpoch = g_GCEpoch;
  if (m_tableSlot >= 0 && m_tableSlot < bitCount) {
    markBits[m_tableSlot >> 5] |= 1u << (m_tableSlot & 31);
  }
  return true;
}

// Goes one level down: the prototype and the objects held directly in variables, but not what
// those refer to.
void QkObjectBase::MarkChildrenShallow(uint32_t* markBits, int32_t bitCount) {
  if (m_prototype != nullptr) m_prototype->MarkThisOnly(markBits, bitCount);
  if (m_variables == nullptr) return;
  for (int32_t i = 0; i < m_variables->capacity; ++i) {
    if (m_variables->entries[i].hash == 0) continue;
    const RValue* v = m_variables->entries[i].slot;
    uint32_t kind = RValue_Kind(v);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v->obj != nullptr) {
      v->obj->MarkThisOnly(markBits, bitCount);
    }
  }
}

void QkObjectBase::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
}

// The slots go on the given list because the global free list may be touched on the main thread
// only.
void QkObjectBase::FreeDeferred(bool keepMap, GCDeferredList* list) { FreeVariables(this, keepMap, list); }

// Tells each weak reference that its target is gone, so none is left pointing at an object that is
// about to be reused or deleted.
void QkObjectBase::ClearWeakRefs() {
  for (uint32_t i = 0; i < m_weakRefCount; ++i) {
    if (m_weakRefs[i] != nullptr) m_weakRefs[i]->m_target = nullptr;
  }
  MemoryManager::Free(m_weakRefs);
  m_weakRefs = nullptr;
  m_weakRefCount = 0;
}

// Null while the game is not running, when the name has no id yet, or when the member does not
// hold an object.
RValue* QkObjectBase::FindDisposeMethod() {
  if (!g_GameRunning) return nullptr;
  int32_t id = Variable_FindId("@@Dispose@@");
  if (id < 0) return nullptr;
  RValue* slot = FindSlot(id);
  return slot != nullptr && RValue_Kind(slot) == VALUE_OBJECT ? slot : nullptr;
}

void QkObjectBase::FreeVariables(QkObjectBase* object, bool keepMap, GCDeferredList* list) {
  VariableMap* map = object->m_variables;
  // On the main thread this may be a live object whose map marking is part way
  // through (the GC thread only frees dead objects).
  if (list == nullptr) GC_VariableMapChanging(map, true);
  if (map != nullptr) {
    for (int32_t i = 0; i < map->capacity; ++i) {
      VariableMapEntry& e = map->entries[i];
      if (e.hash == 0) continue;
      // Clearing entries one by one breaks the probe runs, which is fine here because no lookup
      // happens until the whole map is empty.
      e.hash = 0;
      --map->used;
      RValue* slot = e.slot;
      uint32_t kind = RValue_Kind(slot);
      if (list != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
        // Strings and arrays are released on the main thread; the slot follows.
        GCDeferredList_QueueValue(list, slot, true);
        // The slot still holds its value, so it must not be put on the slot list yet.
        continue;
      }
      if (RValue_HoldsRef(slot)) RValue_Free(slot);
      RValue_SetUndefined(slot);
      GCSlotList_Push(slot, list);
    }
    // Only a map of the starting size 8 is kept for reuse. One that grew to 16 goes even with
    // keepMap, so pooled objects do not hold on to large blocks.
    if (!keepMap || map->capacity > 8) {
      VariableMap_Destroy(map);
      object->m_variables = nullptr;
    }
  }
  object->m_prototype = nullptr;
}

// The end of an object's life: out of the collector's table first, then emptied, then pooled or
// deleted. The caller must not use the object afterwards.
void QkObjectBase::Release(bool keepMap) {
  if (m_objectKind == OBJECT_KIND_SCRIPTREF) {
    GCObjectTable_Remove(this);
    // With -1 here the destructor does not take the entry out of the table a second time.
    m_tableSlot = -1;
    ClearWeakRefs();
    delete this;
    return;
  }
  if (m_tableSlot >= 0) {
    GCObjectTable_Remove(this);
    m_tableSlot = -1;
    m_generation = 0;
  }
  m_prototype = nullptr;
  m_className = nullptr;
  m_flags = OBJECT_FLAG_EXTENSIBLE;
  const int32_t kind = m_objectKind;
  // Subclasses delete themselves in their Free; read what is needed first.
  const bool plainObject = typeid(*this) == typeid(QkObjectBase);
  Free(keepMap);
  if (!plainObject) return;
  if (IsPooledKind(kind)) {
    // Pushed after Free, so that the pool's byte total counts the map as it is kept.
    PoolPush(this);
  } else {
    // A plain object of a kind that is not pooled would otherwise never be freed.
    delete this;
  }
}

// A reused object may bring its empty map along, which saves two allocations when its first
// variable is added.
QkObjectBase* QkObjectBase_Alloc(int32_t slotCount, uint32_t defaultKind, int32_t objectKind) {
  QkObjectBase* object = nullptr;
  if (objectKind >= 0 && objectKind < OBJECT_KIND_COUNT) object = PoolPop(objectKind);
  if (object != nullptr) {
    if (slotCount > object->m_slotCapacity) object->m_slotCapacity = slotCount;
    object->m_slotCount = slotCount;
    object->m_defaultKind = defaultKind;
    object->m_objectKind = objectKind;
    object->m_next = nullptr;
    object->m_prev = nullptr;
    object->m_prototype = nullptr;
  } else {
    object = new QkObjectBase(slotCount, defaultKind);
    object->m_objectKind = objectKind;
  }
  // A table that must grow and cannot raises: the object goes with the raise.
  struct Unregistered {
    QkObjectBase* object;
    ~Unregistered() { delete object; }
  } unregistered{object};
  // If this raises, a pooled object still has -1 as its table slot from Release, and a new one
  // from the constructor, so the guard's delete does not touch the table.
  object->m_tableSlot = GCObjectTable_Add(object);
  unregistered.object = nullptr;
  object->m_generation = GC_AllocGeneration();
  object->m_creationEpoch = g_GCEpoch;
  object->m_flags = OBJECT_FLAG_EXTENSIBLE;
  // Comes last because it needs both the table slot and the generation.
  GCGeneration_NoteSlot(object->m_generation, object->m_tableSlot);
  return object;
}

// The objects are deleted and not released, since Release would put them back into the pool being
// emptied.
void QkObjectBase_FreePools() {
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
    while (QkObjectBase* object = PoolPop(kind)) delete object;
  }
}

// Only looks: the object stays in the pool and must not be changed in a way that alters its pooled
// size.
QkObjectBase* QkObjectBase_PoolHead(int32_t objectKind) {
  return objectKind >= 0 && objectKind < OBJECT_KIND_COUNT ? g_ObjectPools[objectKind] : nullptr;
}

QkObjectBase* QkObjectBase_PoolPop(int32_t objectKind) {
  return objectKind >= 0 && objectKind < OBJECT_KIND_COUNT ? PoolPop(objectKind) : nullptr;
}

// Counts the object, its map header and the entries by capacity, not by use. A pooled object holds
// no slots, so none are counted.
int64_t QkObjectBase_PooledBytes(const QkObjectBase* object) {
  int64_t bytes = int64_t(sizeof(QkObjectBase));
  if (const VariableMap* map = object->m_variables) {
    bytes += int64_t(sizeof(VariableMap)) + int64_t(sizeof(VariableMapEntry)) * map->capacity;
  }
  return bytes;
}

int64_t QkObjectBase_PoolBytes() { return g_ObjectPoolBytes; }

// bytes has to be the sum of QkObjectBase_PooledBytes over the chain, since PoolPop subtracts that
// figure object by object. The chain must hold objects of this kind only.
void QkObjectBase_PoolSplice(int32_t objectKind, QkObjectBase* first, QkObjectBase* last, int64_t bytes) {
  if (first == nullptr || last == nullptr || objectKind < 0 || objectKind >= OBJECT_KIND_COUNT) return;
  g_ObjectPoolBytes += bytes;
  // Only the head's previous link is kept up (PoolPush, PoolPop).
  QkObjectBase*& head = g_ObjectPools[objectKind];
  first->m_prev = nullptr;
  last->m_next = head;
  if (head != nullptr) head->m_prev = last;
  head = first;
}

// ---- Members by name ------------------------------------------------------

RValue* QkObjectBase::FindMember(const char* name) const {
  int32_t id = Variable_FindId(name);
  return id < 0 ? nullptr : FindSlot(id);
}

// A slot can exist without having been given a value, so an unset one counts as no member.
bool QkObjectBase::HasMember(const char* name) const {
  const RValue* slot = FindMember(name);
  return slot != nullptr && !RValue_IsUnset(slot);
}

RValue* QkObjectBase::GetOrAddMember(const char* name) { return FindOrAllocSlot(Variable_GetOrAddId(name)); }

// Grows by one place per call. If the memory is not to be had, the old array stays in use and the
// reference is not recorded.
void QkObjectBase::AddWeakRef(CWeakRef* weakRef) {
  auto* grown = static_cast<CWeakRef**>(MemoryManager::ReAlloc(
      m_weakRefs, sizeof(CWeakRef*) * (m_weakRefCount + 1), __FILE__, __LINE__, false));
  if (grown == nullptr) return;
  m_weakRefs = grown;
  m_weakRefs[m_weakRefCount++] = weakRef;
  GC_WriteBarrier(this, weakRef);
}

// ---- Member setters -------------------------------------------------------

RValue* QkObjectBase::PrepareMember(int32_t id) {
  if ((m_flags & OBJECT_FLAG_EXTENSIBLE) == 0) return nullptr;
  RValue* slot = FindOrAllocSlot(id);
  if (slot != nullptr && RValue_HoldsRef(slot)) RValue_Free(slot);
  return slot;
}

namespace {
// Passes null on, so that the setters below can hand it the result of PrepareMember unchecked.
inline RValue* Store(RValue* slot, uint32_t kind, uint32_t flags, uint64_t bits) {
  if (slot == nullptr) return nullptr;
  slot->bits = bits;
  slot->flags = flags;
  slot->kind = kind;
  return slot;
}
// Copies the bit pattern, as the payload is stored as an integer: 1.0 becomes 0x3FF0000000000000,
// where a cast would give 1.
inline uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
}  // namespace

RValue* QkObjectBase::AddObjectMemberById(int32_t id, QkObjectBase* value, uint32_t flags) {
  RValue* slot = Store(PrepareMember(id), VALUE_OBJECT, flags, reinterpret_cast<uintptr_t>(value));
  // The collector has to learn of the new reference, as this object may be older than the value it
  // now points to.
  if (slot != nullptr) GC_WriteBarrier(this, value);
  return slot;
}
// A bool is kept as the double 1.0 or 0.0, which is why ClassProperty_Index reads reals and bools
// through the same field.
RValue* QkObjectBase::AddBoolMemberById(int32_t id, bool value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_BOOL, flags, Bits(value ? 1.0 : 0.0));
}
// Stored as a real: 5 becomes 5.0. A double holds each 32-bit integer exactly, so nothing is lost.
RValue* QkObjectBase::AddIntMemberById(int32_t id, int32_t value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_REAL, flags, Bits(double(value)));
}
RValue* QkObjectBase::AddRealMemberById(int32_t id, double value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_REAL, flags, Bits(value));
}
// Keeps the integer kind, because a double is exact only up to 2^53 and would round larger values.
RValue* QkObjectBase::AddInt64MemberById(int32_t id, int64_t value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_INT64, flags, uint64_t(value));
}
RValue* QkObjectBase::AddStringMemberById(int32_t id, const char* value, uint32_t flags) {
  RValue* slot = PrepareMember(id);
  if (slot == nullptr) return nullptr;
  // PrepareMember may leave a released value behind; it is wiped so that setting the string cannot
  // meet it.
  RValue_SetUndefined(slot);
  RValue_SetString(slot, value);
  slot->flags = flags;
  return slot;
}
RValue* QkObjectBase::AddPtrMemberById(int32_t id, void* value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_PTR, flags, reinterpret_cast<uintptr_t>(value));
}
RValue* QkObjectBase::AddNullMemberById(int32_t id, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_NULL, flags, 0);
}
RValue* QkObjectBase::AddRefMemberById(int32_t id, int64_t value, uint32_t flags) {
  return Store(PrepareMember(id), VALUE_REF, flags, uint64_t(value));
}

RValue* QkObjectBase::AddValueMemberById(int32_t id, const RValue* value, uint32_t flags) {
  if ((m_flags & OBJECT_FLAG_EXTENSIBLE) == 0) return nullptr;
  RValue* slot = FindOrAllocSlot(id);
  if (slot == nullptr) return nullptr;
  // The new reference is taken before the old one is released: the value may be
  // the slot itself, or a plain copy of it whose string the release would free.
  const RValue old = *slot;
  RValue incoming;
  {
    const GCOwnerScope owner(this);
    // When the value is the slot itself and its string has one reference, the copy makes it 2 and
    // the release below brings it back to 1. The other order would reach 0 and free the text.
    RValue_CopyNew(&incoming, value);
    if (RValue_HoldsRef(slot)) RValue_Free(slot);
    *slot = incoming;
    if (RValue_Kind(&incoming) == VALUE_UNDEFINED) {
      uint32_t oldKind = RValue_Kind(&old);
      if (oldKind == VALUE_ARRAY && old.arr != nullptr) {
        GC_NoteDroppedRef(old.arr->owner);
      } else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) {
        GC_NoteDroppedRef(old.obj);
      }
    }
  }
  // Copying the whole value brought the source's flags along, so the requested ones go in
  // afterwards.
  slot->flags = flags;
  return slot;
}

// The forms by name turn the name into an id and call the form by id. The name is registered even
// if the object then refuses the member.
RValue* QkObjectBase::AddObjectMember(const char* name, QkObjectBase* value, uint32_t flags) {
  return AddObjectMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddBoolMember(const char* name, bool value, uint32_t flags) {
  return AddBoolMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddIntMember(const char* name, int32_t value, uint32_t flags) {
  return AddIntMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddRealMember(const char* name, double value, uint32_t flags) {
  return AddRealMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddInt64Member(const char* name, int64_t value, uint32_t flags) {
  return AddInt64MemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddStringMember(const char* name, const char* value, uint32_t flags) {
  return AddStringMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddPtrMember(const char* name, void* value, uint32_t flags) {
  return AddPtrMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddValueMember(const char* name, const RValue* value, uint32_t flags) {
  return AddValueMemberById(Variable_GetOrAddId(name), value, flags);
}
RValue* QkObjectBase::AddNullMember(const char* name, uint32_t flags) {
  return AddNullMemberById(Variable_GetOrAddId(name), flags);
}
RValue* QkObjectBase::AddRefMember(const char* name, int64_t value, uint32_t flags) {
  return AddRefMemberById(Variable_GetOrAddId(name), value, flags);
}

RValue* QkObjectBase::AddPropertyMember(QkObjectBase* object, const char* name, bool unbound,
                                        PropertyAccessor getter, PropertyAccessor setter, uint32_t flags) {
  // A built-in variable's id comes first, so that access by that id reaches this property; other
  // names get an ordinary id.
  int32_t id = BuiltinVariable_Find(name);
  if (id < 0) id = Variable_GetOrAddId(name);
  RValue* slot = object->FindOrAllocSlot(id);
  if (slot == nullptr) return nullptr;
  if (RValue_HoldsRef(slot)) RValue_Free(slot);
  // Made undefined before the property is created, because that may start a collection, which must
  // not find the released value in the slot.
  RValue_SetUndefined(slot);
  // An unbound property remembers no object, so one on a prototype can serve each object that
  // inherits it.
  QkObjectBase* property = Property_Create(unbound ? nullptr : object, getter, setter);
  Store(slot, VALUE_OBJECT, flags, reinterpret_cast<uintptr_t>(property));
  GC_WriteBarrier(object, property);
  return slot;
}

// ---- Structs and engine classes -------------------------------------------

QkObjectBase* Struct_GetSharedPrototype() {
  if (g_SharedStructPrototype == nullptr) {
    Struct_CreateBasePrototype();  // caches the id of "toString"
    QkObjectBase* prototype = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    prototype->m_className = "___struct___";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    // Allocated as a struct, then given its own kind, so Release will delete it and not put it in
    // the struct pool.
    prototype->m_objectKind = OBJECT_KIND_PROTOTYPE;
    prototype->m_getOwnProperty = Struct_GetOwnPropertyHook;
    // Rooted before its toString is made: that allocation may start a collection.
    GCRootContainer_Add(prototype);
    QkObjectBase* toString = Function_CreateNative(Struct_DefaultToString, 0, false);
    prototype->AddObjectMemberById(g_StructToStringId, toString, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    // Stored last, so if a step above raises, the next call starts again and does not return a
    // half-built prototype.
    g_SharedStructPrototype = prototype;
  }
  return g_SharedStructPrototype;
}

// Drops the pointer without freeing the object; the next Struct_GetSharedPrototype builds a new
// one.
void Struct_ForgetSharedPrototype() { g_SharedStructPrototype = nullptr; }

// Gives an allocated object the default hooks and the shared prototype, through which it inherits
// toString.
void Struct_Init(QkObjectBase* object) {
  object->m_className = "Object";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_getOwnProperty = Struct_GetOwnPropertyHook;
  object->m_deleteProperty = Struct_DeletePropertyHook;
  object->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  object->m_prototype = Struct_GetSharedPrototype();
  GC_WriteBarrier(object, object->m_prototype);
}

// INT_MIN means no index: a null pointer or a kind that is not a number. Reals are cut toward
// zero, so 2.9 gives 2 and -0.5 gives 0, while NaN fails the comparison and gives -1.
int64_t ClassProperty_Index(const RValue* index) {
  if (index == nullptr) return INT_MIN;
  switch (RValue_Kind(index)) {
    case VALUE_INT32: return index->i32;
    case VALUE_INT64: return index->i64;
    case VALUE_REAL:
    case VALUE_BOOL:
      // Beyond the 64-bit range (or NaN) no element can be meant.
      return std::fabs(index->real) < 9.0e18 ? int64_t(index->real) : -1;
    default: return INT_MIN;
  }
}

// The prototype is built on the first call and kept in *prototypeHolder; later calls with the same
// holder just attach it and ignore the table. With a null holder the object gets its hooks and
// class name but its prototype is left alone.
void QkObjectBase::SetupClass(QkObjectBase* object, QkObjectBase** prototypeHolder, const char* className,
                              const char* prototypeClassName, const ClassPropertyRow* table, int rowCount) {
  object->m_className = className;
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_getOwnProperty = Struct_GetOwnPropertyHook;
  object->m_deleteProperty = Struct_DeletePropertyHook;
  object->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  if (prototypeHolder == nullptr) return;
  if (*prototypeHolder == nullptr) {
    QkObjectBase* base = Struct_CreateBasePrototype();
    QkObjectBase* prototype = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    prototype->m_prototype = base;
    prototype->m_className = prototypeClassName;
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_objectKind = OBJECT_KIND_PROTOTYPE;
    prototype->m_getOwnProperty = Struct_GetOwnPropertyHook;
    // Rooted before its properties are made: each may start a collection.
    GCRootContainer_Add(prototype);
    for (int i = 0; i < rowCount; ++i) {
      AddPropertyMember(prototype, table[i].name, true, table[i].getter, table[i].setter, 0);
    }
    *prototypeHolder = prototype;
  }
  object->m_prototype = *prototypeHolder;
  GC_WriteBarrier(object, object->m_prototype);
}

// ---- Key functions --------------------------------------------------------

uint32_t RobinHoodMap_HashString(const char* text) { return Hash_MurmurHash3(text, std::strlen(text), 0); }

// Compares contents, not addresses, which matches the hash above: equal texts at different
// addresses count as one key.
bool RobinHoodMap_StringKeyEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
