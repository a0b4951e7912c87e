// Array element access for compiled code, the variable layer, the array builtins
// and the text form: indexed reads and writes of a value slot (INT_MIN is the
// whole value), arrays made on demand and grown on write, copy on write of
// arrays shared with another owner, and "Property" objects read and written
// through their getter and setter.
//
// Out-of-range and negative indices are not errors here: they fill
// g_ArrayIndexError and the caller words the message.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

class CInstance;
class GCArrayThing;

// The last failed index (cleared when a script exception is caught and by the
// interpreter's pop).
struct ArrayIndexErrorRecord {
  bool set;
  int32_t index;
  int32_t secondIndex;  // 0 here; two-dimensional accesses of the interpreter
  int32_t length;       // the array's length then (0 without an array)
  int32_t secondLength; // -1 here
};
extern ArrayIndexErrorRecord g_ArrayIndexError;
void ArrayIndexError_Clear();

// The holder of the array whose element was last handed out for writing; null
// after a read.
extern GCArrayThing* g_ArrayElementContainer;

// Flags of the pointer value (kind 3) that a read for write hands out: its
// payload is the address of an element slot.
constexpr uint32_t kArrayElementRefMark = 0x4000;

// Makes room for at least `capacity` elements (added slots are zero bytes,
// which read as the real 0). False when memory ran out.
bool ArrayRef_Reserve(ArrayRef* array, int32_t capacity);
// A new holder and its empty record, owner marker null (share count 1 when
// copy on write is on).
ArrayRef* ArrayRef_Create();
// A copy of source items start .. start + count - 1 (count INT_MAX: all) whose
// owner marker is ownerToken; with copy on write on the caller gives up its share
// of the source. Null for a null source.
ArrayRef* ArrayRef_CopyRange(ArrayRef* source, void* ownerToken, int32_t start, int32_t count);

// A "Property" object (object kind 4): slot 0 the bound owner (may be null),
// 1 the getter, 2 the setter, each a raw pointer.
QkObjectBase* Property_Create(QkObjectBase* boundOwner, PropertyAccessor getter, PropertyAccessor setter);
// Whether the value's kind word is exactly 6 and it holds a "Property".
bool RValue_IsProperty(const RValue* value);

// out = source, or the getter's result when source holds a "Property".
void RValue_GetProperty(RValue* out, const RValue* source, CInstance* self, int index);
// dest = value, or the setter called with the value when dest holds a "Property".
void RValue_SetProperty(RValue* dest, const RValue* value, CInstance* self, int index);

// General read of slot[index] into out. forWrite (and grow) prepare the element
// for writing: out then becomes a pointer value to the element slot. False when
// the index is outside the array (g_ArrayIndexError is filled, out is real 0).
bool RValue_GetIndexed(RValue* out, RValue* slot, CInstance* self, int index, bool forWrite = false,
                       bool grow = false);
// General write of slot[index] = value.
void RValue_SetIndexed(RValue* slot, const RValue* value, CInstance* self, int index);
// Writes one element of the array that arrayValue holds, growing it as needed.
void ArrayRef_SetElement(RValue* arrayValue, const RValue* value, CInstance* self, int index);
// The element slot that compiled code writes itself (array made, copied and
// grown as needed); null for a negative index or an immutable array.
RValue* RValue_GetArraySlotForWrite(RValue* value, int index);
// Before the array a value holds is written in place: when another owner shares
// it (its owner mark is not the current one and more than the value holds it),
// the value gets a private copy with the current mark. Anything else stays.
void RValue_UnshareArrayForWrite(RValue* value);
// The element slot, or null outside 0 .. length - 1 or for a non-array.
const RValue* RValue_GetElementPtr(const RValue* arrayValue, int index);
