// Contexts, the dispatch loops, script calls and returns, stack growth and the
// stack-block pool of the bytecode interpreter.
#include "runtime/script/vm_interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/bucket.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_disassemble.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_try.h"
#include "runtime/script/with_loop.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"

VMExec* g_VMCurrent = nullptr;
bool g_VMDebuggerAttached = false;
bool g_VMDumpCode = false;
bool g_VMBadRefsIgnore = false;
int32_t g_VMConstructorCalls = 0;
VMBreakpointHook g_VMBreakpointHook = nullptr;

namespace {

constexpr const char* kExecTag = "Files/Code/VM_Exec";
constexpr int32_t kBlockSize = 32768;
constexpr int32_t kUsableLength = 16384;
// Room kept free below the deepest item a function can reach.
constexpr int32_t kStackMargin = 1024;
constexpr int32_t kGrowStep = 16384;
// Bounds on runaway recursion: the VM stack of one context, and nested contexts
// (each one also takes native stack).
constexpr int64_t kMaxStackBytes = 64ll * 1024 * 1024;
constexpr int32_t kMaxContexts = 200;

CBucket<kBlockSize, 1048576, false> s_blockPool;
int32_t s_contextCount = 0;

// Pool blocks whose whole usable length is known to be zero again: a context
// that ends clears only what it used, so the next entry need not clear 32 KiB.
// Nested contexts take them last-in first-out.
constexpr int32_t kCleanBlocks = 16;
uint8_t* s_cleanBlocks[kCleanBlocks];
int32_t s_cleanCount = 0;

uint8_t* TakeCleanBlock() {
  if (s_cleanCount > 0) return s_cleanBlocks[--s_cleanCount];
  return static_cast<uint8_t*>(VM_AcquireStackBlock(true));
}

// Lowers the context's low-water mark to the deepest item a function whose
// frame record is at `frame` can reach.
void NoteDepth(VMExec* ctx, uint8_t* frame, uint32_t maxDepth) {
  uint8_t* low = frame - maxDepth;
  if (ctx->lowWater == nullptr || low < ctx->lowWater) ctx->lowWater = low;
}

// The item freed when unwinding or ending early.
void FreeWithRecord(uint8_t* p) {
  WithLoopState state;
  std::memcpy(&state, p, sizeof state);
  MemoryManager::Free(state.targets);
}

[[noreturn]] void Corrupt(const char* what) {
  std::fprintf(stderr, "Interpreter stack corrupted: %s\n", what);
  std::abort();
}

// Verifies the unit's entry unless it was verified before (the common case,
// answered without leaving this file).
bool VerifiedEntry(VMBuffer* buffer, int32_t start, char* error, size_t errorSize) {
  if (const VMPrepared* p = buffer->m_handlers != nullptr ? buffer->m_prepared : nullptr) {
    for (int32_t k = 0; k < p->entryCount; ++k) {
      if (p->entries[k] == start) return true;
    }
  }
  return buffer->VerifyEntry(start, error, errorSize);
}

void ReleaseLocals(QkObjectBase* locals) {
  if (locals == nullptr) return;
  GC_ForgetRemembered(locals);
  locals->Release(false);
}

void FreeTryRecords(VMTryRecord* record) {
  while (record != nullptr) {
    VMTryRecord* previous = record->previous;
    VMTry_FreeRecord(record);
    record = previous;
  }
}

}  // namespace

// The items a frame still owns at its current instruction: the instruction's
// shape, less what a call in progress consumed (its arguments belong to the callee).
int32_t VM_LiveShape(VMExec* ctx, bool innermost) {
  VMPrepared* p = ctx->prepared;
  if (ctx->current < 0 || ctx->current > p->count) return kShapeEmpty;
  const int32_t shape = p->shapes[ctx->current];
  if (shape == kShapeNone) return kShapeEmpty;
  if (innermost) return shape;
  uint32_t word;
  std::memcpy(&word, p->code + p->offsets[ctx->current], 4);
  const int consumed = int(word & 0xFFFF) + (vm::OpcodeOf(word) == vm::kOpCallValue ? 2 : 0);
  return VMShape_PopN(p, shape, consumed);
}

void VM_UnwindFrame(VMExec* ctx, bool innermost) {
  VM_FreeItems(ctx->prepared, VM_LiveShape(ctx, innermost), 0, ctx->frame);
  const int32_t callInstruction = VM_Frame(ctx)->savedInstruction;
  VM_PopFrame(ctx);
  ctx->current = callInstruction;
}

