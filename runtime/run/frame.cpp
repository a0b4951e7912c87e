// The frame loop: pacing, the frame mutex, one tick (step and draw) and the
// end-of-frame room change.
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/run/frame.h"

#include "runtime/audio/audio_tick.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/virtual_key_draw.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/debug/profiler.h"
#include "runtime/input/input_state.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/window.h"
#include "runtime/platform/async_requests.h"
#include "runtime/run/collision_events.h"
#include "runtime/run/layer_effect_step.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/particle_hooks.h"
#include "runtime/run/room_sequences.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/saved_game/saved_game_queue.h"
#include "runtime/run/step.h"
#include "runtime/script/exception.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/scratch_arena.h"
#include "runtime/platform/real_to_int.h"

bool g_GameRunning = false;
int g_SleepMargin = kRunDefaultSleepMargin;
std::string g_ProfileDumpFile;
int g_ProfileDumpCount = 0;
RunTiming g_RunTiming;
int64_t g_RunDeltaTime = 0;
bool g_KeepSpatialEntries = false;
bool g_SpatialIndexInUse = false;
bool g_DrawEventsEnabled = true;

namespace {

// While a callback is set, Run_GameTick calls it instead of its own body; a null callback brings
// the normal tick back.
RunTickOverride g_TickOverride = nullptr;
void* g_TickOverrideArgument = nullptr;
int64_t g_RollbackFrame = 0;
int64_t g_ConfirmedRollbackFrame = 0;
bool g_RollbackManaged = false;
bool g_KeepDestroyedManaged = false;

// The frame mutex: held from the end of the wait to the end of the frame.
Mutex* FrameMutex() {
  // Created on first use and kept in the shared pointer, so whoever calls first makes the one
  // mutex that later calls return.
  if (g_pBufferMutex == nullptr) g_pBufferMutex = new Mutex("g_pBufferMutex");
  return g_pBufferMutex;
}

// Holds the frame mutex for a scope. The member initialiser runs before the constructor body, so
// the mutex exists by the time it is locked, and every return from Run_Frame after the lock
// releases it.
struct FrameLock {
  Mutex* mutex = FrameMutex();
  FrameLock() { mutex->Lock(); }
  ~FrameLock() { mutex->Unlock(); }
};

// Runs a guarded section: a script exception escaping it goes to the last-chance handler.
template <typename Fn>
void Guarded(Fn fn) {
  // Only QkKwLException is caught; any other C++ exception passes through. What is left of fn
  // after the throw is skipped, but the caller goes on behind the guard, so results fn was to set
  // keep the values they had.
  try {
    fn();
  } catch (QkKwLException& e) {
    Code_HandleUnhandledException(&e.value);
  }
}

// "Check" of the step: deferred work, then whether the step must stop.
bool CheckStop() {
  // Deferred work runs first and unconditionally, so it is done even when the answer is to stop.
  Run_ProcessDeferred();
  return g_NewRoom != ROOM_PENDING_NONE;
}

}  // namespace

int64_t Run_FreePooledObjects(int64_t budget) {
  const int64_t start = Timing_GetMicroseconds();
  // The count of freed objects restarts with each kind. With 20 objects in a list the clock is
  // read after the 8th and the 16th; a list shorter than 8 is emptied without looking at the
  // clock, so the budget can be overrun a little.
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
    int32_t freed = 0;
    while (QkObjectBase* object = QkObjectBase_PoolPop(kind)) {
      delete object;
      // The clock is read only after every 8th object of a list.
      if (++freed % 8 == 0 && Timing_GetMicroseconds() - start > budget) return 0;
    }
  }
  // A budget of 3000 with 1200 spent leaves 1800 to sleep; an overrun gives 0, not a negative
  // wait.
  const int64_t left = start + budget - Timing_GetMicroseconds();
  return left > 0 ? left : 0;
}

void Run_ConsumeDisplayReset() {
  // A request of 3 goes to 2 on the first frame and 1 on the second, and the third frame carries
  // out the reset.
  if (g_GraphicsResetRequested > 1) {
    --g_GraphicsResetRequested;
    return;
  }
  if (g_GraphicsResetRequested != 1) return;
  // Cleared before the work, so one request runs once even if the reset throws.
  g_GraphicsResetRequested = 0;
  if (GR_D3D_Running()) {
    GR_D3D_ResetDevice();
  } else {
    // Without a running device there is no window target to rebuild or clear,
    // but the surfaces go all the same.
    GR_Surface_FreeAll();
  }
}

