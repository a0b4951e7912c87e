// The peer-to-peer back end with real relay traffic in one process
// (relay_network.h): joining a room, the start, the frames confirmed under
// loss with the same game on every side, a vanished player, a late joiner in
// the freed seat, spectators, and the settings and figures the engine reads.
#include "runtime/rollback/lib/peer2peer_backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "relay_network.h"
#include "runtime/rollback/lib/network/udp_msg.h"
#include "runtime/rollback/lib/network/udp_relay_msg.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {
namespace {

using rollbacktest::NetPlayer;
using rollbacktest::RelayNetwork;

relay::RelayOptions Options(int loss = 0) {
  relay::RelayOptions options;
  options.loss_percent = loss;
  options.idle_ms = 1500;
  options.join_margin = 60;
  return options;
}

// A survivor and a leaver play to frame 30, the leaver vanishes, and after
// silentMs a third machine asks for the freed seat: returned once the relay
// has placed it.
struct FreedSeat {
  NetPlayer& survivor;
  NetPlayer& joiner;
};
FreedSeat JoinAFreedSeat(RelayNetwork& net, uint32_t seed, int32_t timeoutMs, int silentMs) {
  auto& survivor = net.Add(2, seed);
  auto& leaver = net.Add(2, seed + 1);
  survivor.backend->SetDisconnectTimeout(timeoutMs);
  EXPECT_TRUE(net.RunUntilFrame(30, 30000));
  leaver.alive = false;
  net.Run(silentMs);
  auto& joiner = net.Add(2, seed + 2);
  for (int ms = 0; ms < 5000 && net.relay.log.find("joins at frame") == std::string::npos; ms++) net.Run(1);
  return {survivor, joiner};
}

TEST(Peer2PeerBackend, NothingRunsBeforeTheRelayHasSeatedThePlayer) {
  RelayNetwork net;
  net.relay.blackhole = true;
  auto& p = net.Add(2, 1);
  net.Run(500);
  const uint8_t input = 1;
  EXPECT_EQ(p.backend->AddLocalInput(0, &input, 1), kResultSynchronizing);
  EXPECT_EQ(p.backend->NumPlayers(), 0);
  EXPECT_TRUE(p.game.events.empty());
}

TEST(Peer2PeerBackend, TheSecondPlayerIsSeatedSecondWithAFiveFrameDelay) {
  RelayNetwork net;
  auto& first = net.Add(2, 1);
  net.Run(200);
  auto& second = net.Add(2, 2);
  // The first player's request to the empty seat is answered on its retry.
  net.Run(2500);
  EXPECT_EQ(first.backend->LocalPlayer(), 0);
  EXPECT_EQ(second.backend->LocalPlayer(), 1);
  EXPECT_EQ(second.backend->SyncState().GetFrameDelay(1), 5);
  ASSERT_TRUE(second.game.HasEvent(kEventPlayerAssigned));
  for (const auto& e : second.game.events) {
    if (e.code != kEventPlayerAssigned) continue;
    EXPECT_EQ(e.u.assigned.localPlayer, 1);
    EXPECT_EQ(e.u.assigned.numPlayers, 2);
    EXPECT_EQ(e.u.assigned.joinFrame, -1);
  }
  EXPECT_TRUE(first.game.HasEvent(kEventRunning));
  EXPECT_TRUE(second.game.HasEvent(kEventRunning));
}

TEST(Peer2PeerBackend, TwoPlayersUnderLossConfirmTheSameFrames) {
  RelayNetwork net(Options(20));
  auto& a = net.Add(2, 11);
  auto& b = net.Add(2, 12);
  ASSERT_TRUE(net.RunUntilFrame(240, 60000));
  net.Run(500);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(a, b, &mismatches), 200);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(net.relay.core().ChecksumMismatches(), 0) << net.relay.log;
  // Wrong predictions were rolled back, and both sides saw the other's inputs.
  EXPECT_GT(a.backend->SyncState()._rolled_back_frames + b.backend->SyncState()._rolled_back_frames, 0);
}

