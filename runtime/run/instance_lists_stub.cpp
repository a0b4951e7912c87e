// Stub of the runner's instance lists until the run loop lands.
#include "runtime/run/instance_lists_stub.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/run/room_stub.h"
#include "runtime/value/qk_object.h"

namespace {

// Side-table row for a script object that is not a CInstance. The object pointer is the lookup key
// and is not deleted by this code.
struct StandIn {
  QkObjectBase* object;
  int32_t id;
  int32_t objectIndex;
  uint32_t flags;
};

struct StubObject {
  uint32_t flags;
  int32_t parent;
};

// The lists hold plain pointers and own no instance. The objects map repeats the flags and parent
// of each definition StubObjects_Add makes, which tells StubInstances_Reset what to delete.
struct StubTables {
  std::vector<StandIn> standIns;
  std::vector<CInstance*> room, deactivated, changed, pending, activation;
  std::map<int32_t, StubObject> objects;
};

StubTables& Tables() {
  // Allocated on first use and not destroyed at exit, so code that runs during static destruction
  // can still reach the tables.
  static auto* tables = new StubTables();
  return *tables;
}

CInstance* Real(CInstance* instance) { return Instance_Cast(Instance_AsObject(instance)); }

StandIn* Find(CInstance* instance) {
  for (StandIn& record : Tables().standIns) {
    if (Instance_FromObject(record.object) == instance) return &record;
  }
  return nullptr;
}

CInstance* At(const std::vector<CInstance*>& list, int32_t position) {
  return position >= 0 && size_t(position) < list.size() ? list[size_t(position)] : nullptr;
}

// Removes every occurrence and keeps the order of the rest. Place does not look for duplicates, so
// an instance can stand in one list twice.
void Erase(std::vector<CInstance*>& list, CInstance* instance) {
  list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

void CountRoom() {
  if (g_RunRoom != nullptr) g_RunRoom->instanceCount = int32_t(Tables().room.size());
}

void Place(CInstance* instance, StubInstanceList list) {
  switch (list) {
    case StubInstanceList::Room:
      Tables().room.push_back(instance);
      CountRoom();
      break;
    case StubInstanceList::Deactivated:
      Tables().deactivated.push_back(instance);
      break;
    case StubInstanceList::Changed:
      Tables().changed.push_back(instance);
      break;
    case StubInstanceList::Pending:
      Tables().pending.push_back(instance);
      break;
  }
}

}  // namespace

CInstance* Instance_FindById(int32_t id) {
  if (CInstance* instance = CInstance_Find(id)) return instance;
  for (StandIn& record : Tables().standIns) {
    if (record.id == id) return Instance_FromObject(record.object);
  }
  return nullptr;
}

uint32_t Instance_GetFlags(CInstance* instance) {
  if (CInstance* real = Real(instance)) return real->i_flags;
  StandIn* record = Find(instance);
  // An instance that is neither real nor listed reads as flags 0, which Instance_IsLive counts as
  // live.
  return record != nullptr ? record->flags : 0;
}

int32_t Instance_GetObjectIndex(CInstance* instance) {
  if (CInstance* real = Real(instance)) return real->i_objindex;
  StandIn* record = Find(instance);
  return record != nullptr ? record->objectIndex : -1;
}

uint32_t Object_GetFlags(int32_t objectIndex) {
  CObjectDef* object = Object_Get(objectIndex);
  return object != nullptr ? object->m_flags : 0;
}

bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor) {
  // The 64-step limit ends a walk through a parent cycle. With object 5 under 3, asking for 3
  // compares 5, steps to the parent and matches on the second pass. A negative index ends the walk
  // as false, even when the ancestor is the same negative number.
  for (int depth = 0; depth < 64 && object >= 0; ++depth) {
    if (object == ancestor) return true;
    auto it = Tables().objects.find(object);
    if (it != Tables().objects.end()) {
      object = it->second.parent;
      continue;
    }
    CObjectDef* def = Object_Get(object);
    if (def == nullptr) return false;
    object = def->m_parent != nullptr ? def->m_parent->m_index : -1;
  }
  return false;
}

