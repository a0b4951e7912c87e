// Room flow traced over small generated games: the first room's start, a room
// change requested mid-step, persistent instances and persistent rooms.
#include <algorithm>

#include "run_fixture.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/platform/async_requests.h"
#include "runtime/run/runner_data.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

TEST_F(RunTrace, FirstRoomStartsWithCreationOrderThenGameStartCodeAndRoomStart) {
  Start(runtest::DefaultGame());
  EXPECT_EQ(Take(), (Lines{
                        "a.precreate:100001", "a.create:100001", "inst.code:100001",  // creation pass, in order
                        "a.precreate:100002", "a.create:100002",                      //
                        "p.create:100003",                                            //
                        "a.gamestart:100001", "a.gamestart:100002",                   // Game Start to all
                        "room0.code:-1",                                              // room creation code
                        "a.roomstart:100001", "a.roomstart:100002", "p.roomstart:100003",
                    }));
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  ASSERT_NE(g_RunRoom, nullptr);
  EXPECT_EQ(g_RunRoom->active.count, 3);
  CInstance* first = CInstance_Find(100001);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->i_flags & INSTANCE_FLAG_CREATED, 0u);
}

TEST_F(RunTrace, RoomChangeInBeginStepSkipsTheRestOfTheStepAndDrawing) {
  Start(runtest::DefaultGame());
  Take();
  On("a.begin", [](CInstance* self) {
    if (CInstance_GetId(reinterpret_cast<QkObjectBase*>(self)) == 100001) Room_Goto(1);
  });
  const int64_t drawn = g_RunTiming.framesDrawn;
  Run_Frame();
  EXPECT_EQ(Take(), (Lines{
                        "a.begin:100001",  // the change gates the rest of Begin Step
                        "a.roomend:100001", "a.roomend:100002", "p.roomend:100003",
                        "a.cleanup:100001", "a.cleanup:100002",  // the room's teardown
                        "a.precreate:100004", "a.create:100004", "b.create:100005",
                        "p.roomstart:100003", "a.roomstart:100004",  // carried instances join at the head
                    }));
  EXPECT_EQ(g_RunTiming.framesDrawn, drawn);
  EXPECT_EQ(g_CurrentRoomIndex, 1);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
  EXPECT_EQ(CInstance_Find(100001), nullptr);
  // The persistent instance arrived with its state and is not created again.
  CInstance* p = CInstance_Find(100003);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->i_x, 30.0f);
  EXPECT_NE(p->i_flags & INSTANCE_FLAG_CREATED, 0u);
}

TEST_F(RunTrace, RoomChangeRequestedDuringTheFirstRoomStartIsAppliedBeforeTheFirstFrame) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  On("room0.code", [](CInstance*) { Room_Goto(1); });
  Start(b);
  EXPECT_EQ(g_CurrentRoomIndex, 1);
  Lines lines = Take();
  // Room Start of room 0 is gated by the pending change; room 1 starts at once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "a.roomstart:100001"), 0);
  EXPECT_EQ(lines.back(), "a.roomstart:100004");
}

TEST_F(RunTrace, PersistentRoomKeepsItsInstancesAndRunsNoCreationAgain) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.room(0).persistent = true;
  Start(b);
  CInstance* a = CInstance_Find(100002);
  ASSERT_NE(a, nullptr);
  a->i_x = 99;
  Room_Goto(1);
  Run_ApplyRoomChange();
  Take();
  Room_Goto(0);
  Run_ApplyRoomChange();
  // Back in room 0: Room Start only; no Create, no creation code.
  EXPECT_EQ(Take(), (Lines{"p.roomend:100003", "a.roomend:100004", "a.cleanup:100004", "p.roomstart:100003",
                           "a.roomstart:100001", "a.roomstart:100002"}));
  EXPECT_EQ(CInstance_Find(100002), a);
  EXPECT_EQ(a->i_x, 99.0f);
}

// Room 0 places the persistent instance; entering it again must not make a
// second one with that id: the carried instance itself comes back.
TEST_F(RunTrace, APersistentInstanceReturningToTheRoomThatPlacedItStaysOne) {
  Start(runtest::DefaultGame());
  CInstance* p = CInstance_Find(100003);
  ASSERT_NE(p, nullptr);
  p->i_x = 77;
  Room_Goto(1);
  Run_ApplyRoomChange();
  Room_Goto(0);
  Run_ApplyRoomChange();
  Take();
  EXPECT_EQ(CInstance_Find(100003), p);
  EXPECT_EQ(p->i_x, 77.0f);
  int32_t withId = 0;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) withId += i->i_id == 100003;
  EXPECT_EQ(withId, 1);
  // One instance, so one Step event a step.
  Run_Step();
  const Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "p.step:100003"), 1);
}

// A kept room that already holds an instance of the carried id: that instance
// takes the carried state over, and the carried one is gone, not a second P.
TEST_F(RunTrace, AnInstanceTakingOverTheCarriedStateLeavesNoSecondOne) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.room(1).persistent = true;
  Start(b);
  CInstance* p = CInstance_Find(100003);
  ASSERT_NE(p, nullptr);
  p->i_x = 66;
  Room_Goto(1);
  Run_ApplyRoomChange();
  Room_Goto(0);
  Run_ApplyRoomChange();
  // Room 1's kept copy gains an instance of P's id, as its editor would place it.
  CInstance* placed = new CInstance(5, 5, 100003, runtest::OBJ_P, false);
  Room_GetLive(1)->active.Append(placed);
  Room_Goto(1);
  Run_ApplyRoomChange();
  Take();
  EXPECT_EQ(CInstance_Find(100003), placed);
  EXPECT_EQ(placed->i_x, 66.0f);
  Run_Step();
  const Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "p.step:100003"), 1);
}

