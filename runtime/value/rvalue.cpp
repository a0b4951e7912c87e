/*
 * Does the collector-facing and counted half of copying, assigning and freeing values, behind the
 * header's inline routines. A copy stores the pointer, then passes what must stay reachable to the
 * write barrier with the current top owner. Assignment releases the old value before taking the
 * new one, and argument blocks are filled by the same copy rules.
 */
#include "runtime/value/rvalue.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/value/gc.h"

bool g_ArrayCopyOnWrite = true;
void* g_ArrayOwnerToken = nullptr;

void RValue_CopyRefObject(RValue* dst, const RValue* src) {
  dst->obj = src->obj;
  if (src->obj != nullptr) GC_WriteBarrier(GC_TopOwner(), src->obj);
}

void RValue_CopyRefArray(RValue* dst, const RValue* src) {
  ArrayRef* array = src->arr;
  dst->arr = array;
  if (array == nullptr) return;
  if (g_ArrayCopyOnWrite) {
    ++array->cowCount;
    if (array->ownerMarker == nullptr) array->ownerMarker = g_ArrayOwnerToken;
  }
  // The holder is reachable through the new copy whether or not arrays are shared.
  GC_WriteBarrier(GC_TopOwner(), array->owner);
}

void RValue_FreeOwnedPtr(RValue* v) { delete static_cast<IValueOwned*>(v->ptr); }

RValue* RValue_AssignSlow(RValue* dst, const RValue* src) {
  // Taken before the release, since src may lie in memory that freeing dst gives up; only this
  // snapshot is read afterwards.
  const RValue temporary = *src;
  const uint32_t oldKind = dst->kind & KIND_MASK;
  if (RValue_HoldsRef(dst)) RValue_Free(dst);
  dst->kind = temporary.kind;
  dst->flags = temporary.flags;
  if (RValue_HoldsRef(&temporary)) {
    RValue_CopyRef(dst, &temporary);
    return dst;
  }
  if ((temporary.kind & KIND_MASK) == VALUE_UNDEFINED) {
    // The collector's hint that an object reference was given up.
    if (oldKind == VALUE_ARRAY && dst->arr != nullptr) {
      // RValue_Free leaves an array's pointer in place, so it can still be read until bits is
      // overwritten below.
      GC_NoteDroppedRef(dst->arr->owner);
    } else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) {
      GC_NoteDroppedRef(dst->obj);
    }
  }
  dst->bits = temporary.bits;
  return dst;
}

void ScriptArgBlock_Init(ScriptArgBlock* block, int passed, int declared, RValue** values) {
  const int count = passed > declared ? passed : declared;
  block->count = count;
  block->args = nullptr;
  if (count <= 0) return;
  // Each argument takes an 8-byte pointer and a 16-byte value: 1 passed and 3 declared give 72
  // bytes, values from offset 24.
  block->args = static_cast<RValue**>(Memory_Alloc(count * 24));
  if (block->args == nullptr) {
    block->count = 0;
    return;
  }
  RValue* slots = reinterpret_cast<RValue*>(block->args + count);
  for (int i = 0; i < count; ++i) {
    if (i < passed) {
      RValue_CopyNew(&slots[i], values[i]);
    } else {
      RValue_SetUndefined(&slots[i]);
    }
    block->args[i] = &slots[i];
  }
}
