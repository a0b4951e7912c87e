#include "runtime/rollback/glue/reference_check.h"

#include "runtime/platform/console.h"
#include "runtime/rollback/state/instance_section.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

namespace Rollback {

namespace {

template <typename Visit>
void ForEachSet(const VariableMap* map, Visit visit) {
  for (int32_t e = 0; map != nullptr && e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash != 0 && entry.slot != nullptr && !RValue_IsUnset(entry.slot)) visit(entry.id, entry.slot);
  }
}

}  // namespace

ReferenceCheck::ReferenceCheck(const std::vector<CInstance*>& managed) {
  for (CInstance* i : managed) ids_.insert(i->i_id);
}

void ReferenceCheck::VisitVariables(CInstance* instance) {
  ForEachSet(instance->m_variables, [&](int32_t id, const RValue* slot) { VisitValue(instance, id, slot); });
}

void ReferenceCheck::VisitValue(CInstance* root, int32_t variableId, const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REF:
      if (ids_.count(static_cast<int32_t>(value->i64 & 0xFFFFFFFF)) == 0) {
        g_Console->Output(
            "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
            "creating the object in a different room. This reference will be replaced with 'undefined' in Rollback "
            "state.\n",
            Variable_GetName(variableId));
      }
      break;
    case VALUE_ARRAY:
      VisitArray(root, variableId, value->arr);
      break;
    case VALUE_OBJECT:
      VisitStruct(root, value->obj);
      break;
    default:
      break;
  }
}

void ReferenceCheck::VisitArray(CInstance* root, int32_t variableId, ArrayRef* array) {
  if (array == nullptr) return;
  const void* identity = array->owner != nullptr ? static_cast<const void*>(array->owner) : array;
  if (!visited_.insert(identity).second) return;
  for (int32_t i = 0; i < array->length; i++) VisitValue(root, variableId, &array->items[i]);
}

void ReferenceCheck::VisitStruct(CInstance* root, QkObjectBase* object) {
  // Instances are checked through their own variables, never entered.
  if (object == nullptr || object == root || object->m_objectKind == OBJECT_KIND_INSTANCE) return;
  if (!visited_.insert(object).second) return;
  ForEachSet(object->m_variables, [&](int32_t id, const RValue* slot) { VisitValue(root, id, slot); });
}

void Rollback_CheckRoomReferences() {
  std::vector<CInstance*> managed = ManagedInstances();
  ReferenceCheck check(managed);
  for (CInstance* i : managed) {
    if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0) check.VisitVariables(i);
  }
}

}  // namespace Rollback
