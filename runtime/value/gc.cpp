// The generational collector: object table, owner stack, write barrier,
// remembered sets, incremental marking, sweep with dispose calls, promotion and
// table packing, and the planner that picks the next collection's generations.
#include "runtime/value/gc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

#include "runtime/platform/game_timer.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/run/frame.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/arguments.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/gc_slices.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

uint32_t g_GCEpoch = 1;
int32_t g_GCDroppedRefHint = -1;
int32_t g_GCAllocGeneration = 0;
int32_t g_GCCycleOldestGeneration = 5;
bool g_GCMarkForced = false;
int32_t g_GCMarkedCount = 0;
GCSettings g_GCSettings;
GCGeneration g_GCGenerations[GC_GENERATION_COUNT];
bool g_GCHeadless = false;
void (*g_GCRootProvider)() = nullptr;
const void* g_GCSlicedHolder = nullptr;
const VariableMap* g_GCSlicedMap = nullptr;

namespace {

// ---- Small helpers ---------------------------------------------------------------

// Doubles a memory-manager array (from `first`) until it holds `needed` entries.
template <class T>
bool GrowArray(T** array, int32_t* capacity, int32_t needed, int32_t first = 1) {
  if (needed <= *capacity) return true;
  int32_t next = *capacity > 0 ? *capacity : first;
  while (next < needed) next *= 2;
  T* grown = static_cast<T*>(MemoryManager::ReAlloc(*array, sizeof(T) * size_t(next), __FILE__, __LINE__, false));
  if (grown == nullptr) return false;
  *array = grown;
  *capacity = next;
  return true;
}

inline int64_t Now() { return Timing_GetMicroseconds(); }

// Thread checks are diagnostics of a running game; tests and tools that never
// mark a main thread would otherwise print them for every object.
bool g_ThreadChecks = false;

// ---- Owner stack ----------------------------------------------------------------------

QkObjectBase** g_OwnerStack = nullptr;
int32_t g_OwnerCount = 0;
int32_t g_OwnerCapacity = 0;

// ---- Object table ---------------------------------------------------------------------

struct FreeRange {
  int32_t first;
  int32_t last;
};

struct ObjectTable {
  QkObjectBase** objects = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  FreeRange* ranges = nullptr;
  int32_t rangeCount = 0;
  int32_t rangeCapacity = 0;
  int32_t lowestFree = 0;
  uint32_t* usedBits = nullptr;
  uint32_t* markBits = nullptr;
  int32_t markWords = 0;
};
ObjectTable g_Table;

inline int32_t Words(int32_t bits) { return (bits + 31) / 32; }
inline bool BitTest(const uint32_t* bits, int32_t i) { return (bits[i >> 5] >> (i & 31)) & 1u; }
inline void BitSet(uint32_t* bits, int32_t i) { bits[i >> 5] |= 1u << (i & 31); }
inline void BitClear(uint32_t* bits, int32_t i) { bits[i >> 5] &= ~(1u << (i & 31)); }

void PushRange(int32_t first, int32_t last) {
  if (!GrowArray(&g_Table.ranges, &g_Table.rangeCapacity, g_Table.rangeCount + 1, 4)) return;
  g_Table.ranges[g_Table.rangeCount++] = FreeRange{first, last};
}

bool ResizeTable(int32_t capacity) {
  ObjectTable& t = g_Table;
  auto* objects = static_cast<QkObjectBase**>(
      MemoryManager::ReAlloc(t.objects, sizeof(QkObjectBase*) * size_t(capacity), __FILE__, __LINE__, true));
  if (objects == nullptr) return false;
  t.objects = objects;
  auto* used = static_cast<uint32_t*>(
      MemoryManager::ReAlloc(t.usedBits, sizeof(uint32_t) * size_t(Words(capacity)), __FILE__, __LINE__, true));
  if (used == nullptr) return false;
  t.usedBits = used;
  t.capacity = capacity;
  // A sweep pushes a range for every slot it frees, and every free slot may
  // come to have one: room for them all is made here, with the table, in the
  // allocation that grows it, so that a sweep never stops to copy a long list
  // (a growth took 0.4 ms inside a pause at 300,000 objects).
  if (t.rangeCapacity < capacity + 2) {
    auto* ranges = static_cast<FreeRange*>(
        MemoryManager::ReAlloc(t.ranges, sizeof(FreeRange) * size_t(capacity + 2), __FILE__, __LINE__, false));
    if (ranges != nullptr) {  // else the list still grows when it must
      t.ranges = ranges;
      t.rangeCapacity = capacity + 2;
    }
  }
  return true;
}

void EnsureTable() {
  if (g_Table.capacity != 0) return;
  if (!ResizeTable(128)) return;
  PushRange(0, 127);
}

// ---- Generations ------------------------------------------------------------------------

bool g_GenerationsReady = false;

void ResetGenerationRecord(GCGeneration& g, int32_t number) {
  if (g.remembered == nullptr) {
    g.remembered = ObjectSet::Create(16);
  } else {
    g.remembered->Clear();
  }
  g.rootCount = 0;
  g.number = number;
  g.lowestSlot = INT_MAX;
  g.highestSlot = -1;
  g.lastCollection = -1;
  g.baselineTouched = 0;
  g.baselineCollected = 0;
  g.objectsTouched = 0;
  g.objectsCollected = 0;
  g.decayRatio = 4096.0f;
  g.baselineAge = 0;
  g.age = 0;
  g.plannedGeneration = 0;
  g.traversalTime = 0;
  g.previousTraversalTime = 0;
}

inline void EnsureGenerations() {
  if (g_GenerationsReady) return;
  g_GenerationsReady = true;
  for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) ResetGenerationRecord(g_GCGenerations[i], i);
}

inline int32_t ClampGeneration(int32_t g) { return g < 0 ? 0 : (g >= GC_GENERATION_COUNT ? GC_GENERATION_COUNT - 1 : g); }

// ---- Collector state ----------------------------------------------------------------------

struct MarkEntry {
  QkObjectBase* object;
  bool isValue;
  bool forced;
};

struct CollectorState {
  int32_t state = GC_STATE_IDLE;
  int32_t cycleGeneration = 5;
  int32_t sweepFirst = 0;
  int32_t sweepEnd = 0;  // last + 1
  int32_t planned = 0;
  int32_t lastCollected = -1;
  int32_t counter = 0;
  bool requested = false;
  bool completed = false;
  bool anyCompleted = false;
  MarkEntry* queue = nullptr;
  int32_t queueCount = 0;
  int32_t queueCapacity = 0;
  int32_t queuePosition = 0;
  int32_t previousObjectCount = -1;
  double quota = 0.0;
  int32_t slices = 0;    // calls of the cycle in progress that returned early
  int32_t noteAge = 0;   // largest age of the seeded remembered objects
  int32_t disposeId = -1;
  bool inCollection = false;
  // Adaptive budget.
  int64_t frameStart = 0;
  int64_t frameEndOffset = 0;
  int64_t collectionStartOffset = 0;
  int64_t lastSliceTime = 0;
  int64_t previousAfterCollection = 0;
  // The end of a cycle (sweeping and packing states), carried across calls.
  int32_t phase = 0;            // SweepPhase while sweeping
  int32_t cursor = 0;           // next slot the phase looks at
  int32_t lowestFreed = INT_MAX;
  int32_t deadHolders = 0;      // array holders a main-thread sweep releases last
  bool handOver = false;        // this sweep's frees go to the GC thread
  bool anyDisposed = false;
  std::exception_ptr disposeError;
  int32_t packHi = -1;          // last slot of the pack range
  int32_t packDst = 0;          // where the next live object goes
  int32_t promoteBelow = 0;     // packed objects of a lower generation move up one
  uint64_t stressCounter = 0;
  int64_t registrations = 0;      // objects ever registered
  int64_t lastRegistrations = 0;  // ... at the previous call
  int64_t debt = 0;               // quota units the cycle's calls left unpaid
  int64_t cycleRegistrations = 0; // registrations when the cycle began
  int32_t liveEstimate = -1;      // survivors of the last old collection; -1 none yet
  int64_t liveBytes = -1;         // bytes in use once the last old collection had freed its garbage; -1 none yet
  // The holder whose values marking is part way through: those below scanNext
  // have been looked at. Its value block (g_GCSlicedHolder is the same
  // object), or with scanMap set its variable map (g_GCSlicedMap; the map is
  // null when the one being looked at was freed).
  QkObjectBase* scanHolder = nullptr;
  int32_t scanNext = 0;
  bool scanVariables = false;
  const VariableMap* scanMap = nullptr;
  bool inMarkLoop = false;  // a queue entry's Mark is running
  // A remembered-set insert failed (its set full and unable to grow): a younger
  // cycle could miss what the entry stood for, so the next cycle covers every
  // generation. Kept for the cycle it makes, in case that one is abandoned.
  bool rememberedLost = false;
  bool cycleForLost = false;
};

