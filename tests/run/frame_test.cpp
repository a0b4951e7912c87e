// The frame and its step phases traced over small generated games: phase order,
// destruction during a step, instances created during a pass, alarms, the
// outside-room event, and frame timing bookkeeping.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "runtime/gfx/camera.h"
#include "runtime/run/room_draw.h"
#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/profiler.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/window.h"
#include "runtime/platform/views.h"
#include "runtime/run/frame.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/scratch_arena.h"
#include "runtime/value/struct.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

namespace {
int32_t IdOf(CInstance* i) { return CInstance_GetId(reinterpret_cast<QkObjectBase*>(i)); }
}  // namespace

TEST_F(RunTrace, StepPhasesRunInTheirFixedOrder) {
  Start(runtest::DefaultGame());
  Take();
  const int64_t drawn = g_RunTiming.framesDrawn;
  Run_Frame();
  EXPECT_EQ(Take(), (Lines{"a.begin:100001", "a.begin:100002", "a.step:100001", "a.step:100002", "p.step:100003",
                           "a.end:100001", "a.end:100002"}));
  EXPECT_EQ(g_RunTiming.framesDrawn, drawn + 1);
  EXPECT_TRUE(g_GameRunning);
}

TEST_F(RunTrace, InstanceDestroyedInStepGetsNoLaterEventsAndLeavesBeforeDrawing) {
  Start(runtest::DefaultGame());
  Take();
  On("a.step", [](CInstance* self) {
    if (IdOf(self) == 100001) Instance_Destroy(CInstance_Find(100002));
  });
  Run_Frame();
  EXPECT_EQ(Take(), (Lines{"a.begin:100001", "a.begin:100002", "a.step:100001", "a.destroy:100002",
                           "a.cleanup:100002", "p.step:100003", "a.end:100001"}));
  EXPECT_EQ(CInstance_Find(100002), nullptr);  // gone after the destruction pass
  EXPECT_EQ(g_RunRoom->active.count, 2);
}

TEST_F(RunTrace, DestroyingTwiceRunsDestroyAndCleanUpOnce) {
  Start(runtest::DefaultGame());
  Take();
  On("a.destroy", [](CInstance* self) { Instance_Destroy(self); });  // again, from its own Destroy
  CInstance* a = CInstance_Find(100001);
  Instance_Destroy(a);
  Instance_Destroy(a);
  EXPECT_EQ(Take(), (Lines{"a.destroy:100001", "a.cleanup:100001"}));
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_MARKED, 0u);
  EXPECT_EQ(CInstance_Find(100001), a);  // still there until the destruction pass
}

TEST_F(RunTrace, InstanceCreatedDuringAPassDoesNotReceiveThatPassesEvent) {
  Start(runtest::DefaultGame());
  Take();
  int32_t made = -1;
  On("a.step", [&](CInstance* self) {
    if (IdOf(self) == 100001) made = IdOf(Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 5, 5));
  });
  Run_Frame();
  const std::string m = std::to_string(made);
  EXPECT_EQ(Take(), (Lines{"a.begin:100001", "a.begin:100002", "a.step:100001", "a.precreate:" + m, "a.create:" + m,
                           "a.step:100002", "p.step:100003", "a.end:100001", "a.end:100002", "a.end:" + m}));
}

TEST_F(RunTrace, InstanceChangedDuringTheStepPassRunsItsNewObjectsStep) {
  Start(runtest::DefaultGame());
  Take();
  // 100002 becomes an obj_b while obj_a's list is being walked: it is still in
  // that list and receives the Step of the object it now is, once.
  On("a.step", [](CInstance* self) {
    if (IdOf(self) == 100001) Instance_ChangeObject(CInstance_Find(100002), runtest::OBJ_B, false);
  });
  Run_Frame();
  EXPECT_EQ(Take(), (Lines{"a.begin:100001", "a.begin:100002", "a.step:100001", "b.step:100002", "p.step:100003",
                           "a.end:100001"}));
  // The next frame walks it as an obj_b.
  On("a.step", [](CInstance*) {});
  Run_Frame();
  EXPECT_EQ(Take(), (Lines{"a.begin:100001", "a.step:100001", "p.step:100003", "b.step:100002", "a.end:100001"}));
}

