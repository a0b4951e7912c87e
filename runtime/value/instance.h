// CInstance: one live instance of a game object, a script object of kind 1 whose
// script variables live in the base's variable map and whose engine state (position,
// sprite, motion, alarms, flags) lives in the fixed fields below. Binding to an
// object definition, copying, activation, alarms and teardown are here; geometry
// (instance_geometry.cpp) and motion (instance_motion.cpp) add their operations to
// the same class. Rooms, layers, the spatial index and event dispatch belong to the
// run loop, which calls these operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/slot_cache.h"

class CObjectDef;
class CPhysicsObject;
class CSkeletonInstance;
class CCode;
class CollisionList;
struct CRoom;
class SaveReader;
class SaveWriter;

// Instance flag bits.
enum : uint32_t {
  INSTANCE_FLAG_MARKED = 0x1,
  INSTANCE_FLAG_DEACTIVATED = 0x2,
  INSTANCE_FLAG_CREATED = 0x4,
  INSTANCE_FLAG_BBOX_DIRTY = 0x8,
  INSTANCE_FLAG_VISIBLE = 0x10,
  INSTANCE_FLAG_SOLID = 0x20,
  INSTANCE_FLAG_PERSISTENT = 0x40,
  INSTANCE_FLAG_DESTROYING = 0x80,
  INSTANCE_FLAG_PRECISE_BBOX = 0x200,
  INSTANCE_FLAG_ON_LAYER = 0x400,
  INSTANCE_FLAG_TIMELINE_RUNNING = 0x800,
  INSTANCE_FLAG_TIMELINE_LOOP = 0x1000,
  INSTANCE_FLAG_OUTSIDE_ROOM = 0x2000,
  INSTANCE_FLAG_SIMPLE_DRAW = 0x4000,
  INSTANCE_FLAG_IN_TREE = 0x8000,
  INSTANCE_FLAG_SEQUENCE_MADE = 0x10000,
  INSTANCE_FLAG_IN_SEQUENCE = 0x20000,
  INSTANCE_FLAG_OBJECT_CHANGED = 0x40000,
  INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000,
  INSTANCE_FLAG_DESTROYED_KEPT = 0x100000,
  INSTANCE_FLAG_MANAGED = 0x200000,
  INSTANCE_FLAG_DESTROY_PENDING = 0x400000,
  INSTANCE_FLAG_SEQUENCE_MADE2 = 0x800000,
  INSTANCE_FLAG_DRAWN_BY_SEQUENCE = 0x1000000,
  INSTANCE_FLAG_UI_SPACE = 0x2000000,
  INSTANCE_FLAG_GUI_SPACE = 0x4000000,
};
// Active: created, not marked, deactivated or destroyed-and-kept.
constexpr uint32_t kInstanceActiveMask = 0x100007;
inline bool Instance_FlagsActive(uint32_t flags) { return (flags & kInstanceActiveMask) == INSTANCE_FLAG_CREATED; }

// Intrusive list node: self-linked with a null list when in no list.
struct InstanceListNode {
  InstanceListNode* next;
  InstanceListNode* prev;
  void* list;  // the list's head (sentinel), null when detached

  void Detach() {
    next = this;
    prev = this;
    list = nullptr;
  }
  // Unlinks from any list, leaving the node detached.
  void Unlink() {
    next->prev = prev;
    prev->next = next;
    Detach();
  }
  // Takes the node out of any list, then puts it at the head of `head`'s list.
  void InsertAtHead(InstanceListNode* head) {
    if (list != nullptr) Unlink();
    next = head->next;
    prev = head;
    head->next->prev = this;
    head->next = this;
    list = head;
  }
};

// Path-and-timeline record (thirteen 32-bit fields).
struct CPathAndTimeline {
  int32_t pathIndex = -1;
  float pathPosition = 0;
  float pathPositionPrevious = 0;
  float pathSpeed = 0;
  float pathScale = 0;
  float pathOrientation = 0;
  int32_t pathEndAction = 0;
  float pathOriginX = 0;
  float pathOriginY = 0;
  int32_t timelineIndex = -1;
  float timelinePositionPrevious = 0;
  float timelinePosition = 0;
  float timelineSpeed = 1;
};

// A corner of the rotated collision rectangle.
struct OrientedPoint {
  float x, y;
};
struct OrientedBox {
  OrientedPoint p[4];  // left-top, right-top, right-bottom, left-bottom
};

