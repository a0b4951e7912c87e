// Debug references ("dbgref" to scripts): each names a place that holds a
// value (a variable of an instance, a struct or the global object; an element
// of an array held there; a member of a struct reached from another
// reference), so the overlay's controls can read it every frame and write the
// player's edits back. Scripts hold them as ref values {0x04000002, handle};
// the handle is the reference's slot in one table that only grows: no
// reference is ever removed, so handles stay valid. A root reference holds its
// object weakly; once the object is gone, every read and write through it (or
// through references built on it) fails. Main thread only.
#pragma once

#include <climits>
#include <cstdint>

#include "runtime/value/rvalue.h"

class CWeakRef;
class QkObjectBase;

constexpr int32_t kRefTagDbgRef = 0x04000002;
constexpr int32_t kDbgRefNoIndex = INT_MIN;

struct DbgRef {
  DbgRef* parent;     // reached from this one; null for a root
  DbgRef* indexRef;   // its value (as int32) is the array index; null: the index is fixed
  CWeakRef* target;   // roots: the object that holds the variable
  int32_t variableId; // -1: an element of the parent's array
  int32_t arrayIndex; // kDbgRefNoIndex: the whole value
  char* name;         // display name and state key
};

// A value released when it goes out of scope.
struct DbgValue {
  RValue value;
  DbgValue() { RValue_SetUndefined(&value); }
  ~DbgValue() { RValue_Free(&value); }
  DbgValue(const DbgValue&) = delete;
  DbgValue& operator=(const DbgValue&) = delete;
};

// Each returns the new reference's handle (its table index), -1 when memory ran out.
int32_t DbgRef_CreateRoot(const char* name, QkObjectBase* object, int32_t variableId, int32_t arrayIndex);
int32_t DbgRef_CreateRootIndexed(const char* name, QkObjectBase* object, int32_t variableId, int32_t indexRef);
int32_t DbgRef_CreateElement(int32_t parent, int32_t arrayIndex);
int32_t DbgRef_CreateMember(int32_t parent, int32_t variableId, int32_t arrayIndex);
int32_t DbgRef_CreateElementByRef(int32_t parent, int32_t indexRef);

// The reference of a handle; null outside 0 .. count - 1.
DbgRef* DbgRef_Get(int32_t handle);
int32_t DbgRef_Count();

// out (released first) becomes the place's current value; false (out undefined)
// when the place cannot be reached.
bool DbgRef_Read(const DbgRef* ref, RValue* out);
// Stores the value at the place; false when it cannot be reached.
bool DbgRef_Write(const DbgRef* ref, const RValue* value);