TEST_F(RunTrace, ARestartAnnouncesThePadsAlreadyAttached) {
  Start(runtest::DefaultGame());
  Take();
  Gamepad_SetCount(1);
  g_Gamepads[0] = new CGamepad(1, 1);
  g_Gamepads[0]->SetConnected(true);
  Http_ClearQueue();
  Command_GameRestart();
  Run_ApplyRoomChange();
  EXPECT_EQ(Http_QueueCount(), 1);
  Http_ClearQueue();
  Gamepad_DestroyAll();
}

// The debugger link learns of a restart before the restarted game's first room
// runs any code, so a breakpoint there is met.
TEST_F(RunTrace, ARestartTellsTheDebuggerBeforeTheFirstRoomRuns) {
  Start(runtest::DefaultGame());
  Take();
  void (*const before)() = g_RunGameRestartedHook;
  g_RunGameRestartedHook = [] { TheTrace().lines.push_back("restarted"); };
  Command_GameRestart();
  Run_ApplyRoomChange();
  g_RunGameRestartedHook = before;
  const Lines lines = Take();
  const auto restarted = std::find(lines.begin(), lines.end(), "restarted");
  const auto created = std::find(lines.begin(), lines.end(), "a.create:100001");
  ASSERT_NE(restarted, lines.end());
  ASSERT_NE(created, lines.end());
  EXPECT_LT(restarted, created);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "restarted"), 1);
}

TEST_F(RunTrace, RequestsValidateTheirTargets) {
  Start(runtest::DefaultGame());
  g_CodeErrorSwallow = true;
  struct Case {
    void (*request)();
    int32_t pending;
  } cases[] = {
      {[] { Room_Goto(7); }, ROOM_PENDING_ABORT},   // no such room
      {[] { Room_GotoPrevious(); }, ROOM_PENDING_ABORT},  // before the first room
      {[] { Room_GotoNext(); }, 1},
      {[] { Room_Restart(); }, 0},
  };
  for (const Case& c : cases) {
    g_NewRoom = ROOM_PENDING_NONE;
    g_CodeErrorFlag = false;
    c.request();
    EXPECT_EQ(g_NewRoom, c.pending);
    EXPECT_EQ(g_CodeErrorFlag, c.pending == ROOM_PENDING_ABORT);
  }
  // While the game is ending no request changes anything.
  g_NewRoom = ROOM_PENDING_END;
  Room_Goto(1);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_END);
  EXPECT_TRUE(Run_ApplyRoomChange());
  EXPECT_FALSE(g_GameRunning);
  g_NewRoom = ROOM_PENDING_NONE;
}

TEST_F(RunTrace, GameEndCleansUpPersistentInstancesOnly) {
  Start(runtest::DefaultGame());
  Take();
  Run_End();
  Lines lines = Take();
  EXPECT_EQ(lines, (Lines{"a.roomend:100001", "a.roomend:100002", "p.roomend:100003", "p.cleanup:100003",
                          "a.cleanup:100001", "a.cleanup:100002"}));
}

// Room changes and restarts show on the debugger's timeline (kind 2).
TEST_F(RunTrace, RoomSwitchesAndRestartsPostDebuggerEvents) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.header().debug = true;
  Start(b);
  Debug_ClearEvents();
  Room_Goto(1);
  Run_ApplyRoomChange();
  Command_GameRestart();
  ASSERT_EQ(Debug_EventCount(), 2);
  EXPECT_EQ(Debug_EventKind(0), 2);
  EXPECT_STREQ(Debug_EventText(0), "Room switch from room0 to room1");
  EXPECT_EQ(Debug_EventKind(1), 2);
  EXPECT_STREQ(Debug_EventText(1), "Game restarted");
  g_NewRoom = ROOM_PENDING_NONE;
  Debug_ClearEvents();
  // A game built without debugging posts nothing.
  g_GameHeader.flagByte |= 1;
  Command_GameRestart();
  EXPECT_EQ(Debug_EventCount(), 0);
  g_NewRoom = ROOM_PENDING_NONE;
}

// The end of a game runs a final collection: what only the game held is freed.
TEST_F(RunTrace, GameEndCollectsWhatTheGameHeld) {
  Start(runtest::DefaultGame());
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  g_GCSettings.timeBudget = 10000000;
  QkObjectBase* loose = Struct_New();
  TheTrace().recordOff = true;
  Run_End();
  EXPECT_FALSE(GCObjectTable_Contains(loose));
  g_GCSettings = saved;
}

// Preparing a game puts the run values a script may have changed back.
TEST_F(RunTrace, GamePreparationResetsTheRunValues) {
  Start(runtest::DefaultGame());
  g_RunScore = 12;
  g_RunLives = 3;
  g_RunCursorSprite = 4;
  g_RunTransitionKind = 2;
  g_RunTiming.framesDrawn = 9;
  Game_Prepare();
  EXPECT_EQ(g_RunScore, 0);
  EXPECT_EQ(g_RunLives, -1);
  EXPECT_EQ(g_RunCursorSprite, -1);
  EXPECT_EQ(g_RunTransitionKind, 0);
  EXPECT_EQ(g_RunTiming.framesDrawn, 0);
}