TEST(Peer2PeerBackend, FourPlayersConfirmTheSameFrames) {
  RelayNetwork net(Options(10));
  for (uint32_t i = 0; i < 4; i++) net.Add(4, 20 + i);
  ASSERT_TRUE(net.RunUntilFrame(150, 60000));
  net.Run(500);
  for (size_t i = 1; i < 4; i++) {
    int mismatches = 0;
    EXPECT_GE(RelayNetwork::Common(*net.players[0], *net.players[i], &mismatches), 100) << i;
    EXPECT_EQ(mismatches, 0) << i;
  }
}

// The first player's machine stalls as the game starts, before any of its
// inputs went out: the second, hearing nothing from it, waits at the
// prediction barrier instead of running on past the states it keeps (the
// rollback to frame 0 once the inputs came would find that state gone).
TEST(Peer2PeerBackend, TheSecondPlayerWaitsForTheFirstPlayersFirstInputs) {
  RelayNetwork net(Options());
  auto& first = net.Add(2, 41);
  net.Run(200);
  auto& second = net.Add(2, 42);
  for (int ms = 0; ms < 10000 && !first.game.HasEvent(kEventRunning); ms++) net.Run(1);
  ASSERT_EQ(first.Frame(), 0);
  first.alive = false;
  net.Run(1500);
  ASSERT_TRUE(second.game.HasEvent(kEventRunning));
  EXPECT_LE(second.Frame(), 8);
  first.alive = true;
  ASSERT_TRUE(net.RunUntilFrame(120, 30000));
  net.Run(500);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(first, second, &mismatches), 80);
  EXPECT_EQ(mismatches, 0);
}

// The frame the relay placed a late joiner at (-1 before it was placed).
int32_t JoinFrameOf(const NetPlayer& joiner) {
  int32_t frame = -1;
  for (const auto& e : joiner.game.events) {
    if (e.code == kEventPlayerAssigned) frame = e.u.assigned.joinFrame;
  }
  return frame;
}

TEST(Peer2PeerBackend, AVanishedPlayerIsDisconnectedAndALateJoinerTakesTheSeat) {
  RelayNetwork net(Options(5));
  auto& survivor = net.Add(2, 31);
  auto& leaver = net.Add(2, 32);
  survivor.backend->SetDisconnectTimeout(800);
  survivor.backend->SetDisconnectNotifyStart(300);
  ASSERT_TRUE(net.RunUntilFrame(60, 30000));
  leaver.alive = false;
  net.Run(2500);
  EXPECT_TRUE(survivor.game.HasEvent(kEventInterrupted));
  EXPECT_TRUE(survivor.game.HasEvent(kEventDisconnected));
  EXPECT_TRUE(survivor.backend->Status(1).disconnected);
  EXPECT_NE(net.relay.log.find("dropped (silent"), std::string::npos) << net.relay.log;

  auto& joiner = net.Add(2, 33);
  ASSERT_TRUE(net.RunUntilFrame(survivor.Frame() + 240, 60000)) << net.relay.log;
  int32_t joinFrame = -1;
  for (const auto& e : joiner.game.events) {
    if (e.code == kEventPlayerAssigned) joinFrame = e.u.assigned.joinFrame;
  }
  ASSERT_GT(joinFrame, 60);
  EXPECT_EQ(joiner.backend->LocalPlayer(), 1);
  EXPECT_TRUE(joiner.game.HasEvent(kEventRunning));
  bool joined = false;
  for (const auto& e : survivor.game.events) {
    joined = joined || (e.code == kEventPlayerJoined && e.u.joined.player == 1 && e.u.joined.frame == joinFrame);
  }
  EXPECT_TRUE(joined);
  EXPECT_FALSE(survivor.backend->Status(1).disconnected);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(survivor, joiner, &mismatches, joinFrame), 150);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(net.relay.core().ChecksumMismatches(), 0) << net.relay.log;
}

TEST(Peer2PeerBackend, ALateJoinerThatNeverSynchronisesDoesNotHoldTheGame) {
  RelayNetwork net(Options());
  auto [survivor, joiner] = JoinAFreedSeat(net, 71, 800, 2500);
  joiner.alive = false;  // gone before it answered a single sync request
  const int32_t frame = survivor.Frame();
  net.Run(9000);
  EXPECT_TRUE(survivor.backend->Status(1).disconnected);
  EXPECT_FALSE(survivor.backend->Synchronizing());
  EXPECT_GT(survivor.Frame(), frame + 60);
}

