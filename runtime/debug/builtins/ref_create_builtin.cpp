// ref_create: a debug reference to a variable of an object, an element of its
// value, or a member of a struct another reference names.
#include "runtime/builtins/builtin_support.h"
#include "runtime/debug/builtins/overlay_builtins.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/script/code_error.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/variable_ids.h"

namespace {

constexpr int32_t kRefTagObject = 0x01000000;

bool Given(int argc, const RValue* args, int index) {
  return argc > index && RValue_Kind(&args[index]) != VALUE_UNDEFINED;
}

int32_t RefTag(const RValue* value) { return int32_t(uint64_t(value->i64) >> 32); }
int32_t RefIndex(const RValue* value) { return int32_t(uint32_t(uint64_t(value->i64))); }

// A reference reached from the debug reference `target`.
int32_t FromDebugRef(int argc, RValue* args, int32_t target) {
  if (!Given(argc, args, 1)) return DbgRef_CreateElement(target, kDbgRefNoIndex);
  const RValue& second = args[1];
  if (RValue_Kind(&second) == VALUE_STRING) {
    const int32_t index = Given(argc, args, 2) ? QkGetInt32(args, 2) : kDbgRefNoIndex;
    return DbgRef_CreateMember(target, Variable_GetOrAddId(QkGetString(args, 1)), index);
  }
  if (RValue_Kind(&second) == VALUE_REF) {
    if (RefTag(&second) != kRefTagDbgRef) {
      Code_Error("argument 1 invalid handle, expecting dbgref got %s", RefType_GetName(RefTag(&second)));
      return -1;
    }
    return DbgRef_CreateElementByRef(target, RefIndex(&second));
  }
  int32_t index = QkGetInt32(args, 1);
  if (Given(argc, args, 2)) {
    index = QkGetInt32(args, 2);
    if (index < 0) index = kDbgRefNoIndex;
  }
  return DbgRef_CreateElement(target, index);
}

// The object a target names: a struct itself, else the first instance a
// with-statement over it visits.
QkObjectBase* TargetObject(const RValue* args, CInstance* self, CInstance* other) {
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) return args[0].obj;
  WithIterator it;
  WithIterator::Init(&it, QkGetInt32(args, 0), self, other, false);
  return WithIterator::Current(&it);
}

}  // namespace

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 1) {
    Code_Error("Unable to create a ref");
    return;
  }
  int32_t handle = -1;
  if (RValue_Kind(&args[0]) == VALUE_REF) {
    const int32_t tag = RefTag(&args[0]);
    if (tag == kRefTagDbgRef) {
      handle = FromDebugRef(argc, args, RefIndex(&args[0]));
      if (handle >= 0) Result_SetRef(result, kRefTagDbgRef, handle);
      return;
    }
    if (tag != kRefTagObject && tag != kRefTagInstance) {
      Code_Error("argument 0 invalid handle, expecting dbgref got %s", RefType_GetName(tag));
      return;
    }
  }
  QkObjectBase* object = TargetObject(args, self, other);
  // Without a variable there is no place to name; without an index, nor
  // without anything to hold it.
  if (argc < 2 || (object == nullptr && !Given(argc, args, 2))) {
    Code_Error("Unable to create a ref");
    return;
  }
  int32_t variable = -1;
  const char* name = nullptr;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    name = QkGetString(args, 1);
    variable = Variable_GetOrAddId(name);
  } else {
    variable = QkGetInt32(args, 1);
    name = Variable_GetName(variable);
  }
  if (!Given(argc, args, 2)) {
    handle = DbgRef_CreateRoot(name, object, variable, kDbgRefNoIndex);
  } else if (RValue_Kind(&args[2]) == VALUE_REF) {
    // Any reference here is the index's debug reference, by its handle.
    handle = DbgRef_CreateRootIndexed(name, object, variable, RefIndex(&args[2]));
  } else {
    handle = DbgRef_CreateRoot(name, object, variable, QkGetInt32(args, 2));
  }
  if (handle >= 0) Result_SetRef(result, kRefTagDbgRef, handle);
}
