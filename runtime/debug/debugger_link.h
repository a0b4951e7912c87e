// The debugger link: a TCP service a debugger program logs in to (the server's
// handshake), then drives with packets {0xBE11C0DE, 44, unused, command, ...}:
// pause (3), resume (4), step (6), quit (20); the update (1) and state (11)
// answers, alone or batched (19), and the game-data (2) and debug-information
// (21) packets. It listens on 127.0.0.1 unless
// asked for every address. Debug_Tick polls it once per frame; while the game
// is paused by a breakpoint or a script error the main thread polls it in
// Debug_WaitWhilePaused. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class qkServer;
class qkSocket;

enum DebugStepKind : int32_t { kDebugStepNone = -1, kDebugStepInto = 0, kDebugStepOver = 1, kDebugStepOut = 2 };

enum DebugCommand : uint32_t {
  kDebugCmdUpdate = 1,
  kDebugCmdGameData = 2,
  kDebugCmdPause = 3,
  kDebugCmdResume = 4,
  kDebugCmdStep = 6,
  kDebugCmdNotSupported = 15,
  kDebugCmdQuit = 20,
  kDebugCmdDebugInformation = 21,
};

// Opens the service on the port; false (and a console line) when it cannot listen.
bool DebugLink_Start(int32_t port, bool anyAddress);
// Closes the service and forgets its client (tests, shutdown).
void DebugLink_Stop();
qkServer* DebugLink_Server();

void Debug_Tick();
void Debug_SetConnected(bool connected);
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
// The step request the interpreter reads (kDebugStepNone when none).
int32_t Debug_StepKind();
void Debug_Step(int32_t kind);
bool Debug_QuitRequested();
// Polls the link until a step request (1) or a resume (0) ends the pause.
int Debug_WaitWhilePaused();
// The pending script-error text while the debugger holds the game, or null.
const char* Debug_PendingErrorText();
// Timeline events held for the debugger (at most 4096; later ones dropped).
// Queues a text message of a kind as a timeline event for the debugger.
void Debug_PostText(int kind, const char* text);
int32_t Debug_EventCount();
int32_t Debug_EventKind(int32_t index);
const char* Debug_EventText(int32_t index);
bool Debug_EventsOverflowed();
void Debug_ClearEvents();
// The state answer hands the pending error text over once.
void Debug_ClearPendingErrorText();
// Real frame rates, one per unpaused tick, oldest first; at most 128 are kept
// until the debugger's answer takes them (Debug_ClearFrameRateSamples).
int32_t Debug_FrameRateSamples(float* out, int32_t capacity);
void Debug_ClearFrameRateSamples();
// Console output captured while a debugger is logged in (at most 32,766
// characters between two answers; a text that does not fit is dropped whole).
const std::string& Debug_ConsoleText();
void Debug_ClearConsoleText();
// One debugger packet from the logged-in client.
void ProcessDebugPacket(qkSocket* client, const uint8_t* data, int32_t length);