namespace {

// Ends the running function: its items freed, then (called scripts) its frame
// popped with the real 0 or undefined as its result. False when the base function ended.
bool FinishFunction(VMExec* ctx, uint8_t** sp, int32_t shape, bool zeroResult) {
  VM_FreeItems(ctx->prepared, shape, 0, ctx->frame);
  if (ctx->callDepth == 0) return false;
  uint8_t* top = VM_PopFrame(ctx) - 16;
  if (zeroResult) {
    RValue_SetReal(Item_Value(top), 0.0);
  } else {
    RValue_SetUndefined(Item_Value(top));
  }
  *sp = top;
  return true;
}

// The end of the code (or of a function left early): true to go on with the caller.
bool EndOfCode(VMExec* ctx, uint8_t** sp) {
  if (ctx->returned) return false;
  if (ctx->leaving) {
    ctx->leaving = false;
    return FinishFunction(ctx, sp, VMVerify_ShapeAfter(ctx->prepared, ctx->current), true);
  }
  const int32_t endShape = ctx->prepared->shapes[ctx->count];
  const int32_t shape = endShape == kShapeNone ? kShapeEmpty : endShape;
  if (ctx->callDepth > 0) return FinishFunction(ctx, sp, shape, true);
  // The base function fell off its end: its top value (if any) is its result.
  if (shape != kShapeEmpty && VMShape_Top(ctx->prepared, shape) == vm::kTypeVar) {
    RValue* top = Item_Value(ctx->frame - VMShape_Depth(ctx->prepared, shape));
    if (ctx->result != nullptr) {
      RValue_Free(ctx->result);
      std::memcpy(ctx->result, top, sizeof(RValue));
    } else {
      RValue_Free(top);
    }
    VM_FreeItems(ctx->prepared, VMShape_Pop(ctx->prepared, shape), 0, ctx->frame);
    return false;
  }
  VM_FreeItems(ctx->prepared, shape, 0, ctx->frame);
  return false;
}

// The prepared word: as the verified copy holds it, with a swap's counts in
// the interpreter's own slots.
inline uint32_t WordAt(const VMExec* ctx, int32_t i) { return ctx->prepared->ops[i].word; }

// A breakpoint armed in the live code: the debugger hears of it. A break word
// no entry owns is not a breakpoint (the verified copy holds the instruction).
void HitBreakpoint(VMExec* ctx, const uint8_t* live) {
  BreakpointEntry* entry = Breakpoints_Find(reinterpret_cast<uint64_t>(live));
  if (entry == nullptr || g_VMBreakpointHook == nullptr) return;
  g_VMCurrent = ctx;
  g_VMBreakpointHook(reinterpret_cast<const uint32_t*>(live), int32_t(entry - g_Breakpoints));
}

// Long-running code keeps the debugger link answered.
int32_t s_serviceCountdown = kVMDebuggerServiceInstructions;

void ServiceDebugger(VMExec* ctx) {
  s_serviceCountdown = kVMDebuggerServiceInstructions;
  if (g_VMDebuggerServiceHook == nullptr) return;
  g_VMCurrent = ctx;
  g_VMDebuggerServiceHook();
}

// A step request stops at the first instruction of another position.
void CheckStep(VMExec* ctx, const uint8_t* live) {
  g_VMCurrent = ctx;
  if (!VM_StepStopsHere(ctx)) return;
  g_VMStepRequest.kind = kVMStepNone;
  if (g_VMBreakpointHook != nullptr) g_VMBreakpointHook(reinterpret_cast<const uint32_t*>(live), -1);
}

template <bool Debug>
void Dispatch(VMExec* ctx, uint8_t* sp) {
  for (;;) {
    const int32_t i = ctx->next;
    if (i >= ctx->count) {
      if (!EndOfCode(ctx, &sp)) return;
      continue;
    }
    if constexpr (!Debug) {
      // The instruction's offsets are not stored: VM_RunningPc and
      // VM_FollowingPc find them from its number when they are wanted.
      const VMPreparedOp* op = ctx->ops + i;
      ctx->current = i;
      ctx->next = i + 1;
      sp = op->handler(op->word, sp, ctx->codeBytes + op->offset + 4, ctx);
    } else {
      const uint32_t offset = ctx->prepared->offsets[i];
      ctx->current = i;
      ctx->currentPc = int32_t(offset);
      ctx->pc = int32_t(ctx->prepared->offsets[i + 1]);
      ctx->next = i + 1;
      if (--s_serviceCountdown <= 0) ServiceDebugger(ctx);
      const uint32_t word = WordAt(ctx, i);
      // Breakpoints live in the loaded code; what runs is the verified copy.
      const uint8_t* live = ctx->buffer->m_code + offset;
      uint32_t liveWord;
      std::memcpy(&liveWord, live, 4);
      if (liveWord == vm::kBreakWord && word != vm::kBreakWord) {
        HitBreakpoint(ctx, live);
      } else if (g_VMStepRequest.kind != kVMStepNone) {
        CheckStep(ctx, live);
      }
      sp = g_VMHandlers[vm::OpcodeOf(word) & 0x1F](word, sp, ctx->codeBytes + offset + 4, ctx);
    }
    if (__builtin_expect(ctx->leaving, 0)) ctx->next = ctx->count;
  }
}

// The context an exception last left the debug loop from, as it stood when the
// exception was raised (its frames are gone by the time the debugger looks).
VMExec s_unhandledContext;
bool s_unhandledContextKept = false;

// Runs the context until its base function ends, resuming at try statements
// that take exceptions. An exception no try statement of this context takes
// leaves it with every frame freed.
void Run(VMExec* ctx, uint8_t* sp) {
  for (;;) {
    try {
      if (g_VMDebuggerAttached) {
        Dispatch<true>(ctx, sp);
      } else {
        Dispatch<false>(ctx, sp);
      }
      return;
    } catch (QkKwLException& e) {
      const VMExec before = *ctx;
      sp = VMTry_Unwind(ctx, Code_GetCaughtValue(e));
      if (sp == nullptr) {
        if (g_VMDebuggerAttached) {
          s_unhandledContext = before;
          s_unhandledContextKept = true;
        }
        throw;
      }
    } catch (...) {
      VMTry_UnwindAll(ctx);
      throw;
    }
  }
}

}  // namespace

