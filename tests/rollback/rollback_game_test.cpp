// A whole local sync-test game through the replacement tick: the run loop's
// own step moves managed instances, every frame is loaded back and stepped
// again, and the game's frame and positions count each frame once.
#include "runtime/rollback/glue/rollback_game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_input.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/lib/sync_test_backend.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/script/error_context.h"
#include "runtime/value/gc.h"
#include "runtime/value/weak_ref.h"
#include "support/capture_console.h"
#include "support/raised_error.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

class RollbackGame : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    Thread_MarkMainThread();
    g_CodeErrorSwallow = false;
    // The fixture's room is no collector root: nothing may be collected here.
    m_gcWasOn = GC_IsEnabled();
    GC_Enable(false);
    g_Glue = GlueState();
  }
  void TearDown() override {
    {
      CaptureConsole quiet;
      Rollback_ResetGameState();
    }
    Rollback_SetRollbackMode(false);
    g_RandomSeedReadOnly = false;
    g_Glue = GlueState();
    GC_Enable(m_gcWasOn);
    InstanceFixture::TearDown();
  }
  int32_t mismatches = 0;
  bool m_gcWasOn = true;
  void Create(int32_t players) {
    Rollback_CreateGame(players, true);
    auto* backend = dynamic_cast<SyncTestBackend*>(g_Glue.session->ActiveBackend());
    ASSERT_NE(backend, nullptr);
    backend->onMismatch = [this] { mismatches++; };
  }
};

