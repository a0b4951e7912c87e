// Control opcodes: branches, calls of builtins, scripts, extension functions and
// function values, with blocks and returns; and the table of handlers by slot.
#include <cstring>
#include <utility>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_variables.h"
#include "runtime/script/with_loop.h"
#include "runtime/value/extension_calls.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

using namespace vm;

namespace {

// Handlers run while the dispatch keeps current, so its offset is the running one.
inline void Jump(VMExec* ctx, uint32_t word) {
  VM_JumpTo(ctx, int32_t(ctx->ops[ctx->current].offset) + 4 * BranchWords(word));
}

// A call's result, freed if the call unwinds before handing it to the stack.
struct PendingResult {
  RValue* result;
  bool done = false;
  ~PendingResult() {
    if (!done) RValue_Free(result);
  }
};

// The builtin is running for the duration of the call: named on the call stack,
// current for its argument errors, its arguments known to the try builtins.
uint8_t* CallBuiltin(BuiltinFunction* entry, int32_t index, int argc, uint8_t* sp, VMExec* ctx, bool ownerEntry) {
  RValue result;
  RValue_SetUndefined(&result);
  RValue* args = Item_Value(sp);
  struct During {
    VMExec* ctx;
    RValue* result;
    bool owner;
    CompiledFrame frame;
    bool done = false;
    ~During() {
      CallStack_Pop(&frame);
      if (owner) GC_PopOwners(1);
      g_VMCurrent = ctx;
      ctx->builtinArgs = nullptr;
      if (!done) RValue_Free(result);
    }
  } during{ctx, &result, false, {}};
  CallStack_Push(&during.frame, entry->name, -1);
  if (ownerEntry) during.owner = GC_PushOwner(nullptr);
  ctx->builtinArgs = args;
  const ProfileScope section(kProfileBuiltin, index);
  Function_CallEntry(entry, result, ctx->self, ctx->other, argc, args);
  during.done = true;
  return VM_ReplaceArguments(sp, argc, &result);
}

uint8_t* Undefined(uint8_t* sp, int argc) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  return VM_ReplaceArguments(sp, argc, &undefined);
}

uint8_t* CallExtension(int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
  RValue result;
  RValue_SetUndefined(&result);
  PendingResult guard{&result};
  Extension_Call(ctx->self, ctx->other, id, argc, Item_Value(sp), &result);
  g_VMCurrent = ctx;
  guard.done = true;
  return VM_ReplaceArguments(sp, argc, &result);
}

// Frees an item that a call may still be unwound past: it stays a valid value.
void DropValue(RValue* v) {
  RValue_Free(v);
  RValue_SetUndefined(v);
}


}  // namespace

// ---- Branches ---------------------------------------------------------------------------------

uint8_t* VM_DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  Jump(ctx, word);
  return sp;
}

uint8_t* VM_DoBT(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  if (Item_Get<int32_t>(sp) != 0) Jump(ctx, word);
  return sp + 8;
}

uint8_t* VM_DoBF(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  if (Item_Get<int32_t>(sp) == 0) Jump(ctx, word);
  return sp + 8;
}

// ---- Calls ------------------------------------------------------------------------------------

uint8_t* VM_DoCallBuiltinFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const int32_t f = Item_Get<int32_t>(operand);
  BuiltinFunction* entry = Function_GetEntry(f);
  if (entry == nullptr) return VM_DoCall(word, sp, operand, ctx);
  return CallBuiltin(entry, f, int(word & 0xFFFF), sp, ctx, true);
}

uint8_t* VM_DoCallScriptFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const int32_t f = Item_Get<int32_t>(operand);
  return VM_CallScript(Script_Get(f - kFunctionIndexScriptBase), int(word & 0xFFFF), sp, ctx, nullptr);
}

