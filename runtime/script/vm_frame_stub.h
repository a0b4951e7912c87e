// What error reports need of the bytecode interpreter's current frame. Stub until
// the interpreter lands: no interpreter frame ever runs.
#pragma once

#include <cstdint>

struct VMExec;

// The running interpreter frame, or null when no bytecode runs.
VMExec* VM_CurrentFrame();
// The frame's script name.
const char* VM_FrameScriptName(VMExec* frame);
// Whether the frame's code has debug information; when it has, the code position
// and the source text of the script (for the line lookup).
bool VM_FrameDebugInfo(VMExec* frame, int32_t* position, const char** source);
// Leaves the current code: code position to its end, pending count to zero.
void VM_LeaveCode(VMExec* frame);
// debug_event "VMBadRefsIgnore" / "VMBadRefsCrash": what the interpreter does
// with a reference to a freed object.
extern bool g_VMBadRefsIgnore;