enum SweepPhase : int32_t {
  PHASE_DISPOSE,         // dispose methods of the dead objects, nothing freed yet
  PHASE_FREE,            // dead objects freed or handed to the GC thread
  PHASE_ARRAY_ELEMENTS,  // main-thread frees: elements of the dead array holders
  PHASE_ARRAY_HOLDERS,   // ... then the holders themselves
};

CollectorState g_C;

// A remembered-set insert whose failure is noted (see rememberedLost).
inline void Remember(ObjectSet* set, QkObjectBase* object) {
  if (!set->Insert(object)) g_C.rememberedLost = true;
}

// While packing, an object the pack has not reached yet is already counted in
// the generation it is about to be promoted to: the remembered sets moved with
// the promotion when packing began, so the barrier must file it there.
inline int32_t Gen(const QkObjectBase* o) {
  int32_t g = o->m_generation;
  if (g_C.state == GC_STATE_PACKING && g < g_C.promoteBelow && o->m_tableSlot >= g_C.cursor &&
      o->m_tableSlot <= g_C.packHi) {
    ++g;
  }
  return g;
}

// While packing, the slots from the cursor to the end of the pack range are not
// handed out: an object made there would be promoted and moved as an old one.
inline bool SlotFenced(int32_t slot) {
  return g_C.state == GC_STATE_PACKING && slot >= g_C.cursor && slot <= g_C.packHi;
}

// How holders of other kinds are marked in slices (see GC_SetSlicedKind).
GCSliceFn g_SliceFns[OBJECT_KIND_COUNT] = {};

inline GCSliceFn SliceFn(const QkObjectBase* holder) {
  const int32_t kind = holder->m_objectKind;
  return kind > OBJECT_KIND_ARRAY && kind < OBJECT_KIND_COUNT ? g_SliceFns[kind] : nullptr;
}

inline QkObjectBase* ValueObject(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
      return value->arr != nullptr ? reinterpret_cast<QkObjectBase*>(value->arr->owner) : nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      return value->obj;
    default:
      return nullptr;
  }
}

// Elements of a long array looked at ahead of the one being marked.
constexpr int32_t kElementFetchAhead = 16;

// Marks the holder's values from position `from`, about `work` of them (all
// when `work` is negative), as GCSliceFn does; -1 when the holder is not marked
// in slices.
int32_t MarkValueRange(QkObjectBase* holder, int32_t from, int32_t work, int32_t* next, bool* done) {
  if (holder->m_objectKind != OBJECT_KIND_ARRAY) {
    GCSliceFn fn = SliceFn(holder);
    return fn != nullptr ? fn(holder, from, work < 0 ? INT32_MAX : work, next, done) : -1;
  }
  const ArrayRef* array = static_cast<GCArrayThing*>(holder)->m_array;
  const int32_t count = array != nullptr ? array->length : 0;
  const int32_t end = work < 0 || count - from <= work ? count : from + work;
  for (int32_t i = from; i < end; ++i) {
    // Queuing an element reads its object's flags, mark epoch and generation
    // (the object's second cache line): fetched ahead.
    if (i + kElementFetchAhead < end) {
      if (const QkObjectBase* o = ValueObject(&array->items[i + kElementFetchAhead])) {
        __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
      }
    }
    GC_MarkValue(&array->items[i], holder);
  }
  *next = end > from ? end : from;
  *done = *next >= count;
  return *next - from;
}

void EndValueScan() {
  g_C.scanHolder = nullptr;
  g_C.scanNext = 0;
  g_C.scanVariables = false;
  g_C.scanMap = nullptr;
  g_GCSlicedHolder = nullptr;
  g_GCSlicedMap = nullptr;
}

void ClearQueue() {
  EndValueScan();
  for (int32_t i = g_C.queuePosition; i < g_C.queueCount; ++i) {
    if (g_C.queue[i].object != nullptr) g_C.queue[i].object->m_flags &= ~OBJECT_FLAG_QUEUED;
  }
  g_C.queueCount = 0;
  g_C.queuePosition = 0;
}

void AppendQueue(QkObjectBase* object, bool isValue, bool forced) {
  if (g_C.queuePosition > 0 && g_C.queuePosition == g_C.queueCount) {
    g_C.queuePosition = 0;
    g_C.queueCount = 0;
  }
  if (!GrowArray(&g_C.queue, &g_C.queueCapacity, g_C.queueCount + 1)) return;
  object->m_flags |= OBJECT_FLAG_QUEUED;
  g_C.queue[g_C.queueCount++] = MarkEntry{object, isValue, forced};
}

// The incremental guard: a store into an object this cycle has already dealt
// with (marked, made during the cycle, or older than the cycle covers, whose
// references the remembered sets stand for) shades the stored object.
inline bool BarrierGuard(QkObjectBase* a, QkObjectBase* b) {
  const uint32_t epoch = g_GCEpoch;
  if (b->m_creationEpoch == epoch || b->m_markEpoch == epoch) return false;
  if (b->m_generation > g_GCCycleOldestGeneration) return false;
  if (a->m_markEpoch != epoch && a->m_creationEpoch != epoch && a->m_generation <= g_GCCycleOldestGeneration) {
    return false;
  }
  GC_QueueMark(b, false);
  return true;
}

void StressCollect();

// ---- Marking -----------------------------------------------------------------------------------

void EnsureMarkBits(bool keep) {
  ObjectTable& t = g_Table;
  const int32_t words = Words(t.capacity);
  if (words != t.markWords) {
    auto* bits = static_cast<uint32_t*>(
        MemoryManager::ReAlloc(t.markBits, sizeof(uint32_t) * size_t(words), __FILE__, __LINE__, false));
    if (bits == nullptr) return;
    if (keep && words > t.markWords) std::memset(bits + t.markWords, 0, sizeof(uint32_t) * size_t(words - t.markWords));
    t.markBits = bits;
    t.markWords = words;
    if (keep) return;
  }
  if (!keep && t.markBits != nullptr) std::memset(t.markBits, 0, sizeof(uint32_t) * size_t(t.markWords));
}

void AddRootsAndQueue(GCGeneration& rec) {
  rec.rootCount = 0;
  if (g_GCRootProvider != nullptr) g_GCRootProvider();
  // Until a global object holds it, nothing else reaches the root container.
  if (GCObjectContainer* unheld = GCRootContainer_Unheld()) GC_AddRoot(unheld);
  // Objects being written into are reachable from the code writing them.
  for (int32_t i = 0; i < g_OwnerCount; ++i) {
    if (g_OwnerStack[i] != nullptr) GC_AddRoot(g_OwnerStack[i]);
  }
  for (int32_t i = 0; i < rec.rootCount; ++i) {
    QkObjectBase* o = rec.roots[i];
    if ((o->m_flags & OBJECT_FLAG_QUEUED) == 0 && o->m_markEpoch != g_GCEpoch) GC_QueueMark(o, true);
  }
}

void CallDispose(QkObjectBase* object, RValue* method, std::exception_ptr* error) {
  RValue result;
  RValue_SetUndefined(&result);
  RValue callee = *method;
  try {
    Method_CallIfCallable(reinterpret_cast<CInstance*>(object), &result, &callee, 0, nullptr);
  } catch (...) {
    // The collector finishes its bookkeeping first; the error is raised after.
    if (!*error) *error = std::current_exception();
  }
  RValue_Free(&result);
}

int32_t DisposeId() {
  if (g_C.disposeId < 0) g_C.disposeId = Variable_FindCodeId("@@Dispose@@");
  return g_C.disposeId;
}

inline bool UsingThread() { return g_GCSettings.useGCThread && GC_ThreadRunning(); }

void RemoveFromRememberedSets(QkObjectBase* o) {
  if ((o->m_flags & OBJECT_FLAG_REMEMBERED) == 0) return;
  const int32_t gen = ClampGeneration(o->m_generation);
  if (o->m_flags & OBJECT_FLAG_REMEMBERED_MANY) {
    for (int32_t g = 0; g <= gen; ++g) g_GCGenerations[g].remembered->Remove(o);
  } else {
    g_GCGenerations[gen].remembered->Remove(o);
  }
  o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
}

inline void TableClearSlot(int32_t slot) {
  ObjectTable& t = g_Table;
  t.objects[slot] = nullptr;
  BitClear(t.usedBits, slot);
  PushRange(slot, slot);
  if (slot < t.lowestFree) t.lowestFree = slot;
  --t.count;
}

