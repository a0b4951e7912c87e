// The generational, incremental mark-and-sweep collector of script objects.
//
// Every collected object is registered in one object table and belongs to one of
// five generations. Stores of object references into other objects pass the write
// barrier, which keeps per-generation remembered sets of the cross-generation
// references; a collection marks from the remembered set and the root list of the
// oldest generation it covers, sweeps the unmarked objects of the covered
// generations (calling their "@@Dispose@@" method once first), promotes the
// survivors and packs the table; marking, sweeping and packing each advance in
// slices under the per-call budget. Freeing is handed to the GC thread
// (gc_thread.h). The owner stack tells the barrier which object is being written.
//
// Including this header gives the whole collector API: containers and array
// holders (gc_containers.h), weak references (weak_ref.h), the GC thread and the
// deferred releases (gc_thread.h) and the scratch arena (scratch_arena.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/gc_containers.h"
#include "runtime/value/gc_thread.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/scratch_arena.h"
#include "runtime/value/weak_ref.h"

constexpr int32_t GC_GENERATION_COUNT = 5;

// GC epoch: 1 at start, + 1 when a collection cycle starts.
extern uint32_t g_GCEpoch;
// Highest generation of an object reference given up since the last collection; -1 none.
extern int32_t g_GCDroppedRefHint;
// The generation new objects join (4 while the game data loads, 0 otherwise).
extern int32_t g_GCAllocGeneration;
// Oldest generation of the cycle being marked; 5 outside marking (no filter).
extern int32_t g_GCCycleOldestGeneration;
// Whether the queue entry being marked was queued forced (cleared by Mark).
extern bool g_GCMarkForced;
// Objects marked in this cycle.
extern int32_t g_GCMarkedCount;

// Tunables.
struct GCSettings {
  int64_t timeBudget = 100;        // us per call; negative selects the adaptive budget
  int64_t adaptiveMargin = 2000;   // us kept free at the end of the frame
  int32_t clockCheckInterval = 32; // queue entries between clock reads (power of two)
  double quotaFactor = 3.0;
  double quotaSmoothing = 0.02;
  // Work units (mark entries, dead objects, packed objects) a call owes for each
  // object registered since the previous call, budget or not; above 1 so that
  // collections keep up with any allocation rate.
  double allocationWorkFactor = 3.0;
  // us: a call stops paying that work here (negative: never), carrying the rest
  // to the next calls; stretched while the rest is one to two units per
  // registered object, paid whole beyond. 200 us below the 1 ms a frame's
  // collection should stay under: the call's fixed costs, the work between two
  // clock reads and a loaded machine's slower memory come on top.
  int64_t pauseLimit = 800;
  // The bound on garbage: once the table holds more than the live estimate
  // (the survivors of the last collection of the old generations) times this,
  // plus the floor, a call runs its cycle to the end whatever the time, and
  // the next cycle covers the old generations. The pause limit stretches on
  // the way there (from half the allowed garbage up), so that
  // calls catch up before they must pay it all. Negative: no bound.
  double heapGrowthLimit = 5.0;
  int32_t heapGrowthFloor = 65536;  // objects
  // The same bound in bytes, for garbage that is a few objects holding many
  // values each (a loaded game's arrays): once the bytes held (GC_BytesHeld)
  // pass the live level (the bytes held when the last collection of the old
  // generations had freed its garbage itself) times this, plus the floor, a
  // call runs its cycle to the end whatever the time and frees what it found
  // itself, and the next cycle covers the old generations. Negative: no bound.
  double heapBytesGrowthLimit = 2.0;
  int64_t heapBytesGrowthFloor = int64_t(16) << 20;
  int32_t touchedLimit = 200;      // planner: a cheap collection touched at most this many
  int64_t timeLimit = 500;         // planner: ... and took at most this long (us)
  double growthLimit = 2.0;
  double collectedShareLimit = 4.0;
  double decayLimit = 0.5;
  double decayFactor = 1.1;
  double olderTimeRatio = 2.0;
  double threadSleepFactor = 0.7;
  double threadSleepSmoothing = 0.02;
  bool collectEveryTick = true;    // gc_enable; -headless turns it off
  bool useGCThread = true;         // frees on the GC thread
  bool useGCThreadRequested = true;  // takes effect at the end of a collection
  // Stress mode (tests): a full collection before every object registration. Also
  // switched on by the environment variable "ORVOLITH_GC_STRESS" (non-empty, not "0").
  bool stress = false;
};
extern GCSettings g_GCSettings;

