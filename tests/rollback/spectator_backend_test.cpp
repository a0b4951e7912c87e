// The spectator back end watching a host endpoint of the test's own over
// loopback: nothing before the handshake, frames handed out in order as they
// arrive, and a frame lost to the 64-slot ring.
#include "runtime/rollback/lib/spectator_backend.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/rollback/lib/support.h"
#include "test_game.h"

namespace Rollback {
namespace {

int32_t g_spectatorNow = 1000;
int32_t SpectatorClock() { return g_spectatorNow; }

// The host's side: one endpoint that pushes every player's input of a frame.
struct Host : Udp::Callbacks {
  PollSinks sinks;
  Udp udp;
  UdpProtocol endpoint;
  Host() { udp.Init(0, &sinks, this); }
  void OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) override {
    if (endpoint.HandlesMsg(from, msg, length)) endpoint.OnMsg(msg, length);
  }
  void OnRelayMsg(const sockaddr_in&, const UdpRelayMsg&, int32_t) override {}
  void Push(int32_t frame, uint8_t value) {
    GameInput input;
    const uint8_t bytes[6] = {value, 2, 3, 4, 5, uint8_t(value + 1)};
    input.Init(bytes, 6);
    input.generation = 0;
    input.frame = frame;
    endpoint.SendInput(input);
  }
};

class SpectatorBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_spectatorNow = 1000;
    SetClockForTesting(SpectatorClock);
    spectator = std::make_unique<SpectatorBackend>(&game, 0, 2, 3, "127.0.0.1", host.udp.BoundPort());
    game.backend = spectator.get();
    host.endpoint._send_latency = host.endpoint._oop_percent = 0;
    host.endpoint.Init(&host.udp, &host.sinks, 1000, htonl(INADDR_LOOPBACK), spectator->LocalPort(), nullptr,
                       nullptr, 0);
    host.endpoint.Synchronize();
  }
  void TearDown() override { SetClockForTesting(nullptr); }
  void Pump(int ms) {
    for (int i = 0; i < ms; i++) {
      g_spectatorNow++;
      host.sinks.Service();
      spectator->Poll();
    }
  }

  Host host;
  rollback_test::TestGame game;
  std::unique_ptr<SpectatorBackend> spectator;
};

TEST_F(SpectatorBackendTest, FramesAreHandedOutInOrderOnceTheyArrive) {
  uint8_t frame[6] = {};
  int32_t flags = -1;
  EXPECT_EQ(spectator->SyncInput(frame, 6, &flags), kResultSynchronizing);
  Pump(100);
  ASSERT_TRUE(host.endpoint.IsRunning());
  ASSERT_FALSE(game.events.empty());
  EXPECT_EQ(game.events.back().code, kEventRunning);
  EXPECT_EQ(game.events[game.events.size() - 2].code, kEventSynchronized);

  host.Push(0, 10);
  host.Push(1, 11);
  Pump(10);
  for (uint8_t expected : {10, 11}) {
    ASSERT_EQ(spectator->SyncInput(frame, 6, &flags), kResultOk);
    EXPECT_EQ(frame[0], expected);
    EXPECT_EQ(frame[5], expected + 1);  // both players' three bytes
    EXPECT_EQ(flags, 0);
    spectator->AdvanceFrame();
  }
  EXPECT_EQ(spectator->SyncInput(frame, 6, &flags), kResultPredictionBarrier);  // frame 2 not here yet
  host.Push(2, 12);
  Pump(10);
  EXPECT_EQ(spectator->SyncInput(frame, 6, &flags), kResultOk);
  EXPECT_EQ(frame[0], 12);
  // The spectator acknowledged what it got: the host keeps nothing pending.
  EXPECT_TRUE(host.endpoint._pending_output.empty());
}

TEST_F(SpectatorBackendTest, AFrameOverwrittenInTheRingIsLost) {
  Pump(100);
  ASSERT_TRUE(host.endpoint.IsRunning());
  for (int32_t f = 0; f < 6; f++) host.Push(f, uint8_t(f));
  Pump(10);
  uint8_t frame[6] = {};
  int32_t flags = 0;
  for (int32_t f = 0; f < 6; f++) ASSERT_EQ(spectator->SyncInput(frame, 6, &flags), kResultOk) << f;
  for (int32_t f = 6; f <= 70; f++) host.Push(f, uint8_t(f));
  Pump(10);
  EXPECT_EQ(spectator->SyncInput(frame, 6, &flags), kResultFailure);  // slot 6 holds frame 70
  EXPECT_EQ(spectator->AddLocalInput(0, frame, 1), kResultOk);        // ignored
  EXPECT_EQ(spectator->AddPlayer(BackendPlayer{}, nullptr), kResultUnsupported);
  EXPECT_EQ(spectator->DisconnectPlayer(0), kResultUnsupported);
}

}  // namespace
}  // namespace Rollback
