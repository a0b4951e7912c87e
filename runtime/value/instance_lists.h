// The run loop's instance lists as variable access, instance iteration and `with`
// loops read them: an instance by id, an object's instances, the running room's
// active and deactivated lists by position, and the deferred sets the event pass
// fills (changed object, pending creation, activation changes) until
// Run_ProcessDeferred applies them.
//
// Positions are what the script side keeps between calls (an iterator survives
// its instances). Walking a list by rising positions costs one step per call: the
// last position answered is remembered until any instance list changes.
#pragma once

#include <cstdint>

#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

class QkObjectBase;

// Instances are script objects; the instance class starts with its object base.
inline CInstance* Instance_FromObject(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline QkObjectBase* Instance_AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }

// The instance with that id in the instance table, or null.
inline CInstance* Instance_FindById(int32_t id) { return CInstance_Find(id); }
inline uint32_t Instance_GetFlags(const CInstance* instance) { return instance != nullptr ? instance->i_flags : 0; }
inline int32_t Instance_GetObjectIndex(const CInstance* instance) {
  return instance != nullptr ? instance->i_objindex : -1;
}
// Live in a list: none of 0x1, 0x2 and 0x100000.
inline bool Instance_IsLive(uint32_t flags) { return (flags & 0x100003u) == 0; }

// Object definitions (Object_Exists and Object_GetName: value/object_def.h).
uint32_t Object_GetFlags(int32_t objectIndex);
// True when object is `ancestor` or descends from it.
bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor);
// The object's instances, its descendants' included (its all-instances list), in
// list order; null past the end or for no such object.
CInstance* Object_GetInstance(int32_t objectIndex, int32_t position);

struct CRoom;
// The running room (null before the first room starts); run/room.h defines CRoom
// and keeps the live rooms.
extern CRoom* g_RunRoom;

// The running room's active and deactivated lists in room order (null past the
// end or without a running room).
CInstance* Room_GetActiveInstance(int32_t position);
CInstance* Room_GetDeactivatedInstance(int32_t position);

// The changed-object list: instances whose object changed during the pass, each
// once, in the order of the changes.
CInstance* Run_GetChangedObjectInstance(int32_t position);
void Run_AddChangedObjectInstance(CInstance* instance);
// Empties the list once its changes are applied.
void Run_ClearChangedObjectInstances();

// The pending-instance set: instances made during the pass that the room has not
// filed under their objects yet, in the order they joined. The rooms here file a
// new instance at once, so only creators that defer the filing add to it.
CInstance* Run_GetPendingInstance(int32_t position);
void Run_AddPendingInstance(CInstance* instance);
void Run_ClearPendingInstances();
// Files each pending instance (made unlisted) in the running room, with its layer
// and spatial entry, and under its object; then empties the set. Without a
// running room the set is kept.
void Run_FilePendingInstances();

// The activation-change set: instances whose activation changed since the room
// lists were last brought in line, in the order they joined, each once.
void ActivationChangeSet_Add(CInstance* instance);
bool ActivationChangeSet_Contains(CInstance* instance);
int32_t ActivationChangeSet_Count();
CInstance* ActivationChangeSet_At(int32_t position);
void ActivationChangeSet_Clear();

// An instance being freed or retired leaves every deferred set and the pending
// depth changes (the others keep their order) and the running room's lists, so
// nothing keeps a pointer to it.
void Instance_ForgetPending(CInstance* instance);

// Empties the three deferred sets (a game starts afresh).
void Run_ResetInstanceLists();
