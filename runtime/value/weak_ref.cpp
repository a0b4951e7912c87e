// Weak references.
#include "runtime/value/weak_ref.h"

#include <climits>

#include "runtime/platform/real_to_int.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"

namespace {

// Getter of the "ref" member: the target as a struct value, undefined once cleared.
void WeakRef_GetRef(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
  int64_t index = INT_MIN;
  if (argc > 0 && args != nullptr && args[0] != nullptr) {
    const RValue* a = args[0];
    switch (RValue_Kind(a)) {
      case VALUE_INT32:
        index = a->i32;
        break;
      case VALUE_INT64:
        index = a->i64;
        break;
      case VALUE_REAL:
      case VALUE_BOOL:
        index = Real_ToInt64(a->real);
        break;
      default:
        break;
    }
  }
  if (index != INT_MIN) {
    Code_Error("trying to index a property which is not an array");
    return;
  }
  auto* weak = reinterpret_cast<CWeakRef*>(self);
  // A target the running sweep is about to free is already gone for the script:
  // handing it out would keep a pointer to freed memory.
  if (weak != nullptr && weak->m_target != nullptr && !GC_IsCondemned(weak->m_target)) {
    result->obj = weak->m_target;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
  } else {
    RValue_SetUndefined(result);
  }
}

void RemoveFromList(QkObjectBase* target, CWeakRef* weak) {
  for (uint32_t i = 0; i < target->m_weakRefCount; ++i) {
    if (target->m_weakRefs[i] != weak) continue;
    target->m_weakRefs[i] = target->m_weakRefs[target->m_weakRefCount - 1];
    --target->m_weakRefCount;
    return;
  }
}

}  // namespace

CWeakRef::CWeakRef() : QkObjectBase(0, VALUE_UNSET), m_target(nullptr) {
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  m_objectKind = OBJECT_KIND_WEAKREF;
  // Registered but not yet stored anywhere: keep it reachable while the
  // prototype and the property object are made.
  const GCOwnerScope owner(this);
  Struct_Init(this);
  m_className = "WeakRef";
  AddPropertyMember(this, "ref", false, WeakRef_GetRef, nullptr, 0);
}

CWeakRef::~CWeakRef() {
  if (m_target != nullptr) RemoveFromList(m_target, this);
  m_target = nullptr;
  GCObjectTable_Remove(this);
}

void CWeakRef::SetTarget(QkObjectBase* target) {
  if (m_target != nullptr && m_target != target) RemoveFromList(m_target, this);
  m_target = target;
}

void CWeakRef::ClearWeakRefs() {
  if (m_target != nullptr) {
    RemoveFromList(m_target, this);
    m_target = nullptr;
  }
  QkObjectBase::ClearWeakRefs();
}

void CWeakRef::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void CWeakRef::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

CWeakRef* WeakRef_Create(QkObjectBase* target) {
  auto* weak = new CWeakRef();
  if (target != nullptr) {
    weak->SetTarget(target);
    target->AddWeakRef(weak);
  }
  return weak;
}
