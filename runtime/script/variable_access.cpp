/*
 * Reads and writes variables by target, which is either an object or a number: 100000 and up is an
 * instance id, 0 to 99999 an object index, and negative numbers are special targets such as -3 for
 * the live instances of the room. A read picks one instance and ends in Variable_GetFromObject,
 * while a write to an object index or to -3 visits all live matches. The unchecked writes go
 * straight to the slots; the checked ones pass through Variable_SetOnObject and report missing
 * targets. Failed reads leave their reason in shared flags, from which the error text is chosen.
 */
#include "runtime/script/variable_access.h"

#include <climits>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_frame.h"
#include "runtime/script/vm_static.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"

// These describe why the latest read failed. The readers that take a target clear the two flags
// first, since a stale one would select the wrong message.
bool g_VariableIndexOutOfRange = false;
int32_t g_VariableOutOfRangeIndex = 0;
int32_t g_VariableOutOfRangeBound = 0;
bool g_VariableNoInstance = false;
// The object whose slot is being read while RValue_GetIndexed runs; for an inherited member this
// is the prototype that holds it, not the object asked.
QkObjectBase* g_VariableCurrentOwner = nullptr;
// Null until Variable_CreateGlobalObject has run, so its users test it.
QkObjectBase* g_GlobalObject = nullptr;

namespace {

// One byte per script variable, indexed by id minus kVariableIdScriptBase; nonzero means marked
// global.
uint8_t* g_GlobalFlags = nullptr;
int32_t g_GlobalFlagCount = 0;

// What interpreted code is running as (compiled code keeps its own).
CInstance* RunningCodeSelf() { return VM_RunningSelf(); }
QkObjectBase* RunningCodeStaticStruct() { return VM_RunningStaticStruct(); }

void ClearReadFlags() {
  g_VariableIndexOutOfRange = false;
  g_VariableNoInstance = false;
}

// The test for targets given by id. It looks only at the two destruction flags, so a deactivated
// instance can still be reached by its id; object and room targets use the IsLive test instead.
bool IsMissing(CInstance* instance) {
  return instance == nullptr || (Instance_GetFlags(instance) & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) != 0;
}
bool IsLive(CInstance* instance) { return instance != nullptr && Instance_IsLive(Instance_GetFlags(instance)); }
bool Matches(CInstance* instance, int32_t objectIndex) {
  // Instances of descendant objects match as well as those of the object itself.
  return Object_IsOrDescendsFrom(Instance_GetObjectIndex(instance), objectIndex);
}

const char* ObjectNameOr(int32_t objectIndex, const char* fallback) {
  return Object_Exists(objectIndex) ? Object_GetName(objectIndex) : fallback;
}
int32_t InstanceId(CInstance* instance) { return CInstance_GetId(Instance_AsObject(instance)); }

bool ReadInstance(CInstance* instance, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  return Variable_GetFromObject(Instance_AsObject(instance), id, index, out, w, g);
}

CInstance* FirstLiveInRoom() {
  for (int32_t i = 0;; ++i) {
    CInstance* instance = Room_GetActiveInstance(i);
    if (instance == nullptr) return nullptr;
    if (IsLive(instance)) return instance;
  }
}

// The first live instance of the object: its list, then the changed-object
// list and the pending-instance set.
CInstance* FirstLiveOfObject(int32_t objectIndex) {
  // The object's list walked once (finding the object for each position would
  // look it up again per instance).
  if (CObjectDef* object = Object_Get(objectIndex)) {
    for (ObjectInstanceNode* node = object->m_allInstances.head; node != nullptr; node = node->next) {
      if (IsLive(node->instance)) return node->instance;
    }
  }
  // This set and the next are not kept per object, so each instance has to be matched against the
  // object index, which the list above does not need.
  for (int32_t i = 0; CInstance* instance = Run_GetChangedObjectInstance(i); ++i) {
    if (IsLive(instance) && Matches(instance, objectIndex)) return instance;
  }
  for (int32_t i = 0; CInstance* instance = Run_GetPendingInstance(i); ++i) {
    if (IsLive(instance) && Matches(instance, objectIndex)) return instance;
  }
  return nullptr;
}

// Report of a failed read by target number (also the interpreter's report).
void ReportGetById(int32_t target, int32_t id, int32_t index) {
  // Out of range is tested first because it is the more precise reason: an instance was found, but
  // the index did not fit.
  if (g_VariableIndexOutOfRange) {
    Code_Error("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_VariableOutOfRangeIndex,
               g_VariableOutOfRangeBound, target, id, id, index);
  } else if (g_VariableNoInstance) {
    Code_Error("Unable to find any instance for object index '%d' name '%s'", target,
               ObjectNameOr(target, "<undefined>"));
  } else {
    // Shows the id of the running instance in the message in place of -1.
    if (target == -1 && RunningCodeSelf() != nullptr) target = InstanceId(RunningCodeSelf());
    Code_Error("Variable Get %d (%d, %d)", target, id, index);
  }
}

// Writes a script variable straight into the instance's own slot.
void WriteSlot(QkObjectBase* object, int32_t id, int32_t index, RValue* value) {
  // Plain slot write: builtin setters, inherited properties and the managed-object checks of
  // Variable_SetOnObject are not applied.
  const GCOwnerScope owner(object);
  if (RValue* slot = object->FindOrAllocSlot(id)) RValue_SetIndexed(slot, value, Instance_FromObject(object), index);
}

bool IsInstanceBuiltin(QkObjectBase* object, int32_t id) {
  // The id is checked against g_InstanceVariableCount before it indexes the builtin table. The
  // kind matters too: a struct using the same id keeps the value in an ordinary slot.
  return id >= 0 && id <= kBuiltinVariableIdLast && id < g_InstanceVariableCount &&
         object->m_objectKind == OBJECT_KIND_INSTANCE;
}

bool IsNumberTargetKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

}  // namespace