// Destroying, changing and creating instances just ahead of a walk leaves
// exactly the expected Steps, on a list short enough to be walked plainly and
// on one long enough to be fetched ahead (the look-ahead follows every list
// change). The parameter: how many instances the test adds to the room's.
class WalkAheadTrace : public RunTrace, public ::testing::WithParamInterface<int> {};

TEST_P(WalkAheadTrace, ChangesJustAheadOfTheWalkLeaveExactlyTheExpectedSteps) {
  const int added = GetParam();
  Start(runtest::DefaultGame());
  std::vector<int32_t> ids;
  for (int i = 0; i < added; ++i) ids.push_back(IdOf(Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, i, 0)));
  ASSERT_EQ(Object_Get(runtest::OBJ_A)->m_ownInstances.count >= kWalkPrefetchFrom, added > kWalkPrefetchFrom);
  Take();
  On("a.step", [&](CInstance* self) {
    if (IdOf(self) == 100002) {
      Instance_Destroy(CInstance_Find(ids[1]));
      Instance_ChangeObject(CInstance_Find(ids[2]), runtest::OBJ_B, false);
      Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 0, 0);
      Instance_Destroy(CInstance_Find(ids[4]));
    }
    if (IdOf(self) == ids[6]) Instance_Destroy(CInstance_Find(ids[12]));
  });
  Run_Frame();
  Lines steps;
  for (const std::string& line : Take()) {
    if (line.find(".step:") != std::string::npos && line.rfind("p.", 0) != 0) steps.push_back(line);
  }
  Lines expected = {"a.step:100001", "a.step:100002"};
  for (int i = 0; i < added; ++i) {
    if (i == 1 || i == 4 || i == 12) continue;
    expected.push_back((i == 2 ? "b.step:" : "a.step:") + std::to_string(ids[i]));
  }
  EXPECT_EQ(steps, expected);
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongLists, WalkAheadTrace, ::testing::Values(22, kWalkPrefetchFrom + 22));

// A long list is walked from an array of it: changes made between two walks
// (destroyed, made, changed to another object) are all seen by the next one.
TEST_F(RunTrace, ChangesBetweenWalksOfALongListAreAllSeen) {
  Start(runtest::DefaultGame());
  std::vector<int32_t> ids;
  for (int i = 0; i < kWalkPrefetchFrom + 10; ++i) {
    ids.push_back(IdOf(Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, i, 0)));
  }
  Run_Frame();
  Instance_Destroy(CInstance_Find(ids[3]));
  Instance_ChangeObject(CInstance_Find(ids[5]), runtest::OBJ_B, false);
  const int32_t made = IdOf(Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 0, 0));
  Run_Frame();
  Take();
  Run_Frame();
  Lines steps;
  for (const std::string& line : Take()) {
    if (line.find(".step:") != std::string::npos && line.rfind("p.", 0) != 0) steps.push_back(line);
  }
  Lines expected = {"a.step:100001", "a.step:100002"};
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i != 3 && i != 5) expected.push_back("a.step:" + std::to_string(ids[i]));
  }
  expected.push_back("a.step:" + std::to_string(made));
  expected.push_back("b.step:" + std::to_string(ids[5]));
  EXPECT_EQ(steps, expected);
}

TEST_F(RunTrace, RoomChangeAskedDuringTheStepPassStopsTheRestOfIt) {
  Start(runtest::DefaultGame());
  Take();
  On("a.step", [](CInstance* self) {
    if (IdOf(self) == 100001) g_NewRoom = 1;
  });
  Run_Frame();
  Lines lines = Take();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ((Lines{lines[0], lines[1], lines[2]}), (Lines{"a.begin:100001", "a.begin:100002", "a.step:100001"}));
  // Neither the other obj_a nor the persistent obj_p gets its Step once the change is pending.
  for (const std::string& line : lines) {
    EXPECT_NE(line, "a.step:100002");
    EXPECT_NE(line, "p.step:100003");
  }
}

