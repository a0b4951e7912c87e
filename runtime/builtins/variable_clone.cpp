// Deep copies of values (variable_clone, instance copies): arrays, plain
// structs and methods are copied to the requested depth, shared references
// and cycles stay shared and cyclic, and a pass afterwards binds methods that
// were bound to copied structs to the copies.
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/variable_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

// One clone operation: each source array holder or object with its copy, and
// the objects the rebinding pass has visited.
struct CloneState {
  // An array is keyed by its owner object, so arrays and objects share this one map.
  std::unordered_map<const QkObjectBase*, QkObjectBase*> copies;
  std::unordered_set<const QkObjectBase*> visited;
};

// Null for scalars and for null pointers; such values have no identity that a second reference
// could share.
const QkObjectBase* SourceObject(const RValue* value) {
  if (value->kind == VALUE_ARRAY) return value->arr != nullptr ? value->arr->owner : nullptr;
  if (value->kind == VALUE_OBJECT) return value->obj;
  return nullptr;
}

// Overwrites out without releasing what it held, so out must be fresh or already freed.
void SetObjectValue(RValue* out, QkObjectBase* object) {
  out->obj = object;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

void CloneValue(RValue* out, const RValue* value, int32_t depth, CloneState* state);

void CloneArray(RValue* out, const RValue* value, int32_t depth, CloneState* state) {
  const ArrayRef* source = value->arr;
  ArrayRef* copy = Array_NewValue(out, 0);
  if (copy == nullptr) return;
  // Recorded before the elements are cloned, so an array that contains itself finds this copy
  // instead of recursing until depth runs out.
  if (source != nullptr) state->copies[source->owner] = copy->owner;
  const int32_t length = source != nullptr ? source->length : 0;
  // When the reserve fails the copy stays an empty array.
  if (length == 0 || !ArrayRef_Reserve(copy, length)) return;
  copy->length = length;
  const GCOwnerScope owner(copy->owner);
  for (int32_t i = length - 1; i >= 0; --i) {
    RValueTemp element;
    CloneValue(&element.v, &source->items[i], depth - 1, state);
    ArrayRef_StoreCopy(copy, i, &element.v);
  }
}

void CloneStruct(RValue* out, const RValue* value, int32_t depth, CloneState* state) {
  QkObjectBase* source = value->obj;
  if (source == nullptr) {
    Code_Error("variable_clone(): Trying to clone variable of object type but object pointer is null");
    return;
  }
  QkObjectBase* copy = nullptr;
  switch (source->m_objectKind) {
    case OBJECT_KIND_STRUCT:
      copy = Struct_New();
      break;
    case OBJECT_KIND_SCRIPTREF:
      copy = Method_Clone(source);
      break;
    case OBJECT_KIND_PROTOTYPE:
      Code_Error("variable_clone(): Unable to clone a static structure");
      return;
    default:
      // Other kinds, such as instances, are not copied: out refers to the same object. It is not
      // entered in copies, so methods bound to it keep their binding.
      g_Console->Output(
          "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
      RValue_Assign(out, value);
      return;
  }
  if (copy == nullptr) return;
  // The class name and the prototype are shared with the source, not cloned, so a copied struct
  // uses the same statics and gives the same answer to instanceof.
  copy->m_className = source->m_className;
  copy->m_prototype = source->m_prototype;
  GC_WriteBarrier(copy, copy->m_prototype);
  // Has to come before the member loop: a member that refers back to the struct must find the copy
  // here.
  state->copies[source] = copy;
  RValue_Free(out);
  SetObjectValue(out, copy);
  const GCOwnerScope owner(copy);
  if (const VariableMap* map = source->m_variables) {
    for (int32_t i = 0; i < map->capacity; ++i) {
      const VariableMapEntry& e = map->entries[i];
      // Unset members are dropped, so the copy can have fewer members than its source.
      if (e.hash == 0 || RValue_IsUnset(e.slot)) continue;
      RValueTemp member;
      CloneValue(&member.v, e.slot, depth - 1, state);
      Variable_SetOnObject(copy, e.id, INT_MIN, &member.v);
    }
  }
}

void CloneValue(RValue* out, const RValue* value, int32_t depth, CloneState* state) {
  // Tried before the depth test, so a second reference to something already copied gives the copy
  // even where depth has run out.
  const QkObjectBase* source = SourceObject(value);
  if (source != nullptr) {
    auto it = state->copies.find(source);
    if (it != state->copies.end()) {
      RValue_Free(out);
      if (value->kind == VALUE_ARRAY) {
        RValue made;
        made.arr = static_cast<GCArrayThing*>(it->second)->m_array;
        made.flags = 0;
        made.kind = VALUE_ARRAY;
        // made is only a wrapper around the existing copy; RValue_CopyNew fills out from it, and
        // made itself is not freed.
        RValue_CopyNew(out, &made);
      } else {
        SetObjectValue(out, it->second);
      }
      return;
    }
  }
  // At depth 0 the outermost array is new but its elements are cloned at -1 and land here: [[1]]
  // gives a new outer array holding the same inner one.
  if (depth < 0) {
    RValue_Assign(out, value);
    return;
  }
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      RValue_Assign(out, value);
      return;
    case VALUE_UNSET:
      Code_Error("variable_clone :: argument is unset");
      return;
    case VALUE_ARRAY:
      CloneArray(out, value, depth, state);
      return;
    case VALUE_OBJECT:
      CloneStruct(out, value, depth, state);
      return;
    default:
      RValue_Free(out);
      RValue_SetUndefined(out);
      return;
  }
}

// The rebinding pass: methods inside the copy that are bound to a source that
// was copied are bound to its copy.
void RebindMethods(const RValue* value, int32_t depth, CloneState* state);

void RebindOne(const RValue* item, int32_t depth, CloneState* state) {
  if (Method_IsMethod(item)) {
    // A method is only rebound, not searched for members of its own. When its bound object was not
    // copied, the binding stays.
    state->visited.insert(item->obj);
    auto* function = reinterpret_cast<CScriptRef*>(item->obj);
    QkObjectBase* bound = Method_BoundSelf(function);
    if (bound == nullptr) return;
    auto it = state->copies.find(bound);
    if (it != state->copies.end()) Method_SetBoundSelf(function, it->second);
    return;
  }
  RebindMethods(item, depth - 1, state);
}

void RebindMethods(const RValue* value, int32_t depth, CloneState* state) {
  // After Variable_Clone, a container reached at depth 0 has items that were cloned at -1 and may
  // be shared with the source; going on could rebind the source's own methods.
  if (depth <= 0) return;
  if (value->kind == VALUE_ARRAY) {
    const ArrayRef* array = value->arr;
    if (array == nullptr) {
      Code_Error("Fixup_Scriptrefs: NULL array pointer");
      return;
    }
    // insert reports false for an array seen before, which ends the pass on cycles.
    if (!state->visited.insert(array->owner).second) return;
    for (int32_t i = array->length - 1; i >= 0; --i) RebindOne(&array->items[i], depth, state);
  } else if (value->kind == VALUE_OBJECT) {
    const QkObjectBase* object = value->obj;
    if (object == nullptr) {
      Code_Error("Fixup_Scriptrefs: NULL object pointer");
      return;
    }
    if (!state->visited.insert(object).second) return;
    const VariableMap* map = object->m_variables;
    for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
      if (map->entries[i].hash != 0) RebindOne(map->entries[i].slot, depth, state);
    }
  }
}

