// Creating, destroying and changing instances while a room runs.
#include "runtime/run/instance_create.h"

#include <vector>

#include "runtime/run/event.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/method_value.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/code_call.h"

int32_t g_DestroyedInstanceCount = 0;
bool g_InstanceListsChanged[2] = {false, false};

namespace {

std::vector<CInstance*>& DepthChanged() {
  static std::vector<CInstance*> list;
  return list;
}

// Scans the whole list for each add, so the cost grows with the number of queued instances. The
// order of first adding is kept.
void AddOnce(std::vector<CInstance*>& list, CInstance* instance) {
  for (CInstance* i : list) {
    if (i == instance) return;
  }
  list.push_back(instance);
}

void RemoveFrom(std::vector<CInstance*>& list, CInstance* instance) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == instance) {
      list.erase(list.begin() + long(i));
      return;
    }
  }
}

// Ties the instance to its owner. A null owner leaves flags and field untouched, so callers can
// pass theirs on without a test. The write barrier tells the garbage collector about the new
// reference and has to stay with the assignment.
void SetOwner(CInstance* instance, QkObjectBase* owner) {
  if (owner == nullptr) return;
  instance->i_flags |= 0x830000u;
  instance->i_sequenceinstance = owner;
  GC_WriteBarrier(instance, owner);
}

}  // namespace

// ---- Deferred lists ------------------------------------------------------------------

// The object-change list is filled by CInstance::ChangeObject (the room's instance
// lists keep it); each instance still flagged 0x40000 moves object lists here.
void Run_ApplyObjectChanges() {
  // Walks by position until the list answers null. The list is cleared only after the loop, since
  // removing entries on the way would shift the positions still to be read.
  for (int32_t i = 0;; ++i) {
    CInstance* inst = Run_GetChangedObjectInstance(i);
    if (inst == nullptr) break;
    // The flag, not the list entry, decides whether work is due. It is cleared below once the
    // instance sits in its new object's list.
    if ((inst->i_flags & INSTANCE_FLAG_OBJECT_CHANGED) == 0) continue;
    if (inst->i_previousobject != nullptr) inst->i_previousobject->RemoveInstance(inst);
    if (CObjectDef* now = Object_Get(inst->i_objindex)) now->AddInstance(inst);
    inst->i_previousobject = nullptr;
    inst->i_flags &= ~uint32_t(INSTANCE_FLAG_OBJECT_CHANGED);
  }
  // Applied: a kept entry would outlive its instance and grow every frame.
  Run_ClearChangedObjectInstances();
}

void Run_ResetCounters() {
  Run_ClearChangedObjectInstances();
  Run_ClearDepthChanged();
}

void Run_AddDepthChanged(CInstance* instance) { AddOnce(DepthChanged(), instance); }
int32_t Run_DepthChangedCount() { return int32_t(DepthChanged().size()); }
CInstance* Run_DepthChangedAt(int32_t position) {
  auto& list = DepthChanged();
  // A position out of range gives null, so a caller can also walk the list without asking for the
  // count.
  return position >= 0 && size_t(position) < list.size() ? list[size_t(position)] : nullptr;
}
void Run_ClearDepthChanged() { DepthChanged().clear(); }
void Run_ForgetDepthChanged(CInstance* instance) { RemoveFrom(DepthChanged(), instance); }

// ---- Creation ------------------------------------------------------------------------

void Instance_ApplyStructVariables(CInstance* instance, QkObjectBase* vars) {
  if (vars == nullptr || instance == nullptr || vars->m_variables == nullptr) return;
  const VariableMap* map = vars->m_variables;
  for (int32_t k = 0; k < map->capacity; ++k) {
    const VariableMapEntry& e = map->entries[k];
    // An unset slot holds no variable of the struct (it does not exist for the
    // struct's own reads either).
    if (e.hash == 0 || e.slot == nullptr || RValue_IsUnset(e.slot)) continue;
    RValue* value = e.slot;
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && IsScriptRefObject(value->obj)) {
      auto* ref = reinterpret_cast<CScriptRef*>(value->obj);
      // Only a method bound to this very struct is rebound. One bound to something else keeps its
      // binding and is set like a plain value below.
      if (Method_BoundSelf(ref) == vars) {
        // A method bound to the struct: the instance gets a method of its own of
        // the same function bound to it, and the struct's method (with whatever
        // else holds it) is bound to the instance too.
        QkObjectBase* copy = Method_Clone(value->obj);
        Method_SetBoundSelf(reinterpret_cast<CScriptRef*>(copy), Instance_AsObject(instance));
        RValue rebound;
        rebound.obj = copy;
        rebound.flags = 0;
        rebound.kind = VALUE_OBJECT;
        Variable_SetOnObject(instance, e.id, kArrayIndexWhole, &rebound);
        // The local value is released only after the instance's variable has been set from it.
        RValue_Free(&rebound);
        Method_SetBoundSelf(ref, Instance_AsObject(instance));
        continue;
      }
    }
    Variable_SetOnObject(instance, e.id, kArrayIndexWhole, value);
  }
}

