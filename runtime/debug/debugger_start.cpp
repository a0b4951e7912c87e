/*
 * Opens the debugger link on request and holds start-up until a debugger is ready. A failure while
 * opening is logged; with no server attached, the wait loop is skipped and the game is unpaused.
 */
#include "runtime/debug/debugger_start.h"

#include <poll.h>

#include <exception>

#include "runtime/debug/dbg_server.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"

bool g_DebugWaitForDebugger = false;

void Debug_ApplyCommandLine() { g_DebugWaitForDebugger = g_CommandLine.waitForDebugger; }

void Debug_StartRequestedLink() {
  if (!g_CommandLine.debugger || DebugLink_Server() != nullptr) return;
  try {
    DebugLink_Attach(DbgServer_Create(nullptr));
  } catch (const std::exception& e) {
    // The game runs on without a debugger.
    g_Console->Output("%s\n", e.what());
  }
}

bool Debug_WaitForDebuggerRequested() { return g_DebugWaitForDebugger; }

void Debug_ServeUntilConnected() {
  Debug_StartRequestedLink();
  Debug_SetPaused(true);
  while (DebugLink_Server() != nullptr) {
    // When start-up waits, a connection alone is not enough: the breakpoints must have arrived
    // too. This return leaves the pause as it is.
    if (Debug_IsConnected() && (!g_DebugWaitForDebugger || Debug_BreakpointsReceived())) return;
    Debug_Tick();
    // With no descriptors, poll is just a 1 ms sleep between ticks.
    poll(nullptr, 0, 1);
  }
  g_DebugWaitForDebugger = false;
  Debug_SetPaused(false);
}

void Debug_Shutdown() {
  DebugLink_Stop();
  g_DebugWaitForDebugger = false;
}
