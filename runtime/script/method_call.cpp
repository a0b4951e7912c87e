// The compiled-code call of callable values.
#include "runtime/script/method_call.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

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
      callee = &made;
    }
  }
  if (!Method_IsMethod(callee)) {
    Code_Error("argument is not a method, unable to call");
    return result;
  }
  RValue_Free(result);
  RValue_SetUndefined(result);
  RValue onStack[16];
  RValue* values = onStack;
  if (argc > 16) {
    values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(argc), __FILE__, __LINE__, true));
    if (values == nullptr) return result;
  }
  for (int i = 0; i < argc; ++i) RValue_CopyNew(&values[i], args[i]);
  Method_Call(self, other, result, callee, argc, argc > 0 ? values : nullptr);
  for (int i = 0; i < argc; ++i) RValue_Free(&values[i]);
  if (values != onStack) MemoryManager::Free(values);
  return result;
}