namespace {

bool CheckObject(int32_t objectIndex) {
  if (Object_Exists(objectIndex)) return true;
  Code_Error("Creating instance for non-existing object: %d", objectIndex);
  return false;
}

}  // namespace

// The order matters: the owner is in place before Pre-Create runs, the struct's variables go on
// after it and so replace values it set under the same names, and Create then sees the final
// values. Null comes back without a running room, for a missing object or when the room makes no
// instance.
CInstance* Instance_CreateDepth(int32_t objectIndex, int32_t depth, QkObjectBase* owner, QkObjectBase* vars,
                                float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  if (!CheckObject(objectIndex)) return nullptr;
  CInstance* inst = g_RunRoom->CreateInstanceAtDepth(depth, objectIndex, x, y);
  if (inst == nullptr) return nullptr;
  SetOwner(inst, owner);
  Instance_PerformEvent(inst, inst, EVENT_PRECREATE, 0);
  Instance_ApplyStructVariables(inst, vars);
  inst->i_flags |= INSTANCE_FLAG_CREATED;
  Instance_PerformEvent(inst, inst, EVENT_CREATE, 0);
  return inst;
}

// Follows the same sequence as Instance_CreateDepth, but with no owner and no struct of variables,
// and leaves the choice of depth to the room.
CInstance* Instance_Create(int32_t objectIndex, float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  if (!CheckObject(objectIndex)) return nullptr;
  CInstance* inst = g_RunRoom->CreateInstance(objectIndex, x, y);
  if (inst == nullptr) return nullptr;
  Instance_PerformEvent(inst, inst, EVENT_PRECREATE, 0);
  inst->i_flags |= INSTANCE_FLAG_CREATED;
  Instance_PerformEvent(inst, inst, EVENT_CREATE, 0);
  return inst;
}

namespace {

// Shared last part of both layer creations. It uses g_RunRoom and the layer unchecked, so callers
// must have tested the room, the object and the layer first.
CInstance* CreateOnLayer(CLayer* layer, int32_t objectIndex, QkObjectBase* owner, QkObjectBase* vars, float x,
                         float y) {
  CInstance* inst = g_RunRoom->CreateInstanceOnLayer(layer, objectIndex, x, y);
  if (inst == nullptr) return nullptr;
  SetOwner(inst, owner);
  // When Pre-Create reports false, the variables, the created flag and Create are all skipped, yet
  // the instance is still returned.
  if (Instance_PerformEvent(inst, inst, EVENT_PRECREATE, 0)) {
    Instance_ApplyStructVariables(inst, vars);
    inst->i_flags |= INSTANCE_FLAG_CREATED;
    Instance_PerformEvent(inst, inst, EVENT_CREATE, 0);
  }
  return inst;
}

}  // namespace

CInstance* Instance_CreateLayer(int32_t objectIndex, int32_t layerId, QkObjectBase* owner, QkObjectBase* vars,
                                float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  if (!CheckObject(objectIndex)) return nullptr;
  CLayer* layer = g_RunRoom->GetLayerFromID(layerId);
  if (layer == nullptr) {
    Code_Error("instance_create_layer :: specified layer (%d) does not exist", layerId);
    return nullptr;
  }
  return CreateOnLayer(layer, objectIndex, owner, vars, x, y);
}

CInstance* Instance_CreateLayerByName(int32_t objectIndex, const char* layerName, QkObjectBase* owner,
                                      QkObjectBase* vars, float x, float y) {
  if (g_RunRoom == nullptr) return nullptr;
  if (!CheckObject(objectIndex)) return nullptr;
  // A null name takes the same path as an unknown one: an error showing an empty name, and a null
  // result.
  CLayer* layer = layerName != nullptr ? g_RunRoom->GetLayerFromName(layerName) : nullptr;
  if (layer == nullptr) {
    Code_Error("instance_create_layer :: specified layer \"%s\" does not exist", layerName != nullptr ? layerName : "");
    return nullptr;
  }
  return CreateOnLayer(layer, objectIndex, owner, vars, x, y);
}