void Variable_CreateGlobalObject(int32_t slotCount) {
  QkObjectBase* global = QkObjectBase_Alloc(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT);
  global->m_className = "global";
  global->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  global->m_prototype = Struct_CreateBasePrototype();
  // The prototype was stored by plain assignment, so the collector has to be told of the new
  // reference.
  GC_WriteBarrier(global, global->m_prototype);
  // Registered as a root before it is published, as a static pointer alone would not keep it from
  // being collected.
  GCRootContainer_Add(global);
  g_GlobalObject = global;
}

int32_t Variable_TargetNumber(const RValue* target) {
  switch (RValue_Kind(target)) {
    case VALUE_REAL:
      return Real_ToInt32(target->real);
    case VALUE_INT32:
    case VALUE_REF:
      // Takes the low 32 bits only: bits of 0x1000186A5 give 0x186A5, which is 100005.
      return int32_t(uint32_t(target->bits));
    default:
      return RValue_ToInt32(target);
  }
}

// ---- Reads ---------------------------------------------------------------------

bool Variable_GetValue(RValue* target, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  ClearReadFlags();
  if (RValue_Kind(target) != VALUE_OBJECT) {
    return Variable_GetValueById(Variable_TargetNumber(target), id, index, out, w, g);
  }
  QkObjectBase* object = target->obj;
  // Used in messages only; it stays -1 for structs and other objects that are not instances.
  int32_t objectNumber = -1;
  if (object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE) {
    objectNumber = Instance_GetObjectIndex(Instance_FromObject(object));
  }
  // A null object skips the read and falls through to the report below.
  if (object != nullptr && Variable_GetFromObject(object, id, index, out, w, g)) return true;
  if (g_VariableIndexOutOfRange) {
    Code_Error("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_VariableOutOfRangeIndex,
               g_VariableOutOfRangeBound, objectNumber, id, id, index);
  } else if (g_VariableNoInstance) {
    Code_Error("Unable to find any instance for object index '%d' name '%s'", objectNumber,
               ObjectNameOr(objectNumber, "<undefined>"));
  } else {
    // For a null target the message shows the running instance instead.
    const void* shown = object != nullptr ? static_cast<const void*>(object) : RunningCodeSelf();
    Code_Error("Unable to get variable %s from object %p\n", Variable_GetName(id), shown);
  }
  return false;
}

