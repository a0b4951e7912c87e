/*
 * Builds, binds, copies, deactivates and tears down the engine's instances, and keeps the id table
 * that finds them. Binding to an object sets flags, mask, sprite and list membership, either at
 * once (SetObjectIndex) or with the list move left for later (ChangeObject, then
 * RelinkObjectLists). Death has two stages: Retire takes the instance out of the engine's lists
 * and the table on the main thread, and the destructor afterwards only releases what the instance
 * owns, so the GC thread can run it. Variable lookups go through a per-instance slot cache that
 * must be emptied before the variables are freed.
 */
#include "runtime/value/instance.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "runtime/builtins/variable_builtins.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/run_state.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"

float g_GlobalDrawDepth = 0.0f;
// Made by the first InstanceTable() call and null again after Instance_DeleteAll, so code that
// must not create it tests the pointer first.
ChainedHashMap<CInstance>* g_InstanceTable = nullptr;

namespace {

QkObjectBase* g_InstancePrototype = nullptr;

ChainedHashMap<CInstance>& InstanceTable() {
  if (g_InstanceTable == nullptr) {
    g_InstanceTable = new ChainedHashMap<CInstance>();
    g_InstanceTable->Create(1024);
  }
  return *g_InstanceTable;
}

// Both list flags go up together, and the callers raise them only when an instance's flags really
// changed.
void RaiseListsChanged() {
  g_InstanceListsChanged[0] = true;
  g_InstanceListsChanged[1] = true;
}

}  // namespace

// Shared by all instances and made on first use. If the struct could not be made, null is returned
// and the next call tries again.
QkObjectBase* Instance_GetPrototype() {
  if (g_InstancePrototype == nullptr) {
    // A static struct (rooted) under the class name of instances.
    QkObjectBase* prototype = Struct_CreateStatic();
    if (prototype != nullptr) prototype->m_className = "[[Instance]]";
    g_InstancePrototype = prototype;
  }
  return g_InstancePrototype;
}

// Only the pointer is dropped. Instances already made keep the prototype they hold; the next
// Instance_GetPrototype makes a new one.
void Instance_ResetPrototype() { g_InstancePrototype = nullptr; }

// ---- Construction and teardown ------------------------------------------------------

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
    : QkObjectBase(0, VALUE_UNSET),
      i_slotcache{kSlotLayoutNone, 0, {}},
      i_eventstamp(g_EventPassCounter),
      i_flags(INSTANCE_FLAG_DRAWN_BY_SEQUENCE),
      i_objindex(objectIndex),
      i_object(nullptr),
      i_id(id),
      i_physicsobject(nullptr),
      i_skeleton(nullptr),
      i_maskskeleton(nullptr),
      i_sequenceinstance(nullptr),
      i_spriteindex(0),
      i_sequencepos(0),
      i_sequenceposprevious(0),
      i_sequencespeed(1),
      i_imageindex(0),
      i_imageindexdelta(0),
      i_imagespeed(1),
      i_imagescalex(1),
      i_imagescaley(1),
      i_imageangle(0),
      i_imagealpha(1),
      i_imageblend(0xFFFFFF),
      i_x(x),
      i_y(y),
      i_xstart(x),
      i_ystart(y),
      i_xprevious(x),
      i_yprevious(y),
      i_direction(0),
      i_speed(0),
      i_friction(0),
      i_gravitydir(270),
      i_gravity(0),
      i_hspeed(0),
      i_vspeed(0),
      i_bbox{0, 0, 0, 0},
      i_rollbackframe(-1),
      i_pathtimeline(nullptr),
      i_createcode(nullptr),
      i_precreatecode(nullptr),
      i_previousobject(nullptr),
      i_layerid(-1),
      i_maskindex(-1),
      i_mousestate(2),
      i_roomnext(nullptr),
      i_roomprev(nullptr),
      i_depth(0),
      i_lastframecount(-1) {
  m_objectKind = OBJECT_KIND_INSTANCE;
  // -1 is an alarm that is not set, the same value GetAlarm gives for an index out of range.
  for (int32_t& t : i_timer) t = -1;
  i_collisionnode.Detach();
  i_spatialnode.Detach();
  i_withnode.Detach();
  // Made before the instance registers anywhere: a raise there leaves nothing.
  m_prototype = Instance_GetPrototype();
  // From here the object table knows the instance. The slot number is kept because the destructor
  // uses it to tell whether there is still an entry to remove.
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  // Joining the object's lists and the spatial queue can raise (a list that
  // cannot grow, a sprite's skeleton): no destructor runs then, so the instance
  // leaves them here (its table entry goes with the base's destructor).
  struct Unwind {
    CInstance* instance;
    bool done = false;
    ~Unwind() {
      if (!done) instance->EngineTeardown();
    }
  } unwind{this};
  SetObjectIndex(objectIndex, addToObjectLists);
  unwind.done = true;
  i_x = i_xstart = i_xprevious = x;
  i_y = i_ystart = i_yprevious = y;
  i_id = id;
}