void Run_DebuggerEvent(const char* text) {
  if (g_GameHeader.flagByte == 0) Debug_PostText(Debug_EventKindOf(text), text);
}

// Back to the defaults of RunTiming, among them lastFrameEnd = -1, which makes the next frame end
// assume one period as its delta.
void Run_ResetTiming() {
  g_RunTiming = RunTiming{};
  g_TickOverride = nullptr;
  g_TickOverrideArgument = nullptr;
}

int64_t Run_WaitBudget(int32_t targetRate, int64_t elapsed) {
  // A rate below one frame a second divides to an infinity (0) or less than
  // nothing (negative); both are clamped before the float becomes an integer.
  const float b = 1000000.0f / float(targetRate) - float(elapsed);
  // At a rate of 60 with 5000 microseconds used, 16666.67 - 5000 gives a wait of 11666. With 20000
  // used the difference is negative and there is no wait.
  if (!(b > 0)) return 0;
  if (b >= 1000000.0f) return 1000000;
  return int64_t(b);
}

// Measures the work since the last frame start, waits out the rest of the period, then runs the
// tick under the frame mutex. Each stage has its own guard, so a script exception in one does not
// keep the later ones, or the timing bookkeeping, from running.
int Run_Frame() {
  // Scratch memory handed out last frame is dead by now.
  GC_NurseryReset();
  RunTiming& t = g_RunTiming;
  g_Profiler.BeginFrame();
  MemoryManager::NextFrame();
  struct EndFrame {
    bool ended = false;
    // May run twice: TickDebugger calls it before the debugger link works, and the destructor
    // covers exits that come before TickDebugger exists. The flag makes the second call do
    // nothing.
    void operator()() {
      if (ended) return;
      ended = true;
      g_Profiler.EndFrame();
    }
    ~EndFrame() { (*this)(); }
  } endFrame;
  int64_t budget = 0;
  Guarded([&] {
    int64_t now = Timing_GetMicroseconds();
    t.lastFrameCall = now;
    // A clock reading behind the last frame start would make the elapsed time negative and the
    // wait longer than a period, so the start is pulled back to now.
    if (now < t.frameStart) t.frameStart = now;
    TimeSource_FrameTick(now);
    g_GameTimer.Tick();
    if (g_GameTimer.GetFixedStep()) {
      t.targetRate = Real_ToInt32(g_GameTimer.GetFPS());
      t.fixedRate = true;
    } else {
      t.targetRate = 60;
      t.fixedRate = false;
    }
    // Without a fixed step the budget stays 0, so the frame asks for no wait of its own.
    if (t.fixedRate) {
      // The profiler's own time last frame is not the game's.
      const int64_t overhead = g_ProfilerActive ? g_ProfilerLastFrameOverhead : 0;
      // With 6000 microseconds since the frame start and 1000 of them profiler overhead, 5000
      // count as used, and the wait at a rate of 60 is 11666.
      budget = Run_WaitBudget(t.targetRate, t.lastFrameCall - t.frameStart - overhead);
    }
  });
  if (t.pacingEnabled && t.displayTimingMethod != 2) {
    Guarded([&] {
      const DebugTimingScope bar(0xff804040u, "TimingWait");
      const ProfileScope section(kProfileEngine, kProfRoomSpeedSync);
      // The spare time is spent in order: main-thread jobs take from it first, pooled objects are
      // freed with what they leave, and only the remainder is waited.
      if (g_pJobManager != nullptr) budget = g_pJobManager->ProcessMainThreadJobs(budget);
      const int64_t remaining = budget > 0 ? Run_FreePooledObjects(budget) : 0;
      VectorCache_FrameTrim();
      Timing_Wait(remaining, true);
    });
  }
  // Read again after the wait, so the next frame's elapsed time covers this frame's work and not
  // its sleep.
  int64_t now = Timing_GetMicroseconds();
  t.frameStart = now;
  if (now < t.secondStart) t.secondStart = now;
  // Compares whole clock seconds, not the distance between the two times: going from 4999990 to
  // 5000010 closes a second although only 20 microseconds passed. The frame counted below belongs
  // to the new second.
  if (now / 1000000 > t.secondStart / 1000000) {
    t.fps = t.framesThisSecond;
    g_RunFramesLastSecond = t.fps;
    t.framesThisSecond = 0;
    t.secondStart = now;
  }
  t.framesThisSecond += 1;
  t.totalFrames += 1;
  GC_NoteFrameStart(now);

  FrameLock lock;
  Guarded([] { Audio_Tick(); });
  // Every way out of the frame from here ends the profiler's frame, so the
  // debugger link, which may send it, finds it whole, and lets the link work.
  struct TickDebugger {
    // Declared after the lock and so destroyed before it: Debug_Tick still runs with the frame
    // mutex held.
    EndFrame& endFrame;
    ~TickDebugger() {
      endFrame();
      Debug_Tick();
    }
  } tickDebugger{endFrame};
  if (t.waitingForDebugger) {
    if (g_RunWaitForDebugger != nullptr && g_RunWaitForDebugger()) return Real_ToInt32(g_GameTimer.GetFPS());
    // The debugger let the game go: its first room starts now.
    t.waitingForDebugger = false;
    bool started = true;
    Guarded([&] { started = Run_StartHeldFirstRoom(); });
    // A first room that could not be started leaves the frame with the same value as a game that
    // ended.
    if (!started) return 60;
  }
  // While the debugger holds the game a frame runs no tick and draws nothing.
  if (Debug_IsPaused()) return Real_ToInt32(g_GameTimer.GetFPS());
  bool ended = false;
  Guarded([&] {
    Run_ConsumeDisplayReset();
    {
      const ProfileScope section(kProfileEngine, kProfStartFrame);
      GR_D3D_StartFrame();
    }
    if (g_ProfilerActive) {
      g_Profiler.BeginStep();
      Run_GameTick();
      // Asked again because the tick itself may have switched the profiler off; EndStep is then
      // left out.
      if (g_ProfilerActive) g_Profiler.EndStep();
    } else {
      Run_GameTick();
    }
    VirtualKey_Draw();
    {
      const ProfileScope section(kProfileEngine, kProfEndFrame);
      // The argument is false when draw events are off or a room index is waiting. If the step
      // asks for room 3, Run_Draw has returned early and this frame has no room drawing.
      GR_D3D_EndFrame(g_DrawEventsEnabled && g_NewRoom < 0);
    }
    int64_t end = GR_D3D_GetFrameEndTime();
    t.frameWorkTime = end > 0 ? end - t.frameStart : 0;
    // Set after the tick and before the room change, so a waiting game file overrides any room the
    // tick asked for and takes effect in this frame.
    if (g_PendingGameFile != nullptr) g_NewRoom = ROOM_PENDING_ABORT;
    // If the guarded section throws before this line, ended stays false: the room request remains
    // for a later frame and the frame finishes its timing.
    ended = Run_ApplyRoomChange();
  });
  if (ended) return 60;
  Guarded([&] {
    int64_t end = Timing_GetMicroseconds();
    // With no earlier frame end to measure from, one is made up a period back: at a rate of 60 the
    // first delta is 16666 microseconds. A rate below 1 would divide by zero or go negative, so it
    // uses the same period as 60.
    if (t.lastFrameEnd == -1) {
      double period = t.targetRate < 1 ? 16666.666 : 1000000.0 / t.targetRate;
      t.lastFrameEnd = end - int64_t(period);
    }
    // Measured from frame end to frame end, so it includes the wait. The step that runs next sees
    // the value set here.
    g_RunDeltaTime = end - t.lastFrameEnd;
    t.lastFrameEnd = end;
    t.frameEndCount += 1;
    GC_NoteFrameEnd(end);
  });
  return Real_ToInt32(g_GameTimer.GetFPS());
}

