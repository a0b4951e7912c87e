// What error reports need of the bytecode interpreter's running context.
#pragma once

#include <cstdint>

struct VMExec;
class CInstance;
class QkObjectBase;

// The running interpreter context, or null when no bytecode runs.
VMExec* VM_CurrentFrame();
// The running function's script name.
const char* VM_FrameScriptName(VMExec* frame);
// Whether the running unit has source text (from the debug side file); when it
// has, the byte offset of the instruction being run and the text.
bool VM_FrameDebugInfo(VMExec* frame, int32_t* position, const char** source);
// Ends the running function at the next dispatch (errors being swallowed).
void VM_LeaveCode(VMExec* frame);
// Self of the running interpreted code, or null.
CInstance* VM_RunningSelf();