// Can run more than once: Retire calls it even on a retired instance. The physics object and the
// previous object are nulled as they go, and Retire nulls i_object, so a second pass does not
// leave the same lists twice.
void CInstance::EngineTeardown() {
  Instance_ForgetPending(this);
  if (i_physicsobject != nullptr) {
    CPhysicsObject::Destroy(i_physicsobject);
    i_physicsobject = nullptr;
  }
  RemoveFromSpatialIndex();
  // An instance whose object changed this frame is still listed under the old
  // object until the deferred pass: leave both so no list keeps a dead pointer.
  if (i_previousobject != nullptr) {
    i_previousobject->RemoveInstance(this);
    i_previousobject = nullptr;
  }
  if (i_object != nullptr) i_object->RemoveInstance(this);
  FreeMaskSkeleton();
  FreeSkeleton();
}

CInstance::~CInstance() {
  // Deleted directly (never retired): the teardown happens here, on the main
  // thread. A retired instance did all of it there already, which lets the
  // collector's thread free it without touching the engine's lists.
  if (!i_retired) Retire();
  // The collector cleared them before freeing it; deleted directly, no weak
  // reference may keep pointing here.
  if (m_weakRefCount > 0) QkObjectBase::ClearWeakRefs();
  // The path record and the extra slot array belong to the instance and are freed here. The
  // sequence instance is a collected object, so only the pointer is dropped. The slot array comes
  // from realloc and therefore goes back through free, not delete.
  delete i_pathtimeline;
  i_pathtimeline = nullptr;
  i_sequenceinstance = nullptr;
  std::free(i_slotextra);
  i_slotextra = nullptr;
  i_slotcache.extraCount = 0;
  if (m_tableSlot >= 0) {
    GCObjectTable_Remove(this);
    m_tableSlot = -1;
  }
}

// Ends the instance's life in the engine while its memory and variables stay, so references still
// held elsewhere can be followed until the collector frees it. Must run on the main thread, as it
// edits the object lists, the with list and the id table.
void CInstance::Retire() {
  EngineTeardown();
  if (i_retired) return;
  i_retired = true;
  i_flags |= INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYING;
  i_object = nullptr;
  if (i_withnode.list != nullptr) i_withnode.Unlink();
  // A table entry left behind would hand out an instance that is gone.
  if (g_InstanceTable != nullptr && g_InstanceTable->Remove(i_id, this) == nullptr) {
    g_InstanceTable->RemoveValue(this);  // the id changed after it was filed (instance_copy)
  }
}

// The sequence instance sits in a field of this class, which the base's Mark cannot know about.
// Without queuing it here it could be collected while the instance still points to it.
bool CInstance::Mark(uint32_t* markBits, int32_t bitCount) {
  bool marked = QkObjectBase::Mark(markBits, bitCount);
  if (marked && i_sequenceinstance != nullptr) {
    const GCOwnerScope owner(this);
    GC_QueueMark(i_sequenceinstance, false);
  }
  return marked;
}

