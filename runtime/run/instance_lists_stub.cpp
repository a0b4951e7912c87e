// Stub of instances, objects and the runner's instance lists until they land.
#include "runtime/run/instance_lists_stub.h"

#include <map>
#include <vector>

#include "runtime/run/room_stub.h"
#include "runtime/value/instance_stub.h"
#include "runtime/value/qk_object.h"

namespace {

struct StubInstance {
  QkObjectBase* object;
  int32_t id;
  int32_t objectIndex;
  uint32_t flags;
};

struct StubObject {
  uint32_t flags;
  int32_t parent;
};

struct StubTables {
  std::vector<StubInstance> instances;
  std::vector<CInstance*> room, changed, pending;
  std::map<int32_t, StubObject> objects;
};

StubTables& Tables() {
  static auto* tables = new StubTables();
  return *tables;
}

StubInstance* Find(CInstance* instance) {
  for (StubInstance& record : Tables().instances) {
    if (Instance_FromObject(record.object) == instance) return &record;
  }
  return nullptr;
}

CInstance* At(const std::vector<CInstance*>& list, int32_t position) {
  return position >= 0 && size_t(position) < list.size() ? list[size_t(position)] : nullptr;
}

}  // namespace

CInstance* Instance_FindById(int32_t id) {
  for (StubInstance& record : Tables().instances) {
    if (record.id == id) return Instance_FromObject(record.object);
  }
  return nullptr;
}

uint32_t Instance_GetFlags(CInstance* instance) {
  StubInstance* record = Find(instance);
  return record != nullptr ? record->flags : 0;
}

int32_t Instance_GetObjectIndex(CInstance* instance) {
  StubInstance* record = Find(instance);
  return record != nullptr ? record->objectIndex : -1;
}

bool Object_Exists(int32_t objectIndex) { return Tables().objects.count(objectIndex) != 0; }

uint32_t Object_GetFlags(int32_t objectIndex) {
  auto it = Tables().objects.find(objectIndex);
  return it != Tables().objects.end() ? it->second.flags : 0;
}

bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor) {
  for (int depth = 0; depth < 64 && object >= 0; ++depth) {
    if (object == ancestor) return true;
    auto it = Tables().objects.find(object);
    if (it == Tables().objects.end()) return false;
    object = it->second.parent;
  }
  return false;
}

CInstance* Object_GetInstance(int32_t objectIndex, int32_t position) {
  int32_t seen = 0;
  for (CInstance* instance : Tables().room) {
    if (Instance_GetObjectIndex(instance) != objectIndex) continue;
    if (seen++ == position) return instance;
  }
  return nullptr;
}

CInstance* Room_GetActiveInstance(int32_t position) {
  return g_RunRoom != nullptr ? At(Tables().room, position) : nullptr;
}
CInstance* Run_GetChangedObjectInstance(int32_t position) { return At(Tables().changed, position); }
CInstance* Run_GetPendingInstance(int32_t position) { return At(Tables().pending, position); }

void StubInstances_Reset() {
  Tables() = StubTables();
  if (g_RunRoom != nullptr) g_RunRoom->instanceCount = 0;
}

void StubObjects_Add(int32_t objectIndex, uint32_t flags, int32_t parent) {
  Tables().objects[objectIndex] = StubObject{flags, parent};
}

void StubInstances_Add(QkObjectBase* object, int32_t id, int32_t objectIndex, uint32_t flags,
                       StubInstanceList list) {
  object->m_objectKind = OBJECT_KIND_INSTANCE;
  CInstance_StubSetId(object, id);
  Tables().instances.push_back(StubInstance{object, id, objectIndex, flags});
  CInstance* instance = Instance_FromObject(object);
  switch (list) {
    case StubInstanceList::Room:
      Tables().room.push_back(instance);
      if (g_RunRoom != nullptr) g_RunRoom->instanceCount = int32_t(Tables().room.size());
      break;
    case StubInstanceList::Changed:
      Tables().changed.push_back(instance);
      break;
    case StubInstanceList::Pending:
      Tables().pending.push_back(instance);
      break;
  }
}

void StubInstances_SetFlags(CInstance* instance, uint32_t flags) {
  if (StubInstance* record = Find(instance)) record->flags = flags;
}