// The survivor's answers to the joiner's sync requests are lost until the
// joiner has applied the state it was handed, so it waits with that state a
// while, and its game steps meanwhile: it must still play the survivor's game
// from the join on.
TEST(Peer2PeerBackend, ALateJoinerWhoseStateCameBeforeItsPeersAnswersStartsFromThatState) {
  RelayNetwork net(Options());
  net.relay.lose = [&net](const relay::Address& to, const uint8_t* bytes, int32_t count) {
    if (net.players.size() < 3) return false;
    const NetPlayer& joiner = *net.players[2];
    // A peer datagram's kind is its tenth byte.
    return to.port == joiner.backend->LocalPort() && joiner.game.loads == 0 && count > 9 &&
           bytes[9] == UdpMsg::SyncReply;
  };
  auto [survivor, joiner] = JoinAFreedSeat(net, 91, 800, 2500);
  // The joiner's inputs start only once it runs, seconds after the survivor ran on.
  survivor.backend->SetDisconnectTimeout(8000);
  joiner.stepsWhileWaiting = true;
  ASSERT_TRUE(net.RunUntilFrame(survivor.Frame() + 240, 60000)) << net.relay.log;
  ASSERT_TRUE(joiner.game.HasEvent(kEventRunning));
  EXPECT_GT(joiner.steppedWithState, 0);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(survivor, joiner, &mismatches, JoinFrameOf(joiner)), 150);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(net.relay.core().ChecksumMismatches(), 0) << net.relay.log;
}

// Given up on while the relay still holds its seat, a joiner that comes back
// must not be sent the state of its join frame: it would start a game of its
// own that nobody else plays.
TEST(Peer2PeerBackend, AJoinerGivenUpOnIsSentNoState) {
  relay::RelayOptions options = Options();
  options.idle_ms = 8000;
  RelayNetwork net(options);
  auto [survivor, joiner] = JoinAFreedSeat(net, 77, 800, 9000);
  joiner.alive = false;
  net.Run(7000);  // beyond 800 + 3 x 2000 ms, within the relay's idle time
  ASSERT_TRUE(survivor.backend->Status(1).disconnected);
  joiner.alive = true;
  net.Run(5000);
  EXPECT_EQ(net.relay.log.find("passed to player"), std::string::npos) << net.relay.log;
  EXPECT_FALSE(joiner.game.HasEvent(kEventRunning));
  EXPECT_TRUE(survivor.backend->Status(1).disconnected);
}

// The state a joiner is handed does not decompress: it asks for it again and
// plays on with the next one.
TEST(Peer2PeerBackend, AJoinerHandedADamagedStateAsksForItAgain) {
  RelayNetwork net(Options());
  auto [survivor, joiner] = JoinAFreedSeat(net, 81, 800, 2500);
  joiner.game.damagedStates = 2;
  ASSERT_TRUE(net.RunUntilFrame(survivor.Frame() + 240, 60000)) << net.relay.log;
  EXPECT_TRUE(joiner.game.HasEvent(kEventRunning));
  EXPECT_NE(net.relay.log.find("asks again for the state"), std::string::npos) << net.relay.log;
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(survivor, joiner, &mismatches, JoinFrameOf(joiner)), 150);
  EXPECT_EQ(mismatches, 0);
}

// A joiner whose state never decompresses gives up after a few tries, and the
// running player, no longer answered, gives it up and plays on (it used to
// stand at the join frame for good while the joiner kept answering).
TEST(Peer2PeerBackend, AJoinerWhoseStateNeverArrivesWholeIsGivenUp) {
  RelayNetwork net(Options());
  auto [survivor, joiner] = JoinAFreedSeat(net, 85, 800, 2500);
  joiner.game.damagedStates = 1000;
  const int32_t frame = survivor.Frame();
  // Four states, the joiner's leave, then the join allowance of 800 + 3 x 2000 ms.
  net.Run(25000);
  EXPECT_FALSE(joiner.game.HasEvent(kEventRunning));
  EXPECT_TRUE(survivor.backend->Status(1).disconnected);
  EXPECT_FALSE(survivor.backend->Synchronizing());
  EXPECT_GT(survivor.Frame(), frame + 300) << net.relay.log;
}