// Aligned to a cache line so that the fields the walks touch keep their two lines.
class alignas(64) CInstance : public QkObjectBase {
 public:
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
  ~CInstance() override;
  // Instances come from blocks of consecutive ones (instance_pool.cpp).
  static void* operator new(size_t size);
  static void operator delete(void* p);

  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  // The teardown (once more after Retire: a method run on a retired instance
  // may have listed it somewhere since), then the weak references cleared.
  void ClearWeakRefs() override;

  // Out of the game for good (destroyed, or its room gone): the instance leaves
  // the run loop's lists, the spatial index, its object's lists and the id
  // table, loses its object binding and counts as removed (flags 0x1 and 0x80).
  // Its memory is the collector's from now on: whatever still holds it (a
  // method bound to it, a struct member) keeps it readable until nothing does,
  // so no reference ever meets memory handed to another instance. Main thread.
  void Retire();
  bool IsRetired() const { return i_retired; }

  // ---- Object binding, copy, activation, alarms ----
  void SetObjectIndex(int32_t objectIndex, bool addToObjectLists);
  void ChangeObject(int32_t objectIndex);
  void RelinkObjectLists();
  void CopyFrom(CInstance* source, bool addToObjectLists);
  void Activate();
  void Deactivate();
  void SetDeactivated(bool deactivated);
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t value);
  // The path-and-timeline record, made on first need.
  CPathAndTimeline* PathTimeline();

  // ---- Spatial index (run/spatial_index.cpp) ----
  void QueueSpatialUpdate();
  void RemoveFromSpatialIndex();
  // After a box recomputation that asks for it; oldBox is the previous box.
  void UpdateSpatialEntry(const float oldBox[4]);
  // Joining a room: box with index update, collision-event list when the object has 0x8.
  void EnterSpatialIndex();

  // ---- Placement tests and move helpers (run/placement.cpp) ----
  // Self may be any script object: a non-instance raises "current self is not an instance".
  static CInstance* InstancePlace(QkObjectBase* self, int32_t target, CollisionList* list, float x, float y);
  static bool PlaceMeeting(QkObjectBase* self, int32_t target, float x, float y);
  static bool PlaceEmpty(QkObjectBase* self, int32_t target, float x, float y);
  static bool PlaceFree(QkObjectBase* self, float x, float y);
  static void MoveContact(QkObjectBase* self, bool all, float direction, float maxDistance);
  static void MoveOutside(QkObjectBase* self, bool all, float direction, float maxDistance);
  static void MoveBounce(QkObjectBase* self, bool advanced, bool all);
  static void MoveSnap(QkObjectBase* self, float hsnap, float vsnap);
  static void MoveTowardsPoint(QkObjectBase* self, float x, float y, float speed);

  // ---- Geometry (instance_geometry.cpp) ----
  void ComputeBoundingBox(bool updateTree);
  void UpdateBoundingBox(bool updateTree);
  void SetSpriteIndex(int32_t sprite);
  void SetMaskIndex(int32_t sprite);
  CSkeletonInstance* GetSkeletonInstance();
  CSkeletonInstance* GetMaskSkeleton();
  bool HasSkeleton();
  void FreeSkeleton();
  // A copy of the source's pose replaces this one's when the source has one; the
  // mask pose is always replaced by a copy of the source's (or none).
  void CopySkeletonFrom(const CInstance* source);
  void FreeMaskSkeleton();
  void SetImageIndexRaw(float index);
  float GetImageIndex();
  float GetImageNumber();
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void SetImageAngle(float angle);
  // Flag 0x4000 from scales, angle, blend and alpha.
  void UpdateSimpleDraw();
  bool CollisionPoint(float x, float y, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionInstance(CInstance* other, bool refreshBoxes);
  bool CollisionSkeleton(CInstance* other, bool precise);
  OrientedBox ComputeOrientedBox();
  void BuildPhysicsFixture(CRoom* room);
  void RebuildPhysics(CRoom* room);

  // ---- Motion (instance_motion.cpp) ----
  void SetDirection(float direction);
  void SetSpeed(float speed);
  void SetHSpeed(float hspeed);
  void SetVSpeed(float vspeed);
  void ComputeSpeedFromComponents();
  void ComputeComponentsFromSpeed();
  void AddMotion(float direction, float speed);
  void ApplyFrictionAndGravity();
  void SetPosition(float x, float y);
  void StartPath(int32_t path, bool relative, int32_t endAction, float speed, float scale, float orientation);
  bool StepPath();
  void SetPathPosition(float position);
  void SetPathPositionPrevious(float position);

  // ---- Saved games (run/saved_game/instance_record.cpp) ----
  // Appends the instance's record (its box brought up to date first).
  void WriteToBuffer(SaveWriter& out);
  // Reads one record into this instance (made by the snapshot reader), joining
  // the object's lists when asked and the record is not of a deactivated
  // instance. A record that does not read changes nothing: false.
  bool ReadFromBuffer(SaveReader& in, bool addToObjectLists);

  // ---- Own-slot cache of compiled code (slot_cache.h) ----
  // The own slot of a script variable id at a layout position (an inline one
  // or one past them), cached on the way; null when the instance has no own
  // slot for it.
  RValue* FindSlotCaching(int32_t id, uint32_t* layout, int32_t* position);
  // Forgets every cached slot (before the variable map is rebuilt).
  void ForgetSlotCache();

  // Fields after the base part: first what every event walk and compiled
  // variable access touches; with the base's kind they share the instance's
  // second and third cache lines (instance.cpp checks it).
  SlotCache i_slotcache;  // first: see SlotCache_OfInstance
  uint64_t i_eventstamp;
  uint32_t i_flags;
  int32_t i_objindex;
  CObjectDef* i_object;
  int32_t i_id;
  CPhysicsObject* i_physicsobject;
  CSkeletonInstance* i_skeleton;
  CSkeletonInstance* i_maskskeleton;
  QkObjectBase* i_sequenceinstance;
  int32_t i_spriteindex;
  float i_sequencepos;
  float i_sequenceposprevious;
  float i_sequencespeed;
  float i_imageindex;
  float i_imageindexdelta;
  float i_imagespeed;
  float i_imagescalex, i_imagescaley;
  float i_imageangle;
  float i_imagealpha;
  uint32_t i_imageblend;
  float i_x, i_y;
  float i_xstart, i_ystart;
  float i_xprevious, i_yprevious;
  float i_direction;
  float i_speed;
  float i_friction;
  float i_gravitydir;
  float i_gravity;
  float i_hspeed, i_vspeed;
  float i_bbox[4];  // left, top, right, bottom
  int32_t i_timer[12];
  int64_t i_rollbackframe;
  CPathAndTimeline* i_pathtimeline;
  CCode* i_createcode;
  CCode* i_precreatecode;
  CObjectDef* i_previousobject;
  int32_t i_layerid;
  int32_t i_maskindex;
  uint16_t i_mousestate;
  CInstance* i_roomnext;
  CInstance* i_roomprev;
  InstanceListNode i_collisionnode;
  InstanceListNode i_spatialnode;
  InstanceListNode i_withnode;
  float i_depth;
  float i_lastframecount;
  int32_t i_collisionstamp = -1;  // the collision-event pass in which it last searched
  bool i_retired = false;         // Retire ran: nothing of the engine's lists it any more
  // The own-slot cache's extra positions (slot_cache.h), i_slotcache.extraCount
  // of them; null until a layout position past the inline ones is cached.
  RValue** i_slotextra = nullptr;

 private:
  // Steps 1 to 6 of the teardown (also run when weak references are cleared).
  void EngineTeardown();
  // Leaves the spatial index unless the object keeps it tracked.
  void LeaveSpatialIndexUnlessTracked();
};

