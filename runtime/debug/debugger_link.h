// The debugger link: a TCP service a debugger program logs in to (the server's
// handshake, then the proofs of debugger_token.h), then drives with packets
// {0xBE11C0DE, 44, unused, command, ...}: pause (3), resume (4), step (6),
// breakpoints (9), restart (14), quit (20); the read commands, alone or
// batched (19), and the game-data (2) and debug-information (21) packets. It
// listens on the loopback addresses (127.0.0.1 and ::1) unless asked for
// every address. Debug_Tick polls it once per frame and from long-running
// code; while the game is held by a breakpoint, a step or a script error the
// main thread polls it in Debug_WaitWhilePaused. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/debug/debugger_feed.h"
#include "runtime/debug/debugger_link_status.h"

class DbgServer;
class DbgSocket;

enum DebugStepKind : int32_t { kDebugStepNone = -1, kDebugStepInto = 0, kDebugStepOver = 1, kDebugStepOut = 2 };

enum DebugCommand : uint32_t {
  kDebugCmdUpdate = 1,
  kDebugCmdGameData = 2,
  kDebugCmdPause = 3,
  kDebugCmdResume = 4,
  kDebugCmdStep = 6,
  kDebugCmdBreakpoints = 9,
  kDebugCmdRestart = 14,
  kDebugCmdNotSupported = 15,
  kDebugCmdQuit = 20,
  kDebugCmdDebugInformation = 21,
};

// Opens the link on exactly this port; false (and a console line) when it
// cannot listen.
bool DebugLink_Start(int32_t port, bool anyAddress);
// Opens the link over a server already listening (the link owns it).
void DebugLink_Attach(DbgServer* server);
// Closes the link and forgets its client and state (tests, shutdown).
void DebugLink_Stop();
DbgServer* DebugLink_Server();

void Debug_Tick();
void Debug_SetConnected(bool connected);
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
// The step request the interpreter follows (kDebugStepNone when none).
int32_t Debug_StepKind();
void Debug_Step(int32_t kind);
bool Debug_QuitRequested();
// Polls the link until a step request (1) or a resume (0) ends the pause.
int Debug_WaitWhilePaused();
// The pending script-error text while the debugger holds the game, or null;
// the state answer hands it over once.
const char* Debug_PendingErrorText();
void Debug_ClearPendingErrorText();
// One debugger packet from the logged-in client.
void ProcessDebugPacket(DbgSocket* client, const uint8_t* data, int32_t length);

// Breakpoints (debugger_breakpoints.cpp): the breakpoints command, the restart
// command and what the run loop calls once it has restarted the game.
void Debug_SetBreakpoints(const uint8_t* data, int32_t length);
bool Debug_BreakpointsReceived();
// Frees every breakpoint, putting the instructions back (a client leaving).
void Debug_ClearBreakpoints();
void Debug_Restart();
bool Debug_RestartPending();
void Debug_OnGameRestarted();
// Forgets the breakpoint and restart flags (the link stops).
void Debug_ResetBreakpointState();
// Whether an armed breakpoint's condition (if it has one) holds.
bool Debug_BreakpointConditionHolds(int32_t entry);
