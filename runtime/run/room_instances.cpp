// The live room: construction, reset and teardown, copying an asset into a live
// room, instances entering and leaving the room's two lists, the deferred
// destruction pass and the activation pass.
#include <algorithm>
#include <cstring>

#include "runtime/gfx/camera.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/run/spatial_index.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {
constexpr const char* kRoomTag = "Files/Room/Room_Main";

// Each room owns its caption, creationCodeName and name; the destructor and Clear free them, so
// CopyFrom duplicates text instead of sharing the asset's pointer.
char* CopyText(const char* text) { return EngineString_Dup(text, kRoomTag, __LINE__); }

// Flag 0x20 on the object when an ancestor is tracked (0x8 or 0x20).
void TrackFromAncestors(CInstance* instance) {
  CObjectDef* object = instance->i_object;
  // The mask 0x28 is 0x8 and 0x20 together, so an object that already has either bit skips the
  // walk up its parents.
  if (object == nullptr || (object->m_flags & 0x28) != 0) return;
  for (CObjectDef* a = object->m_parent; a != nullptr && a != object; a = a->m_parent) {
    if ((a->m_flags & 0x28) != 0) {
      // Only the instance's own object gets the bit, not the parents in between. Later instances
      // of this object then stop at the first test.
      object->m_flags |= 0x20;
      return;
    }
  }
}

// Managed instances cannot be made while the rollback glue locks them (during
// drawing, destroy events and before the start event); creation goes on when
// the error handler returns.
void CheckManagedCreation(const CInstance* instance) {
  // The managed flag is read from the instance itself, so the creators call this after
  // NewInstance, when the instance is already in the active list and the id table.
  if ((instance->i_flags & INSTANCE_FLAG_MANAGED) == 0 || g_RollbackReadOnly <= 0) return;
  Code_Error("Unable to create managed object during draw or destroy event and before the rollback start event. %s",
             g_RollbackReadOnlyReason != nullptr ? g_RollbackReadOnlyReason : "");
}

// Bounding box with index update (collision-event membership is the index's).
void EnterSpatial(CInstance* instance) { instance->ComputeBoundingBox(true); }
}  // namespace

// Slots can be null, so readers must test each one. CopyFrom compares ids against this list to
// avoid making a room entry whose instance is already being carried.
std::vector<CInstance*> g_CarriedInstances;
// Managed instances that were destroyed but kept for rollback. RemoveDestroyedInstances walks the
// active list for them only while this is above zero.
int32_t g_PendingDestroyCount = 0;
// Marked instances still linked in a list. It bounds the freeing sweep and is back at zero
// whenever RemoveDestroyedInstances returns.
int32_t g_ToFreeCount = 0;

void CView::Reset() {
  visible = false;
  xview = 0;
  yview = 0;
  wview = 640;
  hview = 480;
  xport = 0;
  yport = 0;
  wport = 640;
  hport = 480;
  angle = 0;
  hborder = 32;
  vborder = 32;
  hspeed = -1;
  vspeed = -1;
  object = -1;
  // -1 means no camera, the same value CopyFrom stores when a clone fails.
  cameraId = -1;
}

// ---- instance lists ----

void CInstanceList::Append(CInstance* instance) {
  // The instance must not be in a list already, because both its links are overwritten. Every link
  // and unlink bumps the edit counter, so moving an instance between lists counts as two edits.
  ++g_InstanceListEdits;
  instance->i_roomnext = nullptr;
  instance->i_roomprev = tail;
  if (tail != nullptr) tail->i_roomnext = instance;
  else head = instance;
  tail = instance;
  ++count;
}

// Mirror of Append at the head, with the same rule that the instance is unlinked beforehand.
void CInstanceList::Prepend(CInstance* instance) {
  ++g_InstanceListEdits;
  instance->i_roomprev = nullptr;
  instance->i_roomnext = head;
  if (head != nullptr) head->i_roomprev = instance;
  else tail = instance;
  head = instance;
  ++count;
}

// Membership is not checked here. For an instance outside this list, the head, tail and count
// would be changed wrongly, so callers test Contains or take the instance from a walk of this same
// list.
void CInstanceList::Unlink(CInstance* instance) {
  ++g_InstanceListEdits;
  if (instance->i_roomprev != nullptr) instance->i_roomprev->i_roomnext = instance->i_roomnext;
  else head = instance->i_roomnext;
  if (instance->i_roomnext != nullptr) instance->i_roomnext->i_roomprev = instance->i_roomprev;
  else tail = instance->i_roomprev;
  // The links are cleared, so a loop that unlinks as it goes must read i_roomnext first.
  instance->i_roomnext = instance->i_roomprev = nullptr;
  --count;
}

