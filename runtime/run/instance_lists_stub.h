// The runner's instance lists as the variable access, the iteration and the with
// loops see them: an instance by id, an object's instances, the current room's
// active and deactivated lists, the changed-object list, the pending-instance
// list and the activation-change set. Stub until the run loop lands: ordered
// arrays that callers (tests, the harness) fill.
//
// Real instances (CInstance) and stand-ins are both accepted: a stand-in is any
// script object listed here with StubInstances_Add, its id, flags and object kept
// in a side table, so that code written before instances existed keeps its tests.
#pragma once

#include <cstdint>

#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

class QkObjectBase;

// Instances are script objects; the instance class starts with its object base.
inline CInstance* Instance_FromObject(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline QkObjectBase* Instance_AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }

// Instance fields (real instances read their own; stand-ins the side table).
CInstance* Instance_FindById(int32_t id);  // null when no such instance exists
uint32_t Instance_GetFlags(CInstance* instance);
int32_t Instance_GetObjectIndex(CInstance* instance);
// Live in a list: none of 0x1, 0x2 and 0x100000.
inline bool Instance_IsLive(uint32_t flags) { return (flags & 0x100003u) == 0; }

// Object definitions (Object_Exists and Object_GetName: value/object_def.h).
uint32_t Object_GetFlags(int32_t objectIndex);
// True when object is `ancestor` or descends from it.
bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor);
// The room's instances of exactly that object, in room order; null past the end.
CInstance* Object_GetInstance(int32_t objectIndex, int32_t position);

// The current room's active and deactivated lists, in room order (null past the
// end or without a room).
CInstance* Room_GetActiveInstance(int32_t position);
CInstance* Room_GetDeactivatedInstance(int32_t position);
// The changed-object list (g_ChangedObjectInstances) and the pending-instance
// list (g_PendingInstances), each in its own order; null past the end.
CInstance* Run_GetChangedObjectInstance(int32_t position);
CInstance* Run_GetPendingInstance(int32_t position);
// Appends an instance to the changed-object list once (instance_change).
void Run_AddChangedObjectInstance(CInstance* instance);
// Empties the changed-object list once its changes are applied.
void Run_ClearChangedObjectInstances();

// The activation-change set, in the order instances joined it.
void ActivationChangeSet_Add(CInstance* instance);
bool ActivationChangeSet_Contains(CInstance* instance);
int32_t ActivationChangeSet_Count();
CInstance* ActivationChangeSet_At(int32_t position);
// Takes an instance out of the activation-change set, the changed-object list and
// the pending list (keeping their order). Stub: also out of the room lists.
void Instance_ForgetPending(CInstance* instance);

// Filling the stub.
enum class StubInstanceList { Room, Changed, Pending, Deactivated };
// Forgets every list and stand-in, and deletes the objects StubObjects_Add made.
void StubInstances_Reset();
// Makes an object definition (flags, parent index) in the object table.
void StubObjects_Add(int32_t objectIndex, uint32_t flags, int32_t parent);
// Lists an object in one of the lists. A stand-in (not a CInstance) becomes
// object kind 1 with the id, object and flags given; a real instance keeps its
// own and joins the instance table. Room instances count in the current room.
void StubInstances_Add(QkObjectBase* object, int32_t id, int32_t objectIndex, uint32_t flags,
                       StubInstanceList list = StubInstanceList::Room);
// Lists a real instance (its own id, object and flags).
void StubInstances_AddInstance(CInstance* instance, StubInstanceList list = StubInstanceList::Room);
void StubInstances_SetFlags(CInstance* instance, uint32_t flags);
// The side-table id of a stand-in (-1 when it has none).
int32_t StubInstances_GetId(const QkObjectBase* object);