// Giving up, the joiner ends its session at once with an event the game sees,
// and says so: the running player stops waiting for it within a few round
// trips, not when its join allowance (800 + 3 x 2000 ms) runs out.
TEST(Peer2PeerBackend, AJoinerThatGivesUpEndsItsSessionAndTheWaitForIt) {
  RelayNetwork net(Options());
  auto [survivor, joiner] = JoinAFreedSeat(net, 86, 800, 2500);
  joiner.game.damagedStates = 1000;
  int gaveUpAt = -1;
  for (int ms = 0; ms < 20000 && gaveUpAt < 0; ms++) {
    net.Run(1);
    if (joiner.game.HasEvent(kEventGameEnded)) gaveUpAt = ms;
  }
  ASSERT_GE(gaveUpAt, 0) << net.relay.log;
  for (const auto& e : joiner.game.events) {
    if (e.code == kEventGameEnded) {
      EXPECT_STREQ(e.u.ended.text, "the state to join the game with never arrived whole");
    }
  }
  joiner.alive = false;  // its session ended: the engine deletes it
  int waited = 0;
  while (waited < 5000 && !survivor.backend->Status(1).disconnected) {
    net.Run(1);
    waited++;
  }
  EXPECT_LT(waited, 500) << net.relay.log;
  EXPECT_NE(net.relay.log.find("player 1 leaves"), std::string::npos) << net.relay.log;
  const int32_t frame = survivor.Frame();
  net.Run(1000);
  EXPECT_FALSE(survivor.backend->Synchronizing());
  EXPECT_GT(survivor.Frame(), frame + 30);
  EXPECT_TRUE(survivor.game.HasEvent(kEventDisconnected));
}

// A machine so loaded that it is heard from only every 1.9 s needs about ten
// seconds to synchronise, longer than the join allows from the order alone
// (2000 + 3 x 2000 ms): it keeps its seat because it still answers.
TEST(Peer2PeerBackend, ALateJoinerOnAStarvedMachineKeepsItsSeat) {
  relay::RelayOptions options = Options();
  options.idle_ms = 3000;
  RelayNetwork net(options);
  auto [survivor, joiner] = JoinAFreedSeat(net, 74, 2000, 4000);
  for (int slice = 0; slice < 20 && !joiner.game.HasEvent(kEventRunning); slice++) {
    joiner.alive = false;
    net.Run(1899);
    joiner.alive = true;
    net.Run(1);
  }
  joiner.alive = true;
  ASSERT_TRUE(net.RunUntilFrame(survivor.Frame() + 120, 30000)) << net.relay.log;
  EXPECT_TRUE(joiner.game.HasEvent(kEventRunning));
  EXPECT_FALSE(survivor.backend->Status(1).disconnected);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(survivor, joiner, &mismatches, JoinFrameOf(joiner)), 60);
  EXPECT_EQ(mismatches, 0);
}

// The leaver's transport is shut 5 s after its disconnect; a time-out set
// after that must still be the newcomer's in that seat.
TEST(Peer2PeerBackend, ANewcomerGetsTheTimeOutSetWhileItsSeatWasEmpty) {
  RelayNetwork net(Options());
  auto& survivor = net.Add(2, 81);
  auto& leaver = net.Add(2, 82);
  survivor.backend->SetDisconnectTimeout(800);
  ASSERT_TRUE(net.RunUntilFrame(30, 30000));
  leaver.alive = false;
  net.Run(7000);
  survivor.backend->SetDisconnectTimeout(5000);
  auto& joiner = net.Add(2, 83);
  ASSERT_TRUE(net.RunUntilFrame(survivor.Frame() + 120, 60000)) << net.relay.log;
  ASSERT_TRUE(joiner.game.HasEvent(kEventRunning));
  joiner.alive = false;
  net.Run(1200);  // longer than the old time-out, shorter than the relay's idle time
  joiner.alive = true;
  net.Run(500);
  EXPECT_FALSE(survivor.backend->Status(1).disconnected);
}

