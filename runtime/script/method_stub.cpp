// Stub of method values and their calls until method values land.
#include "runtime/script/method_stub.h"

#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/gc_stub.h"
#include "runtime/value/qk_object.h"

namespace {

bool IsFunctionIndexKind(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return true;
    case VALUE_REF:
      return int32_t(uint64_t(v->i64) >> 32) == kRefTagScript;
    default:
      return false;
  }
}

// The null test must come before the object's kind is read.
bool IsFunctionObject(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

}  // namespace

// An object is judged by its kind alone, a number by its range: with 10 registered functions, 9
// can be called, while 10 and -1 cannot.
bool Code_IsCallable(const RValue* value) {
  if (value == nullptr) return false;
  if (RValue_Kind(value) == VALUE_OBJECT) return IsFunctionObject(value);
  if (!IsFunctionIndexKind(value)) return false;
  const int32_t index = RValue_ToInt32(value);
  return index >= 0 && index < Function_Count();
}

// Stores the index in slot 0 without testing it, so the caller has to check the range first.
// Code_CallMethod reads it back from the same slot as a 32-bit integer.
void Method_CreateForIndex(RValue* out, int32_t functionIndex) {
  QkObjectBase* method = QkObjectBase_Alloc(1, VALUE_UNSET, OBJECT_KIND_SCRIPTREF);
  method->m_className = "method";
  RValue* slot = method->FindOrAllocSlot(0);
  slot->i32 = functionIndex;
  slot->flags = 0;
  slot->kind = VALUE_INT32;
  out->obj = method;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

RValue* Code_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* callee,
                        RValue** args) {
  RValue made;
  RValue_SetUndefined(&made);
  if (IsFunctionIndexKind(callee)) {
    const int32_t index = RValue_ToInt32(callee);
    // Tested here because Method_CreateForIndex accepts any index.
    if (index < 0 || index >= Function_Count()) {
      Code_Error("attempting to call invalid function with script index %d", index);
      return result;
    }
    Method_CreateForIndex(&made, index);
    callee = &made;
  }
  if (!IsFunctionObject(callee)) {
    Code_Error("argument is not a method, unable to call");
    return result;
  }
  RValue_Free(result);
  RValue_SetUndefined(result);
  const RValue* indexSlot = callee->obj->FindSlot(0);
  // A method object without slot 0 names no function, so the call ends with the result undefined.
  if (indexSlot == nullptr) return result;
  RValue copies[16];
  const int n = argc < 16 ? argc : 16;
  // The callee works on copies, not on the caller's values. The same `n` bounds the copying, the
  // call and the release, so exactly what was copied is freed.
  for (int i = 0; i < n; ++i) RValue_CopyNew(&copies[i], args[i]);
  Function_CallBuiltin(indexSlot->i32, *result, self, other, n, copies);
  for (int i = 0; i < n; ++i) RValue_Free(&copies[i]);
  return result;
}