bool Variable_GetValueById(int32_t target, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  ClearReadFlags();
  bool ok = false;
  if (target >= 100000) {
    CInstance* instance = Instance_FindById(target);
    // A missing id counts as a successful read and nothing is reported. Variable_GetByIdChecked
    // treats the same case as an error.
    if (IsMissing(instance)) return true;  // out keeps its value
    ok = ReadInstance(instance, id, index, out, w, g);
  } else if (target >= 0) {
    // Picks the first live instance of the object, descendants in the deferred sets included.
    ok = Variable_GetFromFirstInstance(target, id, index, out, w, g);
  } else if (target == -5) {
    ok = g_GlobalObject != nullptr && Variable_GetFromObject(g_GlobalObject, id, index, out, w, g);
  } else if (target == -4) {
    // The target -4 reads as undefined without an error.
    RValue_SetUndefined(out);
    return true;
  } else if (target == -3) {
    // With no room running the read fails without a message.
    if (g_RunRoom == nullptr) return false;
    CInstance* instance = FirstLiveInRoom();
    ok = instance != nullptr && ReadInstance(instance, id, index, out, w, g);
  }
  // Other negative targets, -1 among them, match no branch above and end here with ok still false.
  if (!ok) ReportGetById(target, id, index);
  return ok;
}

// Resolves -3, object indexes and ids. Anything else, -5 included, ends as "no instance". Nothing
// is reported here; the flags tell the caller why it failed.
bool Variable_GetValueByIdQuiet(int32_t target, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  ClearReadFlags();
  CInstance* instance = nullptr;
  if (target == -3) {
    instance = g_RunRoom != nullptr ? FirstLiveInRoom() : nullptr;
  } else if (target >= 0 && target <= 99999) {
    instance = FirstLiveOfObject(target);
  } else if (target >= 100000) {
    instance = Instance_FindById(target);
    // From here on a destroyed instance is treated like an id that was not found.
    if (IsMissing(instance)) instance = nullptr;
  }
  if (instance == nullptr) {
    g_VariableNoInstance = true;
    return false;
  }
  return ReadInstance(instance, id, index, out, w, g);
}

bool Variable_GetByIdChecked(int32_t target, int32_t id, int32_t index, RValue* out) {
  if (Variable_GetValueByIdQuiet(target, id, index, out, false, false)) return true;
  // The report must follow the read directly, because it chooses its text from the flags that read
  // has set.
  ReportGetById(target, id, index);
  return false;
}

bool Variable_GetValueSelfOther(RValue* target, int32_t id, int32_t index, RValue* out, CInstance* self,
                                CInstance* other) {
  uint32_t kind = RValue_Kind(target);
  // Kinds above VALUE_REF cannot be targets and are refused without a message.
  if (kind > VALUE_REF) return false;
  if (IsNumberTargetKind(kind)) {
    int32_t t = RValue_ToInt32(target);
    // The targets -1 and -2 become the ids of the given self and other. If that instance is null
    // the number stays negative, and the checked read reports that no instance was found.
    if (t == -1 && self != nullptr) t = InstanceId(self);
    if (t == -2 && other != nullptr) t = InstanceId(other);
    return Variable_GetByIdChecked(t, id, index, out);
  }
  if (kind == VALUE_OBJECT && target->obj != nullptr) {
    return Variable_GetFromObject(target->obj, id, index, out, false, false);
  }
  return false;
}

bool Variable_GetFromObject(QkObjectBase* object, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  // Builtin variables of an instance are computed by their getter and do not reach the slots. One
  // without a getter makes the read fail.
  if (IsInstanceBuiltin(object, id)) {
    BuiltinGetter getter = g_BuiltinVariables[id].getter;
    return getter != nullptr && getter(Instance_FromObject(object), index, out);
  }
  // Saved because a read can be nested in another; each exit below puts the outer owner back.
  QkObjectBase* savedOwner = g_VariableCurrentOwner;
  g_VariableCurrentOwner = object;
  RValue* slot = object->FindSlot(id);
  if (slot == nullptr) {
    // The object's own slot comes first, then its prototype chain. An object without a prototype
    // starts from the static struct of the running code.
    QkObjectBase* p = object->m_prototype != nullptr ? object->m_prototype : RunningCodeStaticStruct();
    for (; p != nullptr; p = p->m_prototype) {
      slot = p->FindSlot(id);
      if (slot != nullptr) {
        // The member belongs to this prototype for the rest of the read.
        g_VariableCurrentOwner = p;
        break;
      }
    }
  }
  if (slot == nullptr) {
    // Without w a missing member is an ordinary failure: the output becomes unset and the caller
    // reports it.
    if (!w) {
      // What the reader's value held is released, not dropped.
      RValue_Free(out);
      RValue_SetUnset(out);
      g_VariableCurrentOwner = savedOwner;
      return false;
    }
    // A write through a missing member makes it an empty array on the object itself.
    slot = object->FindOrAllocSlot(id);
    if (slot == nullptr) {
      g_VariableCurrentOwner = savedOwner;
      return false;
    }
    ArrayRef* array = ArrayRef_Create();
    if (array == nullptr) {
      // The allocator has reported the failure; the member stays unset.
      g_VariableCurrentOwner = savedOwner;
      return false;
    }
    slot->arr = array;
    slot->kind = VALUE_ARRAY;
    // The array was put into the slot directly, past the setters, so the barrier has to be raised
    // by hand.
    GC_WriteBarrier(object, array->owner);
  }
  bool result = RValue_GetIndexed(out, slot, Instance_FromObject(object), index, w, g);
  g_VariableCurrentOwner = savedOwner;
  return result;
}

