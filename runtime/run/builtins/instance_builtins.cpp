/*
 * Implements the script builtins that find, count, create, copy, change and destroy instances,
 * plus the destroy and exists entry points other code can call. Script calls arrive through the
 * row table at the bottom, which pairs each name with its function. Lookups put a "noone" answer
 * in the result first and overwrite it on success, so an early return still leaves a usable value.
 * Every destroy by target goes through Instance_DestroyMatching, which walks the target and hands
 * each match to Instance_DestroyOne. That last function decides between a kept rollback instance,
 * a full destroy and a Clean Up only.
 */
#include "runtime/run/builtins/instance_builtins.h"

#include <cfloat>

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/platform/game_header.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/object_def.h"

namespace {

// Lets deprecated builtins run (instance_change, position_change).
constexpr int kOptionDeprecatedAllowed = 34;

// The id is wrapped as an instance reference, not a plain number, so scripts get a typed handle
// back.
void SetInstance(RValue& result, int32_t id) { RValue_SetRef(&result, world_ref::kInstance, id); }
// A null instance becomes a reference to "noone", which lets callers pass a search result straight
// in without testing it.
void SetInstance(RValue& result, const CInstance* instance) {
  SetInstance(result, instance != nullptr ? instance->i_id : kInstanceNoone);
}

// The cast gives null for an object that is not an instance, so a plain struct as self or other
// counts as not live.
bool IsLiveInstance(const QkObjectBase* object) {
  const CInstance* instance = Instance_Cast(const_cast<QkObjectBase*>(object));
  return instance != nullptr && Instance_IsLive(instance->i_flags);
}

// An instance argument that may be an instance struct: its id, else the integer.
int32_t TargetArg(const RValue* args, int index) {
  const RValue* v = &args[index];
  if (RValue_Kind(v) == VALUE_OBJECT && Object_IsInstance(v->obj)) return CInstance_GetId(v->obj);
  return QkGetInt32(args, index);
}

// Calls f for each object the target selects until f returns false or the walk runs out. The
// iterator does not filter by liveness, so a callback that cares must test it, as F_InstanceFind
// does.
template <class F>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, F f) {
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    if (!f(o)) return;
  }
}

// True when the instance's object definition is flagged managed while the rollback read-only
// counter is above zero. An instance with no object definition is never locked.
bool ManagedLocked(const CInstance* instance) {
  return instance->i_object != nullptr && (instance->i_object->m_flags & OBJECT_DEF_FLAG_MANAGED) != 0 &&
         g_RollbackReadOnly > 0;
}