namespace {

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMExec* ctx);

}  // namespace

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  if (OpcodeOf(word) == kOpCallValue) return CallValue(word, sp, ctx);
  if (FirstType(word) != kTypeInt) {
    Code_FatalError(ctx, "DoCall :: Execution Engine type error");
    return sp;
  }
  int argc = int(word & 0xFFFF);
  const int32_t f = Item_Get<int32_t>(operand);
  if (f >= 0 && f < kFunctionIndexScriptBase) {
    BuiltinFunction* entry = Function_GetEntry(f);
    if (entry == nullptr) {
      Code_FatalError(ctx, "attempting to call invalid function with script index %d", f);
      return Undefined(sp, argc);
    }
    return CallBuiltin(entry, f, argc, sp, ctx, false);
  }
  if (f == 499999) {
    // The script is named by the first argument, which then drops out.
    RValue* first = Item_Value(sp);
    int32_t index = RValue_ToInt32(first);
    if (index >= kFunctionIndexScriptBase) index -= kFunctionIndexScriptBase;
    DropValue(first);
    sp += 16;
    --argc;
    // Keep the stack's shape: the result replaces the remaining arguments and the index.
    uint8_t* top = VM_CallScript(Script_Get(index), argc, sp, ctx, nullptr);
    return top;
  }
  if (f >= kFunctionIndexScriptBase && f <= kFunctionIndexExtensionBase) {
    return VM_CallScript(Script_Get(f - kFunctionIndexScriptBase), argc, sp, ctx, nullptr);
  }
  if (f > kFunctionIndexExtensionBase) return CallExtension(f - kFunctionIndexExtensionBase, argc, sp, ctx);
  Code_FatalError(ctx, "attempting to call invalid function with script index %d", f);
  return Undefined(sp, argc);
}

namespace {

bool IsPlainNumber(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The object a value call's target names: a struct or pointer its object, a ref
// the first live instance of what it names; null for anything else.
QkObjectBase* TargetObject(VMExec* ctx, const RValue* target) {
  const uint32_t kind = RValue_Kind(target);
  if (kind == VALUE_OBJECT || kind == VALUE_PTR) return VM_ObjectOfValue(target);
  if (kind == VALUE_REF) return VM_FirstInstance(ctx, Variable_TargetNumber(target));
  return nullptr;
}

// Self and other of a value call of interpreted code. A bound function runs as
// its bound struct; otherwise numbers keep the caller's self, structs, pointers
// and refs name it (a ref naming nothing keeps the caller's self) and other
// kinds leave none. Other stays the caller's other unless the method-call option
// is on and the callee was a function value: then the caller's self (unbound) or
// the call target (bound).
void BytecodeCallTarget(VMExec* ctx, CScriptRef* function, const RValue* target, bool madeFromNumber,
                        CInstance** self, CInstance** other) {
  const uint32_t kind = RValue_Kind(target);
  QkObjectBase* named = IsPlainNumber(kind) ? nullptr : TargetObject(ctx, target);
  CInstance* fromTarget = nullptr;
  if (IsPlainNumber(kind) || (kind == VALUE_REF && named == nullptr)) {
    fromTarget = ctx->self;
  } else if (named != nullptr) {
    fromTarget = Instance_FromObject(named);
  }
  QkObjectBase* bound = Method_BoundSelf(function);
  *self = bound != nullptr ? Instance_FromObject(bound) : fromTarget;
  *other = ctx->other;
  if (g_MethodCallOther && !madeFromNumber) *other = bound != nullptr ? fromTarget : ctx->self;
}

// Self and other of a value call of a builtin or extension function: a bound
// function runs as its bound struct with the caller's self as other; a number
// target keeps the caller's self as both; a struct, pointer or ref names self
// with the caller's self as other; other kinds keep the caller's self and other.
void NativeCallTarget(VMExec* ctx, CScriptRef* function, const RValue* target, CInstance** self, CInstance** other) {
  *self = ctx->self;
  *other = ctx->other;
  if (QkObjectBase* bound = Method_BoundSelf(function)) {
    *self = Instance_FromObject(bound);
    *other = ctx->self;
    return;
  }
  const uint32_t kind = RValue_Kind(target);
  if (IsPlainNumber(kind)) {
    *other = ctx->self;
    return;
  }
  if (kind != VALUE_OBJECT && kind != VALUE_PTR && kind != VALUE_REF) return;
  QkObjectBase* named = TargetObject(ctx, target);
  if (named == nullptr && kind == VALUE_REF) {
    Code_FatalError(ctx, "Unable to get object for index %d\n", Variable_TargetNumber(target));
  }
  if (named != nullptr) *self = Instance_FromObject(named);
  *other = ctx->self;
}

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMExec* ctx) {
  const int argc = int(word & 0xFFFF);
  RValue* callee = Item_Value(sp);
  RValue* target = Item_Value(sp + 16);
  uint8_t* args = sp + 32;
  RValue made;
  RValue_SetUndefined(&made);
  const RValue* function = callee;
  const uint32_t kind = RValue_Kind(callee);
  bool madeFromNumber = false;
  if (VM_IsNumberKind(kind) && (kind != VALUE_REF || int32_t(uint64_t(callee->i64) >> 32) == kRefTagScript)) {
    const int32_t index = RValue_ToInt32(callee);
    if (!Code_IsFunctionIndex(index)) {
      Code_Error("attempting to call invalid function with script index %d", index);
    } else {
      Method_CreateForIndex(&made, index);
      function = &made;
      madeFromNumber = true;
    }
  }
  if (!Method_IsMethod(function)) {
    if (RValue_IsUnset(function)) {
      if (!g_VMBadRefsIgnore) ThrowReferenceError("Invalid callv target");
    } else if (!g_VMBadRefsIgnore) {
      Code_Error("Invalid callv target #2");
    }
    RValue_Free(callee);
    RValue_Free(target);
    return Undefined(args, argc);
  }
  auto* ref = reinterpret_cast<CScriptRef*>(function->obj);
  CInstance* self = nullptr;
  CInstance* other = nullptr;

  if (CCode* code = Method_BytecodeUnit(ref)) {
    BytecodeCallTarget(ctx, ref, target, madeFromNumber, &self, &other);
    // Interpreted functions run in this context, padded to their declared count.
    int32_t declared = Method_DeclaredLength(ref);
    if (code->m_argumentCount > declared) declared = code->m_argumentCount;
    DropValue(callee);
    DropValue(target);
    return VM_CallCode(code, argc, args, ctx, nullptr, self, other, declared, code->m_name);
  }
  if (Method_NativeFunction(ref) == nullptr && Method_CompiledFunction(ref) == nullptr && Method_ExtensionIndex(ref) < 0) {
    Code_Error("Invalid callv target #1");
    RValue_Free(callee);
    RValue_Free(target);
    return Undefined(args, argc);
  }
  NativeCallTarget(ctx, ref, target, &self, &other);
  RValue result;
  RValue_SetUndefined(&result);
  PendingResult guard{&result};
  ctx->builtinArgs = nullptr;
  CScriptRef_Call(ref, self, other, &result, argc, argc > 0 ? Item_Value(args) : nullptr);
  g_VMCurrent = ctx;
  guard.done = true;
  RValue_Free(callee);
  RValue_Free(target);
  return VM_ReplaceArguments(args, argc, &result);
}

}  // namespace

