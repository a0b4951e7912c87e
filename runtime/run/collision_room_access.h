// The running room's instance lists and the pending-change lists as the spatial
// index, the collision events and the queries walk them (the room's intrusive
// active and deactivated lists; the object-change list and the activation set
// through the runner's list accessors).
#pragma once

#include <cstdint>

#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"

// Calls f(instance) for every active instance of the running room in list order;
// f returns false to stop. False when stopped.
template <class F>
bool CollisionRoom_ForEachActive(F f) {
  if (g_RunRoom == nullptr) return true;
  for (CInstance* instance = g_RunRoom->active.head; instance != nullptr;) {
    CInstance* next = instance->i_roomnext;
    if (!f(instance)) return false;
    instance = next;
  }
  return true;
}

template <class F>
void CollisionRoom_ForEachDeactivated(F f) {
  if (g_RunRoom == nullptr) return;
  for (CInstance* instance = g_RunRoom->deactivated.head; instance != nullptr;) {
    CInstance* next = instance->i_roomnext;
    f(instance);
    instance = next;
  }
}

// The instances of an object's children-inclusive list, in list order; f returns
// false to stop.
template <class F>
bool CollisionRoom_ForEachOfObject(const CObjectDef* object, F f) {
  for (ObjectInstanceNode* n = object->m_allInstances.head; n != nullptr;) {
    ObjectInstanceNode* next = n->next;
    if (n->instance != nullptr && !f(n->instance)) return false;
    n = next;
  }
  return true;
}
