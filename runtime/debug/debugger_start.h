// The debugger link at start-up: "-debugger" opens it on the game header's
// debugger port (or one of the next four); "-waitfordebugger" also holds the
// game before its global scripts run until a debugger has connected and sent
// its breakpoints or released the game, and the run loop holds the first room
// until the debugger lets the game go.
#pragma once

// Set while start-up waits for the debugger; the link clears it once the
// debugger lets the game run.
extern bool g_DebugWaitForDebugger;

// The start-up step: opens the link when the command line asks for it.
void Debug_InitRemoteInterface();
// Whether the start-up must wait for a debugger before the global scripts run.
bool Debug_WaitForDebuggerRequested();
// Services the link, the game held, until a debugger is connected and has sent
// its breakpoints or released the game (at once without a link).
void Debug_ServeUntilConnected();
// Closes the link (shutdown).
void Debug_Shutdown();