// The live estimate the garbage bound is measured against: what a finished
// collection of the old generations left, less what was made during it (those
// were never looked at). A young collection gives the first estimate only: it
// counts the older generations' garbage as live.
void NoteSurvivors(int32_t m, int32_t marked) {
  if (m < 3 && g_C.liveEstimate >= 0) return;
  const int64_t made = g_C.registrations - g_C.cycleRegistrations;
  int64_t survivors = int64_t(g_Table.count) - made;
  if (survivors < marked) survivors = marked;
  g_C.liveEstimate = survivors > INT32_MAX ? INT32_MAX : int32_t(survivors);
}

// The most objects the table may hold before a call must end its cycle
// whatever the time; INT64_MAX when there is no bound yet.
int64_t HeapBound() {
  const double limit = g_GCSettings.heapGrowthLimit;
  if (limit < 0 || g_C.liveEstimate < 0) return INT64_MAX;
  const int64_t floor = g_GCSettings.heapGrowthFloor > 0 ? g_GCSettings.heapGrowthFloor : 0;
  return int64_t(double(g_C.liveEstimate) * (limit > 1.0 ? limit : 1.0)) + floor;
}

// What objects and values hold, live or garbage: the memory manager's bytes in
// use less what it keeps for reuse (free pool elements, pooled objects with
// their maps, free variable slots). Those reserves stay at the most garbage
// ever freed at once and no collection makes them smaller, so counted as
// garbage they would hold the bound's pressure high for good.
int64_t BytesHeld() {
  return MemoryManager::GetBytesInUse() - MemoryManager::GetBucketFreeBytes() - QkObjectBase_PoolBytes() -
         GCSlots_SpareBytes();
}

// The live level the bound in bytes is measured against: the bytes held when
// a collection of the old generations has freed its garbage itself (one that
// handed its frees to the GC thread still holds them then). What is held at
// the end of any other collection is never less than what lives, so it can
// only lower the level; the first one gives the first estimate.
void NoteLiveBytes(int32_t m) {
  const int64_t used = BytesHeld();
  if (g_C.liveBytes < 0 || (m >= 3 && !g_C.handOver) || used < g_C.liveBytes) g_C.liveBytes = used;
}

// The most bytes objects and values may hold before a call must end its
// cycle whatever the time; INT64_MAX when there is no bound yet.
int64_t ByteBound() {
  const double limit = g_GCSettings.heapBytesGrowthLimit;
  if (limit < 0 || g_C.liveBytes < 0) return INT64_MAX;
  const int64_t floor = g_GCSettings.heapBytesGrowthFloor > 0 ? g_GCSettings.heapBytesGrowthFloor : 0;
  return int64_t(double(g_C.liveBytes) * (limit > 1.0 ? limit : 1.0)) + floor;
}

bool PastByteBound() { return BytesHeld() > ByteBound(); }

void FinishStatistics(int32_t m, int32_t counter, int64_t elapsed) {
  GCGeneration& rec = g_GCGenerations[m];
  const int32_t marked = g_GCMarkedCount;
  if (rec.lastCollection == -1) {
    rec.baselineTouched = marked;
    rec.baselineCollected = rec.objectsCollected;
    rec.plannedGeneration = m;
  } else if (rec.lastCollection + 1 < counter) {
    rec.plannedGeneration = m;
    for (int32_t g = m + 1; g < GC_GENERATION_COUNT; ++g) {
      if (g_GCGenerations[g].lastCollection <= rec.lastCollection) continue;
      rec.baselineTouched = marked;
      rec.decayRatio = marked > 0 ? float(double(rec.objectsCollected) / marked) : 4096.0f;
      rec.baselineAge = rec.age;
      rec.plannedGeneration = g;
    }
  }
  NoteSurvivors(m, marked);
  NoteLiveBytes(m);
  rec.age = g_C.noteAge;
  rec.lastCollection = counter;
  rec.objectsTouched = marked;
  rec.traversalTime += elapsed;
  g_C.state = GC_STATE_IDLE;
  g_C.sweepFirst = g_C.sweepEnd = 0;
  g_C.completed = true;
  g_C.anyCompleted = true;
}


// ---- The end of a cycle ---------------------------------------------------------------
// Sweeping and packing advance in slices like marking. Between slices the game
// runs, so each slice re-reads the table: the dead are the used, unmarked slots
// of the sweep range holding an object of a swept generation made before the
// cycle. Nothing can reach them again (weak references read undefined while they
// wait), slots freed meanwhile are empty, and objects made meanwhile carry the
// cycle's epoch.

inline bool DiesThisCycle(const QkObjectBase* o) {
  return o != nullptr && o->m_generation <= g_C.cycleGeneration && o->m_creationEpoch != g_GCEpoch;
}

// Values of one holder looked at (marking) or released (sweeping) between two
// budget checks.
constexpr int32_t kScanChunk = 256;

// Work of one call: the quota of units unless the quota's own time limit comes
// first, then until the deadline (the clock read every interval units); a full
// collection never stops.
struct Slice {
  int64_t deadline;
  int64_t quota;
  int32_t interval;
  bool full;
  int64_t limit;  // past it the rest of the quota waits for the next call
  int64_t units = 0;

  bool Spent(int64_t work = 1) {
    const int64_t before = units;
    units += work;
    if (full) return false;
    if (before / interval == units / interval) return false;
    return Now() >= (units < quota ? limit : deadline);  // a zero budget stops at the first check
  }
};

// Calls visit(o) for each dead object from the cursor on, in slot order, until
// visit returns false (the cursor is then past that object). True when the
// sweep range is done. Unmarked objects of older generations in the range are
// looked at too (a cache miss each), so they count against the slice.
// The dead objects ahead of the sweep are fetched into the cache in stages
// (the object, then its variable map, then the map's entries) so that freeing
// them does not wait on memory one object at a time.
constexpr int32_t kFetchAhead = 8;

inline QkObjectBase* DeadAhead(int32_t slot, int32_t end) {
  const ObjectTable& t = g_Table;
  if (slot >= end || !BitTest(t.usedBits, slot) || BitTest(t.markBits, slot)) return nullptr;
  return t.objects[slot];
}

inline void FetchAhead(int32_t slot, int32_t end) {
  if (QkObjectBase* o = DeadAhead(slot + 3 * kFetchAhead, end)) {
    __builtin_prefetch(o);
    __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
  }
  if (QkObjectBase* o = DeadAhead(slot + 2 * kFetchAhead, end); o != nullptr && o->m_variables != nullptr) {
    __builtin_prefetch(o->m_variables);
  }
  if (QkObjectBase* o = DeadAhead(slot + kFetchAhead, end); o != nullptr && o->m_variables != nullptr) {
    const VariableMap* map = o->m_variables;
    __builtin_prefetch(map->entries);
    if (map->capacity > 4) __builtin_prefetch(reinterpret_cast<const char*>(map->entries) + 64);
  }
}

template <class F>
bool ForEachDead(Slice& slice, F&& visit) {
  ObjectTable& t = g_Table;
  const int32_t end = g_C.sweepEnd;
  while (g_C.cursor < end) {
    const int32_t s = g_C.cursor;
    const int32_t w = s >> 5;
    const uint32_t dead = (t.usedBits[w] & ~t.markBits[w]) >> (s & 31);
    if (dead == 0) {
      g_C.cursor = (w + 1) << 5;
      continue;
    }
    const int32_t slot = s + __builtin_ctz(dead);
    if (slot >= end) break;
    g_C.cursor = slot + 1;
    FetchAhead(slot, end);
    QkObjectBase* o = t.objects[slot];
    if (!DiesThisCycle(o)) {
      if (slice.Spent()) return false;
      continue;
    }
    if (!visit(o)) return false;
  }
  g_C.cursor = end;
  return true;
}

void BeginSweep(bool full) {
  g_C.state = GC_STATE_SWEEPING;
  g_C.cursor = g_C.sweepFirst;
  g_C.lowestFreed = INT_MAX;
  g_C.deadHolders = 0;
  g_C.anyDisposed = false;
  g_C.disposeError = nullptr;
  g_C.handOver = UsingThread() && !full;
  g_C.phase = DisposeId() >= 0 && g_GameRunning ? PHASE_DISPOSE : PHASE_FREE;
}

// Keeps the GC thread fed without waiting for it: once it is idle, its last
// batch is flushed (in steps) and the objects sweeps queued since are handed
// over. False when the slice ran out first.
bool FeedThread(Slice& slice) {
  if (!GC_ThreadIdle()) {
    if (GC_ThreadRunning()) return true;
    GC_WaitThread();  // stopped with a batch open: worked here
  }
  // Most pieces of a flush are a slot put back on a list: four make a unit.
  constexpr int64_t kChunk = 64;
  while (!GC_FlushDecRefListSome(kChunk)) {
    if (slice.Spent(kChunk / 4)) return false;
  }
  if (GC_HandOverPending() > 0 || g_GCDeferredList.arrayCount > 0) GC_HandOver();
  return true;
}

