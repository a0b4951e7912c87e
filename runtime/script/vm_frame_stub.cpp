// Stub of the interpreter frame queries until the bytecode interpreter lands.
#include "runtime/script/vm_frame_stub.h"

VMExec* VM_CurrentFrame() { return nullptr; }
const char* VM_FrameScriptName(VMExec*) { return nullptr; }
bool VM_FrameDebugInfo(VMExec*, int32_t*, const char**) { return false; }
void VM_LeaveCode(VMExec*) {}

bool g_VMBadRefsIgnore = false;
