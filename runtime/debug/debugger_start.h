// The debugger link for a development run (no step of the start-up makes it):
// "-debugger" opens it on the game header's debugger port (or one of the next
// four) once the game has started; "-waitfordebugger" opens it while the start-up
// waits before the global scripts run, until a debugger has connected and sent
// its breakpoints or released the game, and the run loop then holds the first
// room until the debugger lets the game go.
#pragma once

// Set while start-up waits for the debugger (from "-waitfordebugger"); the link
// clears it once the debugger lets the game run.
extern bool g_DebugWaitForDebugger;

// The wait the command line asks for, taken when it is applied.
void Debug_ApplyCommandLine();
// Opens the link when the command line asks for one and none is open.
void Debug_StartRequestedLink();
// Whether the start-up must wait for a debugger before the global scripts run.
bool Debug_WaitForDebuggerRequested();
// Opens the link asked for and services it, the game held, until a debugger is
// connected and has sent its breakpoints or released the game (at once when no
// link could be opened).
void Debug_ServeUntilConnected();
// Closes the link (shutdown).
void Debug_Shutdown();
