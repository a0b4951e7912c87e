// Stub of array access until the compiled-code array routines land.
#include "runtime/script/array_access_stub.h"

#include <climits>

#include "runtime/script/code_error.h"
#include "runtime/value/gc_stub.h"
#include "runtime/value/struct_stub.h"

ArrayRef* ArrayRef_Create() {
  auto* holder = new GCArrayThing();
  // The new array starts with one count, for the slot that the caller is going to store it in.
  if (g_ArrayCopyOnWrite) ++holder->m_array->cowCount;
  return holder->m_array;
}

QkObjectBase* Property_Create(QkObjectBase* boundOwner, PropertyAccessor getter, PropertyAccessor setter) {
  QkObjectBase* property = QkObjectBase_Alloc(3, VALUE_UNSET, OBJECT_KIND_PROPERTY);
  property->m_className = "Property";
  property->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  property->m_prototype = Struct_CreateBasePrototype();
  property->m_getOwnProperty = Struct_GetOwnPropertyHook;
  property->m_deleteProperty = Struct_DeletePropertyHook;
  property->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  // The order fixes the slot numbers used by the reads and writes below: 0 for the owner, 1 for
  // the getter, 2 for the setter.
  void* pointers[3] = {boundOwner, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
  for (int i = 0; i < 3; ++i) {
    RValue* slot = property->FindOrAllocSlot(i);
    slot->ptr = pointers[i];
    slot->flags = 0;
    slot->kind = VALUE_PTR;
  }
  return property;
}

void RValue_GetProperty(RValue* out, const RValue* source, CInstance* self, int index) {
  // A value that is not a property skips this block and is copied unchanged.
  if (source->kind == VALUE_OBJECT && source->obj != nullptr &&
      source->obj->m_objectKind == OBJECT_KIND_PROPERTY) {
    QkObjectBase* property = source->obj;
    RValue* owner = property->FindSlot(0);
    RValue* getterSlot = property->FindSlot(1);
    auto getter = getterSlot ? reinterpret_cast<PropertyAccessor>(getterSlot->ptr) : nullptr;
    if (getter == nullptr) {
      Code_Error("Unable to get property");
      return;
    }
    // The bound owner wins over the caller's self. With an owner slot that is null, the property
    // runs on self, and a null self then raises the error.
    auto* target = owner && owner->ptr ? static_cast<CInstance*>(owner->ptr) : self;
    if (target == nullptr) {
      Code_Error("Dynamically bound property called with NULL self");
      return;
    }
    RValue indexValue;
    indexValue.i64 = index;
    indexValue.flags = 0;
    indexValue.kind = VALUE_INT64;
    RValue* args[1] = {&indexValue};
    getter(target, target, out, 1, args);
    return;
  }
  RValue_Assign(out, source);
}

bool RValue_GetIndexed(RValue* out, RValue* slot, CInstance* self, int index, bool, bool) {
  // Any index other than INT_MIN is refused, for a property too. The result is true even so, and
  // out is left untouched.
  if (index != INT_MIN) {
    Code_Error("trying to index a variable which is not an array");
    return true;
  }
  RValue_GetProperty(out, slot, self, index);
  return true;
}

void RValue_SetIndexed(RValue* slot, RValue* value, CInstance* self, int index) {
  // Tested before the index, so a whole-value write to a property also reaches its setter, with
  // INT_MIN passed on as the index.
  if (slot->kind == VALUE_OBJECT && slot->obj != nullptr && slot->obj->m_objectKind == OBJECT_KIND_PROPERTY) {
    QkObjectBase* property = slot->obj;
    RValue* owner = property->FindSlot(0);
    RValue* setterSlot = property->FindSlot(2);
    auto setter = setterSlot ? reinterpret_cast<PropertyAccessor>(setterSlot->ptr) : nullptr;
    if (setter == nullptr) {
      Code_Error("Unable to set property");
      return;
    }
    auto* target = owner && owner->ptr ? static_cast<CInstance*>(owner->ptr) : self;
    RValue indexValue;
    indexValue.i64 = index;
    indexValue.flags = 0;
    indexValue.kind = VALUE_INT64;
    // Receives whatever the setter returns, which is then released unread.
    RValue result;
    RValue_SetUndefined(&result);
    RValue* args[2] = {value, &indexValue};
    setter(target, target, &result, 2, args);
    RValue_Free(&result);
    return;
  }
  if (index == INT_MIN) {
    RValue_Assign(slot, value);
    return;
  }
  // Elements are replaced in place and the array never grows here: with length 3, index 2 is
  // written and index 3 falls through to the error.
  if ((slot->kind & KIND_MASK) == VALUE_ARRAY && slot->arr != nullptr && index >= 0 && index < slot->arr->length) {
    RValue_Assign(ArrayRef_ItemAt(slot->arr, index), value);
    return;
  }
  Code_Error("trying to index a variable which is not an array");
}
