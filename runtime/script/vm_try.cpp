/*
 * Keeps a chain of try records on each function frame and hands a thrown value to the newest one
 * that can still take it. F_TryHook links a record in, VMTry_Unwind drops the frames and stack
 * items above it and jumps to its catch or finally, and F_TryUnhook or F_FinishFinally takes it
 * off again. The two offsets are the record's state: each is set to -1 when used, and a record
 * with both at -1 takes nothing more. The hook, unhook and finish-finally builtins act only when
 * the running context called them directly.
 */
#include "runtime/script/vm_try.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/vm_context.h"
#include "runtime/value/gc.h"

namespace {

VMFrameRecord* FrameAt(VMExec* ctx, uint8_t* frame) {
  auto* record = reinterpret_cast<VMFrameRecord*>(frame);
  // Frames are read straight out of stack memory, so a wrong marker means the offsets and pointers
  // after it are garbage. Stopping here is better than following them.
  if (record->magic != kFrameMagic) {
    std::fprintf(stderr, "Interpreter stack corrupted: frame record without its marker\n");
    std::abort();
  }
  (void)ctx;
  return record;
}

bool Usable(const VMTryRecord* r) { return r->catchOffset != -1 || r->finallyOffset != -1; }

// The newest usable record of a context, and how many frames lie above its own.
VMTryRecord* FindHandler(VMExec* ctx, int32_t* framesAbove) {
  uint8_t* frame = ctx->frame;
  // The level counts the frames passed and is bounded by the call depth: with callDepth 2, levels
  // 0, 1 and 2 are looked at and no more, even if the chain of offsets went on.
  for (int32_t level = 0; frame != nullptr && level <= ctx->callDepth; ++level) {
    VMFrameRecord* record = FrameAt(ctx, frame);
    for (VMTryRecord* r = record->tryRecords; r != nullptr; r = r->previous) {
      if (Usable(r)) {
        *framesAbove = level;
        return r;
      }
    }
    // A negative offset marks the context's first frame, which has none before it.
    if (record->previousFrame < 0) break;
    frame = VM_FromEnd(ctx, record->previousFrame);
  }
  return nullptr;
}

// The context whose running code called this builtin, or null when it was not
// called by interpreted code directly.
VMExec* CallingContext(const RValue* args) {
  VMExec* ctx = g_VMCurrent;
  return ctx != nullptr && ctx->builtinArgs == args ? ctx : nullptr;
}

}  // namespace

void VMTry_FreeRecord(VMTryRecord* record) {
  if (record == nullptr) return;
  // The pending value belongs to the record only while hasPending is set. Code that moves it out
  // must clear the flag first, or it is released twice.
  if (record->hasPending) RValue_Free(&record->pending);
  MemoryManager::Free(record);
}

bool VMTry_AnyHandler() {
  // Older contexts count too: a throw in a nested interpreter run can be taken by a try in the run
  // that led to it.
  for (VMExec* ctx = g_VMCurrent; ctx != nullptr; ctx = ctx->older) {
    int32_t above = 0;
    if (FindHandler(ctx, &above) != nullptr) return true;
  }
  return false;
}

void VMTry_UnwindAll(VMExec* ctx) {
  bool innermost = true;
  while (ctx->callDepth > 0) {
    // The flag is true only for the frame that was running. The frames beneath it are each waiting
    // in a call.
    VM_UnwindFrame(ctx, innermost);
    innermost = false;
  }
  // The loop stops at the context's first frame without removing it, so its items and try records
  // are released here, keeping 0 bytes.
  VM_FreeItems(ctx->prepared, VM_LiveShape(ctx, innermost), 0, ctx->frame);
  VMFrameRecord* base = VM_Frame(ctx);
  while (VMTryRecord* r = base->tryRecords) {
    base->tryRecords = r->previous;
    VMTry_FreeRecord(r);
  }
  ctx->leaving = false;
}