// Immediate release on the main thread. ClearWeakRefs comes first because it also retires the
// instance, so the destructor finds i_retired set and skips that work. The object is gone on
// return.
void CInstance::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

// Run by the GC thread. It relies on ClearWeakRefs having run on the main thread before the
// hand-over, and passes the list so that the variables' strings and slots are released later by
// the main thread's flush. The caller may not read the object afterwards.
void CInstance::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

// The collector's main-thread step before freeing, used as the point to retire as well. Dropping
// the Retire call would move the list and table edits into the destructor, and so onto the GC
// thread.
void CInstance::ClearWeakRefs() {
  Retire();
  QkObjectBase::ClearWeakRefs();
}

// ---- Object binding ---------------------------------------------------------------------

void CInstance::LeaveSpatialIndexUnlessTracked() {
  // The entry stays when the global switch is on or when the current object has collisions or
  // tracking. Callers set i_object to the new object first, since its flags decide.
  if (g_KeepSpatialEntries) return;
  if (i_object != nullptr &&
      (i_object->m_flags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0) {
    return;
  }
  RemoveFromSpatialIndex();
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToObjectLists) {
  // An index of -1 is stored as 0, but the lookup below still uses -1. So i_objindex 0 alone does
  // not prove the instance belongs to object 0; i_object does.
  i_objindex = objectIndex == -1 ? 0 : objectIndex;
  if (i_object != nullptr) {
    i_object->RemoveInstance(this);
    i_object = nullptr;
  }
  CObjectDef* object = Object_Get(objectIndex);
  // With no such object the instance stays unbound: i_object is null, it is in no object's list,
  // and flags, sprite and mask keep their values.
  if (object == nullptr) return;
  i_object = object;
  if (addToObjectLists) object->AddInstance(this);
  i_maskindex = object->m_maskIndex;
  i_depth = float(object->m_depth);
  if ((object->m_flags & OBJECT_DEF_FLAG_SOLID) != 0) {
    i_flags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
    QueueSpatialUpdate();
  } else {
    i_flags &= ~INSTANCE_FLAG_SOLID;
    LeaveSpatialIndexUnlessTracked();
  }
  if ((object->m_flags & OBJECT_DEF_FLAG_VISIBLE) != 0) i_flags |= INSTANCE_FLAG_VISIBLE; else i_flags &= ~INSTANCE_FLAG_VISIBLE;
  if ((object->m_flags & OBJECT_DEF_FLAG_PERSISTENT) != 0) i_flags |= INSTANCE_FLAG_PERSISTENT; else i_flags &= ~INSTANCE_FLAG_PERSISTENT;
  SetSpriteIndex(object->m_spriteIndex);
  if ((object->m_flags & OBJECT_DEF_FLAG_MANAGED) != 0) i_flags |= INSTANCE_FLAG_MANAGED; else i_flags &= ~INSTANCE_FLAG_MANAGED;
  i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  QueueSpatialUpdate();
}

// Switches the object at once but leaves the object lists as they are until RelinkObjectLists, so
// the instance stays listed under its old object. Unlike SetObjectIndex it stores the index
// unchanged and keeps the depth and the managed flag.
void CInstance::ChangeObject(int32_t objectIndex) {
  Run_AddChangedObjectInstance(this);
  i_objindex = objectIndex;
  i_flags |= INSTANCE_FLAG_OBJECT_CHANGED;
  // Only the first change is remembered, because that is the object whose list still holds the
  // instance. For A to B to C before the relink, this stays A, and the relink removes it from A
  // and adds it to C; B never listed it.
  if (i_previousobject == nullptr) i_previousobject = i_object;
  CObjectDef* object = Object_Get(objectIndex);
  if (object == nullptr) {
    i_object = nullptr;
    return;
  }
  i_object = object;
  i_maskindex = object->m_maskIndex;
  if ((object->m_flags & OBJECT_DEF_FLAG_SOLID) != 0) {
    i_flags |= 0x40028;
    QueueSpatialUpdate();
  } else {
    i_flags &= ~INSTANCE_FLAG_SOLID;
    LeaveSpatialIndexUnlessTracked();
  }
  if ((object->m_flags & OBJECT_DEF_FLAG_VISIBLE) != 0) i_flags |= INSTANCE_FLAG_VISIBLE; else i_flags &= ~INSTANCE_FLAG_VISIBLE;
  if ((object->m_flags & OBJECT_DEF_FLAG_PERSISTENT) != 0) i_flags |= INSTANCE_FLAG_PERSISTENT; else i_flags &= ~INSTANCE_FLAG_PERSISTENT;
  SetSpriteIndex(object->m_spriteIndex);
  // The old fixture was built for the former object, so it is destroyed even when the new object
  // uses no physics.
  if (i_physicsobject != nullptr) {
    CPhysicsObject::Destroy(i_physicsobject);
    i_physicsobject = nullptr;
  }
  if (object->m_usesPhysics) BuildPhysicsFixture(g_RunRoom);
  i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  QueueSpatialUpdate();
}

void CInstance::RelinkObjectLists() {
  // Clearing the field lets the next ChangeObject record a new starting object. An instance that
  // had no object before the change is only added.
  if (i_previousobject != nullptr) {
    i_previousobject->RemoveInstance(this);
    i_previousobject = nullptr;
  }
  if (i_object != nullptr) i_object->AddInstance(this);
}

// ---- Copy ---------------------------------------------------------------------------------

CPathAndTimeline* CInstance::PathTimeline() {
  // Made at the first request, so instances without a path or timeline carry only a null pointer.
  // The destructor deletes it.
  if (i_pathtimeline == nullptr) i_pathtimeline = new CPathAndTimeline();
  return i_pathtimeline;
}

void CInstance::CopyFrom(CInstance* source, bool addToObjectLists) {
  // A copy onto itself has to stop here: freeing the target's variables further down would empty
  // the source before it is cloned.
  if (source == nullptr || source == this) return;
  if (i_object != nullptr) i_object->RemoveInstance(this);
  i_lastframecount = -1;

  // The copy takes the source's id but is not filed again in the table. If it was filed before, it
  // stays under its former id, which is why Retire falls back to a search by value.
  i_id = source->i_id;
  i_spriteindex = source->i_spriteindex;
  i_sequencepos = source->i_sequencepos;
  i_sequenceposprevious = source->i_sequenceposprevious;
  i_sequencespeed = source->i_sequencespeed;
  i_imageindex = source->i_imageindex;
  i_imageindexdelta = source->i_imageindexdelta;
  i_imagespeed = source->i_imagespeed;
  i_imagescalex = source->i_imagescalex;
  i_imagescaley = source->i_imagescaley;
  i_imageangle = source->i_imageangle;
  i_imagealpha = source->i_imagealpha;
  i_imageblend = source->i_imageblend;
  i_maskindex = source->i_maskindex;
  i_depth = source->i_depth;
  i_x = source->i_x;
  i_y = source->i_y;
  i_xstart = source->i_xstart;
  i_ystart = source->i_ystart;
  i_xprevious = source->i_xprevious;
  i_yprevious = source->i_yprevious;
  i_direction = source->i_direction;
  i_speed = source->i_speed;
  i_friction = source->i_friction;
  i_gravitydir = source->i_gravitydir;
  i_gravity = source->i_gravity;
  i_hspeed = source->i_hspeed;
  i_vspeed = source->i_vspeed;

  i_flags = (i_flags & ~INSTANCE_FLAG_BBOX_DIRTY) | (source->i_flags & INSTANCE_FLAG_BBOX_DIRTY);
  if ((i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) QueueSpatialUpdate();

  std::copy(std::begin(source->i_bbox), std::end(source->i_bbox), std::begin(i_bbox));
  i_objindex = source->i_objindex;
  i_object = source->i_object;
  if (addToObjectLists && i_object != nullptr) i_object->AddInstance(this);

  std::copy(std::begin(source->i_timer), std::end(source->i_timer), std::begin(i_timer));

  if (source->m_variables != nullptr) {
    // The cache points into the variable slots the next line frees. Left filled, it would hand out
    // slots that are released or already reused.
    ForgetSlotCache();
    QkObjectBase::FreeVariables(this, false, nullptr);
    m_prototype = Instance_GetPrototype();  // FreeVariables drops it
    m_variables = VariableMap_Create(8);
    Object_CloneVariables(this, source, 1);
  }

  // Replaces the whole flag word, after the dirty bit was taken alone above. A flag in which the
  // copy should differ from its source has to be set after this line.
  i_flags = source->i_flags;

  if (source->i_pathtimeline != nullptr) {
    CPathAndTimeline* record = PathTimeline();
    *record = *source->i_pathtimeline;
    // A position outside the path is brought to its nearer end: 1.25 becomes 1 and -0.1 becomes 0.
    // Only the copy changes.
    record->pathPosition = std::clamp(record->pathPosition, 0.0f, 1.0f);
  }
  i_createcode = source->i_createcode;
  i_precreatecode = source->i_precreatecode;
  // The copy goes on from the source's pose (animation, skin, attachments), not
  // from a fresh one made at its first use.
  CopySkeletonFrom(source);
  i_layerid = source->i_layerid;
}

// ---- Activation and alarms ------------------------------------------------------------------

void CInstance::Deactivate() {
  const uint32_t before = i_flags;
  // The test is on list membership, not on the deactivated flag: the flag changes now, while an
  // instance not yet in the deactivated list is recorded in the change set. Activate mirrors this.
  if ((i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) == 0) ActivationChangeSet_Add(this);
  i_flags |= INSTANCE_FLAG_DEACTIVATED;
  if (i_flags != before) RaiseListsChanged();
}

void CInstance::Activate() {
  const uint32_t before = i_flags;
  if ((i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0) ActivationChangeSet_Add(this);
  // Has to be tested before the flag is cleared below, otherwise a reactivated instance would
  // never be queued.
  if ((i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) QueueSpatialUpdate();
  i_flags &= ~INSTANCE_FLAG_DEACTIVATED;
  if (i_flags != before) RaiseListsChanged();
}

// Sets the flag and raises the list change as the two methods above do, but adds nothing to the
// change set.
void CInstance::SetDeactivated(bool deactivated) {
  const uint32_t before = i_flags;
  if (!deactivated && (i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) QueueSpatialUpdate();
  if (deactivated) i_flags |= INSTANCE_FLAG_DEACTIVATED; else i_flags &= ~INSTANCE_FLAG_DEACTIVATED;
  if (i_flags != before) RaiseListsChanged();
}

// The unsigned cast covers both bounds in one test: -1 becomes 4294967295 and fails like 12 does.
// Valid indexes are 0 to 11.
int32_t CInstance::GetAlarm(int32_t index) const { return uint32_t(index) < 12u ? i_timer[index] : -1; }

void CInstance::SetAlarm(int32_t index, int32_t value) {
  if (uint32_t(index) < 12u) i_timer[index] = value;
}

// ---- Lookups ----------------------------------------------------------------------------------

CInstance* Instance_FromWithNode(InstanceListNode* node) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // Steps back from the embedded node to the instance around it. The node must be an i_withnode; a
  // collision or spatial node gives a wrong address, and a null node does not give null.
  return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(node) - offsetof(CInstance, i_withnode));
#pragma GCC diagnostic pop
}

int32_t CInstance_GetId(const QkObjectBase* instance) {
  return Object_IsInstance(instance) ? static_cast<const CInstance*>(instance)->i_id : -1;
}

void Instance_TableAdd(CInstance* instance) {
  // Filed under the id held at this moment, so i_id has to be final before the call.
  if (instance != nullptr) InstanceTable().Insert(instance->i_id, instance);
}

void Instance_TableRemove(CInstance* instance) {
  if (instance != nullptr && g_InstanceTable != nullptr) g_InstanceTable->Remove(instance->i_id, instance);
}

int32_t Instance_TableCount() { return g_InstanceTable != nullptr ? g_InstanceTable->count : 0; }

void Instance_DeleteAll() {
  if (g_InstanceTable == nullptr) return;
  // Retired, not deleted: a global may still hold a method bound to one, which
  // the last collections mark. Retiring takes each out of the table.
  g_InstanceTable->ForEach([](int32_t, CInstance* instance) { instance->Retire(); });
  g_InstanceTable->Destroy();
  delete g_InstanceTable;
  // The instances outlive the table. With the pointer null, a later Retire skips the table and the
  // next Instance_TableAdd starts a new one.
  g_InstanceTable = nullptr;
}

float Object_GetDrawDepth(QkObjectBase* object) {
  if (CInstance* instance = Instance_Cast(object)) return instance->i_depth;
  return g_GlobalDrawDepth;
}

// ---- Own-slot cache ---------------------------------------------------------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, i_slotcache) == sizeof(QkObjectBase), "SlotCache_OfInstance finds it there");
static_assert(offsetof(CInstance, i_slotextra) == kSlotCacheExtraOffset, "SlotCache_ExtraOfInstance finds it there");
// 576 is 9 lines of 64 bytes. A new field that changes the size stops the build here, so the
// layout has to be reconsidered on purpose.
static_assert(sizeof(CInstance) == 576, "the extra array's pointer fills the padding of the last line");
// Offsets 64 to 192 span 128 bytes, two lines of 64. Moving the kind or i_objindex outside that
// range costs the walks an extra line.
static_assert(offsetof(CInstance, m_objectKind) >= 64 && offsetof(CInstance, i_objindex) + sizeof(int32_t) <= 192,
              "the kind, the slot cache and the walk fields share two cache lines");
#pragma GCC diagnostic pop

// Looks the variable up and remembers its slot at the position the layout gives the id. layout and
// position are written only when the slot was cached; on the early returns they keep the caller's
// values, so the caller has to preset them.
RValue* CInstance::FindSlotCaching(int32_t id, uint32_t* layout, int32_t* position) {
  RValue* slot = FindSlot(id);
  SlotCache& cache = i_slotcache;
  // Chosen at the first lookup and kept when the object changes later, since the positions already
  // filled were given out by this layout.
  if (cache.layout == kSlotLayoutNone) cache.layout = i_object != nullptr ? i_object->m_slotLayout : kSlotLayoutShared;
  const int32_t k = SlotLayout_CachePosition(cache.layout, id);
  if (k < 0) return slot;
  if (k < kSlotCacheSize) {
    cache.slots[k] = slot;
  } else {
    const int32_t e = k - kSlotCacheSize;
    // For e = 0 with an empty array the new count is max(1, 0, 8) = 8; for e = 8 with 8 entries it
    // is max(9, 16, 8) = 16, each limited by kSlotCacheExtraSize.
    if (e >= cache.extraCount) {
      // Grown by doubling, so that a layout filling up costs few copies.
      const int32_t count = std::min(kSlotCacheExtraSize, std::max({e + 1, 2 * cache.extraCount, 8}));
      auto* grown = static_cast<RValue**>(std::realloc(i_slotextra, sizeof(RValue*) * size_t(count)));
      // A failed realloc leaves the old array valid, so the lookup still succeeds and the slot is
      // just not cached.
      if (grown == nullptr) return slot;
      // realloc leaves the added entries uninitialised; they must read as empty until a lookup
      // fills them.
      std::fill(grown + cache.extraCount, grown + count, nullptr);
      i_slotextra = grown;
      cache.extraCount = count;
    }
    i_slotextra[e] = slot;
  }
  *layout = cache.layout;
  *position = k;
  return slot;
}

// Empties the entries but keeps the layout and the extra array, so later lookups refill the same
// positions without allocating.
void CInstance::ForgetSlotCache() {
  for (RValue*& slot : i_slotcache.slots) slot = nullptr;
  std::fill(i_slotextra, i_slotextra + i_slotcache.extraCount, nullptr);
}
