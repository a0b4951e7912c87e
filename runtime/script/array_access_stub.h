// Array and property access services the value model calls. Stub until array
// access from compiled code lands: creation, "Property" objects and whole-value
// reads only.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

// A new GCArrayThing and its empty record (copy-on-write count 1 when on).
ArrayRef* ArrayRef_Create();
// A "Property" object (object kind 4): slot 0 the bound owner, 1 the getter,
// 2 the setter, each a raw pointer.
QkObjectBase* Property_Create(QkObjectBase* boundOwner, PropertyAccessor getter, PropertyAccessor setter);
// Reads slot (a Property through its getter) into out. Only the whole-value
// index INT_MIN is served by the stub.
bool RValue_GetIndexed(RValue* out, RValue* slot, CInstance* self, int index, bool forWrite = false,
                       bool grow = false);
void RValue_GetProperty(RValue* out, const RValue* source, CInstance* self, int index);
// Writes value into slot (a "Property" through its setter, called with the value
// and the index). Stub: the whole-value index and elements inside an array's
// current length only; other indices raise the same error as reads.
void RValue_SetIndexed(RValue* slot, RValue* value, CInstance* self, int index);