// Walks from the head and compares pointers, so the cost grows with the list's length.
bool CInstanceList::Contains(const CInstance* instance) const {
  for (CInstance* i = head; i != nullptr; i = i->i_roomnext) {
    if (i == instance) return true;
  }
  return false;
}

// ---- construction ----

CRoom::CRoom() {
  // The pointers have to be set before Reset, which skips null views and would leave the storage
  // without its defaults.
  for (int i = 0; i < 8; ++i) views[i] = &viewStorage[i];
  Reset();
}

CRoom::~CRoom() {
  // Instances go before layers, because clearing a list also takes each instance off its layer.
  ClearActiveInstances(false);
  ClearInactiveInstances(false);
  ClearLayers();
  ClearInstanceEntries();
  MemoryManager::Free(caption);
  MemoryManager::Free(creationCodeName);
  MemoryManager::Free(name);
  if (hasPhysicsWorld) delete physicsWorld;
  // The global must not be left pointing at a deleted room.
  if (g_RunRoom == this) g_RunRoom = nullptr;
}

void CRoom::Reset() {
  speed = 30;
  width = 640;
  height = 480;
  persistent = false;
  viewsEnabled = false;
  viewClear = false;
  displayClear = false;
  for (CView* view : views) {
    if (view != nullptr) view->Reset();
  }
  ClearActiveInstances(false);
  ClearInactiveInstances(false);
  creationOrder.clear();
  // clear alone keeps the vector's capacity; this asks for the memory back as well.
  creationOrder.shrink_to_fit();
  ClearLayers();
  sequenceElementIds.clear();
  // The index calls name no room and act on shared state, so resetting a room that is not running
  // must leave them out.
  if (g_RunRoom == this) {
    SpatialIndex_SetIndexAll(false);
    SpatialIndex_Rebuild(true);
  }
}

// The room poses as the running one while its clean-up events run, and Reset then also rebuilds
// the spatial index. The instances get their events first, carried ones are taken out next, and
// Reset retires the rest.
void CRoom::Clear() {
  CRoom* previous = g_RunRoom;
  g_RunRoom = this;
  for (CInstance* i = active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & (0x1 | 0x2 | 0x40 | 0x2000000)) == 0) {
      // Set before the event, so code run by it already sees the instance as being destroyed.
      i->i_flags |= INSTANCE_FLAG_DESTROYING;
      Instance_PerformEvent(i, i, EVENT_CLEANUP, 0);
    }
  }
  for (CInstance* i = deactivated.head; i != nullptr; i = i->i_roomnext) {
    // Unlike the active list's mask, this one leaves out 0x2, so that bit does not stop the
    // clean-up event for an instance in this list.
    if ((i->i_flags & (0x1 | 0x40 | 0x2000000)) == 0) {
      i->i_flags |= INSTANCE_FLAG_DESTROYING;
      Instance_PerformEvent(i, i, EVENT_CLEANUP, 0);
    }
  }
  for (CInstance* carried : g_CarriedInstances) {
    if (carried == nullptr) continue;
    // Carried instances must leave before Reset, which would retire them. This unlinks without
    // releasing, keeps UI-space instances on their layer, and does nothing for an instance that is
    // not in this room.
    RemoveInstance(carried, false, (carried->i_flags & INSTANCE_FLAG_UI_SPACE) == 0, true);
  }
  ClearInstanceEntries();
  sourceRecord = nullptr;
  MemoryManager::Free(caption);
  caption = nullptr;
  MemoryManager::Free(creationCodeName);
  creationCodeName = nullptr;
  Reset();
  if (hasPhysicsWorld) delete physicsWorld;
  physicsWorld = nullptr;
  hasPhysicsWorld = false;
  MemoryManager::Free(name);
  name = nullptr;
  creationCode = nullptr;
  dataBase = nullptr;
  ownsRecord = false;
  layerMap.Free();
  elementMap.Free();
  instanceElementMap.Free();
  elementCache = nullptr;
  effectLayerIds.clear();
  // The earlier running room comes back; if it was this one, no room is running any more.
  g_RunRoom = previous == this ? nullptr : previous;
}

// ---- copying an asset ----

