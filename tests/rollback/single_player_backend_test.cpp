/*
 * Drives the back end for one local player directly, with a TestGame that records the events it
 * receives. Polling moves the session from waiting to running, subject to a manual start or to
 * preferences that must come first. Once it runs, the inputs of a frame are gathered, read with
 * SyncInput and dropped by AdvanceFrame.
 */
#include "runtime/rollback/lib/single_player_backend.h"

#include <gtest/gtest.h>

#include "test_game.h"

namespace Rollback {
namespace {

// With manual start on, polling alone raises nothing. After StartGame the next poll reports
// running, and a second poll does not report it again.
TEST(RollbackSinglePlayerBackend, ManualStartWaitsForStartGame) {
  rollback_test::TestGame game;
  SinglePlayerBackend backend(&game, true, false);
  backend.Poll();
  EXPECT_TRUE(game.events.empty());
  EXPECT_EQ(backend.StartGame(), kResultOk);
  backend.Poll();
  backend.Poll();
  ASSERT_EQ(game.events.size(), 1u);
  EXPECT_EQ(game.events[0].code, kEventRunning);
}

TEST(RollbackSinglePlayerBackend, PreferencesGateTheStart) {
  rollback_test::TestGame game;
  SinglePlayerBackend backend(&game, false, true);
  // Refused because the preferences are required and have not been given yet.
  EXPECT_EQ(backend.StartGame(), kResultInvalidRequest);
  uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(backend.SetPlayerPrefs(data, 4), kResultOk);
  ASSERT_EQ(game.events.size(), 1u);
  EXPECT_EQ(game.events[0].code, kEventPreferences);
  EXPECT_EQ(game.events[0].u.prefs.data[3], 4);
  EXPECT_EQ(backend.StartGame(), kResultOk);
  backend.Poll();
  // Once the session runs, preferences are no longer accepted.
  EXPECT_EQ(backend.SetPlayerPrefs(data, 4), kResultInvalidRequest);

  // A session that was not set up to need preferences refuses them even before it starts.
  SinglePlayerBackend plain(&game, false, false);
  EXPECT_EQ(plain.SetPlayerPrefs(data, 4), kResultInvalidRequest);
}

TEST(RollbackSinglePlayerBackend, InputsOfAFrameCombineAndClear) {
  rollback_test::TestGame game;
  SinglePlayerBackend backend(&game, false, false);
  uint8_t one = 0x01, four = 0x04;
  // Input is refused until the first poll has started the session.
  EXPECT_EQ(backend.AddLocalInput(0, &one, 1), kResultSynchronizing);
  backend.Poll();
  EXPECT_EQ(backend.GetConfirmedFrame(), -1);
  backend.AddLocalInput(0, &one, 1);
  // Both inputs belong to the same frame and are merged bit by bit: 0x01 and 0x04 give 0x05.
  backend.AddLocalInput(0, &four, 1);
  uint8_t buffer[40];
  // Filled with a nonzero pattern, so the zero at the end proves SyncInput clears the rest of the
  // buffer.
  memset(buffer, 0xEE, sizeof buffer);
  int32_t flags = -1;
  backend.SyncInput(buffer, sizeof buffer, &flags);
  EXPECT_EQ(buffer[0], 0x05);
  EXPECT_EQ(buffer[39], 0);  // beyond the 30 bytes of input
  EXPECT_EQ(flags, 0);
  backend.AdvanceFrame();
  backend.SyncInput(buffer, 1, &flags);
  // AdvanceFrame dropped the combined input, and the confirmed frame moved from -1 to 0.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(backend.GetConfirmedFrame(), 0);
}

TEST(RollbackSinglePlayerBackend, OnlyPlayerOneAndUnsupportedSlots) {
  rollback_test::TestGame game;
  SinglePlayerBackend backend(&game, false, false);
  struct Case {
    int32_t number, result;
  } cases[] = {{0, kResultBadPlayer}, {1, kResultOk}, {2, kResultBadPlayer}};
  for (const Case& c : cases) {
    BackendPlayer player;
    player.playerNumber = c.number;
    int32_t handle = -1;
    EXPECT_EQ(backend.AddPlayer(player, &handle), c.result) << c.number;
  }
  uint8_t data = 0;
  for (int32_t code : {backend.SetFrameDelay(1), backend.SetDisconnectTimeout(1), backend.SetDisconnectNotifyStart(1),
                       backend.SetIntOption(0, 0), backend.UseRandomInput(true), backend.SetPlayerPrefsFor(&data, 1, 0),
                       backend.SetUserToken("t"), backend.SetExtraNetworkLatency(1)}) {
    EXPECT_EQ(code, kResultUnsupported);
  }
  // No poll was made, so an event here could only have come from one of the calls above.
  EXPECT_TRUE(game.events.empty());
}

}  // namespace
}  // namespace Rollback