// ---- Items ---------------------------------------------------------------------------

void VM_FreeItem(uint8_t type, uint8_t* p) {
  switch (type) {
    case vm::kTypeString:
    case vm::kTypeDebugString:
      if (RefString* s = Item_String(p)) RefString_Release(s);
      break;
    case vm::kTypeVar:
      RValue_Free(Item_Value(p));
      break;
    case kItemWith:
      FreeWithRecord(p);
      break;
    default:
      break;
  }
}

void VM_FreeItems(VMPrepared* p, int32_t shape, uint32_t keepDepth, uint8_t* base) {
  for (int32_t s = shape; s > 0 && p->nodes[s].depth > keepDepth; s = p->nodes[s].parent) {
    VM_FreeItem(p->nodes[s].type, base - p->nodes[s].depth);
  }
}

void VM_NoteElementPointer(VMExec* ctx, void* pointer, ArrayRef* array) {
  if (ctx->elementCount == 8) {
    std::memmove(ctx->elementPointers, ctx->elementPointers + 1, sizeof(void*) * 7);
    std::memmove(ctx->elementArrays, ctx->elementArrays + 1, sizeof(ArrayRef*) * 7);
    ctx->elementCount = 7;
  }
  ctx->elementPointers[ctx->elementCount] = pointer;
  ctx->elementArrays[ctx->elementCount] = array;
  ++ctx->elementCount;
}

bool VM_IsElementPointer(const VMExec* ctx, const void* pointer) {
  for (int32_t k = ctx->elementCount - 1; k >= 0; --k) {
    if (ctx->elementPointers[k] != pointer) continue;
    const ArrayRef* array = ctx->elementArrays[k];
    if (array == nullptr) return true;
    // An array that grew since has moved its elements.
    const RValue* p = static_cast<const RValue*>(pointer);
    return array->items != nullptr && p >= array->items && p < array->items + array->length;
  }
  return false;
}

// ---- Blocks and growth -----------------------------------------------------------------

void* VM_AcquireStackBlock(bool clear) { return s_blockPool.Alloc(clear); }
bool VM_ReleaseStackBlock(void* block) { return block != nullptr && s_blockPool.Free(block); }

