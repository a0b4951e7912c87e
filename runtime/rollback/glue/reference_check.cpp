#include "runtime/rollback/glue/reference_check.h"

#include <utility>
#include <vector>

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
  // A walk of its own (values nest as deep as a game makes them): a stack of
  // values still to visit, each with the variable whose name a warning gives.
  // Children go on in reverse, so they are met in their own order.
  std::vector<std::pair<int32_t, const RValue*>> stack;
  std::vector<std::pair<int32_t, const RValue*>> members;
  const auto pushMembers = [&](const VariableMap* map) {
    members.clear();
    ForEachSet(map, [&](int32_t id, const RValue* slot) { members.emplace_back(id, slot); });
    stack.insert(stack.end(), members.rbegin(), members.rend());
  };
  pushMembers(instance->m_variables);
  while (!stack.empty()) {
    const auto [variableId, value] = stack.back();
    stack.pop_back();
    switch (RValue_Kind(value)) {
      case VALUE_REF:
        if (ids_.count(static_cast<int32_t>(value->i64 & 0xFFFFFFFF)) == 0) {
          g_Console->Output(
              "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
              "creating the object in a different room. This reference will be replaced with 'undefined' in "
              "Rollback state.\n",
              Variable_GetName(variableId));
        }
        break;
      case VALUE_ARRAY: {
        const ArrayRef* array = value->arr;
        if (array == nullptr) break;
        const void* identity = array->owner != nullptr ? static_cast<const void*>(array->owner) : array;
        if (!visited_.insert(identity).second) break;
        // Items carry the array's own variable name.
        for (int32_t i = array->length; i-- > 0;) stack.emplace_back(variableId, &array->items[i]);
        break;
      }
      case VALUE_OBJECT: {
        const QkObjectBase* object = value->obj;
        // Instances are checked through their own variables, never entered.
        if (object == nullptr || object == instance || object->m_objectKind == OBJECT_KIND_INSTANCE) break;
        if (!visited_.insert(object).second) break;
        pushMembers(object->m_variables);
        break;
      }
      default:
        break;
    }
  }
}

void Rollback_CheckRoomReferences() {
  std::vector<CInstance*> managed = ManagedInstances();
  ReferenceCheck check(managed);
  for (CInstance* i : managed) {
    if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0) check.VisitVariables(i);
  }
}

}  // namespace Rollback