bool Variable_GetFromFirstInstance(int32_t objectIndex, int32_t id, int32_t index, RValue* out, bool w, bool g) {
  CInstance* instance = FirstLiveOfObject(objectIndex);
  if (instance == nullptr) {
    // Tells the caller's report that no live instance exists, as opposed to one that lacks the
    // variable.
    g_VariableNoInstance = true;
    return false;
  }
  return ReadInstance(instance, id, index, out, w, g);
}

// ---- Writes --------------------------------------------------------------------

const char* Variable_ReadOnlyReason() { return g_RollbackReadOnly > 0 ? g_RollbackReadOnlyReason : nullptr; }

bool Variable_SetOnObject(QkObjectBase* object, int32_t id, int32_t index, RValue* value) {
  if (object == nullptr) return false;
  // Managed objects are guarded only while the checks are on. Structs are not subject to them.
  if (g_RollbackManagedChecks && object->m_objectKind == OBJECT_KIND_INSTANCE) {
    int32_t objectIndex = Instance_GetObjectIndex(Instance_FromObject(object));
    if ((Object_GetFlags(objectIndex) & OBJECT_DEF_FLAG_MANAGED) != 0) {
      const char* objectName = ObjectNameOr(objectIndex, "(null)");
      if (g_RollbackReadOnly > 0) {
        Code_Error("Writing to variable '%s' in managed object '%s' which is read-only. %s", Variable_GetName(id),
                   objectName, g_RollbackReadOnlyReason);
        // The refused write is reported and dropped, yet counts as handled, so the caller gets
        // true.
        return true;
      }
      if (value->kind == VALUE_REF) {
        int32_t referenced = int32_t(uint32_t(value->bits));
        // A negative reference names no instance. One that cannot be found is let through as well;
        // only an existing instance without the managed flag is refused.
        CInstance* instance = referenced >= 0 ? Instance_FindById(referenced) : nullptr;
        if (instance != nullptr && (Instance_GetFlags(instance) & INSTANCE_FLAG_MANAGED) == 0) {
          Code_Error("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                     ObjectNameOr(Instance_GetObjectIndex(instance), "(null)"), Variable_GetName(id), objectName);
          return true;
        }
      }
    }
  }
  if (IsInstanceBuiltin(object, id)) {
    const BuiltinVariable& entry = g_BuiltinVariables[id];
    // The setter's own answer is returned, so it decides whether the write succeeded.
    if (entry.writable && entry.setter != nullptr) return entry.setter(Instance_FromObject(object), index, value);
    Code_Error("unable to set built in variable %s\n", BuiltinVariable_GetName(id));
    return false;
  }
  const GCOwnerScope owner(object);
  // The order decides where the value lands: the object's own slot, then an inherited property,
  // then a new own slot. An inherited plain value is therefore not overwritten; the object gets a
  // member of its own that hides it.
  RValue* slot = object->FindSlot(id);
  if (slot == nullptr && object->m_prototype != nullptr) {
    // An inherited "Property" takes the write through its setter.
    RValue* inherited = object->m_prototype->FindSlot(id);
    if (inherited != nullptr && RValue_Kind(inherited) == VALUE_OBJECT && inherited->obj != nullptr &&
        inherited->obj->m_objectKind == OBJECT_KIND_PROPERTY) {
      slot = inherited;
    }
  }
  if (slot == nullptr) slot = object->FindOrAllocSlot(id);
  if (slot != nullptr) RValue_SetIndexed(slot, value, Instance_FromObject(object), index);
  return true;
}

bool Variable_SetValue(RValue* target, int32_t id, int32_t index, RValue* value) {
  // An object target gets the full checks of Variable_SetOnObject, while a number takes the
  // unchecked path below.
  if (RValue_Kind(target) == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, index, value);
  return Variable_SetValueById(RValue_ToInt32(target), id, index, value);
}

bool Variable_SetValueById(int32_t target, int32_t id, int32_t index, RValue* value) {
  if (target == -3) {
    if (g_RunRoom == nullptr) return true;
    for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) {
      if (IsLive(instance)) WriteSlot(Instance_AsObject(instance), id, index, value);
    }
    return true;
  }
  // The other special targets, such as -1 and -5, are not handled here and are left to the caller.
  if (target < 0) return false;
  if (target >= 100000) {
    CInstance* instance = Instance_FindById(target);
    // A missing instance is passed over quietly, and the call still returns true.
    if (!IsMissing(instance)) WriteSlot(Instance_AsObject(instance), id, index, value);
    return true;
  }
  if (Object_Exists(target)) {
    for (int32_t i = 0; CInstance* instance = Object_GetInstance(target, i); ++i) {
      if (IsLive(instance)) WriteSlot(Instance_AsObject(instance), id, index, value);
    }
  }
  // Instances in the changed-object set are written too if they match. The pending set is visited
  // by the checked version only.
  for (int32_t i = 0; CInstance* instance = Run_GetChangedObjectInstance(i); ++i) {
    if (IsLive(instance) && Matches(instance, target)) WriteSlot(Instance_AsObject(instance), id, index, value);
  }
  return true;
}