// ---- Destruction and change -------------------------------------------------------------

void Instance_Destroy(CInstance* instance) {
  if (!Object_IsInstance(instance)) {
    Code_Error("not an instance");
    return;
  }
  if ((instance->i_flags & INSTANCE_FLAG_DESTROYING) != 0) return;
  // Set before the events run: a Destroy or Clean Up handler that destroys the same instance again
  // returns at the test above instead of recursing.
  instance->i_flags |= INSTANCE_FLAG_DESTROYING;
  Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
  Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
  // Marked only after both events, so code they run still finds the instance without this flag.
  instance->i_flags |= INSTANCE_FLAG_MARKED;
  ++g_DestroyedInstanceCount;
  // Index 1 stands for the deactivated list and 0 for the active one, chosen by the instance's
  // state after its events have run.
  g_InstanceListsChanged[(instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0 ? 1 : 0] = true;
}

void Instance_DestroyAtPosition(float x, float y) {
  if (g_RunRoom == nullptr) return;
  for (CInstance* inst = g_RunRoom->active.head; inst != nullptr;) {
    // The link is read before any event runs, so the walk goes on from the neighbour the instance
    // had at that moment.
    CInstance* next = inst->i_roomnext;
    if (!Object_IsInstance(inst)) {
      Code_Error("not an instance");
    } else if ((inst->i_flags & INSTANCE_FLAG_MARKED) == 0 && inst->CollisionPoint(x, y, true)) {
      Instance_Destroy(inst);
    }
    inst = next;
  }
}

void Instance_ChangeObject(CInstance* instance, int32_t objectIndex, bool performEvents) {
  if (!Object_Exists(objectIndex)) {
    Code_Error("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  if (!Object_IsInstance(instance)) {
    Code_Error("not an instance");
    return;
  }
  // Changing to the object it already has does nothing: no events run, even when they were asked
  // for.
  if (instance->i_objindex == objectIndex) return;
  if (!performEvents) {
    instance->ChangeObject(objectIndex);
    return;
  }
  // An instance already being destroyed has started its Destroy and Clean Up events, so a change
  // made from inside them does not run them a second time.
  if ((instance->i_flags & INSTANCE_FLAG_DESTROYING) == 0) {
    Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
    Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
  }
  // Sits between the two pairs of events, so Destroy and Clean Up run while the instance still has
  // its old object, and Pre-Create and Create run after the change.
  instance->ChangeObject(objectIndex);
  Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
  Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
}

void Instance_ChangeAtPosition(int32_t objectIndex, bool performEvents, float x, float y) {
  // Tested once up front, so a missing object raises one error instead of one for each instance at
  // the point.
  if (!Object_Exists(objectIndex)) {
    Code_Error("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  if (g_RunRoom == nullptr) return;
  for (CInstance* inst = g_RunRoom->active.head; inst != nullptr;) {
    CInstance* next = inst->i_roomnext;
    // Instances with any of the 0x100003 bits set are passed over, before the costlier collision
    // test is made.
    if (Object_IsInstance(inst) && (inst->i_flags & 0x100003u) == 0 && inst->CollisionPoint(x, y, true)) {
      Instance_ChangeObject(inst, objectIndex, performEvents);
    }
    inst = next;
  }
}

// Tells whether an instance in the active list covers the point, stopping at the first hit. The
// value -3 accepts every object; any other value must be the instance's own object or one of its
// ancestors.
bool Instance_PositionMeeting(int32_t objectOrAll, float x, float y) {
  if (g_RunRoom == nullptr) return false;
  for (CInstance* inst = g_RunRoom->active.head; inst != nullptr; inst = inst->i_roomnext) {
    if ((inst->i_flags & 0x100003u) != 0) continue;
    if (objectOrAll != -3 && inst->i_objindex != objectOrAll &&
        !(inst->i_object != nullptr && inst->i_object->IsDescendantOf(objectOrAll))) {
      continue;
    }
    if (inst->CollisionPoint(x, y, true)) return true;
  }
  return false;
}

void Instance_SetSprite(CInstance* instance, int32_t sprite) {
  // A missing sprite raises an error and leaves the instance's current sprite in place.
  if (!Sprite_Exists(sprite)) {
    Code_Error("Setting instance to non-existing sprite: %d", sprite);
    return;
  }
  instance->SetSpriteIndex(sprite);
}