// The instance holding a gather-list node.
CInstance* Instance_FromWithNode(InstanceListNode* node);

// Whether the object is a real instance.
inline CInstance* Instance_Cast(QkObjectBase* object) {
  // Only instances carry the instance kind.
  return object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object)
                                                                           : nullptr;
}
inline bool Object_IsInstance(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE;
}
// The instance id of an instance object (-1 when it has none).
int32_t CInstance_GetId(const QkObjectBase* instance);

// ---- The instance table (instance id -> instance) ----
// Filled and emptied by the run loop as instances are created and destroyed.
void Instance_TableAdd(CInstance* instance);
void Instance_TableRemove(CInstance* instance);
extern ChainedHashMap<CInstance>* g_InstanceTable;
inline CInstance* CInstance_Find(int32_t id) { return g_InstanceTable != nullptr ? g_InstanceTable->Find(id) : nullptr; }
int32_t Instance_TableCount();
// Shutdown: every instance of the table is retired (the collector frees them).
void Instance_DeleteAll();

// i_depth for an instance, else the current global drawing depth.
float Object_GetDrawDepth(QkObjectBase* object);
extern float g_GlobalDrawDepth;

// The shared "[[Instance]]" prototype of all instances (made on first use).
QkObjectBase* Instance_GetPrototype();
// Forgets the prototype when a game's roots go (the collector frees it with them).
void Instance_ResetPrototype();
