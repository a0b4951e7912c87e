/*
 * Gives error reports a narrow view of the running context, so they need not know its layout.
 */
#include "runtime/script/vm_frame.h"

#include "runtime/script/code_execute.h"
#include "runtime/script/vm_context.h"

VMExec* VM_CurrentFrame() { return g_VMCurrent; }

const char* VM_FrameScriptName(VMExec* frame) { return frame != nullptr ? frame->scriptName : nullptr; }

bool VM_FrameDebugInfo(VMExec* frame, int32_t* position, const char** source) {
  if (frame == nullptr || frame->code == nullptr) return false;
  const char* text = frame->code->m_source;
  if (text == nullptr || text[0] == '\0') return false;
  // Both outputs are optional, and neither is written when the result is false.
  if (position != nullptr) *position = VM_RunningPc(frame);
  if (source != nullptr) *source = text;
  return true;
}

// A null frame is accepted: VM_LeaveFunction returns at once for it.
void VM_LeaveCode(VMExec* frame) { VM_LeaveFunction(frame); }

CInstance* VM_RunningSelf() { return g_VMCurrent != nullptr ? g_VMCurrent->self : nullptr; }