// Three players; the third never asks for the start and falls silent once
// the others run their endpoints with it. Each of the two disconnects it as
// any player (event 1004, the log's lines), asks for the start without it,
// and the relay starts the room with those two: both hold the seat silent
// from frame -1 and confirm the same frames.
TEST(Peer2PeerBackend, ASeatSilentBeforeTheStartIsDisconnectedAndLeftOutOfTheStartByBoth) {
  relay::RelayOptions options;
  options.idle_ms = 8000;  // the relay would drop it only later
  RelayNetwork net(options);
  auto& a = net.Add(3, 61);
  auto& b = net.Add(3, 62);
  auto& silent = net.Add(3, 63, 9, true);
  for (auto* p : {&a, &b}) p->backend->SetDisconnectTimeout(3000);
  auto runsWith = [](NetPlayer& p, int32_t seat) {
    return p.backend->NumPlayers() == 3 && p.backend->Endpoint(seat).IsRunning();
  };
  for (int ms = 0; ms < 20000 && !(runsWith(a, 2) && runsWith(b, 2) && silent.backend->LocalPlayer() == 2); ms++) {
    net.Run(1);
  }
  ASSERT_TRUE(runsWith(a, 2) && runsWith(b, 2)) << net.relay.log;
  ASSERT_EQ(silent.backend->LocalPlayer(), 2);
  EXPECT_FALSE(a.game.HasEvent(kEventRunning));
  silent.alive = false;
  setenv("ggpo_log", "true", 1);
  RollbackLogReload();
  testing::internal::CaptureStdout();
  for (int ms = 0; ms < 8000 && !(a.backend->Status(2).disconnected && b.backend->Status(2).disconnected); ms++) {
    net.Run(1);
  }
  fflush(stdout);
  const std::string logged = testing::internal::GetCapturedStdout();
  unsetenv("ggpo_log");
  RollbackLogReload();
  EXPECT_NE(logged.find("Disconnecting queue 2 at frame -1 by user request.\n"), std::string::npos);
  EXPECT_NE(logged.find("Changing queue 2 local connect status for last frame from -1 to -1 on disconnect request"),
            std::string::npos);
  ASSERT_TRUE(net.RunUntilFrame(150, 60000)) << net.relay.log;
  for (auto* p : {&a, &b}) {
    EXPECT_TRUE(p->game.HasEvent(kEventDisconnected));
    EXPECT_TRUE(p->game.HasEvent(kEventRunning));
    EXPECT_TRUE(p->backend->Status(2).disconnected);
    EXPECT_EQ(p->backend->Status(2).last_frame, -1);
  }
  EXPECT_NE(net.relay.log.find("room 9: player 2 left out of the start"), std::string::npos) << net.relay.log;
  net.Run(500);
  int mismatches = 0;
  EXPECT_GE(RelayNetwork::Common(a, b, &mismatches), 100);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(net.relay.core().ChecksumMismatches(), 0) << net.relay.log;
}

TEST(Peer2PeerBackend, DisconnectingAPlayerTwiceIsRefusedTheSecondTime) {
  RelayNetwork net;
  auto& a = net.Add(2, 41);
  net.Add(2, 42);
  ASSERT_TRUE(net.RunUntilFrame(40, 30000));
  EXPECT_EQ(a.backend->DisconnectPlayer(1), kResultOk);
  EXPECT_TRUE(a.game.HasEvent(kEventDisconnected));
  EXPECT_EQ(a.backend->DisconnectPlayer(1), kResultPlayerDisconnected);
  EXPECT_EQ(a.backend->DisconnectPlayer(7), kResultBadPlayer);
  // The game goes on without the other player.
  const int32_t frame = a.Frame();
  net.Run(500);
  EXPECT_GT(a.Frame(), frame + 20);
}