namespace {

void ReleaseBlock(VMExec* ctx) {
  if (ctx->block == nullptr) return;
  if (ctx->blockFromPool && s_cleanCount < kCleanBlocks && ctx->lowWater != nullptr) {
    // Everything the context wrote lies between its low-water mark and the end
    // of its usable length: the verifier bounds every item a function pushes.
    std::memset(ctx->lowWater, 0, size_t(ctx->block + ctx->stackLength - ctx->lowWater));
    s_cleanBlocks[s_cleanCount++] = ctx->block;
  } else if (!ctx->blockFromPool || !VM_ReleaseStackBlock(ctx->block)) {
    MemoryManager::Free(ctx->block);
  }
  ctx->block = nullptr;
}

}  // namespace

uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int32_t bytes) {
  if (sp - ctx->block >= kStackMargin + bytes) return sp;
  const int64_t length = int64_t(ctx->stackLength) + bytes;
  if (length > kMaxStackBytes) {
    Code_Error("Stack overflow: interpreted calls nested too deep in %s", ctx->scriptName != nullptr ? ctx->scriptName : "");
    return sp;
  }
  auto* grown = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), kExecTag, __LINE__, true));
  if (grown == nullptr) return sp;
  const ptrdiff_t displacement = (grown + length) - (ctx->block + ctx->stackLength);
  std::memcpy(grown + bytes, ctx->block, size_t(ctx->stackLength));
  const uint8_t* oldStart = ctx->block;
  const uint8_t* oldEnd = ctx->block + ctx->stackLength;
  auto inOld = [&](const void* q) { return q >= oldStart && q < oldEnd; };
  if (inOld(g_CurrentArguments.values)) g_CurrentArguments.values = reinterpret_cast<RValue*>(
      reinterpret_cast<uint8_t*>(g_CurrentArguments.values) + displacement);
  if (inOld(ctx->args)) ctx->args = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(ctx->args) + displacement);
  ctx->frame += displacement;
  if (ctx->lowWater != nullptr) ctx->lowWater += displacement;
  // The old block goes back without clearing: blocks are cleared when taken
  // from the pool, and only this context's own blocks return clean.
  if (!ctx->blockFromPool || !VM_ReleaseStackBlock(ctx->block)) MemoryManager::Free(ctx->block);
  ctx->block = grown;
  ctx->blockFromPool = false;
  ctx->stackLength = int32_t(length);
  // Pointers handed out into the old block are no longer valid.
  ctx->elementCount = 0;
  return sp + displacement;
}

// ---- Frames ------------------------------------------------------------------------------

int32_t VM_StartOffset(const CCode* code) { return code != nullptr && code->m_bytecode != nullptr ? code->m_isScript : 0; }

void VM_SwitchBuffer(VMExec* ctx, VMBuffer* buffer, int32_t pc) {
  if (buffer->m_handlers == nullptr) buffer->Prepare();
  VMPrepared* p = buffer->m_prepared;
  ctx->buffer = buffer;
  ctx->prepared = p;
  ctx->handlers = p->handlers;
  ctx->ops = p->ops;
  ctx->index = p->index;
  ctx->codeBytes = p->code;
  ctx->codeSize = p->size;
  ctx->count = p->count;
  ctx->pc = pc;
  const int32_t i = VMPrepared_InstructionAt(p, pc);
  ctx->next = i < 0 ? p->count : i;
  ctx->current = ctx->next;
}

void VM_LeaveFunction(VMExec* ctx) {
  if (ctx == nullptr) return;
  ctx->leaving = true;
  ctx->next = ctx->count;
  ctx->pc = ctx->codeSize;
}

uint8_t* VM_ReplaceArguments(uint8_t* sp, int argc, RValue* result) {
  for (int k = 0; k < argc; ++k) RValue_Free(Item_Value(sp + 16 * k));
  uint8_t* top = sp + 16 * argc - 16;
  std::memcpy(top, result, sizeof(RValue));
  return top;
}

