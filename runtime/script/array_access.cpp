/*
 * Carries out indexed reads and writes on script values, including copy-on-write arrays and
 * property objects that stand in for a slot. An access brings a value slot and an index, where
 * INT_MIN means the whole value. RValue_SetIndexed first makes sure that the running frame has an
 * array it may change, by creating, copying or claiming one, and then grows it and stores the
 * element through RValue_SetProperty, so that a property in the element gets its setter called.
 * The frame is known by g_ArrayOwnerToken, compared with an array's ownerMarker. Bad indices are
 * recorded in g_ArrayIndexError and the variable layer's globals.
 */
#include "runtime/script/array_access.h"

#include <climits>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

// NoteIndexError fills this: a write at -2 to an array of 5 elements leaves {true, -2, 0, 5, -1}.
ArrayIndexErrorRecord g_ArrayIndexError = {false, 0, 0, 0, -1};
// The holder of the array whose element RValue_GetIndexed last handed out by address. A plain
// element read sets it back to null.
GCArrayThing* g_ArrayElementContainer = nullptr;

void ArrayIndexError_Clear() { g_ArrayIndexError = {false, 0, 0, 0, -1}; }

namespace {

inline QkObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }
inline CInstance* AsInstance(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// Container for the barrier of an array stored into a slot: the object being
// written into, else the global object (which holds the root container).
QkObjectBase* BarrierContainer() {
  QkObjectBase* top = GC_TopOwner();
  return top != nullptr ? top : g_GlobalObject;
}

void NoteIndexError(int32_t index, int32_t length) {
  g_ArrayIndexError = {true, index, 0, length, -1};
  // The variable layer words its message from these.
  g_VariableIndexOutOfRange = true;
  g_VariableOutOfRangeIndex = index;
  g_VariableOutOfRangeBound = length;
}

void SetRealZero(RValue* out) {
  RValue_Free(out);
  RValue_SetReal(out, 0.0);
}

// Growth for a write at index >= length.
bool GrowForWrite(ArrayRef* array, int32_t index, bool geometric) {
  // Inside the capacity just the length moves. Beyond it, geometric growth takes the larger of
  // index + 1 and one and a half times the capacity: with capacity 8, index 8 gives 12, against 9
  // without it. From capacity 1, index 1 gives 2, since 1 * 3 / 2 is 1.
  if (index >= array->capacity) {
    int64_t capacity = int64_t(index) + 1;
    if (geometric) {
      const int64_t wider = int64_t(array->capacity) * 3 / 2;
      if (wider > capacity) capacity = wider;
    }
    if (capacity > INT_MAX) capacity = INT_MAX;
    if (!ArrayRef_Reserve(array, int32_t(capacity))) return false;
  }
  array->length = index + 1;
  return true;
}

// Replaces the array in slot by a private copy for the running frame.
void CopyIntoSlot(RValue* slot) {
  // INT_MAX asks for the source's full length. The call also moves one count from the old array to
  // the copy, so cowCount needs no change here.
  ArrayRef* copy = ArrayRef_CopyRange(slot->arr, g_ArrayOwnerToken, 0, INT_MAX);
  if (copy == nullptr) return;
  slot->arr = copy;
  GC_WriteBarrier(BarrierContainer(), copy->owner);
}

bool SharedWithOtherOwner(const ArrayRef* array) {
  // A cowCount of 1 means not shared, whatever the marker says. With copy-on-write off nothing
  // counts as shared and writes go straight into the array.
  return g_ArrayCopyOnWrite && array->ownerMarker != g_ArrayOwnerToken && array->cowCount != 1;
}

void ClaimIfUnowned(ArrayRef* array) {
  if (g_ArrayCopyOnWrite && array->ownerMarker == nullptr) array->ownerMarker = g_ArrayOwnerToken;
}

// Target of a property call: the bound owner, else the caller's self.
QkObjectBase* PropertyTarget(QkObjectBase* property, CInstance* self) {
  const RValue* owner = property->FindSlot(0);
  if (owner != nullptr && owner->ptr != nullptr) return static_cast<QkObjectBase*>(owner->ptr);
  return AsObject(self);
}

PropertyAccessor PropertyFunction(QkObjectBase* property, int32_t slot) {
  const RValue* v = property->FindSlot(slot);
  return v != nullptr ? reinterpret_cast<PropertyAccessor>(v->ptr) : nullptr;
}

}  // namespace

// ---- Creation -----------------------------------------------------------------