TEST_F(RunTrace, AlarmsCountDownAndFireOnceAtZero) {
  Start(runtest::DefaultGame());
  Take();
  CInstance* a = CInstance_Find(100001);
  a->i_timer[0] = 2;
  CInstance* b = CInstance_Find(100002);
  b->i_timer[0] = 0;  // becomes -1 without firing
  TheTrace().recordOff = true;
  Run_Frame();
  TheTrace().recordOff = false;
  EXPECT_EQ(a->i_timer[0], 1);
  EXPECT_EQ(b->i_timer[0], -1);
  // An instance made by the alarm event is not counted down in that step.
  CInstance* made = nullptr;
  On("a.alarm0", [&](CInstance*) {
    made = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 1, 1);
    made->i_timer[0] = 1;
  });
  TheTrace().recordOff = true;
  Run_Frame();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(a->i_timer[0], 0);
  EXPECT_EQ(made->i_timer[0], 1);
}

TEST_F(RunTrace, OutsideRoomRunsOncePerExcursion) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_A).on(gamedata::EV_OTHER, 0, runtest::R_A_OUTSIDE);
  Start(b);
  CInstance* a = CInstance_Find(100001);
  const struct {
    float x;
    bool fires;
  } path[] = {{-5, true}, {-6, false}, {10, false}, {400, true}, {320, false}, {-1, true}};
  for (const auto& step : path) {
    Take();
    a->SetPosition(step.x, 10);
    Run_OutsideEvents();
    Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "a.outside:100001"), step.fires ? 1 : 0) << step.x;
  }
}

// A view's camera may stand anywhere a script puts it: the view's bounds are
// whole numbers however far away, and an instance in the room is outside it.
TEST_F(RunTrace, OutsideViewOfAFarOffCameraIsDefined) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_A).on(gamedata::EV_OTHER, 40, runtest::R_A_OUTSIDE);  // outside view 0
  b.room(0).views.push_back(orvbuild::View{});
  Start(b);
  ASSERT_TRUE(g_RunRoom->viewsEnabled);
  CCamera* camera = g_CameraManager->GetCamera(g_RunRoom->views[0]->cameraId);
  ASSERT_NE(camera, nullptr);
  for (const float far : {1e30f, -1e30f}) {
    SCOPED_TRACE(far);
    camera->SetViewX(far);
    camera->SetViewY(far);
    camera->Update();
    camera->BuildMatricesFromView();
    Take();
    Run_OutsideEvents();
    const Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "a.outside:100001"), 1);
  }
}

// Ports a script may set anywhere: their far edges are summed whole, and the
// surface's scale to the ports stays a positive number.
TEST_F(RunTrace, ViewPortsFarOutAreMeasuredWhole) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.room(0).views.push_back(orvbuild::View{});
  Start(b);
  CView* view = g_RunRoom->views[0];
  view->xport = view->wport = 2000000000;
  view->yport = view->hport = 2000000000;
  g_RoomDraw.applicationSurfaceWidth = 320;
  g_RoomDraw.applicationSurfaceHeight = 240;
  Room_PrepareViews();
  EXPECT_GT(g_RoomDraw.viewportScaleX, 0);
  EXPECT_GT(g_RoomDraw.viewportScaleY, 0);
}

// The views' set-up gives the mouse conversions the design size's scale to the
// span of the visible ports: ports covering half the design width are met by
// window pixels twice as far; 1 when views are off or none is visible.
TEST_F(RunTrace, TheViewSetUpScalesTheMouseToThePortsSpan) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::View half;
  half.port_width = 320;
  half.port_height = 240;
  b.room(0).views.push_back(half);
  Start(b);
  const WindowSettings settings = g_WindowSettings;
  const int32_t clientW = g_ClientWidth, clientH = g_ClientHeight, deviceW = g_DeviceWidth, deviceH = g_DeviceHeight;
  g_WindowSettings.windowWidth = g_ClientWidth = g_DeviceWidth = 640;
  g_WindowSettings.windowHeight = g_ClientHeight = g_DeviceHeight = 480;
  const bool keepAspect = g_KeepAspectRatio;
  g_KeepAspectRatio = false;

  Room_PrepareViews();
  EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f);
  EXPECT_FLOAT_EQ(g_PortScaleY, 2.0f);
  // Window pixel (400, 300) is port pixel (200, 150): inside the one view.
  EXPECT_EQ(Window_FindViewAt(400, 300), 0);
  EXPECT_EQ(Window_WindowToPortX(400), 200);
  EXPECT_EQ(Window_FindViewAt(639, 479), 0);

  g_RunRoom->views[0]->visible = false;
  Room_PrepareViews();
  EXPECT_EQ(g_PortScaleX, 1.0f);
  EXPECT_EQ(g_PortScaleY, 1.0f);
  g_RunRoom->views[0]->visible = true;
  g_RunRoom->viewsEnabled = false;
  Room_PrepareViews();
  EXPECT_EQ(g_PortScaleX, 1.0f);

  g_KeepAspectRatio = keepAspect;
  g_WindowSettings = settings;
  g_ClientWidth = clientW, g_ClientHeight = clientH, g_DeviceWidth = deviceW, g_DeviceHeight = deviceH;
}