namespace {
// An instance made for the room that has not joined its lists yet: it is in its
// object's lists and the object table, so a raise before it joins (a damaged
// entry's setter, a copy that runs out of memory) deletes it.
struct Unjoined {
  CInstance* instance;
  ~Unjoined() { delete instance; }
  // Empties the guard and hands the pointer over, so the destructor then deletes null, which does
  // nothing. From here on the list holds the instance.
  CInstance* Join() {
    CInstance* joined = instance;
    instance = nullptr;
    return joined;
  }
};
}  // namespace

// Settings come first, then views, physics, layers, entries and instances. With a null source and
// resetFirst, the room is simply left at its defaults. createInstances governs only the entry
// list; live instances in the source's two lists are copied either way.
void CRoom::CopyFrom(CRoom* source, bool resetFirst, bool createInstances) {
  if (resetFirst) Reset();
  if (source == nullptr) return;
  MemoryManager::Free(caption);
  caption = CopyText(source->caption);
  width = source->width;
  height = source->height;
  persistent = source->persistent;
  speed = source->speed;
  MemoryManager::Free(creationCodeName);
  creationCodeName = CopyText(source->creationCodeName);
  creationCode = source->creationCode;
  hasPhysicsWorld = source->hasPhysicsWorld;
  gravityX = source->gravityX;
  gravityY = source->gravityY;
  pixelsToMetres = source->pixelsToMetres;
  viewsEnabled = source->viewsEnabled;
  viewClear = source->viewClear;
  displayClear = source->displayClear;
  for (int i = 0; i < 8; ++i) {
    *views[i] = *source->views[i];
    // The view copy above brought the asset's camera id with it. It is replaced by a clone's id,
    // so the live room does not share a camera with its asset.
    CCamera* camera = g_CameraManager->CloneCamera(source->views[i]->cameraId);
    views[i]->cameraId = camera != nullptr ? camera->GetID() : -1;
  }
  if (source->physicsWorld != nullptr && source->hasPhysicsWorld) {
    physicsWorld = Physics_CopyRoomWorld(*source->physicsWorld);
  }
  // Layers must be in place before the instance loop, which takes layer ids and depths from their
  // elements.
  CopyLayersFrom(source);

  ClearInstanceEntries();
  // A room that owns its record gets its own copy of every entry. Otherwise it borrows the
  // source's array, and entriesShared records that.
  if (ownsRecord) {
    privateSpeed = source->speed;
    sourceRecord = nullptr;
    dataBase = source->dataBase;
    if (source->instanceEntries != nullptr && source->instanceEntries->count > 0) {
      const int32_t n = source->instanceEntries->count;
      instanceEntries = new RoomInstanceEntries();
      instanceEntries->ownsEntries = true;
      instanceEntries->entries = static_cast<RoomInstanceEntry**>(
          MemoryManager::Alloc(sizeof(RoomInstanceEntry*) * size_t(n), kRoomTag, __LINE__, true));
      for (int32_t i = 0; i < n; ++i) {
        auto* e = static_cast<RoomInstanceEntry*>(MemoryManager::Alloc(sizeof(RoomInstanceEntry), kRoomTag, __LINE__, false));
        *e = *source->instanceEntries->entries[i];
        instanceEntries->entries[i] = e;
      }
      instanceEntries->count = n;
    }
  } else {
    sourceRecord = source->sourceRecord;
    dataBase = source->dataBase;
    instanceEntries = source->instanceEntries;
    entriesShared = instanceEntries != nullptr;
  }

  bool orderCopied = false;
  // The stored order is taken over whole only for the first room and only before it has started.
  // In other cases the loop below builds it from the entries it really makes.
  if (!source->creationOrder.empty() && !g_FirstRoomStarted && Room_IsFirstInOrder(source)) {
    // Room for at least 256 ids: 3 stored ids reserve 256, while 400 reserve 400.
    creationOrder.reserve(std::max<size_t>(source->creationOrder.size(), 256));
    creationOrder.insert(creationOrder.end(), source->creationOrder.begin(), source->creationOrder.end());
    orderCopied = true;
  }

  if (createInstances && source->instanceEntries != nullptr) {
    for (int32_t k = 0; k < source->instanceEntries->count; ++k) {
      const RoomInstanceEntry& e = *source->instanceEntries->entries[k];
      if (e.object < 0) continue;
      bool carried = false;
      for (CInstance* c : g_CarriedInstances) carried = carried || (c != nullptr && c->i_id == e.id);
      // The instance with this id is already alive among the carried ones, so making the entry
      // would give the room two with the same id.
      if (carried) continue;
      Unjoined made{new CInstance(float(e.x), float(e.y), e.id, e.object, true)};
      CInstance* inst = made.instance;
      inst->i_createcode = Code_Get(e.creationCode);
      inst->i_precreatecode = Code_Get(e.preCreationCode);
      inst->SetImageXScale(e.xscale);
      inst->SetImageYScale(e.yscale);
      inst->i_imagespeed = e.imageSpeed;
      inst->SetImageIndexRaw(float(e.frame));
      // The colour packs blend in the low 24 bits and alpha in the top 8. For example 0x7FFFFFFF
      // gives blend 0xFFFFFF and alpha 127/255, about 0.498, so the instance is not drawn the
      // simple way.
      inst->i_imageblend = e.colour & 0xFFFFFF;
      inst->i_imagealpha = float(e.colour >> 24) / 255.0f;
      // Simple drawing needs unit scale, white blend, no rotation and full alpha. Image speed and
      // frame play no part.
      const bool simple = e.xscale == 1 && e.yscale == 1 && (e.colour & 0xFFFFFF) == 0xFFFFFF && e.angle == 0 &&
                          inst->i_imagealpha == 1;
      if (simple) inst->i_flags |= INSTANCE_FLAG_SIMPLE_DRAW;
      else inst->i_flags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
      inst->SetImageAngle(e.angle);
      inst->BuildPhysicsFixture(this);
      // The layer whose element names this id takes it when elements start; its
      // depth is the layer's, as for any instance put on a layer.
      if (CLayerElementBase* el = static_cast<CLayerElementBase*>(instanceElementMap.Find(inst->i_id))) {
        // An element without a layer gives layer id -1 and leaves the instance's depth as it was.
        inst->i_layerid = el->layer != nullptr ? el->layer->id : -1;
        if (el->layer != nullptr) inst->i_depth = float(el->layer->depth);
      }
      active.Append(made.Join());
      instanceCount = active.count;
      Instance_TableAdd(inst);
      TrackFromAncestors(inst);
      EnterSpatial(inst);
      // With a copied order the id is not added again. Without one, skipped entries never appear
      // in the order.
      if (!orderCopied) creationOrder.push_back(e.id);
    }
  }
  // This tests the live room, not the source. Once it is set, even another copy of the first room
  // builds its order from the entries.
  if (Room_IsFirstInOrder(this)) g_FirstRoomStarted = true;

  for (CInstance* s = source->active.head; s != nullptr; s = s->i_roomnext) {
    // The copy keeps the id of the instance it is made from, unlike NewInstance, which takes a
    // fresh one.
    Unjoined made{new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false)};
    CInstance* inst = made.instance;
    inst->CopyFrom(s, true);
    active.Append(made.Join());
    Instance_TableAdd(inst);
  }
  for (CInstance* s = source->deactivated.head; s != nullptr; s = s->i_roomnext) {
    Unjoined made{new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false)};
    CInstance* inst = made.instance;
    inst->CopyFrom(s, false);
    deactivated.Append(made.Join());
    // Records which list holds the instance, as ApplyActivationChanges does when it moves one.
    inst->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    Instance_TableAdd(inst);
  }
  instanceCount = active.count;
}

