// Stub of the debugger link until the debugger server lands.
#include "runtime/debug/debugger_link_stub.h"

bool Debug_IsConnected() { return false; }
void Debug_RunModalLoop(const char*) {}
void Debug_PostText(int, const char*) {}