// One generation's record.
struct GCGeneration {
  ObjectSet* remembered;      // treated as roots by this generation's collections
  QkObjectBase** roots;       // roots for one collection (cleared at each marking)
  int32_t rootCount;
  int32_t rootCapacity;
  int32_t number;
  int32_t lowestSlot;         // INT_MAX when none
  int32_t highestSlot;        // -1 when none
  int32_t lastCollection;     // collection counter when last the oldest collected; -1 never
  int32_t baselineTouched;
  int32_t baselineCollected;
  int32_t objectsTouched;
  int32_t objectsCollected;
  float decayRatio;
  int32_t baselineAge;
  int32_t age;
  int32_t plannedGeneration;
  int64_t traversalTime;      // us
  int64_t previousTraversalTime;

  // Widens the generation's slot range to include slot.
  static void NoteSlot(int32_t generation, int32_t slot);
};
extern GCGeneration g_GCGenerations[GC_GENERATION_COUNT];

// ---- Owner stack -----------------------------------------------------------
// The objects being written into, read by the write barrier. Entries are also
// roots of a collection that runs while they are pushed. false when the stack
// had no room (nothing was pushed).
bool GC_PushOwner(QkObjectBase* object);
void GC_PopOwners(int n);
QkObjectBase* GC_TopOwner();
int GC_OwnerCount();

// Pushes an owner for a scope that may raise a script error: the entry goes
// when the scope is left either way (a stale entry would stay a root and the
// barrier's owner for later stores).
// A push the stack had no room for pops nothing.
class GCOwnerScope {
 public:
  explicit GCOwnerScope(QkObjectBase* object) : m_pushed(GC_PushOwner(object)) {}
  ~GCOwnerScope() {
    if (m_pushed) GC_PopOwners(1);
  }
  GCOwnerScope(const GCOwnerScope&) = delete;
  GCOwnerScope& operator=(const GCOwnerScope&) = delete;

 private:
  bool m_pushed;
};

// ---- Barrier and hints -----------------------------------------------------
// Called for every store of a struct, method or array holder into another
// collected object. Nothing when either is null.
void GC_WriteBarrier(QkObjectBase* container, QkObjectBase* stored);
// Hint = max(hint, the object's generation); null is ignored.
void GC_NoteDroppedRef(QkObjectBase* object);
int32_t GC_AllocGeneration();
// Removes the object from every remembered set (before
// an object is released directly).
void GC_ForgetRemembered(QkObjectBase* object);

// ---- Object table ----------------------------------------------------------
// Registers the object and returns its slot; the caller stores it in the object.
int32_t GCObjectTable_Add(QkObjectBase* object);
// Clears the object's slot (nothing when it is not registered there). Also drops
// it from the mark queue and the remembered sets so no dangling entry is left.
void GCObjectTable_Remove(QkObjectBase* object);
QkObjectBase* GCObjectTable_Get(int32_t slot);
int32_t GCObjectTable_Count();
int32_t GCObjectTable_Capacity();
// Room in the list of free slot ranges (grown with the table, never by a sweep).
int32_t GCObjectTable_FreeRangeCapacity();
// Whether the pointer is a registered object (a scan; tests and checks).
bool GCObjectTable_Contains(const QkObjectBase* object);
void GCGeneration_NoteSlot(int32_t generation, int32_t slot);

