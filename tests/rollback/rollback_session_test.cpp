/*
 * Checks that RollbackSession passes calls to whichever back end is active, replaces that back end
 * on a new start, and answers by itself when there is none. A probe with fixed return values makes
 * the forwarding visible. The last test starts the peer-to-peer and spectator back ends, which
 * stay unconnected, and looks at the results they give in that state.
 */
#include "runtime/rollback/glue/rollback_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_game.h"

namespace Rollback {
namespace {

// A back end that counts its polls and reports its deletion.
class SessionProbeBackend : public Backend {
 public:
  explicit SessionProbeBackend(bool* deleted) : deleted_(deleted) {}
  ~SessionProbeBackend() override { *deleted_ = true; }
  // The 42 here, like handle 7 and frame 12 below, is an arbitrary mark: seeing it in a test shows
  // that the call reached the probe.
  int32_t Poll() override { return 42; }
  int32_t AddPlayer(const BackendPlayer&, int32_t* handle) override {
    *handle = 7;
    return kResultOk;
  }
  int32_t AddLocalInput(int32_t, const uint8_t*, int32_t) override { return kResultOk; }
  int32_t SyncInput(uint8_t*, int32_t, int32_t*) override { return kResultOk; }
  int32_t AdvanceFrame() override { return kResultOk; }
  int32_t GetConfirmedFrame() override { return 12; }
  void GetSessionStats(SessionStats* stats) override { stats->frameRate = 60; }

 private:
  // Points at a flag in the test and is written from the destructor, so the flag must still exist
  // when the session drops the probe.
  bool* deleted_;
};

TEST(RollbackSessionHandle, WithoutABackEndEveryOperationAnswersAtOnce) {
  RollbackSession session;
  int32_t handle = -1;
  uint8_t bytes[2] = {};
  // This call returns a frame number, so -1 stands for none; the others below return a result
  // code.
  EXPECT_EQ(session.GetConfirmedFrame(), -1);
  EXPECT_EQ(session.AddPlayer(BackendPlayer{}, &handle), kResultNoSession);
  EXPECT_EQ(session.AddLocalInput(0, bytes, 2), kResultNoSession);
  EXPECT_EQ(session.SyncOnFrame(1), kResultNoSession);
  EXPECT_EQ(session.IdleAndPoll(), kResultNoSession);
  EXPECT_EQ(session.Close(), kResultNoSession);
}

TEST(RollbackSessionHandle, ForwardsToTheActiveBackEndAndReplacesIt) {
  RollbackSession session;
  bool firstDeleted = false, secondDeleted = false;
  session.Start(std::make_unique<SessionProbeBackend>(&firstDeleted));
  int32_t handle = -1;
  EXPECT_EQ(session.AddPlayer(BackendPlayer{}, &handle), kResultOk);
  EXPECT_EQ(handle, 7);
  EXPECT_EQ(session.GetConfirmedFrame(), 12);
  session.Stats().handleOwned[0] = 300;  // the listener's own fields survive the refresh
  // Polling also refreshes the stats. The probe fills in only frameRate, so the 300 set above must
  // not be cleared on the way.
  EXPECT_EQ(session.IdleAndPoll(), 42);
  EXPECT_EQ(session.Stats().frameRate, 60);
  EXPECT_EQ(session.Stats().handleOwned[0], 300);
  EXPECT_EQ(session.SetFrameDelay(2), kResultUnsupported);  // the probe offers no delay
  session.Start(std::make_unique<SessionProbeBackend>(&secondDeleted));
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);
  rollback_test::TestGame game;
  // Starting a built-in session replaces the active back end just as Start does, so the second
  // probe is deleted here.
  EXPECT_EQ(session.StartSyncTest(&game, "test", 2, 1, false, false), kResultOk);
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(session.Close(), kResultOk);
  EXPECT_FALSE(session.HasBackend());
}

TEST(RollbackSessionHandle, MachinesToMachinesSessionsTakeTheirSettings) {
  RollbackSession session;
  rollback_test::TestGame game;
  PeerToPeerSettings p2p;
  p2p.relayHost = "127.0.0.1";
  p2p.relayPort = 9;
  p2p.relayTag = 3;
  // The user token goes to the new back end at once: its result is the start's.
  testing::internal::CaptureStdout();
  EXPECT_EQ(session.StartPeerToPeer(&game, p2p, "no token"), kResultBadToken);
  testing::internal::GetCapturedStdout();
  // A refused token is reported but leaves the new back end in place; the next start replaces it.
  EXPECT_TRUE(session.HasBackend());
  EXPECT_EQ(session.StartPeerToPeer(&game, p2p, "00112233-4455-6677-8899-aabbccddeeff"), kResultOk);
  uint8_t input = 1;
  EXPECT_EQ(session.AddLocalInput(0, &input, 1), kResultSynchronizing);  // no room yet
  SpectatorSettings watch;
  watch.hostAddress = "127.0.0.1";
  watch.hostPort = 9;
  EXPECT_EQ(session.StartSpectator(&game, watch), kResultOk);
  EXPECT_EQ(session.GetConfirmedFrame(), -1);
  EXPECT_EQ(session.SetFrameDelay(2), kResultUnsupported);
  uint8_t frame[2] = {};
  int32_t flags = 0;
  EXPECT_EQ(session.SyncInput(frame, 2, &flags), kResultSynchronizing);
}

}  // namespace
}  // namespace Rollback
