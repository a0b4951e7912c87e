// Instances, objects and the runner's instance lists as the variable access
// sees them: an instance by id, an object's instance list, the current room's
// active list, the changed-object list and the pending-instance set. Stub until
// instances, object definitions and the run loop land: a table that callers
// (tests, the harness) fill; an instance is any object of kind 1 listed here.
#pragma once

#include <cstdint>

class CInstance;
class QkObjectBase;

// Instance flag bits that the variable access reads.
enum : uint32_t {
  INSTANCE_FLAG_MARKED = 0x1,
  INSTANCE_FLAG_DEACTIVATED = 0x2,
  INSTANCE_FLAG_CREATED = 0x4,
  INSTANCE_FLAG_DESTROYED_KEPT = 0x100000,
  INSTANCE_FLAG_MANAGED = 0x200000,
  INSTANCE_FLAG_UI_SPACE = 0x2000000,
  INSTANCE_FLAG_GUI_SPACE = 0x4000000,
};
// Object flag bit of rollback-managed objects.
constexpr uint32_t OBJECT_DEF_FLAG_MANAGED = 0x80;

// Instances are script objects; the instance class starts with its object base.
inline CInstance* Instance_FromObject(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline QkObjectBase* Instance_AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }

// Instance fields (the id is CInstance_GetId, value/instance_stub.h).
CInstance* Instance_FindById(int32_t id);  // null when no such instance exists
uint32_t Instance_GetFlags(CInstance* instance);
int32_t Instance_GetObjectIndex(CInstance* instance);
// Live in a list: none of 0x1, 0x2 and 0x100000.
inline bool Instance_IsLive(uint32_t flags) { return (flags & 0x100003u) == 0; }

// Object definitions (names: Object_GetName, value/instance_stub.h).
bool Object_Exists(int32_t objectIndex);
uint32_t Object_GetFlags(int32_t objectIndex);
// True when object is `ancestor` or descends from it.
bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor);
// The object's instance list; a null entry ends it.
CInstance* Object_GetInstance(int32_t objectIndex, int32_t position);

// The current room's active list, in room order (null past its end).
CInstance* Room_GetActiveInstance(int32_t position);
// The changed-object list (g_ChangedObjectInstances) and the pending-instance
// set (g_PendingInstances), each in its own order; null past the end.
CInstance* Run_GetChangedObjectInstance(int32_t position);
CInstance* Run_GetPendingInstance(int32_t position);

// Filling the stub.
enum class StubInstanceList { Room, Changed, Pending };
void StubInstances_Reset();
void StubObjects_Add(int32_t objectIndex, uint32_t flags, int32_t parent);
// Lists the object as an instance (its object kind becomes 1, its id is set
// with CInstance_StubSetId). Room instances
// also join their object's instance list and the current room's count.
void StubInstances_Add(QkObjectBase* object, int32_t id, int32_t objectIndex, uint32_t flags,
                       StubInstanceList list = StubInstanceList::Room);
void StubInstances_SetFlags(CInstance* instance, uint32_t flags);
