// Keep-alive containers, array holders and the pointer set behind them.
#include "runtime/value/gc_containers.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_slices.h"

GCObjectContainer* g_GCRootContainer = nullptr;

namespace {
// The root container as long as no global object holds it.
GCObjectContainer* s_unheldRootContainer = nullptr;
}  // namespace

namespace {

constexpr int32_t kLongProbe = 17;

int32_t PowerOfTwoAtLeast(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

ObjectSetEntry* NewEntries(int32_t capacity) {
  return static_cast<ObjectSetEntry*>(
      MemoryManager::Alloc(sizeof(ObjectSetEntry) * size_t(capacity), __FILE__, __LINE__, true));
}

// A container's objects are marked in slices (positions: entries of its set;
// the work counted is the objects found, an empty entry costing next to
// nothing).
int32_t ContainerSlice(QkObjectBase* object, int32_t from, int32_t work, int32_t* next, bool* done) {
  // Other collector proxies share the container's object kind: they are
  // marked whole by their own Mark.
  const auto* container = dynamic_cast<GCObjectContainer*>(object);
  if (container == nullptr) return -1;
  const ObjectSet* set = container->m_set;
  const int32_t capacity = set != nullptr ? set->capacity : 0;
  const int32_t end = capacity - from <= work ? capacity : from + work;
  int32_t found = 0;
  for (int32_t i = from; i < end; ++i) {
    if (set->entries[i].hash == 0) continue;
    GC_QueueMark(set->entries[i].value, false);
    ++found;
  }
  *next = end > from ? end : from;
  *done = *next >= capacity;
  return found;
}

}  // namespace

// ---- ObjectSet ---------------------------------------------------------------

ObjectSet* ObjectSet::Create(int32_t capacity) {
  auto* set = static_cast<ObjectSet*>(MemoryManager::Alloc(sizeof(ObjectSet), __FILE__, __LINE__, true));
  if (set == nullptr) return nullptr;
  capacity = PowerOfTwoAtLeast(capacity < 1 ? 1 : capacity);
  set->entries = NewEntries(capacity);
  if (set->entries == nullptr) {
    MemoryManager::Free(set);
    return nullptr;
  }
  set->capacity = capacity;
  set->used = 0;
  set->mask = capacity - 1;
  set->growThreshold = int32_t(0.6 * capacity);
  set->shrinkThreshold = int32_t(0.4 * capacity);
  set->longestProbe = 0;
  set->deleter = nullptr;
  return set;
}

void ObjectSet::Destroy(ObjectSet* set) {
  if (set == nullptr) return;
  MemoryManager::Free(set->entries);
  MemoryManager::Free(set);
}

void ObjectSet::Place(ObjectSetEntry carried) {
  int32_t i = carried.hash & mask;
  int32_t d = 0;
  for (;;) {
    ObjectSetEntry& e = entries[i];
    if (e.hash == 0) {
      e = carried;
      break;
    }
    if (e.hash == carried.hash && e.key == carried.key) {
      if (deleter != nullptr) deleter(&e);
      e = carried;
      --used;
      break;
    }
    int32_t residentDistance = (capacity + i - (e.hash & mask)) & mask;
    if (residentDistance < d) {
      ObjectSetEntry displaced = e;
      e = carried;
      carried = displaced;
      if (d > longestProbe) longestProbe = d;
      d = residentDistance;
    }
    i = (i + 1) & mask;
    ++d;
  }
  if (d > longestProbe) longestProbe = d;
}

bool ObjectSet::Rebuild(int32_t newCapacity) {
  ObjectSetEntry* fresh = NewEntries(newCapacity);
  if (fresh == nullptr) return false;
  ObjectSetEntry* old = entries;
  const int32_t oldCapacity = capacity;
  entries = fresh;
  capacity = newCapacity;
  mask = newCapacity - 1;
  growThreshold = int32_t(0.6 * newCapacity);
  shrinkThreshold = int32_t(0.4 * newCapacity);
  longestProbe = 0;
  const int32_t count = used;
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) Place(old[i]);
  }
  used = count;
  MemoryManager::Free(old);
  return true;
}