// Frees one dead object, or hands it to the GC thread. A main-thread sweep
// keeps array holders for its last two passes: releasing a dead object's array
// value (or a dead array's element that is an array) still touches that array's
// record, so every record must outlive every release.
void FreeDead(QkObjectBase* o, GCGeneration& rec) {
  ObjectTable& t = g_Table;
  RemoveFromRememberedSets(o);
  o->m_flags &= ~OBJECT_FLAG_QUEUED;
  const int32_t slot = o->m_tableSlot;
  if (slot < g_C.lowestFreed) g_C.lowestFreed = slot;
  ++rec.objectsCollected;
  if (g_C.handOver) {
    o->ClearWeakRefs();
    if (slot >= 0 && slot < t.capacity && t.objects[slot] == o) TableClearSlot(slot);
    o->m_tableSlot = -1;
    GC_PushHandOver(o);
  } else if (o->m_objectKind != OBJECT_KIND_ARRAY) {
    // A pooled object keeps its small variable map, emptied: freeing it and
    // making another for the next object from the pool cost more than the
    // rest of the release.
    o->Release(true);
  } else {
    ++g_C.deadHolders;
  }
}

// Remembered sets follow promotion; when the cycle promotes or the live objects
// fill less than half the sweep range, packing starts. False when it does not.
bool BeginPack(int32_t m) {
  ObjectTable& t = g_Table;
  GCGeneration* gens = g_GCGenerations;
  if (m >= 2) {
    ObjectSet* older = gens[m - 2].remembered;
    older->ForEach([&](QkObjectBase* o) { Remember(gens[m - 1].remembered, o); });
    for (int32_t g = m - 3; g >= 0; --g) gens[g + 1].remembered = gens[g].remembered;
    gens[0].remembered = older;
    older->Clear();
  }
  int32_t live = 0;
  for (int32_t s = g_C.sweepFirst; s < g_C.sweepEnd;) {
    const int32_t w = s >> 5;
    uint32_t bits = t.usedBits[w] >> (s & 31);
    const int32_t left = g_C.sweepEnd - s;
    if (left < 32) bits &= (1u << left) - 1u;
    live += __builtin_popcount(bits);
    s = (w + 1) << 5;
  }
  const int32_t span = g_C.sweepEnd - g_C.sweepFirst;
  if (!(m >= 2 || live * 2 < span)) return false;
  const int32_t resetTop = m >= 2 ? m - 2 : m;
  int32_t lo = INT_MAX;
  int32_t hi = -1;
  for (int32_t g = 0; g <= resetTop; ++g) {
    if (gens[g].lowestSlot < lo) lo = gens[g].lowestSlot;
    if (gens[g].highestSlot > hi) hi = gens[g].highestSlot;
    gens[g].lowestSlot = INT_MAX;
    gens[g].highestSlot = -1;
  }
  if (g_C.lowestFreed < lo) lo = g_C.lowestFreed;
  if (hi >= t.capacity) hi = t.capacity - 1;
  if (lo == INT_MAX || hi < 0 || lo > hi) return false;
  g_C.state = GC_STATE_PACKING;
  g_C.cursor = lo;
  g_C.packDst = lo;
  g_C.packHi = hi;
  g_C.promoteBelow = m - 1;
  // New objects go above the pack range until it is done (see SlotFenced).
  t.rangeCount = 0;
  if (hi + 1 < t.capacity) PushRange(hi + 1, t.capacity - 1);
  t.lowestFree = hi + 1 < t.capacity ? hi + 1 : 0;
  return true;
}

// Promotes and moves live objects down, from the cursor to the end of the pack
// range. Objects made meanwhile sit below the cursor or above the range, never
// in what is left of it. True when done.
void EndPack() {
  ObjectTable& t = g_Table;
  const int32_t dst = g_C.packDst;
  t.rangeCount = 0;
  if (dst < t.capacity) PushRange(dst, t.capacity - 1);
  t.lowestFree = dst < t.capacity ? dst : 0;
  g_C.packHi = -1;
}

bool PackStep(Slice& slice) {
  ObjectTable& t = g_Table;
  while (g_C.cursor <= g_C.packHi) {
    int32_t s = g_C.cursor;
    const uint32_t used = t.usedBits[s >> 5] >> (s & 31);
    if (used == 0) {
      g_C.cursor = ((s >> 5) + 1) << 5;
      continue;
    }
    s += __builtin_ctz(used);
    if (s > g_C.packHi) break;
    g_C.cursor = s + 1;
    QkObjectBase* o = t.objects[s];
    if (o == nullptr) continue;
    if (o->m_generation < g_C.promoteBelow) ++o->m_generation;
    int32_t dst = g_C.packDst;
    while (dst < s && t.objects[dst] != nullptr) ++dst;
    if (dst < s) {
      t.objects[dst] = o;
      BitSet(t.usedBits, dst);
      t.objects[s] = nullptr;
      BitClear(t.usedBits, s);
      o->m_tableSlot = dst;
    } else {
      dst = s;
    }
    GCGeneration::NoteSlot(o->m_generation, dst);
    g_C.packDst = dst + 1;
    if (slice.Spent() && g_C.cursor <= g_C.packHi) return false;
  }
  EndPack();
  return true;
}

// Sweeping and packing for one call; true when the cycle's end is done.
bool SweepStep(GCGeneration& rec, Slice& slice) {
  if (g_C.state == GC_STATE_SWEEPING && g_C.phase == PHASE_DISPOSE) {
    // The first collection that finds an object dead calls its method and frees
    // nothing; a later one frees it. Every call comes before any free: a dispose
    // method may read the other dead objects.
    const bool done = ForEachDead(slice, [&](QkObjectBase* o) {
      if ((o->m_flags & OBJECT_FLAG_DISPOSED) == 0) {
        RValue* method = o->FindDisposeMethod();
        if (method != nullptr && !RValue_IsUnset(method)) {
          o->m_flags |= OBJECT_FLAG_DISPOSED;
          g_C.anyDisposed = true;
          CallDispose(o, method, &g_C.disposeError);
        }
      }
      return !slice.Spent();
    });
    if (!done) return false;
    if (g_C.anyDisposed) {
      g_C.state = GC_STATE_DISPOSED;
      g_C.sweepFirst = g_C.sweepEnd = 0;
      return true;
    }
    g_C.phase = PHASE_FREE;
    g_C.cursor = g_C.sweepFirst;
  }
  if (g_C.state == GC_STATE_SWEEPING && g_C.phase == PHASE_FREE) {
    if (!ForEachDead(slice, [&](QkObjectBase* o) {
          FreeDead(o, rec);
          return !slice.Spent();
        })) {
      return false;
    }
    if (g_C.handOver) FeedThread(slice);
    g_C.phase = g_C.deadHolders > 0 ? PHASE_ARRAY_ELEMENTS : -1;
    g_C.cursor = g_C.sweepFirst;
  }
  if (g_C.state == GC_STATE_SWEEPING && g_C.phase == PHASE_ARRAY_ELEMENTS) {
    // Only dead array holders are left: first the elements of them all, a
    // chunk at a time from the end (a long array takes several slices; nothing
    // touches a dead array meanwhile).
    if (!ForEachDead(slice, [&](QkObjectBase* o) {
          if (o->m_objectKind != OBJECT_KIND_ARRAY) return true;
          ArrayRef* array = static_cast<GCArrayThing*>(o)->m_array;
          if (array == nullptr) return !slice.Spent();
          for (;;) {
            const int32_t end = array->length;
            const int32_t from = end > kScanChunk ? end - kScanChunk : 0;
            for (int32_t e = from; e < end; ++e) {
              RValue_Free(&array->items[e]);
              RValue_SetUndefined(&array->items[e]);
            }
            array->length = from;
            const bool spent = slice.Spent(1 + (end - from) / 16);
            if (from == 0) return !spent;
            if (spent) {
              g_C.cursor = o->m_tableSlot;  // this holder again next time
              return false;
            }
          }
        })) {
      return false;
    }
    g_C.phase = PHASE_ARRAY_HOLDERS;
    g_C.cursor = g_C.sweepFirst;
  }
  if (g_C.state == GC_STATE_SWEEPING && g_C.phase == PHASE_ARRAY_HOLDERS) {
    if (!ForEachDead(slice, [&](QkObjectBase* o) {
          o->Release(false);
          return !slice.Spent();
        })) {
      return false;
    }
  }
  if (g_C.state == GC_STATE_SWEEPING && !BeginPack(g_C.cycleGeneration)) return true;
  return PackStep(slice);
}