namespace {

uint8_t* CallCompiled(const ScriptTableRow* row, int argc, uint8_t* sp, VMExec* ctx) {
  constexpr int kOnStack = 16;
  RValue* onStack[kOnStack];
  RValue** pointers = onStack;
  if (argc > kOnStack) {
    pointers = static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(argc), kExecTag, __LINE__, false));
    if (pointers == nullptr) argc = 0;
  }
  for (int k = 0; k < argc; ++k) pointers[k] = Item_Value(sp + 16 * k);
  RValue result;
  RValue_SetUndefined(&result);
  struct Cleanup {
    RValue** pointers;
    RValue** onStack;
    RValue* result;
    bool done = false;
    ~Cleanup() {
      if (pointers != onStack) MemoryManager::Free(pointers);
      if (!done) RValue_Free(result);
    }
  } cleanup{pointers, onStack, &result};
  const ArgumentBlock saved = g_CurrentArguments;
  g_CompiledRowCalling = row;
  ScriptRow_ScriptFn(row)(ctx->self, ctx->other, &result, argc, argc > 0 ? pointers : nullptr);
  g_CurrentArguments = saved;
  g_VMCurrent = ctx;
  cleanup.done = true;
  return VM_ReplaceArguments(sp, argc, &result);
}

}  // namespace

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* ctx, QkObjectBase* locals) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  if (script == nullptr) {
    Code_FatalError(ctx, "call to non-existent script\n");
    return VM_ReplaceArguments(sp, argc, &undefined);
  }
  CCode* code = script->m_code;
  if (code == nullptr || code->m_bytecode == nullptr) {
    // A compiled script is called natively with the arguments in place.
    if (script->m_row != nullptr && !ScriptRow_IsStub(script->m_row)) return CallCompiled(script->m_row, argc, sp, ctx);
    return VM_ReplaceArguments(sp, argc, &undefined);
  }
  return VM_CallCode(code, argc, sp, ctx, locals, ctx->self, ctx->other, code->m_argumentCount,
                     script->m_name != nullptr ? script->m_name : code->m_name);
}

uint8_t* VM_CallCode(CCode* code, int argc, uint8_t* sp, VMExec* ctx, QkObjectBase* locals, CInstance* self,
                     CInstance* other, int32_t declared, const char* name) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  if (g_CommandLine.trace) g_Console->Output("script call = %s\n", name != nullptr ? name : "");
  if ((code->m_flags & kCodeFlagConstructor) != 0 && g_VMConstructorCalls < 1) {
    Code_Error("calling a constructor directly - constructors should only be called using new");
    return VM_ReplaceArguments(sp, argc, &undefined);
  }
  VMBuffer* buffer = code->m_bytecode;
  const int32_t start = VM_StartOffset(code);
  char error[200];
  if (!VerifiedEntry(buffer, start, error, sizeof error)) {
    Code_Error("Bytecode of %s cannot run: %s", code->m_name != nullptr ? code->m_name : "<unnamed>", error);
    return VM_ReplaceArguments(sp, argc, &undefined);
  }
  const int32_t n = declared > argc ? declared : argc;
  const int32_t needed = int32_t(sizeof(VMFrameRecord)) + 16 * (n - argc) + int32_t(buffer->m_prepared->maxDepth);
  if (sp - ctx->block < kStackMargin + needed) {
    uint8_t* grown = VM_GrowStack(sp, ctx, needed + kGrowStep);
    if (grown - ctx->block < kStackMargin + needed) return VM_ReplaceArguments(sp, argc, &undefined);
    sp = grown;
  }
  uint8_t* args = sp;
  if (declared > argc) {
    args = sp - 16 * (declared - argc);
    std::memmove(args, sp, size_t(16 * argc));
    for (int32_t k = argc; k < n; ++k) RValue_SetUndefined(Item_Value(args + 16 * k));
  }
  auto* f = reinterpret_cast<VMFrameRecord*>(args - sizeof(VMFrameRecord));
  std::memset(f, 0, sizeof *f);
  f->magic = kFrameMagic;
  f->savedPc = VM_FollowingPc(ctx);
  f->savedCallWord = ctx->callWord;
  f->savedArgumentCount = ctx->argc;
  f->previousFrame = VM_DistanceFromEnd(ctx, ctx->frame);
  f->savedLocalsBorrowed = ctx->localsBorrowed;
  f->savedArguments = VM_DistanceFromEnd(ctx, ctx->args);
  f->savedInstruction = ctx->current;
  f->savedSelf = ctx->self;
  f->savedOther = ctx->other;
  f->savedCode = ctx->code;
  f->savedBuffer = ctx->buffer;
  f->savedLineTable[0] = ctx->lineTable[0];
  f->savedLineTable[1] = ctx->lineTable[1];
  f->savedScriptName = ctx->scriptName;
  f->savedLocals = ctx->locals;

  ctx->self = self;
  ctx->other = other;
  ctx->frame = reinterpret_cast<uint8_t*>(f);
  ctx->code = code;
  ctx->callWord = 0;
  ctx->scriptName = code->m_name;
  ctx->lineTable[0] = code->m_debugLines;
  ctx->lineTable[1] = nullptr;
  ctx->args = Item_Value(args);
  ctx->argc = n;
  g_CurrentArguments = ArgumentBlock{ctx->args, n};
  g_ArrayOwnerToken = ctx->self;
  VM_SwitchBuffer(ctx, buffer, start);
  // A unit sharing its caller's locals keeps them, borrowed.
  if ((code->m_flags & 0x4) != 0) {
    ctx->localsBorrowed = 1;
  } else if (locals != nullptr) {
    ctx->locals = locals;
    ctx->localsBorrowed = 1;
  } else {
    ctx->locals = code->m_localsCount >= 1 ? VM_CreateLocals(code->m_localsCount) : nullptr;
    ctx->localsBorrowed = 0;
  }
  NoteDepth(ctx, ctx->frame, buffer->m_prepared->maxDepth);
  ++ctx->callDepth;
  Profiler_OpenSection(kProfileCode, code->m_codeIndex);
  return ctx->frame;
}