bool Variable_SetValueChecked(RValue* target, int32_t id, int32_t index, RValue* value) {
  uint32_t kind = RValue_Kind(target);
  if (kind > VALUE_REF) return false;
  // Numbers go to the version that reports a missing target, objects straight to the guarded
  // write.
  if (IsNumberTargetKind(kind)) return Variable_SetValueByIdChecked(RValue_ToInt32(target), id, index, value);
  if (kind == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, index, value);
  return false;
}

bool Variable_SetValueByIdChecked(int32_t target, int32_t id, int32_t index, RValue* value) {
  bool result = false;
  if (target == -3) {
    if (g_RunRoom == nullptr) return false;
    // Separates "no live instance", which is an error, from a write that was tried and refused.
    // The result is that of the last instance written.
    bool any = false;
    for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) {
      if (!IsLive(instance)) continue;
      any = true;
      result = Variable_SetOnObject(Instance_AsObject(instance), id, index, value);
    }
    if (!any) Code_Error("Unable to find any instance for object index '%d'", -3);
    return result;
  }
  if (target < 0) return false;
  if (target >= 100000) {
    CInstance* instance = Instance_FindById(target);
    // Here a missing id is an error, where Variable_SetValueById ignores it.
    if (IsMissing(instance)) {
      Code_Error("Unable to find any instance for object index '%d'", target);
      return false;
    }
    return Variable_SetOnObject(Instance_AsObject(instance), id, index, value);
  }
  bool matched = false;
  if (CObjectDef* object = Object_Get(target)) {
    for (ObjectInstanceNode* node = object->m_allInstances.head; node != nullptr; node = node->next) {
      if (!IsLive(node->instance)) continue;
      matched = true;
      result = Variable_SetOnObject(Instance_AsObject(node->instance), id, index, value);
    }
  }
  // Pass 0 walks the changed-object set and pass 1 the pending set.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0;; ++i) {
      CInstance* instance = pass == 0 ? Run_GetChangedObjectInstance(i) : Run_GetPendingInstance(i);
      if (instance == nullptr) break;
      if (!Matches(instance, target)) continue;
      // Set before the liveness test: a matching instance that is not live receives no write, but
      // it does prevent the "unable to find" error.
      matched = true;
      if (IsLive(instance)) result = Variable_SetOnObject(Instance_AsObject(instance), id, index, value);
    }
  }
  if (!matched) {
    Code_Error("Unable to find any instance for object index '%d' name '%s'", target, ObjectNameOr(target, "(null)"));
  }
  return result;
}