TEST_F(RunTrace, MotionMovesBySpeedAndRecordsThePreviousPosition) {
  Start(runtest::DefaultGame());
  CInstance* a = CInstance_Find(100001);
  a->SetHSpeed(3);
  a->SetVSpeed(-2);
  TheTrace().recordOff = true;
  Run_Frame();
  EXPECT_EQ(a->i_x, 13.0f);
  EXPECT_EQ(a->i_y, 8.0f);
  EXPECT_EQ(a->i_xprevious, 10.0f);
  EXPECT_EQ(a->i_yprevious, 10.0f);
}

TEST_F(RunTrace, FrameEndMeasuresDeltaTimeAndGameEndStopsTheLoop) {
  Start(runtest::DefaultGame());
  Run_Start();
  TheTrace().recordOff = true;
  const int64_t ends = g_RunTiming.frameEndCount;
  Run_Frame();
  EXPECT_EQ(g_RunTiming.frameEndCount, ends + 1);
  EXPECT_GE(g_RunDeltaTime, 0);
  g_NewRoom = ROOM_PENDING_END;
  EXPECT_EQ(Run_Frame(), 60);
  EXPECT_FALSE(g_GameRunning);
  g_NewRoom = ROOM_PENDING_NONE;
}

// The engine's clock for the pacing test, on the main thread: it moves a
// microsecond at each reading and as far as each system sleep asks (without
// sleeping), so a frame's wait is counted in what it asked the system to
// sleep and what it left to spin. Other threads read it as it stands and
// sleep for real.
namespace paced {
std::thread::id g_main;
std::atomic<int64_t> g_now{0};
int64_t g_slept = 0, g_sleeps = 0;
void (*g_realSleep)(int64_t) = nullptr;
int64_t Clock() { return std::this_thread::get_id() == g_main ? g_now.fetch_add(1) + 1 : g_now.load(); }
void Sleep(int64_t us) {
  if (std::this_thread::get_id() != g_main) return g_realSleep(us);
  g_slept += us;
  ++g_sleeps;
  g_now.fetch_add(us);
}
}  // namespace paced