// The per-call budget (us) and where the call starts in the frame.
int64_t CallBudget(int64_t start) {
  int64_t budget = g_GCSettings.timeBudget;
  if (budget < 0) {
    const double fps = g_GameTimer.GetTargetFPS();
    // The most negative budget has no positive counterpart: the largest floor stands for it.
    const int64_t floor = budget == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -budget;
    if (g_GameTimer.GetFixedStep() && fps > 0 && g_C.frameStart > 0) {
      int64_t left = g_C.frameStart + int64_t(1000000.0 / fps) - start;
      if (g_C.previousAfterCollection > 0) left -= g_C.previousAfterCollection;
      left -= g_GCSettings.adaptiveMargin;
      budget = left > floor ? left : floor;
    } else {
      budget = floor;
    }
  }
  g_C.collectionStartOffset = g_C.frameStart > 0 ? start - g_C.frameStart : 0;
  // A budget of more than an age ends nothing sooner, and the deadline start + budget must fit.
  return std::min<int64_t>(budget, INT64_MAX / 4);
}

// Work owed for the objects registered since the last call.
void UpdateQuota() {
  const int32_t registered = g_Table.count;
  if (g_C.previousObjectCount != -1) {
    int32_t growth = registered - g_C.previousObjectCount;
    if (growth < 0) growth = 0;
    g_C.quota = growth * g_GCSettings.quotaFactor * g_GCSettings.quotaSmoothing +
                (1.0 - g_GCSettings.quotaSmoothing) * g_C.quota;
  } else {
    g_C.quota = 0.0;
  }
  g_C.previousObjectCount = registered;
}

// The least work of a call: the marking quota, and never less than what the
// objects registered since the previous call owe, plus what earlier calls of
// the cycle left unpaid.
int64_t CallQuota() {
  const int64_t made = g_C.registrations - g_C.lastRegistrations;
  g_C.lastRegistrations = g_C.registrations;
  const int64_t owed = int64_t(double(made) * g_GCSettings.allocationWorkFactor);
  return (owed > int64_t(g_C.quota) ? owed : int64_t(g_C.quota)) + g_C.debt;
}

// How much of the garbage the bound allows the table holds, in
// 1/kPressureOver: at kPressureOver or above it is at the bound.
constexpr int64_t kPressureOver = 1024;

// The garbage over the allowed garbage, of the live level, bound and amount in use.
int64_t Pressure(int64_t live, int64_t bound, int64_t used) {
  if (bound == INT64_MAX) return 0;
  const int64_t garbage = used - live;
  if (garbage <= 0) return 0;
  if (bound <= live) return kPressureOver;
  const int64_t allowed = bound - live;
  return garbage >= allowed ? kPressureOver : int64_t(double(garbage) * kPressureOver / double(allowed));
}

int64_t BytePressure() { return Pressure(g_C.liveBytes, ByteBound(), BytesHeld()); }

// The pressure a call works under: the garbage in objects, or kPressureOver
// once the bytes held pass their bound. Short of it the bytes stretch no pause:
// their own garbage (long arrays, few objects) owes little work as it is made,
// so a longer limit would not end its cycle sooner, while a frame's many small
// structs reach half of it in an ordinary old cycle and would stretch every
// pause there, past the millisecond a collection should stay under.
int64_t HeapPressure() {
  if (BytePressure() >= kPressureOver) return kPressureOver;
  return Pressure(g_C.liveEstimate, HeapBound(), int64_t(g_Table.count));
}

// When the quota stops: a pause stays under the pause limit (the rest is paid
// in the next calls, so a long old-generation cycle spreads over frames by
// time) while the unpaid work is at most a unit per registered object. Past
// that the limit stretches with the unpaid work, up to twice as long at two
// units an object; beyond that a call pays it all. Garbage made faster than
// the limit lets the collector keep up so grows no further than that.
// The garbage bound in objects also rules it: past half the garbage it allows
// the limit stretches, up to seven times as long at the bound, and past it
// (or past the bound in bytes) there is none. Calls that fall behind catch up on the way there, a little longer each
// rather than one call paying a whole cycle.
int64_t QuotaLimit(int64_t start, int64_t deadline, int64_t pressure) {
  int64_t limit = g_GCSettings.pauseLimit;
  const int64_t objects = g_Table.count > 0 ? int64_t(g_Table.count) : 1;
  if (limit < 0 || g_C.debt > 2 * objects || pressure >= kPressureOver) return INT64_MAX;
  if (g_C.debt > objects) limit = int64_t(double(limit) * double(g_C.debt) / double(objects));
  constexpr int64_t kStretchFrom = kPressureOver / 2;
  if (pressure > kStretchFrom) limit += limit * 12 * (pressure - kStretchFrom) / kPressureOver;
  return start + limit > deadline ? start + limit : deadline;
}

// ---- Long holders marked in slices ---------------------------------------------
// An array's elements (and the values of other holders whose kind says how, and
// large variable maps) are looked at from the first up, a chunk at a time under the slice's budget,
// so that one long holder never takes a whole pause. Between chunks the game
// runs: stores into the holder pass the barrier (the holder is already marked,
// so the stored object is queued), and code that moves values within it calls
// GC_ValuesMoving first.

// Looks at the next chunks of the holder being scanned; false when the slice
// ran out with values left.
bool ScanValueSlice(Slice& slice) {
  while (g_C.scanHolder != nullptr) {
    QkObjectBase* holder = g_C.scanHolder;
    int32_t looked = 0;
    bool done = true;
    if (g_C.scanVariables) {
      const VariableMap* map = holder->m_variables;
      int32_t from = g_C.scanNext;
      if (map != g_C.scanMap) {
        // The map was replaced (its values went with it): the new one from the start.
        g_C.scanMap = map;
        g_GCSlicedMap = map;
        from = 0;
      }
      const int32_t count = map != nullptr ? map->capacity : 0;
      const int32_t end = count - from > kScanChunk ? from + kScanChunk : count;
      for (int32_t i = from; i < end; ++i) {
        if (map->entries[i].hash != 0) GC_MarkValue(map->entries[i].slot, holder);
      }
      looked = end - from;
      g_C.scanNext = end;
      done = end >= count;
    } else {
      int32_t next = g_C.scanNext;
      looked = MarkValueRange(holder, g_C.scanNext, kScanChunk, &next, &done);
      if (looked < 0) {
        looked = 0;
        done = true;
      }
      g_C.scanNext = next;
    }
    if (done) EndValueScan();
    // The same cost the holder's single step had: a unit per 16 values.
    if (slice.Spent(1 + looked / 16) && g_C.scanHolder != nullptr) return false;
  }
  return true;
}

// Marks a holder itself and starts looking at its values; false when its kind
// is not marked in slices (its own Mark then does the whole of it).
bool BeginValueScan(QkObjectBase* holder) {
  int32_t next = 0;
  bool done = true;
  // Nothing marked with no work: only whether the kind is marked in slices.
  if (MarkValueRange(holder, 0, 0, &next, &done) < 0) return false;
  if (!holder->QkObjectBase::Mark(g_Table.markBits, g_Table.capacity)) return true;
  if (done) return true;
  g_C.scanHolder = holder;
  g_C.scanNext = 0;
  g_GCSlicedHolder = holder;
  return true;
}

// Marking takes the queue in order: the objects a few entries ahead are fetched
// into the cache in stages (the object, then its variable map, then the map's
// entries), so that marking them does not wait on memory one object at a time.
inline QkObjectBase* QueuedAhead(int32_t position) {
  return position < g_C.queueCount ? g_C.queue[position].object : nullptr;
}

inline void FetchQueued(int32_t position) {
  if (QkObjectBase* o = QueuedAhead(position + 3 * kFetchAhead)) {
    __builtin_prefetch(o);
    __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
  }
  if (QkObjectBase* o = QueuedAhead(position + 2 * kFetchAhead); o != nullptr && o->m_variables != nullptr) {
    __builtin_prefetch(o->m_variables);
  }
  if (QkObjectBase* o = QueuedAhead(position + kFetchAhead); o != nullptr && o->m_variables != nullptr) {
    const VariableMap* map = o->m_variables;
    __builtin_prefetch(map->entries);
    if (map->capacity > 4) __builtin_prefetch(reinterpret_cast<const char*>(map->entries) + 64);
  }
}

