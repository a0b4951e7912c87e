#include "runtime/run/run_loop_stub.h"

#include "runtime/platform/command_line.h"
#include "runtime/platform/engine_string.h"

bool g_GameRunning = false;
int g_SleepMargin = 10;
std::string g_ProfileDumpFile;
int g_ProfileDumpCount = 0;

// Stub until the run loop lands: starting the game only raises the running flag.
void Run_Start() { g_GameRunning = true; }

// Stub until the run loop lands: with no rooms and no window there is nothing to
// run, so the game ends after its first frame and the process can finish.
void Run_Frame() { g_GameRunning = false; }

// Stub until the run loop lands: there is no room or sound to end.
void Run_End() {}

// Stub until the run loop lands: only the path strings of this pass are reset.
void Runner_ResetGlobals() {
  EngineString_Free(g_CommandLine.gamePath);
  g_GameRunning = false;
}
