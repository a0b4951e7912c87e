// Instance services the script runtime needs. Stub until CInstance and object
// definitions land: instance ids live in a side table keyed by the object.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

// Whether the object is an instance (object kind 1).
inline bool Object_IsInstance(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE;
}
// The instance id of an instance object (-1 when it has none).
int32_t CInstance_GetId(const QkObjectBase* instance);
// Stub only: gives an object of kind 1 an instance id (tests).
void CInstance_StubSetId(QkObjectBase* instance, int32_t id);
// Name of the object definition with that index; "<undefined>" when none.
const char* Object_GetName(int32_t objectIndex);