// ---- instances entering ----

void CRoom::AddInstance(CInstance* instance) {
  if (instance == nullptr) return;
  active.Append(instance);
  instanceCount = active.count;
  // The table is left alone when the id already leads to this very instance.
  if (CInstance_Find(instance->i_id) != instance) Instance_TableAdd(instance);
  PlaceInstance(instance);
  TrackFromAncestors(instance);
  EnterSpatial(instance);
}

namespace {
// The half shared by the three creators: fresh id, fixture, active list and table. The caller
// still has to settle depth and layer, then do the ancestor tracking and the bounding box.
CInstance* NewInstance(CRoom* room, int32_t object, float x, float y) {
  Unjoined made{new CInstance(x, y, Instance_NextId(), object, true)};
  CInstance* inst = made.instance;
  inst->BuildPhysicsFixture(room);
  room->active.Append(made.Join());
  room->instanceCount = room->active.count;
  Instance_TableAdd(inst);
  return inst;
}
}  // namespace

CInstance* CRoom::CreateInstance(int32_t object, float x, float y) {
  CInstance* inst = NewInstance(this, object, x, y);
  PlaceInstance(inst);
  TrackFromAncestors(inst);
  EnterSpatial(inst);
  return inst;
}

CInstance* CRoom::CreateInstanceAtDepth(int32_t depth, int32_t object, float x, float y) {
  CInstance* inst = NewInstance(this, object, x, y);
  CheckManagedCreation(inst);
  // PlaceInstance receives only the instance, so the requested depth has to be stored before that
  // call.
  inst->i_depth = float(depth);
  PlaceInstance(inst);
  TrackFromAncestors(inst);
  EnterSpatial(inst);
  return inst;
}