uint8_t* VMTry_Unwind(VMExec* ctx, RValue* value) {
  int32_t above = 0;
  VMTryRecord* handler = FindHandler(ctx, &above);
  if (handler == nullptr) {
    VMTry_UnwindAll(ctx);
    return nullptr;
  }
  bool innermost = true;
  for (int32_t k = 0; k < above; ++k) {
    VM_UnwindFrame(ctx, innermost);
    innermost = false;
  }
  VMFrameRecord* record = VM_Frame(ctx);
  uint8_t* level = VM_FromEnd(ctx, handler->stackPosition);
  // The stack grows downward, so frame minus level is the number of bytes in use when the try
  // began. If that was 48, the lowest 48 bytes stay and only items pushed since are freed.
  VM_FreeItems(ctx->prepared, VM_LiveShape(ctx, innermost), uint32_t(ctx->frame - level), ctx->frame);
  // Statements nested inside the one taking the exception are over.
  while (record->tryRecords != handler) {
    VMTryRecord* r = record->tryRecords;
    record->tryRecords = r->previous;
    VMTry_FreeRecord(r);
  }
  // The body may have switched self and other, for example inside a with, before it threw.
  ctx->self = handler->self;
  ctx->other = handler->other;
  ctx->leaving = false;
  ctx->returned = false;
  // Owner entries pushed since the hook have lost the code that would pop them. With 7 now and 5
  // at the hook, 2 are popped.
  const int excess = GC_OwnerCount() - handler->ownerDepth;
  if (excess > 0) GC_PopOwners(excess);
  ArrayIndexError_Clear();
  // The throw can come out of a nested run or call that pointed these globals elsewhere, so they
  // are set back to this context before its code resumes.
  g_VMCurrent = ctx;
  g_CurrentArguments = ArgumentBlock{ctx->args, ctx->argc};
  g_ArrayOwnerToken = ctx->self;

  uint8_t* sp = level;
  if (handler->catchOffset != -1) {
    const int32_t at = handler->catchOffset;
    // Spent before the catch runs: a throw inside the catch must go to this record's finally or to
    // an older record, not back into the same catch.
    handler->catchOffset = -1;
    sp -= 16;
    std::memcpy(sp, value, sizeof(RValue));  // the value moves to the catch variable
    // The bytes were moved without taking a reference. The source is reset so that the caller's
    // release does not free the value a second time.
    RValue_SetUndefined(value);
    VM_JumpTo(ctx, at);
  } else {
    const int32_t at = handler->finallyOffset;
    handler->finallyOffset = -1;
    if (handler->hasPending) RValue_Free(&handler->pending);
    std::memcpy(&handler->pending, value, sizeof(RValue));
    RValue_SetUndefined(value);
    handler->hasPending = true;
    VM_JumpTo(ctx, at);
  }
  ctx->current = ctx->next;
  return sp;
}

// ---- Builtins ----------------------------------------------------------------------------

void F_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  VMExec* ctx = CallingContext(args);
  const VMTrySite* site = ctx != nullptr ? VMPrepared_FindTrySite(ctx->prepared, ctx->current) : nullptr;
  if (site == nullptr || argc != 2) {
    Code_Error("@@try_hook@@ is only called by the try statements of interpreted code");
    return;
  }
  auto* record = static_cast<VMTryRecord*>(MemoryManager::Alloc(sizeof(VMTryRecord), __FILE__, __LINE__, true));
  if (record == nullptr) return;
  VMFrameRecord* frame = VM_Frame(ctx);
  record->previous = frame->tryRecords;
  record->self = ctx->self;
  record->other = ctx->other;
  // The stack as it stood before the hook's arguments were pushed.
  record->stackPosition = VM_DistanceFromEnd(ctx, reinterpret_cast<const uint8_t*>(args) + 16 * argc);
  // The verified positions, whatever the arguments say.
  record->catchOffset = site->catchOffset;
  record->finallyOffset = site->finallyOffset;
  record->callDepth = ctx->callDepth;
  record->frameOffset = VM_DistanceFromEnd(ctx, ctx->frame);
  record->ownerDepth = GC_OwnerCount();
  RValue_SetUndefined(&record->pending);
  // Linked only once its fields are set, so a search never meets a half-filled record.
  frame->tryRecords = record;
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue* args) {
  VMExec* ctx = CallingContext(args);
  if (ctx == nullptr) return;
  VMFrameRecord* frame = VM_Frame(ctx);
  VMTryRecord* r = frame->tryRecords;
  if (r == nullptr) return;
  ctx->self = r->self;
  ctx->other = r->other;
  // With catch -1 and finally 80, a body that ends normally leaves the record linked with both
  // offsets at -1, for F_FinishFinally to remove. Without a finally, or when an exception has
  // already entered it, the record goes now.
  if (r->finallyOffset != -1) {
    // The finally block runs next: the record stays, spent, until it ends.
    r->catchOffset = -1;
    r->finallyOffset = -1;
    return;
  }
  frame->tryRecords = r->previous;
  VMTry_FreeRecord(r);
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
  // The caught value was handed to the catch block; nothing is pending any more.
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  VMExec* ctx = CallingContext(args);
  if (ctx == nullptr) return;
  VMFrameRecord* frame = VM_Frame(ctx);
  VMTryRecord* r = frame->tryRecords;
  // A record that is still usable belongs to a try whose finally has not begun, so it is left
  // alone.
  if (r == nullptr || Usable(r)) return;
  // Unlinked before the throw below, so that the search for a handler starts at the next older
  // record.
  frame->tryRecords = r->previous;
  if (!r->hasPending) {
    VMTry_FreeRecord(r);
    return;
  }
  RValue pending = r->pending;
  // The value has moved to the local copy. Clearing the flag keeps VMTry_FreeRecord from releasing
  // it.
  r->hasPending = false;
  VMTry_FreeRecord(r);
  // Releases the local copy whether the throw returns or leaves by a C++ exception.
  struct Release {
    RValue* value;
    ~Release() { RValue_Free(value); }
  } release{&pending};
  RValue_Free(&result);
  RValue_CopyNew(&result, &pending);
  Exception_Throw(&pending);
}

void VMTry_RegisterBuiltins() {
  // The argument count of 2 matches the test in F_TryHook.
  Function_Add("@@try_hook@@", F_TryHook, 2, false);
  Function_Add("@@try_unhook@@", F_TryUnhook, 0, false);
  Function_Add("@@finish_catch@@", F_FinishCatch, 0, false);
  Function_Add("@@finish_finally@@", F_FinishFinally, 0, false);
}
