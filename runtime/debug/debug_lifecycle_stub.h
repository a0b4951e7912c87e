// Debugger services of start-up. Stubs until a start-up option asks for the
// debugger: nobody waits for one.
#pragma once

// Whether the start-up must wait for a debugger before the global scripts run.
bool Debug_WaitForDebuggerRequested();
// Services the debugger link until the wait is over and a debugger is connected.
void Debug_ServeUntilConnected();
