// The frame loop: one pass of the main loop is one frame (Run_Frame): pacing
// against the game speed with the spare time spent on main-thread jobs and pooled
// objects, then under the frame mutex audio, the graphics frame, one game tick
// (Run_Step then Run_Draw) and the end-of-frame room change. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The main loop runs while this is set; Run_Start sets it, the game's end clears it.
extern bool g_GameRunning;
// "-sleepmargin": the frame wait's sleep margin in milliseconds.
extern int g_SleepMargin;
constexpr int kRunDefaultSleepMargin = 10;
// "-profiledump": the report file and the count given after it.
extern std::string g_ProfileDumpFile;
extern int g_ProfileDumpCount;

// Frame timing (microseconds of the monotonic clock).
struct RunTiming {
  int64_t frameStart = 0;
  int64_t lastFrameCall = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
  int32_t fps = 0;
  int64_t lastFrameEnd = -1;
  int64_t frameEndCount = 0;
  int64_t totalFrames = 0;
  int32_t targetRate = 60;
  bool fixedRate = false;
  int64_t frameWorkTime = 0;
  int64_t framesDrawn = 0;
  bool pacingEnabled = true;
  bool waitingForDebugger = false;
  int32_t displayTimingMethod = 1;  // display_set_timing_method: 0 or 1 wait, 2 no wait
};
extern RunTiming g_RunTiming;
// delta_time: microseconds between the last two frame ends.
extern int64_t g_RunDeltaTime;
// While set, unbinding a non-solid instance of an untracked object keeps its
// spatial-index entry; set while every instance is indexed.
extern bool g_KeepSpatialEntries;
extern bool g_SpatialIndexInUse;
// draw_enable_drawevent (default on).
extern bool g_DrawEventsEnabled;

// One frame; the frames-per-second value of the game timer, or 60 when the frame ended the game.
int Run_Frame();
// The spare time of a fixed-rate frame in microseconds: one period at the target
// rate less the time the frame has taken, at least 0 and at most one second (a
// rate below one frame a second waits that second).
int64_t Run_WaitBudget(int32_t targetRate, int64_t elapsed);
// One tick (step and draw) or the installed override.
void Run_GameTick();
void Run_Step();
void Run_Draw();
// Deferred instance work after an event pass.
void Run_ProcessDeferred();
// First-time initialisation and main-loop entry.
void Run_Start();

// Rollback accessors.
using RunTickOverride = void (*)(void* argument);
void Run_SetTickOverride(RunTickOverride callback, void* argument);
void* Run_GetTickOverrideArgument();
void Run_SetRollbackFrame(int64_t frame);
int64_t Rollback_GetFrame();
void Run_SetConfirmedRollbackFrame(int64_t frame);
int64_t Run_GetConfirmedRollbackFrame();
void Run_SetRollbackManaged(bool managed);
bool Run_GetRollbackManaged();
// While on (a sync-test game), destroying a managed instance that is not final
// only marks it destroyed with the rollback frame, so a rollback can bring it back.
void Run_SetKeepDestroyedManaged(bool on);
bool Run_KeepsDestroyedManaged();

// Spare time of the frame's wait: frees pooled script objects, list by list,
// until the budget (microseconds) is spent; returns the time left to sleep.
int64_t Run_FreePooledObjects(int64_t budget);

// Last step of each restart-loop pass: frees the runner's paths (the game path
// too), empties the object pools and collects what is left.
void Runner_ResetGlobals();
// Clears timing and the tick override (tests, restart).
void Run_ResetTiming();
// Start of a frame, before the device's: the display-reset request
// (window_set_size, display_reset) counts down; at 1 every surface is freed and
// the device reset (window target at the requested size, cleared, every state
// sent again).
void Run_ConsumeDisplayReset();
// A timeline event for the debugger, unless the game was built without
// debugging: the game's flow ("Room switch from %s to %s", "Save game", "Load
// game", "Game restarted") as kind 2, the dialogs' ("Show modal dialog", "Show
// error") as kind 1.
void Run_DebuggerEvent(const char* text);
