#include "runtime/debug/debug_lifecycle_stub.h"

// Stubs: no debugger server exists yet.
bool Debug_WaitForDebuggerRequested() { return false; }
void Debug_ServeUntilConnected() {}
