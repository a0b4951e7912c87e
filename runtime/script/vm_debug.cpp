/*
 * Decides whether a pending debugger step stops at an instruction. VM_RecordStep saves the current
 * context's line, code, self and depth in g_VMStepRequest, and VM_StepStopsHere compares a context
 * with that snapshot.
 */
#include "runtime/script/vm_debug.h"

#include <cstring>

#include "runtime/script/code_execute.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_operand.h"

VMStepRequest g_VMStepRequest;
void (*g_VMDebuggerServiceHook)() = nullptr;
const char* const* g_VMDebugStrings = nullptr;
int32_t g_VMDebugStringCount = 0;

int32_t VM_LineAt(const VMExec* ctx, int32_t offset) {
  const auto* table = static_cast<const VMBuffer*>(ctx->lineTable[0]);
  if (table == nullptr || table->m_code == nullptr) return offset;
  const uint8_t* entry = VM_FindLineEntry(table->m_code, uint32_t(table->m_size), uint32_t(offset));
  if (entry == nullptr) return -1;
  int32_t line;
  std::memcpy(&line, entry + 4, 4);
  return line;
}

int32_t VM_TotalDepth() {
  int32_t depth = 0;
  // A context two script calls deep above an older one with none gives 3 + 1 = 4.
  for (const VMExec* ctx = g_VMCurrent; ctx != nullptr; ctx = ctx->older) depth += ctx->callDepth + 1;
  return depth;
}

void VM_RecordStep(int32_t kind) {
  VMStepRequest request;
  if (const VMExec* ctx = g_VMCurrent) {
    request.line = VM_LineAt(ctx, VM_RunningPc(ctx));
    request.code = ctx->code;
    request.self = ctx->self;
    request.depth = VM_TotalDepth();
  }
  request.kind = kind;
  g_VMStepRequest = request;
}

bool VM_StepStopsHere(const VMExec* ctx) {
  const VMStepRequest& r = g_VMStepRequest;
  const bool otherCode = ctx->code != r.code || ctx->self != r.self;
  // Recursion into the same code and self on the recorded line is no move, whatever the depth.
  if (!otherCode && VM_LineAt(ctx, VM_RunningPc(ctx)) == r.line) return false;
  switch (r.kind) {
    case kVMStepInto: return true;
    case kVMStepOver: return VM_TotalDepth() <= r.depth;
    // A new line of the same code and self is not enough to stop here.
    case kVMStepOut: return otherCode && VM_TotalDepth() <= r.depth;
    default: return false;
  }
}
