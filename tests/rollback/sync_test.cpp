/*
 * Runs a small deterministic game straight on a Sync and checks that rolling back and re-running
 * frames ends in the states a run without mistakes would have reached. The game is also the
 * listener, so Sync calls back into it to save, load and advance. A frame is played by adding the
 * local input, reading everyone's inputs, stepping the game and then incrementing the frame count.
 * Late inputs go in through AddRemoteInput, and CheckSimulation then repairs what was predicted
 * wrongly. Several tests set or read Sync's own fields to reach a situation without playing up to
 * it.
 */
#include "runtime/rollback/lib/sync.h"

#include <gtest/gtest.h>

#include "runtime/rollback/lib/checksum.h"
#include "test_game.h"

namespace Rollback {
namespace {

// The test game driven by a Sync directly, as a back end would.
class SyncedGame : public rollback_test::TestGame {
 public:
  Sync sync{connect};
  ConnectStatus connect[kMaxPlayers];
  PlayerMask active;

  explicit SyncedGame(int32_t players) {
    numPlayers = players;
    active.assign(static_cast<size_t>(players), true);
    SyncConfig config{this, 8, players, 1};
    sync.Init(config);
  }
  // Plays the current frame. Step has to come before IncrementFrame, because the state saved there
  // is the one at the start of the next frame; the other way round, each saved state would be one
  // step behind its frame number.
  void Simulate() {
    uint8_t inputs[kMaxPlayers] = {};
    sync.SynchronizeInputs(inputs, sizeof inputs);
    Step(inputs);
    sync.IncrementFrame();
  }
  // Sync calls this for frames it re-runs, while the tests call Simulate for first runs, so
  // advanceCalls counts re-runs alone. It also replaces the base version, which goes through a
  // backend pointer that is null here.
  bool AdvanceFrame() override {
    advanceCalls++;
    Simulate();
    return true;
  }
};

// Local inputs are passed with the default frame 0 whatever frame is being played; remote ones
// must carry their own frame number.
GameInput Bits(uint8_t bits, int32_t generation = 0, int32_t frame = 0) {
  GameInput input;
  input.Init(&bits, 1);
  input.generation = generation;
  input.frame = frame;
  return input;
}

uint8_t LocalInput(int32_t f) { return static_cast<uint8_t>(f % 3 == 0 ? 1 : 0); }
// Gives 0, 2, 0, 3, 1, 3, 2 from frame 0 on. f * 7 / 3 grows by 2 or 3 a frame, so neighbouring
// values always differ modulo 4 and a prediction that repeats the last input is soon wrong.
uint8_t RemoteInput(int32_t f) { return static_cast<uint8_t>((f * 7 / 3) % 4); }

TEST(RollbackSync, LateRemoteInputsRollBackToTheSameStatesAsAFullyKnownRun) {
  constexpr int32_t kFrames = 60;
  // Reference: every input known in advance.
  rollback_test::TestGame reference;
  std::vector<uint32_t> expected;
  // Hashes the raw bytes, which works because GameState has only four-byte fields and so no
  // padding that could differ between equal states.
  auto checksum = [](const rollback_test::GameState& s) {
    return Fletcher32(reinterpret_cast<const uint8_t*>(&s), sizeof s);
  };
  // expected[f] is the state at the start of frame f, so the initial state goes in first and the
  // vector ends with kFrames + 1 entries.
  expected.push_back(checksum(reference.state));
  for (int32_t f = 0; f < kFrames; f++) {
    uint8_t inputs[2] = {LocalInput(f), RemoteInput(f)};
    reference.Step(inputs);
    expected.push_back(checksum(reference.state));
  }

  // Session: the remote inputs arrive in batches 5 frames late.
  SyncedGame game(2);
  // The first remote frame not delivered yet; at f = 10 the loop below sends frames 5 to 9 and
  // leaves it at 10.
  int32_t nextRemote = 0;
  for (int32_t f = 0; f < kFrames; f++) {
    if (f % 5 == 0) {
      for (; nextRemote < f; nextRemote++) game.sync.AddRemoteInput(1, Bits(RemoteInput(nextRemote), 0, nextRemote));
      game.sync.CheckSimulation();
      // A rollback has to end on the frame it began on, or the local input added next would belong
      // to another frame.
      ASSERT_EQ(game.sync._framecount, f);
    }
    // Must be accepted every time: at most 5 frames are unconfirmed here, which stays inside the
    // prediction window of 8.
    ASSERT_EQ(game.sync.AddLocalInput(0, Bits(LocalInput(f)), game.active, nullptr), 0) << f;
    game.Simulate();
  }
  // The last batch in the loop came at f = 55 and ended with frame 54, so frames 55 to 59 are
  // still owed.
  for (; nextRemote < kFrames; nextRemote++) game.sync.AddRemoteInput(1, Bits(RemoteInput(nextRemote), 0, nextRemote));
  game.sync.CheckSimulation();

  EXPECT_GT(game.sync._rolled_back_frames, 0);
  EXPECT_EQ(game.advanceCalls, game.sync._rolled_back_frames);
  EXPECT_EQ(game.sync._framecount, kFrames);
  EXPECT_EQ(checksum(game.state), expected[kFrames]);
  // The newest kSavedFrames states are still held, and the corrected ones must have replaced those
  // saved from predictions.
  for (int32_t f = kFrames - kSavedFrames + 1; f <= kFrames; f++) {
    uint32_t got = 0;
    ASSERT_TRUE(game.sync.GetChecksum(f, &got)) << f;
    EXPECT_EQ(got, expected[f]) << "frame " << f;
  }
  // This frame is one older than the oldest state kept, so the lookup fails.
  EXPECT_FALSE(game.sync.GetChecksum(kFrames - kSavedFrames, nullptr));
  EXPECT_FALSE(game.sync.GetChecksum(-1, nullptr));
}

// The local player is either of the two: nothing heard from the other (-1)
// holds it at the barrier too, whether that player comes first or second.
TEST(RollbackSync, LocalInputStopsAtThePredictionBarrier) {
  struct Case {
    // Result 4 is the refusal. At frame 20 a gap of 8 (20 - 12) is refused and 7 (20 - 13) passes,
    // yet frame 7 with nothing heard passes too: the frame number itself must also have reached 8.
    int32_t local, frame, remoteConfirmed, result;
  } cases[] = {{0, 7, -1, 0}, {0, 20, 12, 4}, {0, 20, 13, 0}, {0, 8, -1, 4},
               {1, 7, -1, 0}, {1, 20, 12, 4}, {1, 20, 13, 0}, {1, 8, -1, 4}};
  for (const Case& c : cases) {
    SyncedGame game(2);
    const int32_t remote = 1 - c.local;
    // Confirms the local player's own earlier frames, so that the remote player alone decides the
    // outcome.
    for (int32_t f = 0; f < c.frame; f++) game.sync.AddRemoteInput(c.local, Bits(0, 0, f));
    for (int32_t f = 0; f <= c.remoteConfirmed; f++) game.sync.AddRemoteInput(remote, Bits(0, 0, f));
    game.sync.SetFrameCount(c.frame);
    std::vector<GameInput> stored;
    EXPECT_EQ(game.sync.AddLocalInput(c.local, Bits(1), game.active, &stored), c.result)
        << c.local << ": " << c.frame << "/" << c.remoteConfirmed;
    EXPECT_EQ(stored.size(), c.result == 0 ? 1u : 0u);
    EXPECT_EQ(game.sync._rejected_inputs, c.result == 0 ? 0 : 1);
  }
}

TEST(RollbackSync, SeekFrameIsTheEarliestOfTheWrongFramesAndTheRerunFrame) {
  struct Case {
    int32_t wrong0, wrong1, rerun, seek;
    bool consistent;
  } cases[] = {{15, 12, 14, 12, false}, {15, -1, 14, 14, false}, {-1, -1, 9, 9, false}, {-1, -1, -1, 0, true}};
  for (const Case& c : cases) {
    SyncedGame game(2);
    // Both players predicted up to frame 15, then confirmed with a mismatch at
    // their wrong frame, the way late inputs make prediction mistakes.
    for (int32_t player = 0; player < 2; player++) game.sync.AddRemoteInput(player, Bits(0, 0, 0));
    for (int32_t f = 1; f <= 15; f++) {
      game.sync.SetFrameCount(f);
      uint8_t buffer[kMaxPlayers];
      // Reading the inputs makes Sync predict them for this frame; without a recorded prediction,
      // the later inputs would have nothing to contradict.
      game.sync.SynchronizeInputs(buffer, sizeof buffer);
    }
    for (int32_t player = 0; player < 2; player++) {
      int32_t wrong = player == 0 ? c.wrong0 : c.wrong1;
      // The prediction was 0 throughout, so only the 1 at the wrong frame is a mistake; -1 matches
      // no frame and leaves the player without one.
      for (int32_t f = 1; f <= 15; f++) game.sync.AddRemoteInput(player, Bits(f == wrong ? 1 : 0, 0, f));
    }
    game.sync._rerun_frame = c.rerun;
    int32_t seek = 0;
    EXPECT_EQ(game.sync.CheckSimulationConsistency(&seek), c.consistent);
    EXPECT_EQ(seek, c.seek);
    // The request is used up even when an earlier wrong frame wins, as in the first case, where 12
    // comes before 14.
    EXPECT_EQ(game.sync._rerun_frame, -1);
  }
}

TEST(RollbackSync, RollbackFromThirtyToTwentyFiveRerunsFiveFrames) {
  SyncedGame game(1);
  for (int32_t f = 0; f < 30; f++) {
    game.sync.AddLocalInput(0, Bits(LocalInput(f)), game.active, nullptr);
    game.Simulate();
  }
  rollback_test::GameState at30 = game.state;
  // Loads the state of frame 25 once and re-runs frames 25 to 29, with the inputs already stored.
  game.sync.AdjustSimulation(25);
  EXPECT_EQ(game.advanceCalls, 5);
  EXPECT_EQ(game.loads, 1);
  EXPECT_EQ(game.sync._framecount, 30);
  EXPECT_EQ(game.sync._rolled_back_frames, 5);
  EXPECT_FALSE(game.sync._in_rollback);
  EXPECT_EQ(memcmp(&game.state, &at30, sizeof at30), 0);
}

TEST(RollbackSync, AFrameSavedWithoutAStateIsNotLoadedAndTheGameGoesOn) {
  // The listener delivers no state for frame 25 (writing it raised an error
  // that the game swallowed): rolling back to it re-runs from where the game is.
  struct NoState : SyncedGame {
    NoState() : SyncedGame(1) {}
    bool SaveGameState(uint8_t** out, int32_t* length, uint8_t** ids, int32_t* idsSize) override {
      // The count already names the frame being saved, so just the state of frame 25 is withheld.
      if (sync._framecount != 25) return SyncedGame::SaveGameState(out, length, ids, idsSize);
      *out = *ids = nullptr;
      *length = *idsSize = 0;
      return false;
    }
  } game;
  for (int32_t f = 0; f < 30; f++) {
    game.sync.AddLocalInput(0, Bits(LocalInput(f)), game.active, nullptr);
    game.Simulate();
  }
  game.sync.AdjustSimulation(25);
  EXPECT_EQ(game.loads, 0);
  // The game state is not compared: the five re-runs start from frame 30's state, which takes
  // state.frame to 35 while Sync is back at 30.
  EXPECT_EQ(game.advanceCalls, 5);
  EXPECT_EQ(game.sync._framecount, 30);
  EXPECT_FALSE(game.sync._in_rollback);
}

TEST(RollbackSync, SyncOnFrameStartsANewGenerationOnlyWhenEveryoneIsConfirmed) {
  for (int32_t confirmed : {40, 39}) {
    SyncedGame game(1);
    for (int32_t f = 0; f <= confirmed; f++) game.sync.AddRemoteInput(0, Bits(0, 0, f));
    for (int32_t f = 0; f < 40; f++) game.Simulate();
    ASSERT_EQ(game.sync._framecount, 40);
    bool ok = game.sync.SyncOnFrame(true, game.active);
    if (confirmed == 40) {
      EXPECT_TRUE(ok);
      // The new generation is the current frame plus one, 40 + 1.
      EXPECT_EQ(game.sync._generation, 41);
      EXPECT_EQ(game.sync.GetLastConfirmedFrame(), 40);
      // Old-generation inputs are dropped, new ones queued.
      game.sync.AddRemoteInput(0, Bits(1, 10, 41));
      EXPECT_EQ(game.sync.GetMinConfirmedFrame(game.active), 40);
      game.sync.AddRemoteInput(0, Bits(1, 41, 41));
      EXPECT_EQ(game.sync.GetMinConfirmedFrame(game.active), 41);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(game.sync._generation, 0);
      // With frame 39 the last one confirmed, the synchronisation is put off and frame 40 is
      // marked to be run again.
      EXPECT_EQ(game.sync._rerun_frame, 40);
      int32_t loadsBefore = game.loads;
      game.sync.CheckSimulation();  // re-runs frame 40
      EXPECT_EQ(game.loads, loadsBefore + 1);
      EXPECT_EQ(game.sync._rerun_frame, -1);
    }
  }
}

TEST(RollbackSync, ReceivedStateIsStoredWithItsChecksumAndLoaded) {
  SyncedGame game(1);
  for (int32_t f = 0; f < 5; f++) game.Simulate();
  rollback_test::TestGame expected;
  expected.state.frame = 3;
  expected.state.score = 77;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&expected.state);
  // Takes the place of the game's own state for frame 3, under generation 2.
  uint32_t sum = game.sync.StoreReceivedState(2, 3, bytes, sizeof expected.state);
  EXPECT_EQ(sum, Fletcher32(bytes, sizeof expected.state));
  EXPECT_EQ(game.sync.GetSavedState(3).generation, 2);
  game.sync.AdjustSimulation(3);
  EXPECT_EQ(game.sync._framecount, 5);
  uint8_t none[kMaxPlayers] = {};
  expected.numPlayers = 1;
  // Going back from frame 5 to the received frame 3 re-runs frames 3 and 4, hence two steps, with
  // zero inputs as none were added.
  expected.Step(none);
  expected.Step(none);
  EXPECT_EQ(memcmp(&game.state, &expected.state, sizeof expected.state), 0);
}

TEST(RollbackSync, EveryStateBufferIsGivenBack) {
  rollback_test::TestGame listener;
  {
    Sync sync(nullptr);
    sync.Init(SyncConfig{&listener, 8, 0, 0});
    for (int32_t f = 0; f < 40; f++) sync.IncrementFrame();
    EXPECT_EQ(listener.liveBuffers, kSavedFrames);
  }
  EXPECT_EQ(listener.liveBuffers, 0);
}

}  // namespace
}  // namespace Rollback