uint8_t* VM_PopFrame(VMExec* ctx) {
  auto* f = VM_Frame(ctx);
  if (f->magic != kFrameMagic) Corrupt("frame record without its marker");
  uint8_t* record = ctx->frame;
  RValue* finishingArgs = ctx->args;
  const int32_t finishingCount = ctx->argc;
  QkObjectBase* finishingLocals = ctx->locals;
  const bool ownedLocals = ctx->localsBorrowed == 0;
  --ctx->callDepth;
  Profiler_CloseSection();

  ctx->self = f->savedSelf;
  ctx->other = f->savedOther;
  ctx->code = f->savedCode;
  ctx->lineTable[0] = f->savedLineTable[0];
  ctx->lineTable[1] = f->savedLineTable[1];
  ctx->scriptName = f->savedScriptName;
  ctx->callWord = f->savedCallWord;
  ctx->frame = f->previousFrame < 0 ? nullptr : VM_FromEnd(ctx, f->previousFrame);
  if (ownedLocals && finishingLocals != nullptr && finishingLocals != f->savedLocals) ReleaseLocals(finishingLocals);
  ctx->locals = f->savedLocals;
  ctx->localsBorrowed = f->savedLocalsBorrowed;
  VM_SwitchBuffer(ctx, f->savedBuffer, f->savedPc);
  FreeTryRecords(f->tryRecords);
  f->tryRecords = nullptr;
  for (int32_t k = 0; k < finishingCount; ++k) {
    RValue_Free(&finishingArgs[k]);
    RValue_SetUndefined(&finishingArgs[k]);
  }
  ctx->args = reinterpret_cast<RValue*>(VM_FromEnd(ctx, f->savedArguments));
  ctx->argc = f->savedArgumentCount;
  g_CurrentArguments = ArgumentBlock{ctx->args, ctx->argc};
  g_ArrayOwnerToken = ctx->self;
  return record + sizeof(VMFrameRecord) + 16 * finishingCount;
}

// ---- Entry ---------------------------------------------------------------------------------