// Preferences are kept under the player's number: a relay record naming no
// seat of the room is ignored, one for a seat goes on to the game.
TEST(Peer2PeerBackend, PreferencesOfAPlayerOutsideTheRoomAreIgnored) {
  RelayNetwork net;
  auto& a = net.Add(2, 51);
  net.Add(2, 52);
  ASSERT_TRUE(net.RunUntilFrame(10, 30000));
  // The start was the relay's first ordered record to each player.
  uint32_t sequence = 1;
  for (const int32_t player : {7, -1, 2, 1}) {
    UdpRelayMsg prefs(UdpRelayMsg::PlayerPrefsMsg);
    prefs.u.prefs.player = player;
    prefs.u.prefs.sequence = sequence++;
    prefs.u.prefs.length = 3;
    memcpy(prefs.u.prefs.data, "abc", 3);
    a.backend->Relay().OnRelayMsg(prefs);
  }
  net.Run(50);
  std::vector<int32_t> heard;
  for (const auto& e : a.game.events) {
    if (e.code == kEventPreferences) heard.push_back(e.u.prefs.player);
  }
  EXPECT_EQ(heard, std::vector<int32_t>{1});
}

TEST(Peer2PeerBackend, SpectatorsAreRefusedBeyondThirtyTwoAndAfterTheStart) {
  RelayNetwork net;
  auto& a = net.Add(2, 51);
  const BackendPlayer spectator{kPlayerSpectator, 0, htonl(INADDR_LOOPBACK), 9};
  for (int i = 0; i < 32; i++) ASSERT_EQ(a.backend->AddPlayer(spectator, nullptr), kResultOk) << i;
  EXPECT_EQ(a.backend->AddPlayer(spectator, nullptr), kResultTooManySpectators);

  RelayNetwork started;
  auto& b = started.Add(2, 52);
  started.Add(2, 53);
  ASSERT_TRUE(started.RunUntilFrame(5, 30000));
  EXPECT_EQ(b.backend->AddPlayer(spectator, nullptr), kResultInvalidRequest);
  EXPECT_EQ(b.backend->AddPlayer(BackendPlayer{kPlayerRemote, 3, 0, 0}, nullptr), kResultBadPlayer);
}

TEST(Peer2PeerBackend, SettingsAndFigures) {
  RelayNetwork net;
  auto& a = net.Add(2, 61);
  net.Add(2, 62);
  ASSERT_TRUE(net.RunUntilFrame(60, 30000));
  // A negative delay turns the automatic one on and keeps the current one.
  const int32_t delay = a.backend->SyncState().GetFrameDelay(0);
  EXPECT_EQ(a.backend->SetFrameDelay(-3), kResultOk);
  EXPECT_EQ(a.backend->SyncState().GetFrameDelay(0), delay);
  EXPECT_EQ(a.backend->SetFrameDelay(0), kResultOk);
  EXPECT_EQ(a.backend->SyncState().GetFrameDelay(0), 1);
  EXPECT_EQ(a.backend->SetUserToken("not a token"), kResultBadToken);
  EXPECT_EQ(a.backend->SetUserToken("00112233-4455-6677-8899-aabbccddeeff"), kResultOk);
  EXPECT_EQ(a.backend->SetPlayerPrefs(nullptr, 0), kResultInvalidRequest);  // no preferences asked for
  NetworkStats stats;
  EXPECT_EQ(a.backend->GetNetworkStats(&stats, 1), kResultOk);
  EXPECT_GE(stats.roundTripMs, 0);
  SessionStats session;
  a.backend->GetSessionStats(&session);  // the first call only remembers
  EXPECT_EQ(session.remotes, nullptr);
  net.Run(100);
  a.backend->GetSessionStats(&session);  // within 500 ms: nothing
  EXPECT_EQ(session.remotes, nullptr);
  net.Run(600);
  a.backend->GetSessionStats(&session);
  EXPECT_EQ(session.remoteCount, 1);
  ASSERT_NE(session.remotes, nullptr);
  EXPECT_EQ(session.remotes[0].player, 1);
  EXPECT_EQ(session.localPlayer, 0);
  EXPECT_GT(session.packetsSent, 0);
  delete[] session.remotes;
}

TEST(FrameRateMeter, SixtyUntilTwoSamplesThirtyFramesApart) {
  FrameRateMeter meter;
  EXPECT_EQ(meter.Average(), 60);
  meter.Sample(0, 1000);
  EXPECT_EQ(meter.Average(), 60);
  meter.Sample(30, 2000);  // 30 frames a second
  EXPECT_EQ(meter.Average(), 57);
  meter.Sample(30, 3000);  // no new frame: no sample
  EXPECT_EQ(meter.Average(), 57);
}

}  // namespace
}  // namespace Rollback