// The core of a collection step (see GC_Collect).
void MarkAndSweep(int32_t m, int32_t counter, bool full) {
  ObjectTable& t = g_Table;
  const int64_t start = Now();
  EnsureMarkBits(g_C.state != GC_STATE_IDLE);

  if (g_C.state == GC_STATE_IDLE) {
    g_C.cycleForLost = g_C.rememberedLost;
    if (g_C.rememberedLost) {
      m = GC_GENERATION_COUNT - 1;
      g_C.planned = m;
      g_C.rememberedLost = false;
    }
    if (m > 4) return;
    g_C.cycleGeneration = m;
    ++g_GCEpoch;
    GCGeneration& rec = g_GCGenerations[m];
    rec.previousTraversalTime = rec.traversalTime;
    rec.traversalTime = 0;
    rec.objectsCollected = 0;
    int32_t first = INT_MAX;
    int32_t last = -1;
    for (int32_t g = 0; g <= m; ++g) {
      if (g_GCGenerations[g].lowestSlot < first) first = g_GCGenerations[g].lowestSlot;
      if (g_GCGenerations[g].highestSlot > last) last = g_GCGenerations[g].highestSlot;
    }
    if (last >= t.capacity) last = t.capacity - 1;
    g_C.sweepFirst = first == INT_MAX ? 0 : first;
    g_C.sweepEnd = last < 0 ? 0 : last + 1;
    ClearQueue();
    g_C.state = GC_STATE_MARKING;
    g_C.cycleRegistrations = g_C.registrations;
    g_GCMarkedCount = 0;
    g_GCCycleOldestGeneration = m;
    g_C.slices = 0;
    int32_t age = 0;
    rec.remembered->ForEach([&](QkObjectBase* o) {
      GC_QueueMark(o, true);
      if (o->m_generation == m) {
        int32_t a = int32_t(g_GCEpoch - o->m_creationEpoch);
        if (a > age) age = a;
      }
    });
    g_C.noteAge = age;
  } else {
    m = g_C.cycleGeneration;
  }
  GCGeneration& rec = g_GCGenerations[m];
  const int64_t pressure = HeapPressure();
  // Past the garbage bound the cycle ends in this call.
  const int64_t budget = pressure < kPressureOver ? CallBudget(start) : INT64_MAX / 4;
  UpdateQuota();
  const int32_t interval = g_GCSettings.clockCheckInterval > 0 ? g_GCSettings.clockCheckInterval : 32;
  Slice slice{start + budget, CallQuota(), interval, full, QuotaLimit(start, start + budget, pressure)};
  auto pause = [&]() {
    g_C.debt = slice.units < slice.quota ? slice.quota - slice.units : 0;
    const int64_t spent = Now() - start;
    rec.traversalTime += spent;
    g_C.lastSliceTime = spent;
    ++g_C.slices;
  };
  if (!full && !FeedThread(slice)) {
    pause();
    return;
  }

  if (g_C.state == GC_STATE_MARKING) {
    AddRootsAndQueue(rec);
    const bool hadWork = g_C.queuePosition < g_C.queueCount || g_C.scanHolder != nullptr;
    for (;;) {
      if (!ScanValueSlice(slice)) {
        pause();
        return;
      }
      if (g_C.queuePosition >= g_C.queueCount) break;
      FetchQueued(g_C.queuePosition);
      MarkEntry e = g_C.queue[g_C.queuePosition++];
      if (e.object != nullptr) {
        if (e.isValue) {
          g_C.queue[g_C.queuePosition - 1].object = nullptr;
          e.object->m_flags &= ~OBJECT_FLAG_QUEUED;
          g_GCMarkForced = false;
          e.object->Mark(t.markBits, t.capacity);
        } else {
          // A long holder's values follow in chunks (ScanValueSlice).
          e.object->m_flags &= ~OBJECT_FLAG_QUEUED;
          g_GCMarkForced = e.forced;
          if (!BeginValueScan(e.object)) {
            g_C.inMarkLoop = true;
            e.object->Mark(t.markBits, t.capacity);
            g_C.inMarkLoop = false;
          }
          g_GCMarkForced = false;
        }
      }
      if (slice.Spent() && g_C.queuePosition < g_C.queueCount) {
        pause();
        return;
      }
    }
    if (g_C.queuePosition == g_C.queueCount) g_C.queuePosition = g_C.queueCount = 0;

    // A long cycle sweeps in the next tick when this tick's budget could not cover it.
    if (!full && hadWork && g_C.slices > 0 && budget < rec.previousTraversalTime - rec.traversalTime) {
      pause();
      return;
    }

    // The sweep does not wait for a GC thread still busy with the previous
    // batch (garbage would pile up for as long as the thread lags): its frees
    // queue behind that batch. A full collection frees here and now, after
    // whatever was queued for the thread.
    // Past the bound in bytes the garbage goes here and now too: the memory
    // is back in this call, and the live level read at the cycle's end holds
    // none of it.
    const bool freeHere = full || BytePressure() >= kPressureOver;
    if (freeHere) GC_DrainThread();
    g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested;
    g_GCCycleOldestGeneration = 5;
    BeginSweep(freeHere);
  }

  const bool sweptAll = SweepStep(rec, slice);
  if (!sweptAll) {
    pause();
    return;
  }
  if (g_C.state == GC_STATE_DISPOSED) {
    rec.traversalTime += Now() - start;
    std::exception_ptr error = g_C.disposeError;
    g_C.disposeError = nullptr;
    if (error) std::rethrow_exception(error);
    return;
  }
  const int64_t spent = Now() - start;
  g_C.lastSliceTime = spent;
  g_C.debt = 0;
  FinishStatistics(m, counter, spent);
}

// One call of MarkAndSweep over the planned generation, then the bookkeeping of
// a finished cycle and the planner.
void RunStep(bool full) {
  g_C.inCollection = true;
  try {
    MarkAndSweep(g_C.planned, g_C.counter, full);
  } catch (...) {
    g_C.inCollection = false;
    if (g_C.state == GC_STATE_DISPOSED) {
      g_C.lastCollected = g_C.planned;
      ++g_C.counter;
      g_C.state = GC_STATE_IDLE;
    }
    throw;
  }
  g_C.inCollection = false;
  if (g_C.state == GC_STATE_DISPOSED) {
    g_C.lastCollected = g_C.planned;
    ++g_C.counter;
    g_C.state = GC_STATE_IDLE;
    return;
  }
  if (g_C.state != GC_STATE_IDLE || !g_C.completed) return;

  // Planner: which generations the next collection covers.
  const int32_t planned = g_C.planned > 4 ? 4 : g_C.planned;
  g_C.lastCollected = planned;
  GCGeneration& rec = g_GCGenerations[planned];
  const GCSettings& s = g_GCSettings;
  if (rec.objectsTouched <= s.touchedLimit && rec.traversalTime <= s.timeLimit) {
    g_C.planned = 0;
  } else {
    bool promote = false;
    const double touched = rec.objectsTouched;
    const double collected = rec.objectsCollected;
    const double baseline = double(rec.baselineTouched) - double(rec.baselineCollected);
    const double growth = baseline > 0 ? (touched - collected) / baseline : 0.0;
    if (growth > s.growthLimit) {
      promote = true;
    } else if (planned <= 2 && touched > 0) {
      const double share = collected / touched;
      if (rec.decayRatio == 0.0f || (share < s.collectedShareLimit && share / rec.decayRatio < s.decayLimit)) {
        promote = true;
      }
      // The ratio decays at every such collection: steady young collections
      // widen one in the end, and the older collection refreshes the baseline.
      if (rec.decayRatio > 0.0f) rec.decayRatio = float(rec.decayRatio * s.decayFactor);
    }
    if (!promote && (planned == 1 || planned == 2)) {
      const int64_t younger = g_GCGenerations[planned - 1].traversalTime;
      if (younger > 0 && double(rec.traversalTime) / double(younger) > s.olderTimeRatio) promote = true;
    }
    if (promote) {
      g_C.planned = planned + 1;
      if (g_C.planned > 3) {
        g_C.planned = 3;
        g_GCGenerations[3].baselineTouched = g_GCGenerations[3].objectsTouched;
      }
    } else {
      g_C.planned = 0;
    }
  }
  // Still past the garbage bound: what is left is the older generations'.
  if (g_C.planned < 3 && (int64_t(g_Table.count) > HeapBound() || PastByteBound())) g_C.planned = 3;
  ++g_C.counter;
}

// A cycle whose end is under way is finished before anything that needs the
// collector at rest: its frees and moves cannot be abandoned halfway.
void FinishPendingEnd() {
  if (g_C.state != GC_STATE_SWEEPING && g_C.state != GC_STATE_PACKING) return;
  const int32_t wanted = g_C.planned;
  g_C.planned = g_C.cycleGeneration;
  RunStep(true);
  g_C.planned = wanted;
  g_C.completed = false;
}

void Collect(int n) {
  EnsureTable();
  EnsureGenerations();
  g_C.completed = false;
  if (!g_C.requested && !g_GCSettings.collectEveryTick) return;
  bool full = false;
  if (n >= 0 || g_C.requested) {
    FinishPendingEnd();
    if (g_C.state == GC_STATE_MARKING) {
      // Abandoned: the next cycle starts with a new epoch and an empty queue.
      EndValueScan();
      g_C.state = GC_STATE_IDLE;
      if (g_C.cycleForLost) g_C.rememberedLost = true;
      g_GCCycleOldestGeneration = 5;
    }
    g_C.requested = false;
    full = true;
  }
  if (n >= 0) {
    g_C.planned = n;
  } else {
    int32_t hinted = g_GCDroppedRefHint + 1;
    if (hinted > 3) hinted = 3;
    if (hinted > g_C.planned) g_C.planned = hinted;
    g_GCDroppedRefHint = -1;
  }
  for (int32_t g = 0; g < g_C.planned && g < GC_GENERATION_COUNT; ++g) {
    ObjectSet* set = g_GCGenerations[g].remembered;
    if (set->capacity >= 17 && set->capacity > 16 * set->used) set->Compact(16);
  }
  RunStep(full);
}