void F_VariableClone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Code_Error("variable_clone :: argument is unset");
    return;
  }
  int32_t depth = 128;
  if (argc > 1) {
    depth = QkGetInt32(args, 1);
    // Scripts cannot ask for pure sharing: -5 becomes 0, which still copies the outermost level.
    if (depth < 1) depth = 0;
  }
  Variable_Clone(&result, &args[0], depth);
}

const BuiltinRow kRows[] = {
    {"variable_clone", F_VariableClone, -1},
};

}  // namespace

void Variable_Clone(RValue* out, const RValue* value, int32_t depth) {
  CloneState state;
  CloneValue(out, value, depth, &state);
  // The copy is held only here while the pass runs.
  auto* root = const_cast<QkObjectBase*>(SourceObject(out));
  // A scalar has no object to keep, and the pass finds nothing in it to rebind.
  if (root == nullptr) {
    RebindMethods(out, depth, &state);
    return;
  }
  const GCOwnerScope owner(root);
  RebindMethods(out, depth, &state);
}

void Object_CloneVariables(QkObjectBase* destination, QkObjectBase* source, int32_t depth) {
  if (destination == nullptr || source == nullptr || source->m_variables == nullptr) return;
  // One state serves all the variables, so two that refer to the same struct end up referring to
  // one copy.
  CloneState state;
  const bool toInstance = Object_IsInstance(destination);
  const GCOwnerScope owner(destination);
  const VariableMap* map = source->m_variables;
  for (int32_t i = 0; i < map->capacity; ++i) {
    const VariableMapEntry e = map->entries[i];
    if (e.hash == 0) continue;
    RValueTemp copy;
    if (RValue_IsUnset(e.slot)) {
      // Unlike in CloneStruct, an unset variable is carried over as unset instead of being
      // dropped.
      RValue_SetUnset(&copy.v);
    } else {
      CloneValue(&copy.v, e.slot, depth, &state);
    }
    // On an instance, ids from 1 to below g_InstanceVariableCount go through the setter; the rest
    // are stored in the slot directly.
    if (toInstance && e.id > 0 && e.id < g_InstanceVariableCount) {
      Variable_SetOnObject(destination, e.id, INT_MIN, &copy.v);
    } else if (RValue* slot = destination->FindOrAllocSlot(e.id)) {
      RValue_Assign(slot, &copy.v);
    }
  }
  // The pass takes a value, so destination is wrapped in a temporary one; it took no reference and
  // is not freed.
  RValue asValue;
  SetObjectValue(&asValue, destination);
  RebindMethods(&asValue, depth, &state);
}

BuiltinGroup Variable_CloneBuiltins() { return BuiltinGroup_Of(kRows); }
