/*
 * Plays the test game on a SyncTestBackend, which runs each frame, then loads the state before it,
 * runs it again and compares the two results. The game and the backend point at each other: the
 * game asks the backend for inputs and reports the end of a frame, and the backend has the game
 * save, load and advance. Poll has to come first, as it starts the session and inputs are refused
 * until then. The counters in the game show how often a frame was really repeated.
 */
#include "runtime/rollback/lib/sync_test_backend.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_game.h"

namespace Rollback {
namespace {

// The game is declared before the backend and so destroyed after it, which lets the backend hand
// its buffers back to a game that still exists.
struct Harness {
  rollback_test::TestGame game;
  SyncTestBackend backend;
  int32_t mismatches = 0;

  explicit Harness(int32_t players, bool manualStart = false, bool prefs = false)
      : backend(&game, "test", players, 1, manualStart, prefs) {
    game.backend = &backend;
    // Has to equal the backend's player count, because the game sizes its input request and its
    // loop over the movers by it.
    game.numPlayers = players;
    backend.onMismatch = [this] { mismatches++; };
  }
  // The input pattern starts again at f = 0 on each call (2, 1, 2, 2, and so on), while the
  // session carries on from where it was.
  void Run(int32_t frames) {
    for (int32_t f = 0; f < frames; f++) {
      backend.Poll();
      uint8_t local = static_cast<uint8_t>(f % 4 == 1 ? 1 : 2);
      ASSERT_EQ(backend.AddLocalInput(0, &local, 1), kResultOk);
      game.RunFrame();
    }
  }
};

TEST(RollbackSyncTestBackend, DeterministicGameRerunsEveryFrameWithoutMismatch) {
  Harness h(2);
  h.Run(100);
  EXPECT_EQ(h.mismatches, 0);
  EXPECT_TRUE(h.game.logged.empty());
  EXPECT_EQ(h.backend.CurrentFrame(), 100);
  EXPECT_EQ(h.game.state.frame, 100);
  // Every frame but the first (the one after the start, which counts as a
  // synchronisation) is loaded and simulated a second time.
  EXPECT_EQ(h.game.loads, 99);
  // 100 first runs and 99 repeats; state.frame still reads 100 because each repeat starts from the
  // loaded state.
  EXPECT_EQ(h.game.framesRun, 199);
  EXPECT_EQ(h.game.liveBuffers, kSavedFrames);
}

TEST(RollbackSyncTestBackend, NondeterministicGameIsReportedWithBothStates) {
  Harness h(2);
  // Adds the run counter to the score. The second frame is run number 2 and then, repeated, number
  // 3, so its two scores differ by 1.
  h.game.nondeterministic = true;
  testing::internal::CaptureStderr();
  h.Run(3);
  std::string err = testing::internal::GetCapturedStderr();
  // Three frames are played and the first is not repeated, which leaves frames 2 and 3 to be
  // reported.
  EXPECT_EQ(h.mismatches, 2);
  ASSERT_GE(h.game.logged.size(), 2u);
  EXPECT_EQ(h.game.logged[0], "state-original.log");
  EXPECT_EQ(h.game.logged[1], "state-rollback.log");
  EXPECT_EQ(h.game.diffs, 2);
  EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
}

TEST(RollbackSyncTestBackend, RemotePlayersGetRandomInputOnlyWhenAsked) {
  for (bool random : {true, false}) {
    Harness h(3);
    h.backend.UseRandomInput(random);
    h.backend.Poll();
    int32_t nonZeroRemote = 0;
    for (int32_t f = 0; f < 20; f++) {
      uint8_t local = 0x05;
      h.backend.AddLocalInput(0, &local, 1);
      uint8_t inputs[3] = {};
      // Starts at a value the call must overwrite, so that the 0 checked below is known to have
      // been written.
      int32_t flags = -1;
      ASSERT_EQ(h.backend.SyncInput(inputs, 3, &flags), kResultOk);
      EXPECT_EQ(inputs[0], 0x05);
      EXPECT_EQ(flags, 0);
      nonZeroRemote += (inputs[1] != 0) + (inputs[2] != 0);
      // Does by hand what RunFrame does, so that the inputs can be looked at between SyncInput and
      // the step.
      h.game.Step(inputs);
      h.backend.AdvanceFrame();
    }
    if (random) {
      // 20 frames with two remote players give 40 inputs, and more than half must be non-zero; the
      // margin allows for random zeros.
      EXPECT_GT(nonZeroRemote, 20);
    } else {
      EXPECT_EQ(nonZeroRemote, 0);
    }
  }
}

// An input definition of 300 keys needs 38 bytes a player, more than a record
// holds: each player keeps its 38-byte place in the frame's buffer, its first
// 30 bytes are carried and the rest reads as zero.
TEST(RollbackSyncTestBackend, AnInputLargerThanARecordCarriesTheRecordsThirtyBytes) {
  constexpr int32_t kBytes = 38;
  rollback_test::TestGame game;
  SyncTestBackend backend(&game, "test", 2, kBytes, false, false);
  backend.Poll();
  std::vector<uint8_t> local(kBytes, 0xFF);
  for (int32_t handle : {0, 1}) EXPECT_EQ(backend.AddLocalInput(handle, local.data(), kBytes), kResultOk);
  // Filled with 0xAA so that a byte the backend leaves untouched is not mistaken for a zero it
  // wrote.
  std::vector<uint8_t> inputs(2 * kBytes, 0xAA);
  int32_t flags = -1;
  ASSERT_EQ(backend.SyncInput(inputs.data(), int32_t(inputs.size()), &flags), kResultOk);
  for (int32_t i = 0; i < kBytes; i++) EXPECT_EQ(inputs[size_t(i)], i < kGameInputBytes ? 0xFF : 0) << i;
  // Player 1's place begins at byte 38, so its bytes past the record are 68 to 75 of the buffer.
  for (int32_t i = kGameInputBytes; i < kBytes; i++) EXPECT_EQ(inputs[size_t(kBytes + i)], 0) << i;
}

TEST(RollbackSyncTestBackend, FramesAroundASynchronisationAreNotChecked) {
  Harness h(1);
  h.Run(5);
  // Each checked frame costs one load, so the count tells which frames were checked: five frames
  // less the first make 4.
  EXPECT_EQ(h.game.loads, 4);
  h.backend.SyncOnFrame(true);
  h.Run(1);  // the frame of the synchronisation
  EXPECT_EQ(h.game.loads, 4);
  h.Run(1);  // the frame after it
  EXPECT_EQ(h.game.loads, 4);
  h.Run(1);
  EXPECT_EQ(h.game.loads, 5);
}

TEST(RollbackSyncTestBackend, StartRulesAndResultCodes) {
  Harness manual(2, true, false);
  uint8_t byte = 1;
  // With a manual start the session does not run yet, so the input is refused, and polling alone
  // does not start it either.
  EXPECT_EQ(manual.backend.AddLocalInput(0, &byte, 1), kResultSynchronizing);
  manual.backend.Poll();
  EXPECT_TRUE(manual.game.events.empty());
  EXPECT_EQ(manual.backend.StartGame(), kResultOk);
  manual.backend.Poll();
  manual.backend.Poll();
  // The second Poll must not announce the start again.
  ASSERT_EQ(manual.game.events.size(), 1u);
  EXPECT_EQ(manual.game.events[0].code, kEventRunning);
  EXPECT_EQ(manual.backend.GetConfirmedFrame(), 0);

  int32_t handle = -1;
  struct Case {
    // Player numbers count from 1 and handles from 0. A refused number leaves the handle as it
    // was, which is why it is reset to -1 for each case.
    int32_t number, result, handle;
  } cases[] = {{0, kResultBadPlayer, -1}, {3, kResultBadPlayer, -1}, {1, kResultOk, 0}, {2, kResultOk, 1}};
  for (const Case& c : cases) {
    handle = -1;
    BackendPlayer player;
    player.playerNumber = c.number;
    EXPECT_EQ(manual.backend.AddPlayer(player, &handle), c.result) << c.number;
    EXPECT_EQ(handle, c.handle) << c.number;
  }
  for (int32_t code : {manual.backend.SetFrameDelay(2), manual.backend.SetDisconnectTimeout(1),
                       manual.backend.SetDisconnectNotifyStart(1), manual.backend.SetIntOption(1, 1),
                       manual.backend.SetUserToken("x"), manual.backend.SetExtraNetworkLatency(5)}) {
    EXPECT_EQ(code, kResultUnsupported);
  }

  Harness prefs(2, false, true);
  std::vector<uint8_t> data(801, 7);
  // A session that uses preferences cannot start before some are set; here those of player 1 alone
  // are enough.
  EXPECT_EQ(prefs.backend.StartGame(), kResultInvalidRequest);
  EXPECT_EQ(prefs.backend.SetPlayerPrefs(data.data(), 801), kResultPrefsTooLong);
  EXPECT_EQ(prefs.backend.SetPlayerPrefsFor(data.data(), 800, 1), kResultOk);
  // Neither the refused start nor the block of 801 bytes raised an event; only the accepted 800
  // bytes did.
  ASSERT_EQ(prefs.game.events.size(), 1u);
  EXPECT_EQ(prefs.game.events[0].code, kEventPreferences);
  EXPECT_EQ(prefs.game.events[0].u.prefs.player, 1);
  EXPECT_EQ(prefs.game.events[0].u.prefs.length, 800);
  EXPECT_EQ(prefs.backend.StartGame(), kResultOk);
  prefs.backend.Poll();
  // Once the game runs, preferences are refused whatever their length.
  EXPECT_EQ(prefs.backend.SetPlayerPrefs(data.data(), 10), kResultInvalidRequest);
}

TEST(RollbackSyncTestBackend, ChatIsEchoedCutToItsField) {
  Harness h(2);
  std::string text(200, 'c');
  EXPECT_EQ(h.backend.Chat(text.c_str(), -1), kResultOk);
  ASSERT_EQ(h.game.events.size(), 1u);
  const SessionEvent& e = h.game.events[0];
  EXPECT_EQ(e.code, kEventChat);
  EXPECT_EQ(e.u.chat.from, 0);
  EXPECT_EQ(e.u.chat.to, -1);
  // Building the string from the field reads up to its terminator, so this also shows that the cut
  // text of 127 characters is still terminated.
  EXPECT_EQ(std::string(e.u.chat.text), std::string(127, 'c'));
}

}  // namespace
}  // namespace Rollback