void Run_GameTick() {
  // The override replaces the whole tick, input and collection included, not just the step.
  if (g_TickOverride != nullptr) {
    g_TickOverride(g_TickOverrideArgument);
    return;
  }
  // The collector's bar of the tick's start stays empty: collections run at its end.
  { const DebugTimingScope bar(0xffff0000u, "Garbage Collector"); }
  // Whatever touched the device between ticks, the tick starts from the cached states.
  if (GR_D3D_Running()) g_States.ApplyAllStates();
  // A queued game_load replaces the game before anything of this tick runs.
  GameLoad_RunQueued();
  {
    const DebugTimingScope bar(0xff00ff00u, "IO&Orvo");
    // Input is taken in before the step, so the keyboard, mouse and other events of this tick see
    // its state.
    IO_StepInput();
    Platform_UpdatePauseEvent();
  }
  Run_Step();
  Run_Draw();
  // No collection on a tick that leaves a room change behind; Run_ApplyRoomChange follows in the
  // same frame.
  if (g_NewRoom == ROOM_PENDING_NONE) {
    const DebugTimingScope bar(0xffff0000u, "Garbage Collector");
    GC_Collect(-1);
  }
}

// Runs the event phases in a fixed order. CheckStop between them applies the deferred work, so
// each phase sees the instance changes of the one before, and returns once a room change is
// pending: a room requested in a normal step event means no motion, collision or end step events
// this tick.
void Run_Step() {
  // The bar is the step's own, so a tick the rollback layer runs shows it too.
  const DebugTimingScope bar(0xff0000ffu, "Update");
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  bool anyPath = false;
  bool anyTimeline = false;
  for (CInstance* inst = room->active.head; inst != nullptr; inst = inst->i_roomnext) {
    // Saved before any event or motion of the tick, so the previous position is where the instance
    // stood when the tick began.
    inst->i_xprevious = inst->i_x;
    inst->i_yprevious = inst->i_y;
    if (CPathAndTimeline* pt = inst->i_pathtimeline) {
      pt->pathPositionPrevious = pt->pathPosition;
      // One instance with a path, or one running time line, is enough for the flag; the walk over
      // the instances is shared instead of repeated by the later phases.
      if (pt->pathIndex >= 0) anyPath = true;
    }
    if ((inst->i_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0) anyTimeline = true;
    Run_AnimationUpdate(inst);
  }
  room = g_RunRoom;
  if (room != nullptr) room->StepLayers();
  Room_SequenceStepHandlers(g_RunRoom, STEP_BEGIN);
  Run_StepEvents(STEP_BEGIN);
  if (CheckStop()) return;
  Network_Poll();
  if (CheckStop()) return;
  // The flag dates from the start of the tick. If no time line ran then, one started in a begin
  // step event is first advanced on the next tick.
  if (anyTimeline) Run_TimelineStep();
  if (CheckStop()) return;
  Run_TimeSourcesTick();
  if (CheckStop()) return;
  {
    const ProfileScope section(kProfileEngine, kProfHandleAlarm);
    Run_AlarmEvents();
  }
  if (CheckStop()) return;
  Run_KeyboardEvents();
  if (CheckStop()) return;
  // Joystick events: an empty phase.
  if (CheckStop()) return;
  {
    const ProfileScope section(kProfileEngine, kProfHandleMouse);
    Run_MouseEvents();
  }
  if (CheckStop()) return;
  LayerEffects_Step(g_RunRoom);
  Room_UpdateSequences(g_RunRoom);
  // At each of the three step points the sequence handlers run before the instances' step events.
  Room_SequenceStepHandlers(g_RunRoom, STEP_NORMAL);
  Run_StepEvents(STEP_NORMAL);
  if (CheckStop()) return;
  Room_BroadcastSpriteMessages(g_RunRoom);
  bool physicsStepped = false;
  {
    const ProfileScope section(kProfileEngine, kProfHandleInstanceMovement);
    // Its result decides the collision phase below: when physics was stepped, Run_CollisionEvents
    // is left out for this tick.
    physicsStepped = Run_Motion(anyPath);
  }
  if (CheckStop()) return;
  {
    const ProfileScope section(kProfileEngine, kProfHandleOther);
    Run_OutsideEvents();
  }
  if (CheckStop()) return;
  Run_HttpAsyncEvents();
  if (CheckStop()) return;
  if (!physicsStepped) {
    const ProfileScope section(kProfileEngine, kProfHandleCollision);
    Run_CollisionEvents();
    if (CheckStop()) return;
  }
  Room_SequenceStepHandlers(g_RunRoom, STEP_END);
  Run_StepEvents(STEP_END);
  if (CheckStop()) return;
  if (g_RunParticleUpdateHook != nullptr) {
    const ProfileScope section(kProfileEngine, kProfParticleUpdate);
    // Microseconds become seconds: a delta of 16667 is passed on as 0.016667.
    g_RunParticleUpdateHook(float(double(g_RunDeltaTime) * 1e-6));
  }
  if (g_RunStepEndHook != nullptr) g_RunStepEndHook();
}

void Run_Draw() {
  // A room about to be left is not drawn, and the frame does not count in framesDrawn.
  if (g_NewRoom != ROOM_PENDING_NONE) return;
  {
    const DebugTimingScope bar(0xff00ffffu, "Draw");
    TextureLoadManager_Pump();
    if (g_RunRoom != nullptr) g_RunRoom->RemoveDestroyedInstances(false);
    if (g_DrawEventsEnabled) {
      const ProfileScope section(kProfileEngine, kProfDrawRoom);
      Room_Draw();
      Run_ProcessDeferred();
    }
  }
  // Needed outside the branch as well: with draw events off this is the only deferred pass of the
  // draw.
  Run_ProcessDeferred();
  g_RunTiming.framesDrawn += 1;
  g_RoomDraw.cursorFrame += 1;
}

void Run_ProcessDeferred() {
  const ProfileScope section(kProfileEngine, kProfUpdateActiveLists);
  if (ActivationChangeSet_Count() > 0) {
    // The set is emptied even without a room, so no change waits for a room it was not meant for.
    if (g_RunRoom != nullptr) g_RunRoom->ApplyActivationChanges();
    ActivationChangeSet_Clear();
  }
  Run_ApplyObjectChanges();
  Run_FilePendingInstances();
  if (Run_DepthChangedCount() > 0) {
    // The count is read on every turn, so an instance added while depths are updated is handled in
    // the same loop, before the list is cleared. Entries may be null.
    for (int32_t i = 0; i < Run_DepthChangedCount(); ++i) {
      CInstance* inst = Run_DepthChangedAt(i);
      if (inst != nullptr && g_RunRoom != nullptr) g_RunRoom->UpdateInstanceDepth(inst);
    }
    Run_ClearDepthChanged();
  }
  if (g_RunRoom != nullptr) Layer_ProcessPendingDestroy(g_RunRoom);
  if (g_RunParticleHooks.processDeferred != nullptr) g_RunParticleHooks.processDeferred();
  Audio_SubTick();
}

void Run_Start() {
  if (!g_GameRunning) {
    // Set before Run_Init, so if the initialisation ends the game, the cleared flag is not
    // overwritten. A call while the game already runs skips the initialisation and only restarts
    // the timing.
    g_GameRunning = true;
    Run_Init(false);
  }
  DebugOverlay_Install();
  const int64_t now = Timing_GetMicroseconds();
  g_RunTiming.waitingForDebugger = false;
  g_RunTiming.frameStart = g_RunTiming.secondStart = now;
  g_RunTiming.fps = 0;
  g_RunTiming.framesThisSecond = 0;
  g_Console->Output("**********************************.\n");
  g_Console->Output("Entering main loop.\n");
  g_Console->Output("**********************************.\n");
  // The first delta is measured from here, not from an assumed period.
  g_RunTiming.lastFrameEnd = now;
  if (g_GameHeader.flagByte == 0 && !g_Profiler.Initialised()) {
    g_Profiler.Init(g_ProfileDumpFile.empty() ? nullptr : g_ProfileDumpFile.c_str(), g_ProfileDumpCount);
  }
  // Held until the debugger lets the game go (Run_Frame).
  if (g_RunWaitForDebugger != nullptr && g_RunWaitForDebugger()) {
    g_RunTiming.waitingForDebugger = true;
    Debug_SetPaused(true);
    g_Console->Output("...Waiting for debugger to connect...\n");
  }
}

void Run_SetTickOverride(RunTickOverride callback, void* argument) {
  g_TickOverride = callback;
  g_TickOverrideArgument = argument;
}
void* Run_GetTickOverrideArgument() { return g_TickOverrideArgument; }
void Run_SetRollbackFrame(int64_t frame) { g_RollbackFrame = frame; }
int64_t Rollback_GetFrame() { return g_RollbackFrame; }
void Run_SetConfirmedRollbackFrame(int64_t frame) { g_ConfirmedRollbackFrame = frame; }
int64_t Run_GetConfirmedRollbackFrame() { return g_ConfirmedRollbackFrame; }
void Run_SetRollbackManaged(bool managed) { g_RollbackManaged = managed; }
bool Run_GetRollbackManaged() { return g_RollbackManaged; }
void Run_SetKeepDestroyedManaged(bool on) { g_KeepDestroyedManaged = on; }
bool Run_KeepsDestroyedManaged() { return g_KeepDestroyedManaged; }

void Runner_ResetGlobals() {
  EngineString_Free(g_CommandLine.gamePath);
  EngineString_Free(g_RunSavedGameName);
  g_GameRunning = false;
  // Collected first, so what the collection frees does not wait in the pools.
  GC_CollectAllAndDispose();
  QkObjectBase_FreePools();
}

void RunState_Reset() {
  // Gesture_DispatchEvents compares instance stamps with this counter. An instance stamped under
  // the old count would look newer than the passes that follow and be left out until the count
  // caught up.
  g_EventPassCounter = 0;
  g_KeepSpatialEntries = false;
  g_InstanceListsChanged[0] = g_InstanceListsChanged[1] = false;
  g_SpatialIndexInUse = false;
  // -1 stands for no map, as after each event in Gesture_DispatchEvents.
  g_AsyncLoadMap = -1;
  g_EventDataMap = -1;
  g_RunDeltaTime = 0;
  Run_ClearDepthChanged();
}