// Stress mode: a full collection before every registration, cycling through the
// generations so partial collections and their remembered sets are exercised.
void StressCollect() {
  if (g_C.inCollection) return;
  const int n = int(g_C.stressCounter++ % GC_GENERATION_COUNT);
  const bool every = g_GCSettings.collectEveryTick;
  g_GCSettings.collectEveryTick = true;
  Collect(n);
  g_GCSettings.collectEveryTick = every;
}

bool StressFromEnvironment() {
  const char* v = std::getenv("ORVOLITH_GC_STRESS");
  return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace

// ---- Owner stack ----------------------------------------------------------------------------------

bool GC_PushOwner(QkObjectBase* object) {
  if (!GrowArray(&g_OwnerStack, &g_OwnerCapacity, g_OwnerCount + 1)) return false;
  g_OwnerStack[g_OwnerCount++] = object;
  return true;
}

void GC_PopOwners(int n) {
  g_OwnerCount -= n;
  if (g_OwnerCount < 0) g_OwnerCount = 0;
}

QkObjectBase* GC_TopOwner() { return g_OwnerCount > 0 ? g_OwnerStack[g_OwnerCount - 1] : nullptr; }

int GC_OwnerCount() { return g_OwnerCount; }

// ---- Barrier ----------------------------------------------------------------------------------------

void GC_WriteBarrier(QkObjectBase* container, QkObjectBase* stored) {
  if (g_ThreadChecks) {
    Thread_CheckMainThread(
        "You are copying a struct/array to another struct/array or a data structure on a thread");
  }
  if (container == nullptr || stored == nullptr) return;
  bool queued = false;
  if (g_C.state == GC_STATE_MARKING) queued = BarrierGuard(container, stored);
  const int32_t a = Gen(container);
  const int32_t b = Gen(stored);
  if (a <= b) return;
  EnsureGenerations();
  stored->m_flags |= OBJECT_FLAG_REMEMBERED;
  Remember(g_GCGenerations[ClampGeneration(b)].remembered, stored);
  if (!queued && g_C.state == GC_STATE_MARKING) BarrierGuard(container, stored);
  container->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
  for (int32_t g = b + 1; g < a && g < GC_GENERATION_COUNT; ++g) Remember(g_GCGenerations[g].remembered, container);
}

void GC_NoteDroppedRef(QkObjectBase* object) {
  if (object != nullptr && Gen(object) > g_GCDroppedRefHint) g_GCDroppedRefHint = Gen(object);
}

int32_t GC_AllocGeneration() { return g_GCAllocGeneration; }

void GC_ForgetRemembered(QkObjectBase* object) {
  if (object == nullptr) return;
  EnsureGenerations();
  // Every set, not only 0..its generation: an object whose generation was changed
  // by hand must not leave an entry behind that outlives it.
  for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) g_GCGenerations[g].remembered->Remove(object);
  object->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
}

// ---- Object table -----------------------------------------------------------------------------------

int32_t GCObjectTable_Add(QkObjectBase* object) {
  if (g_ThreadChecks) {
    Thread_CheckMainThread(
        "You are allocating a struct/array on a thread - this can also be caused by putting an object\\array "
        "into a data structure (i.e. a ds_map) on a thread");
  }
  if (g_GCSettings.stress) StressCollect();
  EnsureTable();
  EnsureGenerations();
  ObjectTable& t = g_Table;
  auto grow = [&]() {
    const int32_t old = t.capacity;
    const int32_t grown = (old * 3 + 3) / 2;
    if (!ResizeTable(grown)) return false;
    PushRange(old, grown - 1);
    return true;
  };
  if (t.count == t.capacity && !grow()) return -1;
  int32_t slot = -1;
  while (t.rangeCount > 0) {
    FreeRange& r = t.ranges[t.rangeCount - 1];
    const int32_t candidate = r.first++;
    if (r.first > r.last) --t.rangeCount;
    if (candidate >= 0 && candidate < t.capacity && !BitTest(t.usedBits, candidate) && !SlotFenced(candidate)) {
      slot = candidate;
      break;
    }
  }
  if (slot < 0) {
    int32_t i = t.lowestFree < t.capacity && t.lowestFree >= 0 ? t.lowestFree : 0;
    if (g_C.state == GC_STATE_PACKING) {
      // Only above the pack range: the search neither wraps into it nor rescans it.
      for (i = i > g_C.packHi ? i : g_C.packHi + 1; i < t.capacity; ++i) {
        if (!BitTest(t.usedBits, i)) {
          slot = i;
          break;
        }
      }
    } else {
      for (int32_t tries = 0; tries < t.capacity; ++tries) {
        if (!BitTest(t.usedBits, i)) {
          slot = i;
          break;
        }
        i = i + 1 == t.capacity ? 0 : i + 1;
      }
    }
    // Every free slot is in the pack range: the table grows instead.
    if (slot < 0 && grow()) {
      FreeRange& r = t.ranges[t.rangeCount - 1];
      slot = r.first++;
      if (r.first > r.last) --t.rangeCount;
    }
    if (slot < 0) return -1;
  }
  t.objects[slot] = object;
  t.lowestFree = slot;
  ++g_C.registrations;
  BitSet(t.usedBits, slot);
  ++t.count;
  // Callers note the slot for the generation they give; the allocation generation
  // is noted here as well so no registered object falls outside every sweep range.
  GCGeneration::NoteSlot(g_GCAllocGeneration, slot);
  return slot;
}

void GCObjectTable_Remove(QkObjectBase* object) {
  if (object == nullptr) return;
  ObjectTable& t = g_Table;
  const int32_t slot = object->m_tableSlot;
  if (slot < 0 || slot >= t.capacity || t.objects[slot] != object) return;
  TableClearSlot(slot);
  if (object == g_C.scanHolder) EndValueScan();
  if (object->m_flags & OBJECT_FLAG_QUEUED) {
    for (int32_t i = g_C.queuePosition; i < g_C.queueCount; ++i) {
      if (g_C.queue[i].object == object) g_C.queue[i].object = nullptr;
    }
    object->m_flags &= ~OBJECT_FLAG_QUEUED;
  }
  if (object->m_flags & OBJECT_FLAG_REMEMBERED) GC_ForgetRemembered(object);
}

QkObjectBase* GCObjectTable_Get(int32_t slot) {
  return slot >= 0 && slot < g_Table.capacity ? g_Table.objects[slot] : nullptr;
}

int32_t GCObjectTable_Count() { return g_Table.count; }

int32_t GCObjectTable_Capacity() { return g_Table.capacity; }

int32_t GCObjectTable_FreeRangeCapacity() { return g_Table.rangeCapacity; }

bool GCObjectTable_Contains(const QkObjectBase* object) {
  if (object == nullptr) return false;
  for (int32_t i = 0; i < g_Table.capacity; ++i) {
    if (g_Table.objects[i] == object) return true;
  }
  return false;
}

void GCGeneration::NoteSlot(int32_t generation, int32_t slot) {
  if (slot < 0) return;
  GCGeneration& g = g_GCGenerations[ClampGeneration(generation)];
  if (slot < g.lowestSlot) g.lowestSlot = slot;
  if (slot > g.highestSlot) g.highestSlot = slot;
}

void GCGeneration_NoteSlot(int32_t generation, int32_t slot) {
  EnsureGenerations();
  GCGeneration::NoteSlot(generation, slot);
}

// ---- Marking ------------------------------------------------------------------------------------------

void GC_QueueMark(QkObjectBase* object, bool forced) {
  if (object == nullptr) return;
  if ((object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markEpoch == g_GCEpoch) return;
  if (!forced && object->m_generation > g_GCCycleOldestGeneration) return;
  AppendQueue(object, false, forced);
}

void GC_MarkValue(const RValue* value, QkObjectBase*) {
  QkObjectBase* o = ValueObject(value);
  if (o == nullptr) return;
  if ((o->m_flags & OBJECT_FLAG_QUEUED) || o->m_markEpoch == g_GCEpoch) return;
  if (o->m_generation > g_GCCycleOldestGeneration) return;
  AppendQueue(o, false, false);
}

void GC_MarkValueThisOnly(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj != nullptr) {
    value->obj->MarkThisOnly(g_Table.markBits, g_Table.markWords * 32 < g_Table.capacity ? g_Table.markWords * 32
                                                                                         : g_Table.capacity);
  }
}