CInstance* Instance_Resolve(int32_t target) {
  if (target <= 99999 && Object_Exists(target)) {
    CInstance* listed = nullptr;
    for (int32_t i = 0; CInstance* instance = Object_GetInstance(target, i); ++i) {
      if (IsLive(instance)) {
        listed = instance;
        break;
      }
    }
    // The deferred sets are searched only if the object's own list has a live instance. A pending
    // match then wins over a changed-object match, which wins over the listed one.
    if (listed != nullptr) {
      for (int32_t i = 0; CInstance* instance = Run_GetChangedObjectInstance(i); ++i) {
        if (IsLive(instance) && Matches(instance, target)) {
          listed = instance;
          break;
        }
      }
      for (int32_t i = 0; CInstance* instance = Run_GetPendingInstance(i); ++i) {
        if (IsLive(instance) && Matches(instance, target)) return instance;
      }
      return listed;
    }
  }
  if (target >= 0) {
    // Reached also by a number below 100000 that gave no live instance, which is then tried as an
    // id. The instance is returned without a liveness test.
    if (CInstance* instance = Instance_FindById(target)) return instance;
  }
  Code_Error("Unable to find any instance for object index '%d' name '%s'", target, ObjectNameOr(target, "(null)"));
  return nullptr;
}

// ---- Globals -------------------------------------------------------------------

bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool w, bool g) {
  QkObjectBase* global = g_GlobalObject;
  // A global object without slots holds nothing, so the read fails before a slot would be created.
  if (global == nullptr || global->m_slotCount == 0) return false;
  // Creates the slot when the variable is new, so even a read can add an unset member to the
  // global object.
  RValue* slot = global->FindOrAllocSlot(id);
  if (slot == nullptr) return false;
  // With w set, whatever the global held is replaced by an empty array unless it already is one.
  // The old value is released first, which is why a failed allocation has to mark the slot unset.
  if (w && RValue_Kind(slot) != VALUE_ARRAY) {
    RValue_Free(slot);
    ArrayRef* array = ArrayRef_Create();
    if (array == nullptr) {
      // The allocator has reported the failure; the global is left unset.
      RValue_SetUnset(slot);
      return false;
    }
    slot->arr = array;
    slot->kind = VALUE_ARRAY;
    GC_WriteBarrier(global, array->owner);
  }
  g_VariableCurrentOwner = global;
  bool result = RValue_GetIndexed(out, slot, Instance_FromObject(global), index, w, g);
  g_VariableCurrentOwner = nullptr;
  if (RValue_IsUnset(out)) {
    // An unset global named like a builtin function reads as that function.
    int32_t function = -1;
    // Function_Find tries script names before builtins, so the comparison with the script base
    // leaves scripts out and accepts builtin indexes only.
    if (Function_Find(Variable_GetName(id), &function) && function < kFunctionIndexScriptBase) {
      BuiltinFunction* entry = Function_GetEntry(function);
      if (entry != nullptr) {
        // An empty function value holding only the builtin: no class name,
        // hooks or "length" of its own.
        CScriptRef_CreateEmpty(out);
        Method_SetNativeFunction(reinterpret_cast<CScriptRef*>(out->obj), entry->function);
        result = true;
      }
    }
  }
  return result;
}

void Variable_SetGlobal(int32_t id, int32_t index, RValue* value) {
  QkObjectBase* global = g_GlobalObject;
  if (global == nullptr) return;
  const GCOwnerScope owner(global);
  if (global->m_slotCount != 0) {
    if (RValue* slot = global->FindOrAllocSlot(id)) {
      // Noted before the write, which fills the slot. A new global gets the three default member
      // flags, while an existing one keeps the flags it had.
      bool wasUnset = RValue_IsUnset(slot);
      uint32_t flags = slot->flags;
      RValue_SetIndexed(slot, value, Instance_FromObject(global), index);
      slot->flags = wasUnset ? (MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE) : flags;
    }
  }
}

// ---- Target names ---------------------------------------------------------------