// An idle game at a fixed 60 frames a second keeps its speed (each frame lasts a
// sixtieth of a second of the engine's clock) and sleeps the spare time: its
// wait is system sleeps, with under a step (1000 us) of each frame's left to
// spin. The frames' own readings of the clock are counted unpaced and taken
// off; unpaced frames sleep not at all.
TEST_F(RunTrace, AnIdleFrameSleepsWhatIsLeftOfItsPeriod) {
  Start(runtest::DefaultGame());
  Run_Start();
  TheTrace().recordOff = true;
  const double rate = g_GameTimer.GetTargetFPS();
  const bool fixed = g_GameTimer.GetFixedStep();
  g_GameTimer.SetFPS(60);
  g_GameTimer.SetFixedStep(true);
  paced::g_main = std::this_thread::get_id();
  paced::g_now.store(Timing_GetMicroseconds());
  paced::g_realSleep = g_TimingSystemSleep;
  Timing_SetClock(&paced::Clock);
  g_TimingSystemSleep = &paced::Sleep;
  constexpr int kFrames = 10;
  constexpr int64_t kPeriod = 1000000 / 60;
  struct Span {
    int64_t elapsed = 0, slept = 0, sleeps = 0;
  };
  const auto run = [&](bool pacing) {
    g_RunTiming.pacingEnabled = pacing;  // the fixture runs frames back to back
    Run_Frame();  // the first frame's wait follows the frames before it
    const int64_t start = paced::g_now.load(), slept = paced::g_slept, sleeps = paced::g_sleeps;
    for (int i = 0; i < kFrames; ++i) Run_Frame();
    return Span{paced::g_now.load() - start, paced::g_slept - slept, paced::g_sleeps - sleeps};
  };
  const Span work = run(false);
  const Span waited = run(true);
  g_TimingSystemSleep = paced::g_realSleep;
  Timing_SetClock(nullptr);
  g_RunTiming.pacingEnabled = false;
  g_GameTimer.SetFixedStep(fixed);
  g_GameTimer.SetFPS(rate);
  EXPECT_EQ(work.sleeps, 0) << "unpaced frames do not wait";
  EXPECT_LT(work.elapsed, kFrames * kPeriod / 2) << "the frames' own readings of the clock";
  EXPECT_GE(waited.elapsed, kFrames * kPeriod) << "frames ran faster than the game's speed";
  EXPECT_LT(waited.elapsed, kFrames * kPeriod + work.elapsed + kFrames * 1000) << "frames ran slower";
  const int64_t spun = waited.elapsed - waited.slept - work.elapsed;
  EXPECT_LT(spun, kFrames * 1000) << "the wait spent its time spinning: " << waited.slept << " us slept of "
                                  << waited.elapsed << " us, " << work.elapsed << " us the frames' own";
}

// The frame's phases appear as timing bars, in order and closed, inside the
// overlay frame's "Total".
TEST_F(RunTrace, FramePhasesOpenTimingBars) {
  Start(runtest::DefaultGame());
  TheTrace().recordOff = true;
  Run_Frame();
  std::string labels;
  for (int32_t i = 0; i < DebugTiming_EntryCount(); ++i) {
    const DebugTimingEntry& e = DebugTiming_Entries()[i];
    labels += std::string(e.label) + ";";
    if (i > 0) {
      EXPECT_GT(e.end, 0) << e.label;
    }
  }
  EXPECT_EQ(labels.rfind("Total;", 0), 0u) << labels;
  EXPECT_NE(labels.find("IO&Orvo;Update;Draw;Garbage Collector;"), std::string::npos) << labels;
}

// The step and the draw open their own bars, so a tick made of them by another
// caller (the rollback layer's) shows both; a draw skipped for a room change
// opens none.
TEST_F(RunTrace, TheStepAndTheDrawOpenTheirOwnBars) {
  Start(runtest::DefaultGame());
  TheTrace().recordOff = true;
  const auto bars = [](const std::function<void()>& tick) {
    DebugTiming_ResetFrame(Timing_GetMicroseconds());
    tick();
    std::string labels;
    for (int32_t i = 1; i < DebugTiming_EntryCount(); ++i) {
      labels += std::string(DebugTiming_Entries()[i].label) + ";";
      EXPECT_GT(DebugTiming_Entries()[i].end, 0) << DebugTiming_Entries()[i].label;
    }
    DebugTiming_Clear();
    return labels;
  };
  EXPECT_EQ(bars([] {
              Run_Step();
              Run_Draw();
            }),
            "Update;Draw;");
  EXPECT_EQ(bars([] {
              g_NewRoom = 1;
              Run_Draw();
            }),
            "");
  g_NewRoom = ROOM_PENDING_NONE;
}

// Each frame counts one in the memory manager, and all three step passes (Begin
// Step, Step, End Step) are timed as the profiler's step section.
TEST_F(RunTrace, AFrameCountsInTheMemoryManagerAndTimesEachStepPass) {
  Start(runtest::DefaultGame());
  TheTrace().recordOff = true;
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  const int64_t frames = MemoryManager::GetFrameCount();
  Run_Frame();
  EXPECT_EQ(MemoryManager::GetFrameCount(), frames + 1);
  uint32_t stepPasses = 0;
  for (const auto& e : g_Profiler.Entries()) {
    if (e.id == (6u << 28 | kProfHandleStep)) stepPasses += e.calls;
  }
  g_Profiler.Shutdown();
  g_ProfilerActive = false;
  EXPECT_EQ(stepPasses, 3u);
}

