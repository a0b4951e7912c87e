#include "runtime/builtins/script_call_builtins.h"

#include <algorithm>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/scratch_arena.h"
#include "runtime/value/struct.h"

namespace {

// A script reference read with the range check quiet: ids of 100000 and more
// lie beyond the script count by design.
int32_t ScriptRefArg(const RValue* args, int index, bool quietType) {
  return QkGetRef(args, index, kRefTagScript, Script_GetCount(), nullptr, true, quietType);
}

// The function index of argument 0: a method value's, or a script reference or
// number. -1 when no function was passed.
int32_t FunctionIndexArg(int argc, const RValue* args) {
  if (argc < 1) return -1;
  if (Method_IsMethod(&args[0])) return Method_GetIndex(&args[0]);
  return ScriptRefArg(args, 0, false);
}

bool IsBuiltinIndex(int32_t index) { return index >= 0 && index < kFunctionIndexScriptBase && index < Function_Count(); }

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Script_Exists(ScriptRefArg(args, 0, true)) ? 1 : 0);
}

const char* BuiltinName(int32_t index) {
  const char* name = nullptr;
  Function_GetBuiltin(index, &name, nullptr, nullptr);
  return name != nullptr ? name : "<unknown>";
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (JS_IsCallable(&args[0])) {
    // The function's own name: a script's, a wrapped builtin's or the one it
    // was made with (an extension function's); a function value with none
    // leaves the result undefined.
    const int32_t index = Method_GetIndex(&args[0]);
    if (index >= kFunctionIndexScriptBase) {
      Result_SetText(result, Script_GetName(index));
    } else if (IsBuiltinIndex(index)) {
      Result_SetText(result, BuiltinName(index));
    } else if (const char* name = Method_StoredName(reinterpret_cast<CScriptRef*>(args[0].obj))) {
      Result_SetText(result, name);
    }
    return;
  }
  const int32_t index = ScriptRefArg(args, 0, false);
  if (index < 0) {
    Result_SetText(result, "<undefined>");
  } else if (index >= kFunctionIndexScriptBase) {
    Result_SetText(result, Script_GetName(index));
  } else if (index < Function_Count()) {
    Result_SetText(result, BuiltinName(index));
  } else {
    Result_SetText(result, "<unknown>");
  }
}

// A constructor called through these runs as if called with new.
struct PendingConstructorScope {
  int32_t saved = g_NewPendingCount;
  PendingConstructorScope() { g_NewPendingCount = 1; }
  ~PendingConstructorScope() { g_NewPendingCount = saved; }
};

// Calls function index with count values: a builtin directly, a script
// through the script table with its result moved into the caller's result.
void CallFunction(int32_t index, RValue& result, CInstance* self, CInstance* other, int count, RValue* values) {
  if (count < 0) count = 0;  // a negative count passes no arguments
  if (IsBuiltinIndex(index)) {
    RValue_Free(&result);
    Function_CallBuiltin(index, result, self, other, count, count > 0 ? values : nullptr);
    return;
  }
  if (!Script_Exists(index < kFunctionIndexScriptBase ? -1 : index)) {
    Code_Error("Trying to execute non-existing script.");
    return;
  }
  RValue local;
  RValue_SetUndefined(&local);
  Script_Perform(index, self, other, count, &local, count > 0 ? values : nullptr);
  // The collector learns of a struct or array the result no longer holds.
  QkObjectBase* dropped = nullptr;
  if (RValue_Kind(&local) == VALUE_UNDEFINED) {
    if (RValue_Kind(&result) == VALUE_OBJECT) dropped = result.obj;
    if (RValue_Kind(&result) == VALUE_ARRAY && result.arr != nullptr) dropped = result.arr->owner;
  }
  RValue_Free(&result);
  if (dropped != nullptr) GC_NoteDroppedRef(dropped);
  result = local;
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  const int32_t index = FunctionIndexArg(argc, args);
  PendingConstructorScope constructor;
  CallFunction(index, result, self, other, argc > 0 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

// Up to this many values are passed from a block on the stack.
constexpr int32_t kStackArguments = 128;

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  const ArrayRef* array = argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY ? args[1].arr : nullptr;
  const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
  int32_t offset = 0;
  int32_t count = 0;
  if (argc >= 2) {
    if (argc >= 3) offset = QkGetInt32(args, 2);
    if (offset < 0 || offset > length) {
      Code_Error("array base offset %d is out of range 0..%d", offset, length);
      return;
    }
    count = length - offset;
    if (argc >= 4) count = std::min(count, QkGetInt32(args, 3));
    if (array == nullptr) {
      Code_Error("script_execute_ext : argument 2 is not an array");
      return;
    }
  }
  const int32_t index = FunctionIndexArg(argc, args);
  PendingConstructorScope constructor;
  if (count < 0) count = 0;

  // Copies: the called function may resize or free the array.
  RValue onStack[kStackArguments];
  RValue* block = onStack;
  if (count > kStackArguments) {
    block = static_cast<RValue*>(GC_NurseryAlloc(sizeof(RValue) * size_t(count)));
    if (block == nullptr) {
      Code_Error("script_execute_ext : out of memory for %d arguments", count);
      return;
    }
  }
  for (int32_t i = 0; i < count; ++i) RValue_CopyNew(&block[i], &array->items[offset + i]);
  struct Release {
    RValue* block;
    int32_t count;
    bool nursery;
    ~Release() {
      for (int32_t i = 0; i < count; ++i) {
        RValue_Free(&block[i]);
        RValue_SetUndefined(&block[i]);
      }
      if (nursery) GC_NurseryRelease(block);
    }
  } release{block, count, block != onStack};
  CallFunction(index, result, self, other, count, block);
}

// script_exists and script_get_name are queries; the two calls pass their
// arguments on.
const BuiltinRow kRows[] = {
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, -1},
};

}  // namespace

BuiltinGroup Script_CallBuiltins() { return BuiltinGroup_Of(kRows); }