// ---- With blocks --------------------------------------------------------------------------------

namespace {

// The target of a with statement given as a value (below a constant -9): numbers,
// strings and refs name objects or instances, a struct is the one target,
// undefined runs nothing; null keeps the body from running (after the error).
bool StackTargetOf(VMExec* ctx, RValue* value, RValue* target) {
  const uint32_t kind = RValue_Kind(value);
  if (kind == VALUE_OBJECT && value->obj != nullptr) {
    *target = *value;
    return true;
  }
  if (VM_IsNumberKind(kind) || kind == VALUE_STRING) {
    RValue_SetReal(target, double(RValue_ToInt32(value)));
    return true;
  }
  if (kind != VALUE_UNDEFINED) Code_FatalError(ctx, "invalid with reference");
  return false;
}

}  // namespace

uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  WithLoopState state{};
  CInstance* self = ctx->self;
  CInstance* other = ctx->other;
  int count = -1;
  uint8_t* after = sp;
  RValue* value = nullptr;  // a target given as a value (freed at the end)
  RValue target;
  RValue_SetUndefined(&target);
  if ((word & kPushEnvValueTarget) != 0) {
    // A struct-typed expression: the struct on top is the one target.
    value = Item_Value(sp);
    after = sp + 16;
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr) {
      target = *value;
    } else {
      Code_FatalError(ctx, "FOo");
    }
  } else {
    const int32_t n = Item_Get<int32_t>(sp);
    after = sp + 8;
    if (n == kGlobal) {
      Code_FatalError(ctx, "Cannot use global in with statement");
    } else if (n == kLocal) {
      Code_FatalError(ctx, "Cannot use local in with statement");
    } else if (n == kStackTop) {
      // The value below names the targets, where the verifier found it there.
      if (VMPrepared_IsStackTargetWith(ctx->prepared, ctx->current)) {
        value = Item_Value(after);
        after += 16;
        StackTargetOf(ctx, value, &target);
      } else {
        Code_FatalError(ctx, "invalid with reference");
      }
    } else {
      RValue_SetReal(&target, double(n));
    }
  }
  if (RValue_Kind(&target) != VALUE_UNDEFINED) count = Code_WithBegin(&state, &self, &other, &target);
  if (count == 2 && state.targets != nullptr) {
    // Interpreted code visits exactly two targets in the order found (the second
    // waits alone); three or more go from the last found back to the first.
    std::swap(self, state.targets[1]);
  }
  if (count <= 0) {
    MemoryManager::Free(state.targets);
    state.savedSelf = ctx->self;
    state.savedOther = ctx->other;
    state.targets = nullptr;
    state.cursor = nullptr;
  }
  if (value != nullptr) RValue_Free(value);
  uint8_t* record = after - kWithRecordSize;
  std::memcpy(record, &state, sizeof state);
  if (count > 0) {
    ctx->self = self;
    ctx->other = other;
  } else {
    Jump(ctx, word);
  }
  return record;
}