bool ObjectSet::Insert(QkObjectBase* object) {
  if (used > growThreshold || (longestProbe >= kLongProbe && used > shrinkThreshold)) {
    // A failed rebuild keeps inserting into the old block while it has room;
    // a full block (an object held already excepted) takes nothing more.
    if (!Rebuild(capacity * 2) && used >= capacity && !Contains(object)) return false;
  }
  ++used;
  Place(ObjectSetEntry{object, reinterpret_cast<uintptr_t>(object), ObjectSet_Hash(object)});
  return true;
}

bool ObjectSet::InsertInContainer(QkObjectBase* object) { return Insert(object); }

bool ObjectSet::Contains(const QkObjectBase* object) const {
  const int32_t h = ObjectSet_Hash(object);
  const uint64_t key = reinterpret_cast<uintptr_t>(object);
  int32_t i = h & mask;
  for (int32_t d = 0;; ++d) {
    const ObjectSetEntry& e = entries[i];
    if (e.hash == h && e.key == key) return true;
    if (e.hash == 0 || ((capacity + i - (e.hash & mask)) & mask) < d) return false;
    i = (i + 1) & mask;
  }
}

bool ObjectSet::Remove(QkObjectBase* object) {
  const int32_t h = ObjectSet_Hash(object);
  const uint64_t key = reinterpret_cast<uintptr_t>(object);
  int32_t i = h & mask;
  for (int32_t d = 0;; ++d) {
    ObjectSetEntry& e = entries[i];
    if (e.hash == h && e.key == key) break;
    if (e.hash == 0 || ((capacity + i - (e.hash & mask)) & mask) < d) return false;
    i = (i + 1) & mask;
  }
  if (deleter != nullptr) deleter(&entries[i]);
  // Backward shift: following entries that are not at home move back one place.
  for (;;) {
    int32_t next = (i + 1) & mask;
    ObjectSetEntry& n = entries[next];
    if (n.hash == 0 || (n.hash & mask) == next) break;
    entries[i] = n;
    i = next;
  }
  entries[i] = ObjectSetEntry{nullptr, 0, 0};
  --used;
  return true;
}

void ObjectSet::Compact(int32_t floor) {
  int32_t wanted = int32_t(used * 1.6666666);
  if (wanted < floor) wanted = floor;
  int32_t newCapacity = PowerOfTwoAtLeast(wanted);
  if (newCapacity < capacity) Rebuild(newCapacity);
}

void ObjectSet::Clear() {
  for (int32_t i = 0; i < capacity; ++i) {
    if (entries[i].hash != 0 && deleter != nullptr) deleter(&entries[i]);
    entries[i] = ObjectSetEntry{nullptr, 0, 0};
  }
  used = 0;
  longestProbe = 0;
}

// ---- GCObjectContainer ----------------------------------------------------------

GCObjectContainer::GCObjectContainer() : QkObjectBase(0, VALUE_UNSET), m_set(nullptr) {
  m_objectKind = OBJECT_KIND_CONTAINER;
  GC_SetSlicedKind(OBJECT_KIND_CONTAINER, ContainerSlice);
  m_set = ObjectSet::Create(8);
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
}

GCObjectContainer::~GCObjectContainer() {
  ObjectSet::Destroy(m_set);
  m_set = nullptr;
  // A container deleted directly must not stay in the table.
  GCObjectTable_Remove(this);
  if (g_GCRootContainer == this) g_GCRootContainer = nullptr;
  if (s_unheldRootContainer == this) s_unheldRootContainer = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  if (m_set != nullptr) m_set->ForEach([](QkObjectBase* o) { GC_QueueMark(o, false); });
  return true;
}

