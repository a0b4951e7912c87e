// Debugger and profiler services of start-up and shutdown. Stub until the debugger
// server and the profiler land: nobody waits for a debugger and nothing is kept.
#pragma once

// Whether the start-up must wait for a debugger before the global scripts run.
bool Debug_WaitForDebuggerRequested();
// Services the debugger link until the wait is over and a debugger is connected.
void Debug_ServeUntilConnected();
// Frees the profiler (shutdown).
void Profiler_Free();