CInstance* CRoom::CreateInstanceOnLayer(CLayer* layer, int32_t object, float x, float y) {
  // Returning here means no id is used and nothing is created.
  if (layer == nullptr) return nullptr;
  CInstance* inst = NewInstance(this, object, x, y);
  CheckManagedCreation(inst);
  // The depth follows the layer, and the instance goes on that exact layer instead of through
  // PlaceInstance.
  inst->i_depth = float(layer->depth);
  AddInstanceToLayer(layer, inst, 0);
  TrackFromAncestors(inst);
  EnterSpatial(inst);
  return inst;
}

// ---- instances leaving ----

void CRoom::UnlinkInstance(CInstance* instance) {
  if (instance == nullptr) return;
  // Goes by real membership, not by flags, and touches only the list: the id table, layer and
  // object lists stay as they are.
  if (deactivated.Contains(instance)) deactivated.Unlink(instance);
  else if (active.Contains(instance)) active.Unlink(instance);
  instanceCount = active.count;
}

// With release the instance is retired. Without it the instance leaves the list and the id table
// but stays alive for the caller.
void CRoom::RemoveInstance(CInstance* instance, bool release, bool removeFromLayer, bool checkMembership) {
  if (instance == nullptr) return;
  CInstanceList& list = (instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0 ? deactivated : active;
  CInstanceList& other = &list == &active ? deactivated : active;
  // The flag can be ahead of the list: an instance just flagged as deactivated stays in the active
  // list until ApplyActivationChanges moves it. So the flag only picks which list to search first.
  CInstanceList* holder = list.Contains(instance) ? &list : (other.Contains(instance) ? &other : nullptr);
  // This must come before any change, so an instance held elsewhere keeps its layer and its table
  // entry.
  if (checkMembership && holder == nullptr) return;
  if (release || removeFromLayer) RemoveInstanceFromLayer(instance);
  if (holder != nullptr) holder->Unlink(instance);
  instanceCount = active.count;
  if (release) {
    instance->Retire();  // out of the id table, the index and the object lists; the collector frees it
  } else if (CInstance_Find(instance->i_id) == instance) {
    // Reached only if the id still leads to this instance; another one with the same id, such as a
    // room copy, keeps its entry.
    Instance_TableRemove(instance);
  }
}

void CRoom::DetachInstance(CInstance* instance, bool removeFromLayer) {
  if (instance == nullptr) return;
  // UI-space instances keep their layer even when the caller asks for removal.
  RemoveInstance(instance, false, removeFromLayer && (instance->i_flags & INSTANCE_FLAG_UI_SPACE) == 0, true);
}

namespace {
void ClearList(CRoom* room, CInstanceList& list, bool keep) {
  CInstance* i = list.head;
  while (i != nullptr) {
    // Unlink clears the link, so the next instance is read beforehand.
    CInstance* next = i->i_roomnext;
    // With keep, UI-space instances stay linked and on their layers; all others are retired.
    if (!(keep && (i->i_flags & INSTANCE_FLAG_UI_SPACE) != 0)) {
      room->RemoveInstanceFromLayer(i);
      list.Unlink(i);
      i->Retire();
    }
    i = next;
  }
  if (!keep) {
    list.head = list.tail = nullptr;
    list.count = 0;
  }
  room->instanceCount = room->active.count;
}
}  // namespace

void CRoom::ClearActiveInstances(bool keepLayerBound) { ClearList(this, active, keepLayerBound); }
void CRoom::ClearInactiveInstances(bool keepLayerBound) { ClearList(this, deactivated, keepLayerBound); }

void CRoom::RemoveManagedInstances() {
  CInstance* i = active.head;
  while (i != nullptr) {
    CInstance* next = i->i_roomnext;
    if ((i->i_flags & INSTANCE_FLAG_MANAGED) != 0) {
      // Clearing the flag before retiring ends the instance's claim to outlive the room.
      i->i_flags &= ~INSTANCE_FLAG_PERSISTENT;
      RemoveInstanceFromLayer(i);
      active.Unlink(i);
      i->Retire();
    }
    i = next;
  }
  instanceCount = active.count;
}

// Works in two steps: settle the kept managed instances whose frame has come, then free whatever
// is marked in both lists.
void CRoom::RemoveDestroyedInstances(bool force) {
  // Managed instances destroyed under rollback wait until their frame is
  // confirmed (or, forced, until it is no later than the current frame); then
  // the Destroy event runs only when their destruction asked for it.
  const int64_t limit = force ? Rollback_GetFrame() + 1 : Run_GetConfirmedRollbackFrame();
  if (g_PendingDestroyCount > 0) {
    for (CInstance* i = active.head; i != nullptr && g_PendingDestroyCount > 0; i = i->i_roomnext) {
      // The limit is exclusive. Forced at frame 100 it is 101, so an instance from frame 100 goes
      // and one from 101 waits. Unforced with confirmed frame 90, frame 89 goes and 90 waits.
      if ((i->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) == 0 || i->i_rollbackframe >= limit) continue;
      if ((i->i_flags & INSTANCE_FLAG_DESTROY_PENDING) != 0) {
        Instance_Destroy(i);
      } else {
        Instance_PerformEvent(i, i, EVENT_CLEANUP, 0);
        i->i_flags |= INSTANCE_FLAG_MARKED;
        // This branch does its own marking and counting; the other one is counted through
        // g_DestroyedInstanceCount, so each instance adds one.
        ++g_ToFreeCount;
      }
      --g_PendingDestroyCount;
    }
  }
  // Every marking is counted (by Instance_Destroy and above): a frame without
  // destruction does not walk the lists.
  g_ToFreeCount += g_DestroyedInstanceCount;
  // Taken over into the total above, so it is zeroed to keep the next pass from counting the same
  // instances again.
  g_DestroyedInstanceCount = 0;
  if (g_ToFreeCount <= 0) {
    g_ToFreeCount = 0;
    return;
  }
  // The sweep counts g_ToFreeCount down, so the starting number is kept for both threshold tests.
  const int32_t t = g_ToFreeCount;
  // For 250 or fewer, instances leave the index one by one. From 251 the trees are dropped first
  // and rebuilt once after the sweep.
  if (t >= 251) SpatialIndex_DropTrees();
  for (CInstanceList* list : {&active, &deactivated}) {
    CInstance* i = list->head;
    // Stops at the last counted instance: with three marked near the head of a long list, the rest
    // is not visited.
    while (i != nullptr && g_ToFreeCount > 0) {
      CInstance* next = i->i_roomnext;
      if ((i->i_flags & INSTANCE_FLAG_MARKED) != 0) {
        // What RemoveInstance(i, true, true, false) does, with the list known:
        // finding it again from the head would make freeing k instances of n
        // cost k * n.
        RemoveInstanceFromLayer(i);
        list->Unlink(i);
        instanceCount = active.count;
        i->Retire();
        --g_ToFreeCount;
      }
      i = next;
    }
  }
  if (t >= 251) SpatialIndex_Rebuild(false);
  g_ToFreeCount = 0;
}

// INSTANCE_FLAG_DEACTIVATED says where an instance should be, and
// INSTANCE_FLAG_IN_DEACTIVATED_LIST where it is. This pass brings the lists into line, so flag
// changes made during a walk do not relink anything until now.
void CRoom::ApplyActivationChanges() {
  CInstance* i = deactivated.head;
  while (i != nullptr) {
    CInstance* next = i->i_roomnext;
    if ((i->i_flags & INSTANCE_FLAG_DEACTIVATED) == 0) {
      deactivated.Unlink(i);
      // A returning instance joins at the tail, not at its old place: if B of A, B, C is
      // deactivated and later reactivated, the order becomes A, C, B.
      active.Append(i);
      i->i_flags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
      if (i->i_object != nullptr) i->i_object->AddInstance(i);
      RepositionInstanceElement(i);
    }
    i = next;
  }
  i = active.head;
  while (i != nullptr) {
    CInstance* next = i->i_roomnext;
    if ((i->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) {
      active.Unlink(i);
      deactivated.Append(i);
      // A deactivated instance also leaves its object's list; the first loop puts it back on
      // return.
      if (i->i_object != nullptr) i->i_object->RemoveInstance(i);
      i->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
      RepositionInstanceElement(i);
    }
    i = next;
  }
  instanceCount = active.count;
}

void CRoom::CleanUpPersistentInstances() {
  for (CInstance* i = active.head; i != nullptr; i = i->i_roomnext) {
    // Only the event runs: the instances stay linked and no flag is changed here.
    if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0) Instance_PerformEvent(i, i, EVENT_CLEANUP, 0);
  }
}