void GCObjectContainer::Free(bool keepMap) {
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void GCObjectContainer::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

// While marking is part way through a container's set, the entries an edit
// could carry from the part not looked at yet into the part already looked at
// are marked first: an insert moves entries up a place each, the last one
// wrapping round to the first; a removal moves entries down a place each; a
// rebuild moves them all.
bool GCObjectContainer::Add(QkObjectBase* object) {
  if (object == nullptr) return true;
  if (m_set == nullptr) m_set = ObjectSet::Create(8);
  ObjectSet* s = m_set;
  // Nothing would keep the object: said so, rather than the collector freeing
  // what its holder thinks is kept.
  if (s == nullptr) {
    Code_Error("Out of memory: a kept object could not be added to its container");
    return false;
  }
  if (s->used > s->growThreshold || (s->longestProbe >= kLongProbe && s->used > s->shrinkThreshold)) {
    GC_ValuesMoving(this, 0, s->capacity, -1);
  } else {
    GC_ValuesMoving(this, s->capacity - 1, 1, 0);
  }
  if (!s->InsertInContainer(object)) {
    Code_Error("Out of memory: a kept object could not be added to its container");
    return false;
  }
  GC_WriteBarrier(this, object);
  return true;
}

void GCObjectContainer::Remove(QkObjectBase* object) {
  if (object == nullptr || m_set == nullptr) return;
  GC_ValuesMoving(this, 1, m_set->capacity - 1, 0);
  if (!m_set->Remove(object)) return;
  if (m_set->capacity > 4 * m_set->used) {
    GC_ValuesMoving(this, 0, m_set->capacity, -1);
    m_set->Compact(8);
  }
}

GCObjectContainer* GCRootContainer_Create(QkObjectBase* globalObject) {
  if (g_GCRootContainer == nullptr) g_GCRootContainer = new GCObjectContainer();
  if (globalObject != nullptr) {
    globalObject->AddObjectMember("@@ObjectContainer@@", g_GCRootContainer, 0);
    s_unheldRootContainer = nullptr;
  }
  return g_GCRootContainer;
}

bool GCRootContainer_Add(QkObjectBase* object) {
  // A prototype made before any game (an error's struct needs the shared struct
  // prototype) is cached for the process: with no container to keep it, the
  // first collection would free it under the cache.
  if (g_GCRootContainer == nullptr) s_unheldRootContainer = GCRootContainer_Create(nullptr);
  return g_GCRootContainer != nullptr && g_GCRootContainer->Add(object);
}

GCObjectContainer* GCRootContainer_Unheld() { return s_unheldRootContainer; }

void GCRootContainer_Forget() {
  g_GCRootContainer = nullptr;
  s_unheldRootContainer = nullptr;
}

void GCRootContainer_Remove(QkObjectBase* object) {
  // The object is not looked at: engine holders may hand over one that a reset
  // between games already freed. An instance's physics body goes with its
  // teardown, which every instance passes.
  if (g_GCRootContainer != nullptr) g_GCRootContainer->Remove(object);
}

// ---- GCArrayThing -----------------------------------------------------------------

GCArrayThing::GCArrayThing() : QkObjectBase(0, VALUE_UNSET), m_array(nullptr) {
  m_objectKind = OBJECT_KIND_ARRAY;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  m_array = static_cast<ArrayRef*>(MemoryManager::Alloc(sizeof(ArrayRef), __FILE__, __LINE__, true));
  if (m_array != nullptr) m_array->owner = this;
}

GCArrayThing::~GCArrayThing() {
  if (m_array != nullptr) {
    for (int32_t i = 0; i < m_array->length; ++i) {
      RValue_Free(&m_array->items[i]);
      RValue_SetUndefined(&m_array->items[i]);
    }
    MemoryManager::Free(m_array->items);
    MemoryManager::Free(m_array);
    m_array = nullptr;
  }
  GCObjectTable_Remove(this);
}

bool GCArrayThing::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  if (m_array != nullptr) {
    for (int32_t i = 0; i < m_array->length; ++i) GC_MarkValue(&m_array->items[i], this);
  }
  return true;
}

void GCArrayThing::Free(bool keepMap) {
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void GCArrayThing::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  if (m_array != nullptr) {
    for (int32_t i = 0; i < m_array->length; ++i) {
      RValue* item = &m_array->items[i];
      uint32_t kind = RValue_Kind(item);
      if (list != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
        // Released by the main thread's flush; the element stays in the block.
        GCDeferredList_QueueValue(list, item, false);
      } else {
        RValue_Free(item);
        RValue_SetUndefined(item);
      }
    }
    m_array->length = 0;
  }
  if (list == nullptr) {
    delete this;
    return;
  }
  // Deleted by the GC thread on its next pass, after the main thread's flush.
  GCDeferredList_QueueArray(list, this);
}