// The profiler is prepared at the start of the main loop only for a game built
// with debugging.
TEST_F(RunTrace, TheMainLoopPreparesTheProfilerOnlyForADebuggingBuild) {
  Start(runtest::DefaultGame());
  TheTrace().recordOff = true;
  const uint8_t flags = g_GameHeader.flagByte;
  for (const uint8_t flag : {uint8_t(1), uint8_t(0)}) {
    g_Profiler.Shutdown();
    g_GameHeader.flagByte = flag;
    Run_Start();
    EXPECT_EQ(g_Profiler.Initialised(), flag == 0) << int(flag);
  }
  // A debugger asking such a game to profile gets nothing: no frame is recorded.
  g_Profiler.Shutdown();
  g_Profiler.SetEnabled(true);
  g_Profiler.BeginFrame();
  EXPECT_FALSE(g_ProfilerActive);
  g_Profiler.EndFrame();
  g_GameHeader.flagByte = flags;
  g_Profiler.Shutdown();
}

// Scratch memory lives one frame: the frame's first event finds the arena empty
// again, at the largest size the previous frame needed.
TEST_F(RunTrace, EachFrameStartsWithAnEmptyScratchArena) {
  Start(runtest::DefaultGame());
  Take();
  ASSERT_NE(GC_NurseryAlloc(64), nullptr);
  ASSERT_NE(GC_NurseryAlloc(GC_NurseryRemaining() + 4096), nullptr);  // chains a larger block
  const size_t grown = GC_NurseryCurrentSize();
  size_t remainingAtStep = 0;
  On("a.begin", [&](CInstance*) { remainingAtStep = GC_NurseryRemaining(); });
  Run_Frame();
  EXPECT_EQ(remainingAtStep, grown);
  EXPECT_EQ(GC_NurseryCurrentSize(), grown);
}

// The end of a pass leaves no object waiting in the pools, including those the
// last collection frees.
TEST_F(RunTrace, ResetBetweenGamesEmptiesTheObjectPools) {
  Start(runtest::DefaultGame());
  TheTrace().recordOff = true;
  Struct_Init(QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));       // garbage
  QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT)->Release(false);  // pooled
  ASSERT_NE(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), nullptr);
  Runner_ResetGlobals();
  g_GameRunning = true;
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) EXPECT_EQ(QkObjectBase_PoolHead(kind), nullptr) << kind;
}

// Spare time of the frame's wait frees pooled script objects while it lasts.
TEST(FramePools, SpareTimeFreesPooledObjects) {
  for (int i = 0; i < 20; ++i) {
    Struct_New()->Release(false);
  }
  ASSERT_NE(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), nullptr);
  EXPECT_EQ(Run_FreePooledObjects(0), 0) << "no time left to sleep";
  // Whatever the clock allowed, a whole budget frees every list.
  const int64_t left = Run_FreePooledObjects(1000000);
  EXPECT_EQ(QkObjectBase_PoolHead(OBJECT_KIND_STRUCT), nullptr);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 1000000);
}

// A fixed-rate frame's spare time: a period less what the frame took, never
// below nothing, never above a second; a target rate below one frame a second
// (game_set_speed(0.5, gamespeed_fps) gives 0) waits the whole second.
TEST(FrameBudget, APeriodLessTheFramesTimeWithinASecond) {
  const struct {
    int32_t rate;
    int64_t elapsed, budget;
  } cases[] = {
      {60, 0, 16666},       {60, 6666, 10000},    {60, 16666, 0},  {60, 50000, 0},
      {1, 0, 1000000},      {1, 250000, 750000},  {2, 0, 500000},  {0, 0, 1000000},
      {0, 5000000, 1000000}, {-30, 0, 0},          {1000000, 0, 1}, {60, -1000000000, 1000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run_WaitBudget(c.rate, c.elapsed), c.budget) << c.rate << " per second, " << c.elapsed << " us taken";
  }
}
