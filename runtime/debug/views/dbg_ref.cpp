#include "runtime/debug/views/dbg_ref.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/arguments.h"
#include "runtime/value/array_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/value_operators.h"
#include "runtime/value/weak_ref.h"

namespace {

struct RefTable {
  DbgRef** refs = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
RefTable s_table;

int32_t Append(DbgRef* ref) {
  if (s_table.count == s_table.capacity) {
    const int32_t capacity = (s_table.count > 10 ? s_table.count : 10) * 3 / 2;
    void* grown = MemoryManager::ReAlloc(s_table.refs, size_t(capacity) * sizeof(DbgRef*), __FILE__, __LINE__, false);
    if (grown == nullptr) return -1;
    s_table.refs = static_cast<DbgRef**>(grown);
    s_table.capacity = capacity;
  }
  s_table.refs[s_table.count] = ref;
  return s_table.count++;
}

DbgRef* NewRef(DbgRef* parent, DbgRef* indexRef, QkObjectBase* object, int32_t variableId, int32_t arrayIndex) {
  auto* ref = static_cast<DbgRef*>(MemoryManager::Alloc(sizeof(DbgRef), __FILE__, __LINE__, true));
  if (ref == nullptr) return nullptr;
  *ref = DbgRef{parent, indexRef, nullptr, variableId, arrayIndex, nullptr};
  if (object != nullptr) {
    // Weak, and kept alive itself by the collector's roots.
    ref->target = WeakRef_Create(object);
    GCRootContainer_Add(ref->target);
  }
  return ref;
}

// The name: the base, then "@" and the index (when not negative) or "@" and
// the index reference's name.
int32_t Finish(DbgRef* ref, const char* base, const DbgRef* indexRef, int32_t arrayIndex) {
  if (ref == nullptr) return -1;
  StringBuilder name{nullptr, 0, 0};
  StringBuilder_Append(&name, base != nullptr ? base : "");
  if (indexRef != nullptr) {
    StringBuilder_Append(&name, "@");
    StringBuilder_Append(&name, indexRef->name);
  } else if (arrayIndex >= 0) {
    StringBuilder_Append(&name, "@");
    StringBuilder_AppendInt(&name, arrayIndex);
  }
  ref->name = name.text;
  const int32_t handle = Append(ref);
  // A reference that could not be entered is nobody's.
  if (handle < 0) {
    if (ref->target != nullptr) GCRootContainer_Remove(ref->target);
    MemoryManager::Free(ref->name);
    MemoryManager::Free(ref);
  }
  return handle;
}

// The object a root names, null once it is gone (freed, or an instance that
// left the game).
QkObjectBase* Target(const DbgRef* ref) {
  QkObjectBase* object = ref->target != nullptr ? ref->target->m_target : nullptr;
  if (object == nullptr || GC_IsCondemned(object)) return nullptr;
  if (const CInstance* instance = Instance_Cast(object))
    if (instance->IsRetired() || (instance->i_flags & INSTANCE_FLAG_MARKED) != 0) return nullptr;
  return object;
}

// The index reference's value as an index; false when it cannot be read or
// is no number.
bool ReadIndex(const DbgRef* indexRef, int32_t* index) {
  RValue value;
  RValue_SetUndefined(&value);
  if (!DbgRef_Read(indexRef, &value)) return false;
  CodeErrorSwallowScope swallow;
  g_CodeErrorFlag = false;
  *index = RValue_ToInt32(&value);
  const bool converted = !g_CodeErrorFlag;
  RValue_Free(&value);
  return converted;
}

}  // namespace

int32_t DbgRef_CreateRoot(const char* name, QkObjectBase* object, int32_t variableId, int32_t arrayIndex) {
  return Finish(NewRef(nullptr, nullptr, object, variableId, arrayIndex), name, nullptr, arrayIndex);
}

int32_t DbgRef_CreateRootIndexed(const char* name, QkObjectBase* object, int32_t variableId, int32_t indexRef) {
  DbgRef* index = DbgRef_Get(indexRef);
  return Finish(NewRef(nullptr, index, object, variableId, kDbgRefNoIndex), name, index, kDbgRefNoIndex);
}

int32_t DbgRef_CreateElement(int32_t parent, int32_t arrayIndex) {
  DbgRef* base = DbgRef_Get(parent);
  if (base == nullptr) return -1;
  return Finish(NewRef(base, nullptr, nullptr, -1, arrayIndex), base->name, nullptr, arrayIndex);
}

int32_t DbgRef_CreateMember(int32_t parent, int32_t variableId, int32_t arrayIndex) {
  DbgRef* base = DbgRef_Get(parent);
  if (base == nullptr) return -1;
  return Finish(NewRef(base, nullptr, nullptr, variableId, arrayIndex), base->name, nullptr, arrayIndex);
}

int32_t DbgRef_CreateElementByRef(int32_t parent, int32_t indexRef) {
  DbgRef* base = DbgRef_Get(parent);
  DbgRef* index = DbgRef_Get(indexRef);
  if (base == nullptr) return -1;
  return Finish(NewRef(base, index, nullptr, -1, kDbgRefNoIndex), base->name, index, kDbgRefNoIndex);
}

DbgRef* DbgRef_Get(int32_t handle) {
  return handle >= 0 && handle < s_table.count ? s_table.refs[handle] : nullptr;
}

int32_t DbgRef_Count() { return s_table.count; }

bool DbgRef_Read(const DbgRef* ref, RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  if (ref == nullptr) return false;
  // Reading a place never raises: what cannot be read reads as a failure.
  CodeErrorSwallowScope swallow;
  if (ref->parent == nullptr) {
    int32_t index = ref->arrayIndex;
    int32_t fromRef = 0;
    if (ref->indexRef != nullptr && ReadIndex(ref->indexRef, &fromRef)) index = fromRef;
    QkObjectBase* object = Target(ref);
    if (object == nullptr || ref->variableId < 0) return false;
    if (Variable_GetFromObject(object, ref->variableId, index, out, false, false)) return true;
    RValue_Free(out);
    RValue_SetUndefined(out);
    return false;
  }
  DbgValue parent;
  if (!DbgRef_Read(ref->parent, &parent.value)) return false;
  const uint32_t kind = RValue_Kind(&parent.value);
  if (ref->indexRef != nullptr) {
    int32_t index = 0;
    if (kind != VALUE_ARRAY || !ReadIndex(ref->indexRef, &index)) return false;
    return RValue_GetIndexed(out, &parent.value, nullptr, index);
  }
  // The parent's value decides what is reached, whatever this reference names.
  if (kind == VALUE_ARRAY) return RValue_GetIndexed(out, &parent.value, nullptr, ref->arrayIndex);
  // An element reference (id -1) names no member: no variable has a negative id.
  if (kind == VALUE_OBJECT && parent.value.obj != nullptr && ref->variableId >= 0) {
    if (Variable_GetFromObject(parent.value.obj, ref->variableId, ref->arrayIndex, out, false, false)) return true;
    RValue_Free(out);
    RValue_SetUndefined(out);
  }
  return false;
}

bool DbgRef_Write(const DbgRef* ref, const RValue* value) {
  if (ref == nullptr || value == nullptr) return false;
  CodeErrorSwallowScope swallow;
  DbgValue copy;
  RValue_CopyNew(&copy.value, value);
  if (ref->parent == nullptr) {
    int32_t index = ref->arrayIndex;
    int32_t fromRef = 0;
    if (ref->indexRef != nullptr && ReadIndex(ref->indexRef, &fromRef)) index = fromRef;
    QkObjectBase* object = Target(ref);
    return object != nullptr && ref->variableId >= 0 && Variable_SetOnObject(object, ref->variableId, index, &copy.value);
  }
  // Arrays are shared with the variable that holds them: the element is set in
  // the array read from the parent.
  DbgValue parent;
  if (!DbgRef_Read(ref->parent, &parent.value)) return false;
  const uint32_t kind = RValue_Kind(&parent.value);
  if (ref->indexRef != nullptr) {
    int32_t index = 0;
    if (kind != VALUE_ARRAY || !ReadIndex(ref->indexRef, &index)) return false;
    RValue_SetIndexed(&parent.value, &copy.value, nullptr, index);
    return true;
  }
  if (kind == VALUE_ARRAY) {
    // No index names the whole array: setting it in the copy read here would
    // change nothing, so the parent's place takes the value.
    if (ref->arrayIndex == kDbgRefNoIndex) return DbgRef_Write(ref->parent, value);
    RValue_SetIndexed(&parent.value, &copy.value, nullptr, ref->arrayIndex);
    return true;
  }
  if (kind == VALUE_OBJECT && parent.value.obj != nullptr && ref->variableId >= 0)
    return Variable_SetOnObject(parent.value.obj, ref->variableId, ref->arrayIndex, &copy.value);
  return false;
}