QkObjectBase* VM_CreateLocals(int32_t count) {
  if (count < 1) return nullptr;
  QkObjectBase* locals = QkObjectBase_Alloc(count, VALUE_UNSET, OBJECT_KIND_STRUCT);
  if (locals == nullptr) return nullptr;
  locals->m_prototype = nullptr;
  locals->m_className = "Locals";
  return locals;
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QkObjectBase* locals, int argc,
                RValue* args, QkObjectBase* arguments) {
  if (code == nullptr || code->m_bytecode == nullptr) return;
  const char* name = code->m_name != nullptr ? code->m_name : "<unnamed>";
  if (g_CommandLine.trace) g_Console->Output("script = %s\n", name);
  VMBuffer* buffer = code->m_bytecode;
  if (g_VMDumpCode) VM_DisassembleAll(buffer, g_Console);
  const int32_t start = VM_StartOffset(code);
  char error[200];
  if (!VerifiedEntry(buffer, start, error, sizeof error)) {
    Code_Error("Bytecode of %s cannot run: %s", name, error);
    return;
  }
  if (s_contextCount >= kMaxContexts) {
    Code_Error("Stack overflow: interpreted code nested too deep in %s", name);
    return;
  }
  if (args == nullptr || argc < 0) argc = 0;

  VMExec ctx;
  const int32_t n = code->m_argumentCount > argc ? code->m_argumentCount : argc;
  const int64_t needed = 16ll * n + 16 + int64_t(sizeof(VMFrameRecord)) + buffer->m_prepared->maxDepth + kStackMargin;
  if (needed <= kUsableLength) {
    ctx.block = TakeCleanBlock();
    ctx.stackLength = kUsableLength;
    ctx.blockFromPool = ctx.block != nullptr;
  }
  if (ctx.block == nullptr) {
    ctx.stackLength = int32_t(needed + kGrowStep);
    ctx.block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(ctx.stackLength), kExecTag, __LINE__, true));
    if (ctx.block == nullptr) return;
  }
  uint8_t* slots = ctx.block + ctx.stackLength - 16 - 16 * n;
  // The slots hold their own copies: a script may write its arguments.
  for (int32_t k = 0; k < argc; ++k) RValue_CopyNew(Item_Value(slots + 16 * k), &args[k]);
  for (int32_t k = argc; k < n; ++k) RValue_SetUndefined(Item_Value(slots + 16 * k));
  // The base record starts zeroed whatever an earlier run left in a pooled
  // block (refused code may have written past what its cleaning covers).
  auto* base = reinterpret_cast<VMFrameRecord*>(slots - sizeof(VMFrameRecord));
  std::memset(static_cast<void*>(base), 0, sizeof(VMFrameRecord));
  base->magic = kFrameMagic;
  base->previousFrame = -1;
  base->savedArgumentCount = n;

  ctx.self = self;
  ctx.other = other;
  ctx.code = code;
  ctx.args = Item_Value(slots);
  ctx.argc = n;
  ctx.frame = reinterpret_cast<uint8_t*>(base);
  ctx.scriptName = name;
  ctx.lineTable[0] = code->m_debugLines;
  ctx.result = result;
  ctx.argumentsObject = arguments;
  NoteDepth(&ctx, ctx.frame, buffer->m_prepared->maxDepth);

  // Undone on every way out, exceptions included.
  struct Scope {
    VMExec* ctx;
    ArgumentBlock savedArguments = g_CurrentArguments;
    void* savedToken = g_ArrayOwnerToken;
    explicit Scope(VMExec* c) : ctx(c) {
      ctx->older = g_VMCurrent;
      if (g_VMCurrent != nullptr) g_VMCurrent->newer = ctx;
      g_VMCurrent = ctx;
      ++s_contextCount;
    }
    ~Scope() {
      g_VMCurrent = ctx->older;
      if (g_VMCurrent != nullptr) g_VMCurrent->newer = nullptr;
      --s_contextCount;
      g_CurrentArguments = savedArguments;
      g_ArrayOwnerToken = savedToken;
      if (ctx->localsBorrowed == 0) ReleaseLocals(ctx->locals);
      ctx->locals = nullptr;
      for (int32_t k = 0; k < ctx->argc; ++k) RValue_Free(&ctx->args[k]);
      ReleaseBlock(ctx);
    }
  } scope(&ctx);
  g_CurrentArguments = ArgumentBlock{ctx.args, n};
  g_ArrayOwnerToken = self;
  VM_SwitchBuffer(&ctx, buffer, start);
  if (locals != nullptr) {
    ctx.locals = locals;
    ctx.localsBorrowed = 1;
  } else {
    ctx.locals = VM_CreateLocals(code->m_localsCount);
    ctx.localsBorrowed = 0;
  }
  Run(&ctx, ctx.frame);
  FreeTryRecords(VM_Frame(&ctx)->tryRecords);
  VM_Frame(&ctx)->tryRecords = nullptr;
}

void VM_Reset() {
  g_VMCurrent = nullptr;
  g_VMConstructorCalls = 0;
  g_VMBadRefsIgnore = false;
  s_contextCount = 0;
}

int32_t VM_ContextCount() { return s_contextCount; }

void VM_SetDebuggerAttached(bool attached) { g_VMDebuggerAttached = attached; }
void VM_SetDumpCode(bool on) { g_VMDumpCode = on; }

const VMExec* VM_UnhandledExceptionContext() { return s_unhandledContextKept ? &s_unhandledContext : nullptr; }