// ---- Marking ---------------------------------------------------------------
void GC_QueueMark(QkObjectBase* object, bool forced);
// Queues a value's array holder, struct or accessor (unforced).
void GC_MarkValue(const RValue* value, QkObjectBase* from);
// QkObjectBase::MarkThisOnly on a value's struct or accessor.
void GC_MarkValueThisOnly(const RValue* value);
// Appends a value's struct or accessor to a growable pointer list.
void GC_GatherValueObject(const RValue* value, QkObjectBase*** list, int32_t* count, int32_t* capacity);
// Adds a root to the root list of the collection being marked (root providers).
void GC_AddRoot(QkObjectBase* object);
// Called at every marking step to add engine-held roots (the run loop's dummy
// instances while a room runs). Null for none.
extern void (*g_GCRootProvider)();

// ---- Collection ------------------------------------------------------------
// One collection step: n < 0 the per-tick slice, n >= 0 a full collection of
// generations 0..n.
void GC_Collect(int n);
// Unless headless: a full collection of every generation, then the GC thread's
// work waited for and the deferred releases flushed.
void GC_CollectAllAndDispose();
// Shutdown: empties and resets the five generation records.
void GC_ResetGenerations();
// Shutdown: forgets the global-variables object, the root container and the
// cached prototypes.
void GC_ReleaseRoots();

// Game-data loading: new objects start in generation 4 until the load ends; then
// the global-variables object joins generation 4's remembered set and the GC
// thread starts.
void GC_BeginLoading();
void GC_EndLoading(QkObjectBase* globalObject);

// Frame timing for the adaptive budget: the frame's start (us, Timing clock) and
// the offset of the frame's end, reported by the frame loop.
void GC_NoteFrameStart(int64_t startMicroseconds);
void GC_NoteFrameEnd(int64_t endMicroseconds);

// "-headless": GC_CollectAllAndDispose does nothing.
extern bool g_GCHeadless;

// Collection state. A cycle's end runs over several calls too: sweeping (dispose
// calls, then frees) and packing (promotion and table packing), each under the
// per-call budget. A full collection finishes a pending end first.
enum : int32_t {
  GC_STATE_IDLE = 0,
  GC_STATE_MARKING = 1,
  GC_STATE_DISPOSED = 2,
  GC_STATE_SWEEPING = 3,
  GC_STATE_PACKING = 4,
};
int32_t GC_State();
bool GC_CollectionCompleted();
// The most objects the table may hold before a call ends its cycle whatever
// the time (see GCSettings::heapGrowthLimit); -1 while there is no estimate
// of the live set yet or no bound.
int64_t GC_HeapBound();
// The most bytes objects and values may hold (GC_BytesHeld) before a call
// ends its cycle whatever the time (see GCSettings::heapBytesGrowthLimit); -1
// while there is no live level yet or no bound.
int64_t GC_ByteBound();
// What objects and values hold, live or garbage: the memory manager's bytes in
// use less what it keeps for reuse (free pool elements, pooled objects and
// their maps, free variable slots).
int64_t GC_BytesHeld();
// Whether the object is unreachable and waits to be freed by the sweep under way.
// Such an object must not be handed out again (weak references read undefined).
bool GC_IsCondemned(const QkObjectBase* object);

// ---- Statistics and script controls ----------------------------------------
struct GCStats {
  int32_t objectsTouched;
  int32_t objectsCollected;
  int64_t traversalTime;
  int64_t collectionTime;  // the GC thread's last work time
  int32_t gcFrame;         // collection counter
  int32_t generationCollected;
  int32_t numGenerations;  // 5
  int32_t objectsInGeneration[GC_GENERATION_COUNT];
};
void GC_GetStats(GCStats* stats);
// gc_collect: the next tick's collection runs full over generations 0..3.
void GC_RequestCollection();
// gc_enable / gc_is_enabled.
void GC_Enable(bool on);
bool GC_IsEnabled();
// gc_target_frame_time / gc_get_target_frame_time (us).
void GC_SetTargetFrameTime(int64_t us);
int64_t GC_GetTargetFrameTime();
// debug_event "MultithreadGCOn" / "MultithreadGCOff": applied at the end of a collection.
void GC_RequestThreadUse(bool on);
