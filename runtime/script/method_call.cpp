// The compiled-code call of callable values.
#include "runtime/script/method_call.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"

namespace {

// Numbers and booleans count as a function index. A reference does so only if the tag in its upper
// 32 bits is the script tag, which keeps references to other kinds of things out.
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

}  // namespace

RValue* Code_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* callee,
                        RValue** args) {
  RValue made;
  RValue_SetUndefined(&made);
  if (IsFunctionIndexKind(callee)) {
    const int32_t index = RValue_ToInt32(callee);
    Method_CreateForIndex(&made, index);
    if (!Method_IsMethod(&made)) {
      Code_Error("attempting to call invalid function with script index %d", index);
    } else {
      // The callee is replaced only after a method was really made. Otherwise the plain index
      // stays and fails the method test below as well.
      callee = &made;
    }
  }
  if (!Method_IsMethod(callee)) {
    Code_Error("argument is not a method, unable to call");
    return result;
  }
  // The old value is released and the slot made undefined, so a callee that returns nothing leaves
  // a valid result.
  RValue_Free(result);
  RValue_SetUndefined(result);
  // A compiled function reads the caller's argument list as it stands.
  CScriptRef* function = reinterpret_cast<CScriptRef*>(callee->obj);
  if (CompiledScriptFunction compiled = Method_CompiledFunction(function)) {
    if (QkObjectBase* bound = Method_BoundSelf(function)) {
      // Has to come before self is replaced, since `other` takes the caller's self.
      if (g_MethodCallOther) other = self;
      self = reinterpret_cast<CInstance*>(bound);
    }
    // Created once self is settled, so a bound self becomes the owner until this block returns.
    const GCOwnerScope owner(reinterpret_cast<QkObjectBase*>(self));
    if (CScript* script = Script_Get(Method_ScriptIndex(function)); script != nullptr && script->m_row != nullptr) {
      g_CompiledRowCalling = script->m_row;
    }
    compiled(self, other, result, argc, argc > 0 ? args : nullptr);
    return result;
  }
  // The argument copies go however the call ends: the callee may raise.
  struct Copies {
    RValue onStack[16];
    RValue* values = onStack;
    int count = 0;
    ~Copies() {
      for (int i = 0; i < count; ++i) RValue_Free(&values[i]);
      if (values != onStack) MemoryManager::Free(values);
    }
  } copies;
  if (argc > 16) {
    copies.values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(argc), __FILE__, __LINE__, true));
    if (copies.values == nullptr) {
      // Back on the stack array with a count of 0, the destructor has nothing to free.
      copies.values = copies.onStack;
      return result;
    }
  }
  // The count grows only after a copy is complete, so the destructor frees just the finished ones.
  for (; copies.count < argc; ++copies.count) RValue_CopyNew(&copies.values[copies.count], args[copies.count]);
  Method_Call(self, other, result, callee, argc, argc > 0 ? copies.values : nullptr);
  return result;
}