void GC_GatherValueObject(const RValue* value, QkObjectBase*** list, int32_t* count, int32_t* capacity) {
  const uint32_t kind = RValue_Kind(value);
  if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || value->obj == nullptr) return;
  if (!GrowArray(list, capacity, *count + 1)) return;
  (*list)[(*count)++] = value->obj;
}

void GC_ValuesMovingSlow(const void* holder, int32_t first, int32_t count, int32_t to) {
  QkObjectBase* scanned = g_C.scanHolder;
  if (scanned == nullptr || scanned != holder || g_C.scanVariables) return;
  // Only a value not looked at yet that lands below the scan position could be
  // missed; it is queued now.
  const int32_t lo = first > g_C.scanNext ? first : g_C.scanNext;
  int64_t hi = int64_t(first) + count;
  if (to >= 0) {
    if (to >= first) return;
    const int64_t crossing = int64_t(g_C.scanNext) + (first - to);
    if (crossing < hi) hi = crossing;
  }
  if (hi <= lo) return;
  int32_t next = 0;
  bool done = false;
  MarkValueRange(scanned, lo, int32_t(hi - lo), &next, &done);
}

void GC_VariableMapChangingSlow(const VariableMap* map, bool destroyed) {
  QkObjectBase* scanned = g_C.scanHolder;
  if (scanned == nullptr || !g_C.scanVariables || g_C.scanMap != map) return;
  if (destroyed) {
    // Its values go with it; whatever map the object has next is looked at whole.
    g_C.scanMap = nullptr;
    g_GCSlicedMap = nullptr;
    g_C.scanNext = 0;
    return;
  }
  // Entries about to be moved: the ones not looked at yet are queued now.
  for (int32_t i = g_C.scanNext; i < map->capacity; ++i) {
    if (map->entries[i].hash != 0) GC_MarkValue(map->entries[i].slot, scanned);
  }
  EndValueScan();
}

bool GC_DeferVariables(QkObjectBase* object) {
  if (!g_C.inMarkLoop || g_C.scanHolder != nullptr || object->m_variables == nullptr ||
      object->m_variables->capacity <= GC_SLICED_MAP_CAPACITY) {
    return false;
  }
  g_C.scanHolder = object;
  g_C.scanNext = 0;
  g_C.scanVariables = true;
  g_C.scanMap = object->m_variables;
  g_GCSlicedMap = object->m_variables;
  return true;
}

void GC_SetSlicedKind(int32_t objectKind, GCSliceFn fn) {
  if (objectKind > OBJECT_KIND_ARRAY && objectKind < OBJECT_KIND_COUNT) g_SliceFns[objectKind] = fn;
}

void GC_AddRoot(QkObjectBase* object) {
  if (object == nullptr) return;
  EnsureGenerations();
  const int32_t m = g_C.cycleGeneration >= 0 && g_C.cycleGeneration < GC_GENERATION_COUNT ? g_C.cycleGeneration : 0;
  GCGeneration& rec = g_GCGenerations[m];
  if (!GrowArray(&rec.roots, &rec.rootCapacity, rec.rootCount + 1)) return;
  rec.roots[rec.rootCount++] = object;
}

// ---- Collection ---------------------------------------------------------------------------------------

void GC_Collect(int n) { Collect(n); }

void GC_DrainThread() {
  // Array holders a batch queued are deleted by one more pass.
  for (;;) {
    GC_WaitThread();
    GC_FlushDecRefList();
    if (GC_HandOverPending() == 0 && g_GCDeferredList.arrayCount == 0) break;
    GC_HandOver();
  }
}

void GC_CollectAllAndDispose() {
  if (g_GCHeadless) return;
  const bool every = g_GCSettings.collectEveryTick;
  g_GCSettings.collectEveryTick = true;
  GC_Collect(4);
  GC_DrainThread();
  g_GCSettings.collectEveryTick = every;
}

void GC_ResetGenerations() {
  FinishPendingEnd();
  GC_DrainThread();
  EnsureGenerations();
  g_C.planned = 0;
  g_C.counter = 0;
  g_C.liveEstimate = -1;
  g_C.liveBytes = -1;
  for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) ResetGenerationRecord(g_GCGenerations[i], i);
}

void GC_ReleaseRoots() {
  GC_DrainThread();
  if (g_GlobalObject != nullptr) GC_ForgetRemembered(g_GlobalObject);
  g_GlobalObject = nullptr;
  GCRootContainer_Forget();
  Struct_ResetPrototypes();
  Function_ResetPrototype();
  Instance_ResetPrototype();
}

void GC_BeginLoading() { g_GCAllocGeneration = 4; }

void GC_EndLoading(QkObjectBase* globalObject) {
  g_GCAllocGeneration = 0;
  EnsureGenerations();
  if (globalObject != nullptr) {
    constexpr int32_t oldest = GC_GENERATION_COUNT - 1;
    // The global object lives as long as the game, so it is filed with the
    // oldest generation and roots it. One made before the game started loading
    // (by an embedder) is younger: left there, a collection of its generation
    // would find nothing holding it and free it with every global. What it
    // already holds may be younger still, so it is remembered by every younger
    // generation too, as the write barrier files an old holder of young values.
    if (globalObject->m_generation < oldest) {
      globalObject->m_generation = oldest;
      GCGeneration::NoteSlot(oldest, globalObject->m_tableSlot);
      for (int32_t g = 0; g < oldest; ++g) Remember(g_GCGenerations[g].remembered, globalObject);
    }
    globalObject->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    Remember(g_GCGenerations[oldest].remembered, globalObject);
  }
  g_ThreadChecks = Thread_IsMainThread();
  if (StressFromEnvironment()) g_GCSettings.stress = true;
  // The game's data is all there is yet: the first live level in bytes.
  g_C.liveBytes = BytesHeld();
  GC_StartThread();
}

void GC_NoteFrameStart(int64_t startMicroseconds) { g_C.frameStart = startMicroseconds; }

void GC_NoteFrameEnd(int64_t endMicroseconds) {
  if (g_C.frameStart <= 0) return;
  g_C.frameEndOffset = endMicroseconds - g_C.frameStart;
  const int64_t after = g_C.frameEndOffset - g_C.collectionStartOffset - g_C.lastSliceTime;
  g_C.previousAfterCollection = after > 0 ? after : 0;
}

int32_t GC_State() { return g_C.state; }

bool GC_IsCondemned(const QkObjectBase* object) {
  if (g_C.state != GC_STATE_SWEEPING || object == nullptr) return false;
  const ObjectTable& t = g_Table;
  const int32_t slot = object->m_tableSlot;
  if (slot < g_C.sweepFirst || slot >= g_C.sweepEnd || slot >= t.capacity || t.objects[slot] != object) return false;
  return !BitTest(t.markBits, slot) && DiesThisCycle(object);
}

bool GC_CollectionCompleted() { return g_C.completed; }

int64_t GC_HeapBound() {
  const int64_t bound = HeapBound();
  return bound == INT64_MAX ? -1 : bound;
}

int64_t GC_BytesHeld() { return BytesHeld(); }

int64_t GC_ByteBound() {
  const int64_t bound = ByteBound();
  return bound == INT64_MAX ? -1 : bound;
}

// ---- Statistics and controls ----------------------------------------------------------------------------

void GC_GetStats(GCStats* stats) {
  *stats = GCStats{};
  if (g_C.anyCompleted && g_C.lastCollected >= 0 && g_C.lastCollected < GC_GENERATION_COUNT) {
    const GCGeneration& rec = g_GCGenerations[g_C.lastCollected];
    stats->objectsTouched = rec.objectsTouched;
    stats->objectsCollected = rec.objectsCollected;
    stats->traversalTime = rec.traversalTime;
  }
  stats->collectionTime = GC_ThreadWorkTime();
  stats->gcFrame = g_C.counter;
  stats->generationCollected = g_C.lastCollected;
  stats->numGenerations = GC_GENERATION_COUNT;
  for (int32_t i = 0; i < g_Table.capacity; ++i) {
    if (QkObjectBase* o = g_Table.objects[i]) ++stats->objectsInGeneration[ClampGeneration(Gen(o))];
  }
}

void GC_RequestCollection() {
  g_C.requested = true;
  g_C.planned = 3;
}

void GC_Enable(bool on) { g_GCSettings.collectEveryTick = on; }

bool GC_IsEnabled() { return g_GCSettings.collectEveryTick; }

void GC_SetTargetFrameTime(int64_t us) { g_GCSettings.timeBudget = us; }

int64_t GC_GetTargetFrameTime() { return g_GCSettings.timeBudget; }

void GC_RequestThreadUse(bool on) { g_GCSettings.useGCThreadRequested = on; }