bool ArrayRef_Reserve(ArrayRef* array, int32_t capacity) {
  if (capacity <= array->capacity) return true;
  // Reallocates through a local pointer, so items and capacity change together and stay as they
  // were on failure. The block may move, which makes earlier element pointers stale.
  RValue* items = array->items;
  if (MemoryManager::ReAllocPtr(&items, sizeof(RValue) * size_t(capacity), __FILE__, __LINE__) == nullptr) {
    return false;
  }
  array->items = items;
  array->capacity = capacity;
  return true;
}

ArrayRef* ArrayRef_Create() {
  auto* holder = new GCArrayThing();
  if (holder->m_array == nullptr) return nullptr;
  if (g_ArrayCopyOnWrite) ++holder->m_array->cowCount;
  return holder->m_array;
}

// Asking for 4 elements from index 3 of a 5-element source gives elements 3 and 4 followed by two
// zeros. A negative start or count is taken as 0.
ArrayRef* ArrayRef_CopyRange(ArrayRef* source, void* ownerToken, int32_t start, int32_t count) {
  if (source == nullptr) return nullptr;
  if (start < 0) start = 0;
  if (count == INT_MAX) count = source->length;
  if (count < 0) count = 0;
  auto* holder = new GCArrayThing();
  ArrayRef* copy = holder->m_array;
  if (copy == nullptr) return nullptr;
  copy->ownerMarker = ownerToken;
  {
    const GCOwnerScope owner(holder);
    if (count > 0 && ArrayRef_Reserve(copy, count)) {
      copy->length = count;
      for (int32_t i = 0; i < count; ++i) {
        // Widened before the addition, so a start near INT_MAX cannot wrap to a negative index.
        const int64_t from = int64_t(start) + i;
        // Past the source's end the cleared slot stays the real 0.
        if (from < source->length) RValue_CopyNew(&copy->items[i], &source->items[from]);
      }
    }
  }
  // The caller's slot turns from the source to the copy, so one count moves with it.
  if (g_ArrayCopyOnWrite) {
    ++copy->cowCount;
    --source->cowCount;
  }
  return copy;
}

