/*
 * Works with one index space shared by three kinds of function: builtins from 0, scripts from
 * 100000 and extension functions above 500000. Code_IsCallable reduces a number, bool or script
 * reference to such an index and leaves the decision to Code_IsFunctionIndex. Code_CallExtension
 * calls an extension function on its own copies of the arguments, and F_DebugGetCallstack walks
 * the linked frames into an array.
 */
#include "runtime/script/execution_helpers.h"

#include <cstdio>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/extension_calls.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

void Code_CallExtension(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t f, RValue** args) {
  if (argc < 0) argc = 0;
  constexpr int kOnStack = 16;
  RValue onStack[kOnStack];
  RValue* copies = onStack;
  // Up to 16 arguments fit the local array. A longer list needs a heap block, and when that cannot
  // be had the call is dropped with result untouched.
  if (argc > kOnStack) {
    copies = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(argc), "Files/Code/VM_Exec", __LINE__, false));
    if (copies == nullptr) return;
  }
  for (int32_t k = 0; k < argc; ++k) RValue_CopyNew(&copies[k], args[k]);
  // Released whatever the function does (a runtime error it raises included).
  struct Release {
    RValue* copies;
    RValue* onStack;
    int32_t count;
    ~Release() {
      for (int32_t k = 0; k < count; ++k) {
        RValue_Free(&copies[k]);
        RValue_SetUndefined(&copies[k]);
      }
      if (copies != onStack) MemoryManager::Free(copies);
    }
  } release{copies, onStack, argc};
  Extension_Call(self, other, f - kFunctionIndexExtensionBase, argc, copies, result);
}

bool Code_IsFunctionIndex(int32_t index) {
  if (index >= 0 && index < Function_Count()) return true;
  if (index >= kFunctionIndexScriptBase && index < kFunctionIndexExtensionBase) {
    // The same existence test as the method values made for an index.
    const auto exists = g_StructScriptServices.exists;
    return exists != nullptr && exists(index - kFunctionIndexScriptBase);
  }
  // The base itself is excluded: 500000 is not callable, while 500001 asks for the name of
  // function 1.
  return index > kFunctionIndexExtensionBase && Extension_GetFunctionName(index - kFunctionIndexExtensionBase) != nullptr;
}

bool Code_IsCallable(const RValue* value) {
  if (value == nullptr) return false;
  switch (RValue_Kind(value)) {
    case VALUE_OBJECT:
      return Method_IsMethod(value);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return Code_IsFunctionIndex(RValue_ToInt32(value));
    case VALUE_REF:
      // The upper 32 bits hold the reference's tag, so another kind of reference is refused even
      // when its number matches a function index.
      return int32_t(uint64_t(value->i64) >> 32) == kRefTagScript && Code_IsFunctionIndex(RValue_ToInt32(value));
    default:
      return false;
  }
}

void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const int32_t most = argc >= 1 ? QkGetInt32(args, 0) : 100;
  int32_t frames = 0;
  for (const CompiledFrame* f = CallStack_Top(); f != nullptr; f = f->previous) ++frames;
  // Clamped to 0..frames: with 3 frames, a limit of 2 gives 2, 10 gives 3 and -1 gives 0, which
  // leaves just the closing element.
  const int32_t n = most < frames ? (most > 0 ? most : 0) : frames;
  RValue_Free(&result);
  result.arr = ArrayRef_Create();
  result.flags = 0;
  result.kind = VALUE_ARRAY;
  ArrayRef* array = result.arr;
  if (array == nullptr) return;
  array->items = static_cast<RValue*>(
      MemoryManager::Alloc(sizeof(RValue) * size_t(n + 1), "Files/Code/VM_Exec", __LINE__, true));
  if (array->items == nullptr) return;
  array->length = n + 1;
  array->capacity = n + 1;
  const CompiledFrame* f = CallStack_Top();
  for (int32_t i = 0; i < n && f != nullptr; ++i, f = f->previous) {
    const char* name = f->name != nullptr ? f->name : "";
    // Frame lines count from 0, so a stored 0 prints as "name:1". A negative line means the frame
    // has none to show.
    if (f->line < 0) {
      RValue_SetString(&array->items[i], name);
    } else {
      char text[1100];
      std::snprintf(text, sizeof text, "%s:%d", name, f->line + 1);
      RValue_SetString(&array->items[i], text);
    }
  }
  // The last element stays the real 0 (the block was cleared).
}