uint8_t* VM_DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  WithLoopState state;
  std::memcpy(&state, sp, sizeof state);
  if (((word >> 16) & 0xFF) != kPopEnvBreakMark) {
    CInstance* self = ctx->self;
    if (Code_WithNext(&state, &self)) {
      ctx->self = self;
      std::memcpy(sp, &state, sizeof state);
      Jump(ctx, word);
      return sp;
    }
  }
  Code_WithEnd(&state, &ctx->self, &ctx->other);
  g_ArrayOwnerToken = ctx->self;
  return sp + kWithRecordSize;
}

// ---- Returns -------------------------------------------------------------------------------------

uint8_t* VM_DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  // A call's result is always a value.
  RValue value;
  uint8_t* below = sp;
  const uint8_t type = FirstType(word);
  value.bits = 0;
  value.flags = 0;
  switch (type) {
    case kTypeShort:
      value.kind = VALUE_UNDEFINED;
      break;
    case kTypeVar:
      std::memcpy(&value, sp, sizeof value);
      below = sp + 16;
      break;
    case kTypeString:
    case kTypeDebugString:
      value.str = Item_String(sp);
      value.kind = value.str != nullptr ? VALUE_STRING : VALUE_UNDEFINED;
      below = sp + 8;
      break;
    case kTypeLong:
      value.i64 = Item_Get<int64_t>(sp);
      value.kind = VALUE_INT64;
      below = sp + 8;
      break;
    case kTypeBool:
      value.real = Item_Get<int32_t>(sp) != 0 ? 1.0 : 0.0;
      value.kind = VALUE_BOOL;
      below = sp + 8;
      break;
    case kTypeDouble:
      value.real = Item_Get<double>(sp);
      value.kind = VALUE_REAL;
      below = sp + 8;
      break;
    case kTypeFloat:
      value.real = Item_Get<float>(sp);
      value.kind = VALUE_REAL;
      below = sp + 8;
      break;
    default:
      value.real = Item_Get<int32_t>(sp);
      value.kind = VALUE_REAL;
      below = sp + 8;
      break;
  }
  if (ctx->callDepth == 0) {
    if (ctx->result != nullptr) {
      RValue_Free(ctx->result);
      std::memcpy(ctx->result, &value, sizeof value);
    } else {
      RValue_Free(&value);
    }
    ctx->returned = true;
    ctx->next = ctx->count;
    ctx->pc = ctx->codeSize;
    return below;
  }
  uint8_t* top = VM_PopFrame(ctx) - 16;
  std::memcpy(top, &value, sizeof value);
  return top;
}

uint8_t* VM_DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  if (ctx->callDepth == 0) {
    ctx->returned = true;
    ctx->next = ctx->count;
    ctx->pc = ctx->codeSize;
    return sp;
  }
  uint8_t* top = VM_PopFrame(ctx) - 16;
  RValue_SetUndefined(Item_Value(top));
  return top;
}

// ---- The handler table ------------------------------------------------------------------------

const VMHandler g_VMHandlers[32] = {
    VM_Push,   VM_DoPushLocal, VM_DoPushGlobal, VM_DoPushBuiltin, VM_DoPushI, VM_Pop,     VM_DoDup,     VM_DoConv,
    VM_DoMul,  VM_DoDiv,       VM_DoRem,        VM_DoMod,         VM_DoAdd,   VM_DoSub,   VM_DoAnd,     VM_DoOr,
    VM_DoXor,  VM_DoNeg,       VM_DoNot,        VM_DoShl,         VM_DoShr,   VM_DoSet,   VM_DoB,       VM_DoBT,
    VM_DoBF,   VM_DoCall,      VM_DoPushEnv,    VM_DoPopEnv,      VM_DoRet,   VM_DoExit,  VM_DoPopNull, VM_DoPopNull,
};