// ---- builtins ----

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  // The answer starts as false, so each early return below means "does not exist" without raising
  // an error.
  RValue_SetReal(&result, 0);
  const RValue* v = &args[0];
  int32_t target;
  switch (RValue_Kind(v)) {
    case VALUE_OBJECT:
      if (!Object_IsInstance(v->obj)) return;
      target = CInstance_GetId(v->obj);
      break;
    case VALUE_REF: {
      // A reference counts only if it is tagged as an instance or an object; a sprite or layer
      // reference with the same number must not match. The low 32 bits hold the id and are read as
      // signed, so 0xFFFFFFFE becomes -2.
      const int32_t tag = RValue_RefTag(v);
      if (tag != world_ref::kInstance && tag != world_ref::kObject) return;
      target = int32_t(uint32_t(uint64_t(v->i64)));
      break;
    }
    // Arrays and undefined answer false here instead of reaching the integer conversion below.
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
      return;
    default:
      target = QkGetInt32(args, 0);
      break;
  }
  RValue_SetReal(&result, Instance_Exists(self, other, target) ? 1 : 0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const int32_t target = QkGetInt32(args, 0);
  int32_t n;
  // Self and other name one instance at most, so the count is 1 or 0 depending on whether it is
  // live. All other targets are counted by Instance_Number.
  if (target == kInstanceOther) n = IsLiveInstance(Instance_AsObject(other)) ? 1 : 0;
  else if (target == kInstanceSelf) n = IsLiveInstance(Instance_AsObject(self)) ? 1 : 0;
  else n = Instance_Number(target);
  RValue_SetReal(&result, n);
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  SetInstance(result, kInstanceNoone);
  const int32_t target = QkGetInt32(args, 0);
  int32_t n = QkGetInt32(args, 1);
  // A negative position finds nothing; without this test, n-- > 0 would fail at once and return
  // the first live instance.
  if (n < 0) return;
  ForEachTarget(target, self, other, [&](QkObjectBase* o) {
    if (!IsLiveInstance(o)) return true;
    // Instances that are not live were skipped above without using up a position. With n = 2, the
    // first live one lowers n to 1, the second to 0, and the third fails the test and is returned.
    if (n-- > 0) return true;
    SetInstance(result, CInstance_GetId(o));
    return false;
  });
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetInstance(result, kInstanceNoone);
  const int32_t n = QkGetInt32(args, 0);
  // The index must lie in 0 to instanceCount - 1 of the running room; anything else, or no room,
  // leaves "noone".
  if (g_RunRoom == nullptr || n < 0 || n >= g_RunRoom->instanceCount) return;
  SetInstance(result, Room_GetActiveInstance(n));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Scripts pass x, y, object, while the search takes the object first, hence the swapped argument
  // order.
  SetInstance(result, Instance_Nearest(QkGetInt32(args, 2), QkGetFloat(args, 0), QkGetFloat(args, 1)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetInstance(result, Instance_Furthest(QkGetInt32(args, 2), QkGetFloat(args, 0), QkGetFloat(args, 1)));
}

// The optional struct of variables of the create builtins; false after an error.
bool VariablesArg(int argc, RValue* args, QkObjectBase** vars) {
  *vars = nullptr;
  // Fewer than five arguments and an explicit undefined are treated alike: no variables, and no
  // error.
  if (argc < 5 || RValue_Kind(&args[4]) == VALUE_UNDEFINED) return true;
  if (RValue_Kind(&args[4]) != VALUE_OBJECT) {
    Code_Error("argument 5 needs to be a struct");
    return false;
  }
  *vars = args[4].obj;
  return true;
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetInstance(result, -1);
  if (Builtin_CountError(argc < 4, "Insufficient arguments for instance_create_depth")) return;
  QkObjectBase* vars;
  // The struct is checked before the other arguments are read, so a bad fifth argument creates
  // nothing.
  if (!VariablesArg(argc, args, &vars)) return;
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  const int32_t depth = QkGetInt32(args, 2), object = QkGetInt32(args, 3);
  if (CInstance* made = Instance_CreateDepth(object, depth, nullptr, vars, x, y)) SetInstance(result, made);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetInstance(result, kInstanceNoone);
  if (Builtin_CountError(argc < 4, "Insufficient arguments for instance_create_layer")) return;
  QkObjectBase* vars;
  if (!VariablesArg(argc, args, &vars)) return;
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  const int32_t object = QkGetInt32(args, 3);
  // A string picks the layer by name; any other value is converted to an integer layer id.
  CInstance* made = RValue_Kind(&args[2]) == VALUE_STRING
                        ? Instance_CreateLayerByName(object, QkGetString(args, 2), nullptr, vars, x, y)
                        : Instance_CreateLayer(object, QkGetInt32(args, 2), nullptr, vars, x, y);
  if (made != nullptr) SetInstance(result, made);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  // Without a running room the result is the plain number -1, not an instance reference as on the
  // other paths.
  if (g_RunRoom == nullptr) {
    RValue_SetReal(&result, -1);
    return;
  }
  SetInstance(result, kInstanceNoone);
  CInstance* source = Instance_Cast(Instance_AsObject(self));
  if (source == nullptr) {
    Code_Error("instance_copy : source is not an instance");
    return;
  }
  const bool performEvents = QkGetBool(args, 0);
  const int32_t id = Instance_NextId();
  auto* copy = new CInstance(source->i_x, source->i_y, id, source->i_objindex, false);
  copy->CopyFrom(source, true);
  // The id is set again after CopyFrom so the copy keeps its own new id, whatever was taken over
  // from the source.
  copy->i_id = id;
  // The copy is on no layer and in no tree yet: the room files it.
  copy->i_flags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE);
  // The copy joins the room before its events run, so event code can already find it there.
  g_RunRoom->AddInstance(copy);
  // Pre-Create runs before the created flag is set and Create after it. When the script asks for
  // no events, both are skipped and the flag is not touched here.
  if (performEvents) {
    Instance_PerformEvent(copy, copy, EVENT_PRECREATE, 0);
    copy->i_flags |= INSTANCE_FLAG_CREATED;
    Instance_PerformEvent(copy, copy, EVENT_CREATE, 0);
  }
  SetInstance(result, copy);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  // With no arguments the caller destroys itself, and the Destroy event runs unless the second
  // argument is false.
  const int32_t target = argc >= 1 ? TargetArg(args, 0) : kInstanceSelf;
  const bool runEvent = argc >= 2 ? QkGetBool(args, 1) : true;
  Instance_DestroyMatching(self, other, target, runEvent, false);
}

bool DeprecatedAllowed(const char* name) {
  if (Options_Flag(kOptionDeprecatedAllowed)) return true;
  Code_Error("Calling %s when it is marked as deprecated", name);
  return false;
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  if (!DeprecatedAllowed("instance_change")) return;
  CInstance* instance = Instance_Cast(Instance_AsObject(self));
  if (instance == nullptr) {
    Code_Error("instance_change() can only be called from an instance\n");
    return;
  }
  // The lock is tested before anything changes, so a managed object stays as it was while rollback
  // state is read-only.
  if (ManagedLocked(instance)) {
    Code_Error("Unable to change managed object: %s", g_RollbackReadOnlyReason != nullptr ? g_RollbackReadOnlyReason : "No error");
    return;
  }
  Instance_ChangeObject(instance, QkGetInt32(args, 0), QkGetBool(args, 1));
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Instance_DestroyAtPosition(QkGetFloat(args, 0), QkGetFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!DeprecatedAllowed("position_change")) return;
  Instance_ChangeAtPosition(QkGetInt32(args, 2), QkGetBool(args, 3), QkGetFloat(args, 0), QkGetFloat(args, 1));
}

}  // namespace