CInstance* Object_GetInstance(int32_t objectIndex, int32_t position) {
  int32_t seen = 0;
  for (CInstance* instance : Tables().room) {
    if (Instance_GetObjectIndex(instance) != objectIndex) continue;
    // The position counts matching instances, not room slots: with objects 7, 4, 7 in the room,
    // position 1 of object 7 is the third instance.
    if (seen++ == position) return instance;
  }
  return nullptr;
}

CInstance* Room_GetActiveInstance(int32_t position) {
  return g_RunRoom != nullptr ? At(Tables().room, position) : nullptr;
}
CInstance* Room_GetDeactivatedInstance(int32_t position) {
  return g_RunRoom != nullptr ? At(Tables().deactivated, position) : nullptr;
}
CInstance* Run_GetChangedObjectInstance(int32_t position) { return At(Tables().changed, position); }
CInstance* Run_GetPendingInstance(int32_t position) { return At(Tables().pending, position); }

void Run_AddChangedObjectInstance(CInstance* instance) {
  std::vector<CInstance*>& changed = Tables().changed;
  if (std::find(changed.begin(), changed.end(), instance) == changed.end()) changed.push_back(instance);
}

void Run_ClearChangedObjectInstances() { Tables().changed.clear(); }

void ActivationChangeSet_Add(CInstance* instance) {
  if (!ActivationChangeSet_Contains(instance)) Tables().activation.push_back(instance);
}
bool ActivationChangeSet_Contains(CInstance* instance) {
  const std::vector<CInstance*>& set = Tables().activation;
  return std::find(set.begin(), set.end(), instance) != set.end();
}
int32_t ActivationChangeSet_Count() { return int32_t(Tables().activation.size()); }
CInstance* ActivationChangeSet_At(int32_t position) { return At(Tables().activation, position); }

void Instance_ForgetPending(CInstance* instance) {
  StubTables& t = Tables();
  Erase(t.activation, instance);
  Erase(t.changed, instance);
  Erase(t.pending, instance);
  // Stub: the run loop takes a destroyed instance out of the room itself.
  Erase(t.room, instance);
  Erase(t.deactivated, instance);
  CountRoom();
}

void StubInstances_Reset() {
  // The map is moved out first because the next line replaces the tables, and the indices are
  // still needed to delete the definitions.
  std::map<int32_t, StubObject> objects = std::move(Tables().objects);
  Tables() = StubTables();
  for (const auto& entry : objects) Object_Delete(entry.first);
  if (g_RunRoom != nullptr) g_RunRoom->instanceCount = 0;
}

void StubObjects_Add(int32_t objectIndex, uint32_t flags, int32_t parent) {
  Tables().objects[objectIndex] = StubObject{flags, parent};
  auto* object = new CObjectDef(objectIndex);
  object->m_flags = flags;
  object->m_parentIndex = parent;
  Object_Add(object);
  // The parent has to be added before the child: otherwise the child keeps the parent index but
  // gets no m_parent link and joins no m_children. An object named as its own parent is not linked
  // to itself.
  if (CObjectDef* parentDef = parent != objectIndex ? Object_Get(parent) : nullptr) {
    object->m_parent = parentDef;
    parentDef->m_children.Insert(objectIndex, object);
  }
}

void StubInstances_Add(QkObjectBase* object, int32_t id, int32_t objectIndex, uint32_t flags,
                       StubInstanceList list) {
  // For a real instance the id, object index and flags passed in are ignored.
  if (CInstance* real = Instance_Cast(object)) {
    StubInstances_AddInstance(real, list);
    return;
  }
  object->m_objectKind = OBJECT_KIND_INSTANCE;
  Tables().standIns.push_back(StandIn{object, id, objectIndex, flags});
  Place(Instance_FromObject(object), list);
}

void StubInstances_AddInstance(CInstance* instance, StubInstanceList list) {
  // Joins the instance table only when the id does not already lead to this instance, so listing
  // it in a second list does not add it again.
  if (CInstance_Find(instance->i_id) != instance) Instance_TableAdd(instance);
  Place(instance, list);
}

void StubInstances_SetFlags(CInstance* instance, uint32_t flags) {
  if (CInstance* real = Real(instance)) {
    real->i_flags = flags;
    return;
  }
  if (StandIn* record = Find(instance)) record->flags = flags;
}

int32_t StubInstances_GetId(const QkObjectBase* object) {
  for (const StandIn& record : Tables().standIns) {
    if (record.object == object) return record.id;
  }
  return -1;
}