// A null boundOwner leaves the property unbound: PropertyTarget then falls back to the self of
// each call. The three slots hold raw pointers, read back from ptr without a look at the kind.
QkObjectBase* Property_Create(QkObjectBase* boundOwner, PropertyAccessor getter, PropertyAccessor setter) {
  QkObjectBase* property = QkObjectBase_Alloc(3, VALUE_UNSET, OBJECT_KIND_PROPERTY);
  property->m_className = "Property";
  property->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  property->m_prototype = Struct_CreateBasePrototype();
  GC_WriteBarrier(property, property->m_prototype);
  property->m_getOwnProperty = Struct_GetOwnPropertyHook;
  property->m_deleteProperty = Struct_DeletePropertyHook;
  property->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  void* pointers[3] = {boundOwner, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
  for (int i = 0; i < 3; ++i) {
    RValue* slot = property->FindOrAllocSlot(i);
    if (slot == nullptr) continue;
    slot->ptr = pointers[i];
    slot->flags = 0;
    slot->kind = VALUE_PTR;
  }
  return property;
}

bool RValue_IsProperty(const RValue* value) {
  return value->kind == VALUE_OBJECT && value->obj != nullptr && value->obj->m_objectKind == OBJECT_KIND_PROPERTY;
}

// ---- Properties ---------------------------------------------------------------

void RValue_GetProperty(RValue* out, const RValue* source, CInstance* self, int index) {
  // Plain values are copied as they are, so callers can pass an element without knowing whether it
  // is a property.
  if (!RValue_IsProperty(source)) {
    RValue_Assign(out, source);
    return;
  }
  QkObjectBase* property = source->obj;
  PropertyAccessor getter = PropertyFunction(property, 1);
  if (getter == nullptr) {
    Code_Error("Unable to get property");
    return;
  }
  QkObjectBase* target = PropertyTarget(property, self);
  if (target == nullptr) {
    Code_Error("Dynamically bound property called with NULL self");
    return;
  }
  if (target->m_objectKind == OBJECT_KIND_PROTOTYPE) return;
  RValue indexValue;
  indexValue.i64 = index;
  indexValue.flags = 0;
  indexValue.kind = VALUE_INT64;
  RValue* args[1] = {&indexValue};
  getter(AsInstance(target), AsInstance(target), out, 1, args);
  switch (RValue_Kind(out)) {
    case VALUE_ARRAY:
      if (out->arr != nullptr) GC_WriteBarrier(GC_TopOwner(), out->arr->owner);
      break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      if (out->obj != nullptr) GC_WriteBarrier(GC_TopOwner(), out->obj);
      break;
    default:
      break;
  }
}

void RValue_SetProperty(RValue* dest, const RValue* value, CInstance* self, int index) {
  // A property object lacking slot 0 or 2 is overwritten like a plain value. A slot 2 that exists
  // with a null pointer raises the error instead, which is how a property without a setter refuses
  // writes.
  if (RValue_IsProperty(dest) && dest->obj->FindSlot(0) != nullptr && dest->obj->FindSlot(2) != nullptr) {
    QkObjectBase* property = dest->obj;
    PropertyAccessor setter = PropertyFunction(property, 2);
    if (setter == nullptr) {
      Code_Error("Unable to set property");
      return;
    }
    QkObjectBase* target = PropertyTarget(property, self);
    if (target == nullptr) {
      Code_Error("Dynamically bound property called with NULL self");
      return;
    }
    RValue scratch;
    RValue_SetReal(&scratch, 0.0);
    RValue indexValue;
    indexValue.i64 = index;
    indexValue.flags = 0;
    indexValue.kind = VALUE_INT64;
    // argc says 1; the index rides as a second pointer.
    RValue* args[2] = {const_cast<RValue*>(value), &indexValue};
    setter(AsInstance(target), AsInstance(target), &scratch, 1, args);
    RValue_Free(&scratch);
    return;
  }
  if (dest == value) return;
  RValue_Assign(dest, value);
}

// ---- Reads --------------------------------------------------------------------

bool RValue_GetIndexed(RValue* out, RValue* slot, CInstance* self, int index, bool forWrite, bool grow) {
  if (index == INT_MIN) {
    if (RValue_IsProperty(slot)) {
      RValue_GetProperty(out, slot, self, INT_MIN);
      return true;
    }
    if (slot->kind == VALUE_ARRAY && slot->arr != nullptr) ClaimIfUnowned(slot->arr);
    RValue_Assign(out, slot);
    return true;
  }
  const uint32_t kind = RValue_Kind(slot);
  // Indexing a non-array for reading reports an error but still returns true, with out holding the
  // value itself. False means that the index has no element.
  if (kind == VALUE_OBJECT) {
    if (RValue_IsProperty(slot)) {
      RValue_GetProperty(out, slot, self, index);
      return true;
    }
    Code_Error("trying to index a variable which is not an array");
    RValue_Assign(out, slot);
    return true;
  }
  if (kind != VALUE_ARRAY) {
    if (!forWrite) {
      Code_Error("trying to index a variable which is not an array");
      RValue_Assign(out, slot);
      return true;
    }
    RValue_Free(slot);
    ArrayRef* made = ArrayRef_Create();
    slot->arr = made;
    slot->flags = 0;
    slot->kind = VALUE_ARRAY;
    if (made != nullptr) GC_WriteBarrier(BarrierContainer(), made->owner);
  }
  ArrayRef* array = slot->arr;
  // Claiming comes before the copy test below, so an array without a marker is written in place.
  if (array != nullptr) ClaimIfUnowned(array);
  if (index < 0 || array == nullptr) {
    NoteIndexError(index, array != nullptr ? array->length : 0);
    SetRealZero(out);
    return false;
  }
  if (forWrite && grow) {
    // A shared array is copied before it grows, so that its other owners never
    // see the new length.
    if (g_ArrayCopyOnWrite && array->ownerMarker != g_ArrayOwnerToken) {
      CopyIntoSlot(slot);
      array = slot->arr;
    }
    if (index >= array->length && !GrowForWrite(array, index, false)) {
      NoteIndexError(index, array->length);
      SetRealZero(out);
      return false;
    }
  }
  if (index >= array->length) {
    NoteIndexError(index, array->length);
    SetRealZero(out);
    return false;
  }
  RValue* element = &array->items[index];
  if (!forWrite) {
    RValue_GetProperty(out, element, self, index);
    g_ArrayElementContainer = nullptr;
    return true;
  }
  // Opens the next dimension: for a[2][5] = v, element 2 must be an array before index 5 can be
  // applied, so anything else there is replaced by a new one.
  if (RValue_Kind(element) != VALUE_ARRAY) {
    RValue_Free(element);
    ArrayRef* inner = ArrayRef_Create();
    element->arr = inner;
    element->flags = 0;
    element->kind = VALUE_ARRAY;
    if (inner != nullptr) GC_WriteBarrier(array->owner, inner->owner);
  }
  RValue_Free(out);
  // Hands out the element's address, not a copy, marked as such in flags. It points into the items
  // block and goes stale once the array grows.
  out->ptr = element;
  out->flags = kArrayElementRefMark;
  out->kind = VALUE_PTR;
  g_ArrayElementContainer = array->owner;
  return true;
}

// ---- Writes -------------------------------------------------------------------

void ArrayRef_SetElement(RValue* arrayValue, const RValue* value, CInstance* self, int index) {
  // Copying a shared array is not done here; RValue_SetIndexed does it before the call.
  ArrayRef* array = arrayValue->arr;
  if (array == nullptr) return;
  if (array->flags & ARRAY_FLAG_IMMUTABLE) {
    Code_Error("Unable to write to immutable array");
    return;
  }
  if (index >= array->length) {
    // Worked out before growing, because the old block may be gone afterwards. If value is element
    // 2, offset is 2 and the pointer is rebuilt from the new block.
    const RValue* oldItems = array->items;
    const RValue* oldEnd = oldItems + array->capacity;
    const bool inside = value >= oldItems && value < oldEnd;
    const ptrdiff_t offset = inside ? value - oldItems : 0;
    if (!GrowForWrite(array, index, (array->flags & ARRAY_FLAG_GROWABLE) != 0)) return;
    // An element of this array moved with the block.
    if (inside) value = array->items + offset;
  }
  // A negative index never passes the growth test above, so it is caught here without changing the
  // array.
  if (index < 0) {
    NoteIndexError(index, array->length);
    return;
  }
  const GCOwnerScope owner(array->owner);
  RValue_SetProperty(&array->items[index], value, self, index);
}

// Any index but INT_MIN turns a plain value into an array: x = 5 followed by x[2] = 1 leaves an
// array of length 3.
void RValue_SetIndexed(RValue* slot, const RValue* value, CInstance* self, int index) {
  const bool isArray = RValue_Kind(slot) == VALUE_ARRAY;
  if (index == INT_MIN && !isArray) {
    RValue_SetProperty(slot, value, self, INT_MIN);
    return;
  }
  if (RValue_IsProperty(slot)) {
    RValue_SetProperty(slot, value, self, index);
    return;
  }
  if (index == INT_MIN) {
    RValue_Assign(slot, value);
    return;
  }
  // The value may be the slot itself (x[i] = x): keep it across the release.
  RValue held;
  const bool aliased = value == slot;
  if (aliased) {
    RValue_CopyNew(&held, value);
    value = &held;
  }
  if (!isArray) {
    RValue_Free(slot);
    slot->arr = nullptr;
    slot->flags = 0;
    slot->kind = VALUE_ARRAY;
  }
  // The share test runs before the claim here: an unmarked array with a count other than 1 is
  // copied, while one with count 1 is claimed and written in place.
  if (slot->arr != nullptr && SharedWithOtherOwner(slot->arr)) CopyIntoSlot(slot);
  if (slot->arr == nullptr) {
    ArrayRef* made = ArrayRef_Create();
    slot->arr = made;
    if (made != nullptr && GC_TopOwner() != nullptr) GC_WriteBarrier(GC_TopOwner(), made->owner);
  }
  if (slot->arr != nullptr) {
    ClaimIfUnowned(slot->arr);
    ArrayRef_SetElement(slot, value, self, index);
  }
  if (aliased) RValue_Free(&held);
}

// Returns the element's address for a direct write, so no property setter runs. The pointer holds
// until the array next grows.
RValue* RValue_GetArraySlotForWrite(RValue* value, int index) {
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) {
    RValue_Free(value);
    ArrayRef* made = ArrayRef_Create();
    value->arr = made;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    if (made == nullptr) return nullptr;
    if (g_ArrayCopyOnWrite) made->ownerMarker = g_ArrayOwnerToken;
    GC_WriteBarrier(BarrierContainer(), made->owner);
  } else if (SharedWithOtherOwner(value->arr)) {
    CopyIntoSlot(value);
  }
  ArrayRef* array = value->arr;
  if (array->flags & ARRAY_FLAG_IMMUTABLE) {
    Code_Error("Unable to write to immutable array");
    return nullptr;
  }
  // The value has become an array by now even though the index is refused, and no index error is
  // recorded.
  if (index < 0) return nullptr;
  if (index >= array->length && !GrowForWrite(array, index, (array->flags & ARRAY_FLAG_GROWABLE) != 0)) {
    return nullptr;
  }
  return &array->items[index];
}

void RValue_UnshareArrayForWrite(RValue* value) {
  if (RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr && SharedWithOtherOwner(value->arr)) {
    CopyIntoSlot(value);
  }
}

// An unset argument raises an error, while another non-array or a bad index gives null quietly. A
// property element comes back as the property object, without its getter being called.
const RValue* RValue_GetElementPtr(const RValue* arrayValue, int index) {
  if (RValue_IsUnset(arrayValue)) {
    Code_Error("ARRAY argument is unset");
    return nullptr;
  }
  if (RValue_Kind(arrayValue) != VALUE_ARRAY) return nullptr;
  const ArrayRef* array = arrayValue->arr;
  if (array == nullptr || array->items == nullptr || index < 0 || index >= array->length) return nullptr;
  return &array->items[index];
}