// Builtin_AtLeast wraps a function with its minimum argument count. The rows with -1 name their
// function directly, because those accept optional arguments and look at argc themselves.
const BuiltinRow kInstanceBuiltins[] = {
    {"instance_find", Builtin_AtLeast<F_InstanceFind, 2>, 2},
    {"instance_exists", Builtin_AtLeast<F_InstanceExists, 1>, 1},
    {"instance_number", Builtin_AtLeast<F_InstanceNumber, 1>, 1},
    {"instance_nearest", Builtin_AtLeast<F_InstanceNearest, 3>, 3},
    {"instance_furthest", Builtin_AtLeast<F_InstanceFurthest, 3>, 3},
    {"instance_id_get", Builtin_AtLeast<F_InstanceIdGet, 1>, 1},
    {"instance_create_depth", F_InstanceCreateDepth, -1},
    {"instance_create_layer", F_InstanceCreateLayer, -1},
    {"instance_copy", Builtin_AtLeast<F_InstanceCopy, 1>, 1},
    {"instance_change", Builtin_AtLeast<F_InstanceChange, 2>, 2},
    {"instance_destroy", F_InstanceDestroy, -1},
    {"position_destroy", Builtin_AtLeast<F_PositionDestroy, 2>, 2},
    {"position_change", Builtin_AtLeast<F_PositionChange, 4>, 4},
};
const size_t kInstanceBuiltinCount = sizeof(kInstanceBuiltins) / sizeof(kInstanceBuiltins[0]);

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target) {
  if (target == kInstanceOther) return IsLiveInstance(Instance_AsObject(other));
  if (target == kInstanceSelf) return IsLiveInstance(Instance_AsObject(self));
  return Instance_Number(target) != 0;
}

void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue** args) {
  int32_t target = kInstanceSelf;
  // A null pointer in the list counts as an omitted argument, so the target falls back to self and
  // the event flag to true.
  if (argc >= 1 && args[0] != nullptr) {
    const RValue* v = args[0];
    target = RValue_Kind(v) == VALUE_OBJECT && Object_IsInstance(v->obj) ? CInstance_GetId(v->obj) : RValue_ToInt32(v);
  }
  const bool runEvent = argc >= 2 && args[1] != nullptr ? RValue_ToBool(args[1]) : true;
  Instance_DestroyMatching(self, other, target, runEvent, false);
}

// The callback returns true for every object, so one that cannot be destroyed does not end the
// walk. An object that is not an instance casts to null and is dropped by Instance_DestroyOne.
void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool force) {
  ForEachTarget(target, self, other, [&](QkObjectBase* o) {
    Instance_DestroyOne(Instance_Cast(o), runDestroyEvent, force);
    return true;
  });
}

void Instance_DestroyOne(CInstance* instance, bool runDestroyEvent, bool force) {
  if (instance == nullptr) return;
  if (ManagedLocked(instance)) {
    Code_Error("Unable to destroy managed object during draw or destroy event and before the rollback start event.");
  }
  // An instance already marked is finished with, and a deactivated one is left alone; this keeps
  // events and counters from running twice for the same instance.
  if ((instance->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED)) != 0) return;
  // While the session keeps destroyed managed instances, an unforced destroy only records the
  // request: flag, pending count and frame. The instance is not marked, and a second request
  // returns before the count can rise again.
  if ((instance->i_flags & INSTANCE_FLAG_MANAGED) != 0 && !force && Run_KeepsDestroyedManaged()) {
    if ((instance->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) != 0) return;
    instance->i_flags |= INSTANCE_FLAG_DESTROYED_KEPT;
    ++g_PendingDestroyCount;
    instance->i_rollbackframe = Rollback_GetFrame();
    // The flag remembers whether a Destroy event was asked for. It is cleared explicitly in the
    // other case so an older value cannot linger.
    if (runDestroyEvent) instance->i_flags |= INSTANCE_FLAG_DESTROY_PENDING;
    else instance->i_flags &= ~INSTANCE_FLAG_DESTROY_PENDING;
    return;
  }
  // With the event wanted, Instance_Destroy does all the remaining work; the lines after this
  // block serve the silent destroy.
  if (runDestroyEvent) {
    Instance_Destroy(instance);
    return;
  }
  Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
  // Marking comes after Clean Up, so that event still sees an unmarked instance. The counter and
  // the list flag change together with the mark, so code watching them learns that there is
  // something to remove.
  instance->i_flags |= INSTANCE_FLAG_MARKED;
  ++g_DestroyedInstanceCount;
  g_InstanceListsChanged[0] = true;
}