const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target, int32_t id) {
  if (target == -6 || target == -8) {
    // The targets -6 and -8 leave the scope open. The id settles it: a variable marked global, or
    // a builtin beyond the instance variables, belongs to -5, any other to -1.
    bool global = Variable_IsMarkedGlobal(id) || (id >= g_InstanceVariableCount && id <= kBuiltinVariableIdLast);
    target = global ? -5 : -1;
  }
  // The object an iteration over the target visits first.
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  QkObjectBase* object = WithIterator::Current(&it);
  if (object == nullptr) {
    // Set along with each "<unknown_object>" answer, so a caller can tell it from a real name.
    g_VariableNoInstance = true;
    return "<unknown_object>";
  }
  if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) return "function";
  if (object->m_objectKind == OBJECT_KIND_ACCESSOR) return "accessor";
  if (object->m_objectKind == OBJECT_KIND_INSTANCE) {
    int32_t objectIndex = Instance_GetObjectIndex(Instance_FromObject(object));
    if (!Object_Exists(objectIndex)) {
      g_VariableNoInstance = true;
      return "<unknown_object>";
    }
    return Object_GetName(objectIndex);
  }
  const char* className = object->m_className;
  if (className == nullptr) {
    g_VariableNoInstance = true;
    return "<unknown_object>";
  }
  // The prefix has 12 characters and whatever follows is ignored: "___struct___7" is shown as
  // "struct".
  if (std::strncmp(className, "___struct___", 12) == 0) return "struct";
  // Skips the 11 characters of the prefix, so "kwl_Script_Vec" is shown as "Vec".
  if (std::strncmp(className, "kwl_Script_", 11) == 0) return className + 11;
  return className;
}

// ---- Global-variable flags -------------------------------------------------------

bool Variable_IsMarkedGlobal(int32_t id) {
  int32_t index = id - kVariableIdScriptBase;
  // An id below the script base gives a negative index. That, an index past the array or no array
  // at all reads as not marked.
  if (index < 0 || index >= g_GlobalFlagCount || g_GlobalFlags == nullptr) return false;
  return g_GlobalFlags[index] != 0;
}

// Hands out the live array, not a copy. The pointer is good until the flags are freed, reset or
// given another size.
const uint8_t* Variable_GlobalFlagBytes(int32_t* count) {
  *count = g_GlobalFlags != nullptr ? g_GlobalFlagCount : 0;
  return g_GlobalFlags;
}

void Variable_SetGlobalFlagBytes(const uint8_t* bytes, int32_t count) {
  // An equal count reuses the array. A different one replaces it, and a count of zero or less
  // leaves no array.
  if (count != g_GlobalFlagCount) {
    Variable_Global_Free();
    if (count <= 0) return;
    g_GlobalFlags = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count), __FILE__, __LINE__, true));
    g_GlobalFlagCount = g_GlobalFlags != nullptr ? count : 0;
  }
  // Null bytes leave the array's contents as they are.
  if (g_GlobalFlags != nullptr && bytes != nullptr) std::memcpy(g_GlobalFlags, bytes, size_t(g_GlobalFlagCount));
}

void Variable_Global_Init() {
  Variable_Global_Free();
  g_GlobalFlags = static_cast<uint8_t*>(MemoryManager::Alloc(10000, __FILE__, __LINE__, true));
  // The count follows the allocation: if that fails it is 0, and no variable reads as marked.
  g_GlobalFlagCount = g_GlobalFlags != nullptr ? 10000 : 0;
}

void Variable_Global_Free() {
  MemoryManager::Free(g_GlobalFlags);
  g_GlobalFlags = nullptr;
  g_GlobalFlagCount = 0;
}

// Looks at the object's own slots only, without the prototype chain.
RValue* Variable_FindOwnSlot(QkObjectBase* object, const VariableRef& ref) {
  CInstance* instance = Instance_Cast(object);
  if (instance == nullptr) return object->FindSlot(ref.id);
  uint32_t layout = kSlotLayoutNone;
  int32_t position = 0;
  RValue* slot = instance->FindSlotCaching(ref.id, &layout, &position);
  // Key and position are stored as a pair, and only when the search names a layout. The position
  // has meaning for that layout and id alone, so on the other path the earlier pair stays
  // untouched.
  if (layout != kSlotLayoutNone) {
    ref.cacheKey = VariableRef::CacheKey(layout, ref.id);
    ref.cachePosition = position;
  }
  return slot;
}