TEST_F(RollbackGame, SyncTestGameStepsEachFrameOnceAndMatchesEveryRerun) {
  AddObject(0, -1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_MANAGED);
  Resolve();
  CInstance* ball = Make(0, 0, 0);
  InRoom(ball);
  m_room.CreateLayer(0, "Instances", LAYER_TYPE_ROOM);
  ASSERT_NE(ball->i_flags & INSTANCE_FLAG_MANAGED, 0u);
  ball->SetHSpeed(2);
  g_NewRoom = -1;
  CaptureConsole console;
  Create(2);
  for (int32_t tick = 0; tick < 12; tick++) Rollback_Tick(nullptr);
  EXPECT_EQ(mismatches, 0) << console.text;
  EXPECT_TRUE(g_Glue.running);
  EXPECT_NE(console.text.find("Game is running! You are player 0.\n"), std::string::npos);
  // No player object was defined: one line per player, nothing made.
  size_t lines = 0;
  for (size_t at = console.text.find("If player objects are created manually"); at != std::string::npos;
       at = console.text.find("If player objects are created manually", at + 1)) {
    lines++;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(g_Glue.currentFrame, 12);
  EXPECT_EQ(ball->i_x, 24.0f);
  EXPECT_EQ(console.text.find("not loaded"), std::string::npos) << console.text;
  EXPECT_EQ(g_RollbackReadOnly, 0);
  // Outside the simulation (the draw, between ticks) reseeding is allowed.
  EXPECT_FALSE(g_RandomSeedReadOnly);
  EXPECT_EQ(g_NewRoom, -1);

  // Leaving: the next tick resets everything; the ball stays in the room.
  Rollback_LeaveGame();
  Rollback_Tick(nullptr);
  EXPECT_NE(console.text.find("Resetting the game state\n"), std::string::npos);
  EXPECT_EQ(g_Glue.session, nullptr);
  EXPECT_FALSE(g_Glue.running);
  EXPECT_EQ(g_Glue.currentFrame, 0);
  EXPECT_FALSE(g_RollbackManagedChecks);
  EXPECT_EQ(m_room.active.head, ball);
}

// A value the state cannot bring back (a weak reference has no encoding of its
// own) is an error the game hears about, never the end of the process: every
// frame is saved and loaded again, with nothing missing in the ring.
TEST_F(RollbackGame, AValueAStateCannotBringBackIsARuntimeError) {
  AddObject(0, -1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_MANAGED);
  Resolve();
  CInstance* ball = Make(0, 0, 0);
  InRoom(ball);
  m_room.CreateLayer(0, "Instances", LAYER_TYPE_ROOM);
  RValue weak;
  weak.obj = WeakRef_Create(ball);
  weak.flags = 0;
  weak.kind = VALUE_OBJECT;
  ball->AddValueMember("link", &weak, 0);
  ball->SetHSpeed(1);
  g_NewRoom = -1;
  CaptureConsole console;
  // Swallowed, the game goes on and the reference reads back as no object.
  Create(2);
  g_CodeErrorSwallow = true;
  g_CodeErrorFlag = false;
  for (int32_t tick = 0; tick < 12; tick++) Rollback_Tick(nullptr);
  g_CodeErrorSwallow = false;
  EXPECT_TRUE(g_CodeErrorFlag);
  EXPECT_EQ(g_Glue.currentFrame, 12);
  EXPECT_EQ(ball->FindMember("link")->obj, nullptr);
  // Raised, it reaches the game as the reader's error (a script error that no
  // one catches then ends the game).
  Rollback_ResetGameState();
  ball->AddValueMember("link", &weak, 0);
  Create(2);
  EXPECT_EQ(RaisedErrorOf([] {
              for (int32_t tick = 0; tick < 12; tick++) Rollback_Tick(nullptr);
            }),
            "No idea how to create OBJECT_KIND=6.");
}

// Destroyed managed instances wait for a rollback only where one can happen:
// in a sync-test game, not in a single-player one, and not after a reset.
TEST_F(RollbackGame, OnlyASyncTestGameKeepsDestroyedManagedInstances) {
  AddObject(0, -1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_MANAGED);
  Resolve();
  CaptureConsole console;
  struct Case {
    const char* what;
    int32_t players;
    bool syncTest;
    bool resetFirst;
    bool kept;
  } cases[] = {
      {"sync test", 2, true, false, true},
      {"single player", 1, false, false, false},
      {"sync test after its reset", 2, true, true, false},
  };
  for (const Case& c : cases) {
    CInstance* ball = Make(0, 0, 0);
    InRoom(ball);
    ASSERT_NE(ball->i_flags & INSTANCE_FLAG_MANAGED, 0u);
    Rollback_CreateGame(c.players, c.syncTest);
    if (c.resetFirst) Rollback_ResetGameState();
    Instance_DestroyOne(ball, false, false);
    EXPECT_EQ((ball->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) != 0, c.kept) << c.what;
    EXPECT_EQ((ball->i_flags & INSTANCE_FLAG_MARKED) != 0, !c.kept) << c.what;
    if (c.kept) {
      ball->i_flags &= ~INSTANCE_FLAG_DESTROYED_KEPT;
      g_PendingDestroyCount = 0;
    }
    Rollback_ResetGameState();
  }
}

// A back end that records what the tick asks of it.
class ProbeBackend : public Backend {
 public:
  int32_t syncOnFrameResult = 0;
  int32_t syncInputs = 0, advances = 0;
  bool seedLockedInSimulation = false;
  int32_t Poll() override { return kResultOk; }
  int32_t AddPlayer(const BackendPlayer&, int32_t*) override { return kResultOk; }
  int32_t AddLocalInput(int32_t, const uint8_t*, int32_t) override { return kResultOk; }
  int32_t SyncInput(uint8_t*, int32_t, int32_t*) override {
    syncInputs++;
    seedLockedInSimulation = g_RandomSeedReadOnly;
    return kResultOk;
  }
  int32_t AdvanceFrame() override {
    advances++;
    return kResultOk;
  }
  int32_t SyncOnFrame(bool) override { return syncOnFrameResult; }
  int32_t GetConfirmedFrame() override { return 0; }
};

// A back end whose poll ends the game, as an event that ends it does.
class EndingBackend : public ProbeBackend {
 public:
  int32_t Poll() override {
    Rollback_EndGame();
    return kResultOk;
  }
};

// The poll ended the game: that tick still runs the input step and the step
// (read-only, the game no longer running), and the next one resets.
TEST_F(RollbackGame, ATickWhosePollEndsTheGameStillSteps) {
  AddObject(0);
  Resolve();
  CInstance* ball = Make(0, 0, 0);
  InRoom(ball);
  ball->SetHSpeed(3);
  CaptureConsole console;
  g_Glue.session = new RollbackSession();
  g_Glue.session->Start(std::make_unique<EndingBackend>());
  g_Glue.running = g_Glue.startEventSent = true;
  g_NewRoom = -1;
  Rollback_Tick(nullptr);
  EXPECT_EQ(ball->i_x, 3.0f);
  EXPECT_TRUE(g_Glue.ended);
  EXPECT_NE(g_Glue.session, nullptr);
  Rollback_Tick(nullptr);
  EXPECT_NE(console.text.find("Resetting the game state\n"), std::string::npos);
  EXPECT_EQ(g_Glue.session, nullptr);
}

TEST_F(RollbackGame, RoomChangesWaitForAConfirmedFrameAndIdleTicksSimulateNothing) {
  CaptureConsole console;
  auto probe = std::make_unique<ProbeBackend>();
  ProbeBackend* backend = probe.get();
  g_Glue.session = new RollbackSession();
  g_Glue.session->Start(std::move(probe));
  g_Glue.running = g_Glue.startEventSent = true;
  g_Glue.playersNeedCreating = false;
  g_Glue.localPlayer = 0;
  g_Glue.numPlayers = 1;
  g_Glue.bytesPerPlayer = 2;
  Rollback_ResizeInputBuffers(1);
  g_NewRoom = -1;

  Rollback_Tick(nullptr);
  EXPECT_EQ(backend->advances, 1);
  EXPECT_EQ(g_Glue.currentFrame, 1);
  EXPECT_TRUE(backend->seedLockedInSimulation);
  EXPECT_FALSE(g_RandomSeedReadOnly);  // lifted again for the draw

  backend->syncOnFrameResult = kResultSyncOnFrameFailed;
  g_NewRoom = 3;
  Rollback_Tick(nullptr);
  EXPECT_NE(console.text.find("Failed sync_on_frame: 1, skip changing rooms to 3 and rerun the frame.\n"),
            std::string::npos)
      << console.text;
  EXPECT_EQ(g_NewRoom, -1);
  EXPECT_EQ(g_Glue.currentFrame, 1);
  EXPECT_EQ(backend->advances, 1);

  g_Glue.idleDeadline = INT64_MAX;  // waiting for the other side: no frame, no draw
  Rollback_Tick(nullptr);
  EXPECT_EQ(backend->syncInputs, 2);
  g_Glue.idleDeadline = 1;  // passed
  Rollback_Tick(nullptr);
  EXPECT_EQ(backend->syncInputs, 3);
  EXPECT_EQ(g_Glue.idleDeadline, 0);
  EXPECT_EQ(g_Glue.currentFrame, 2);
}

}  // namespace
}  // namespace Rollback
