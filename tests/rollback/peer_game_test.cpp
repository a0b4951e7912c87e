// Whole rollback games between processes over loopback: peer runners (a small
// game on the engine's tick, saved states and listener; programs/peer.cpp)
// play through the relay (tools/relay) with the network simulation on: the
// relay drops, delays and reorders peer datagrams and every peer delays and
// reorders what it sends and receives. Each runner prints the checksum of
// every confirmed frame; the game must be the same everywhere frame by frame,
// and the relay, which compares the checksum reports, must have seen no
// mismatch. Also a player who vanishes, a player who joins the running game
// in the freed seat with the state passed through the relay, and a spectator.
//
// Timing only paces the games: every assertion is about what was simulated.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/free_port.h"

namespace {

using rollbacktest::ChildProcess;

const std::vector<std::string> kNetworkSimulation = {"ggpo_network_delay=12", "ggpo_oop_percent=3"};

class Relay {
 public:
  explicit Relay(std::vector<std::string> options) {
    char pattern[] = "/tmp/orv-relay-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    std::vector<std::string> args = {ORV_BUILD_DIR "/orvolith-relay", "--port", "0", "--log", Log()};
    args.insert(args.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(args);
    const std::string line = process_->WaitForLine("listening on port ", 30);
    if (!line.empty()) port_ = std::atoi(line.c_str() + 18);
  }
  ~Relay() {
    process_.reset();
    std::remove(Log().c_str());
    rmdir(dir_.c_str());
  }
  int port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return dir_ + "/log"; }
  std::string LogText() const {
    FILE* f = std::fopen(Log().c_str(), "r");
    if (f == nullptr) return "";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
  bool WaitForLog(const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (LogText().find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::string dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

std::unique_ptr<ChildProcess> Peer(std::vector<std::string> args,
                                   const std::vector<std::string>& env = kNetworkSimulation) {
  args.insert(args.begin(), ORV_TEST_PROGRAM_DIR "/test_rollback_peer");
  return std::make_unique<ChildProcess>(args, env);
}

std::map<int, std::string> Checksums(const ChildProcess& peer) {
  std::map<int, std::string> frames;
  for (const std::string& line : peer.Lines()) {
    int frame = 0;
    char checksum[16] = {};
    if (std::sscanf(line.c_str(), "frame %d checksum %15s", &frame, checksum) == 2) frames[frame] = checksum;
  }
  return frames;
}

// Frames both printed within [from, to]; every one of them must agree.
int CompareFrames(const ChildProcess& a, const ChildProcess& b, int from, int to) {
  const std::map<int, std::string> left = Checksums(a), right = Checksums(b);
  int common = 0;
  for (const auto& [frame, checksum] : left) {
    if (frame < from || frame > to) continue;
    auto other = right.find(frame);
    if (other == right.end()) continue;
    common++;
    EXPECT_EQ(checksum, other->second) << "frame " << frame;
  }
  return common;
}

std::string Output(const ChildProcess& peer) {
  std::string text;
  for (const std::string& line : peer.Lines()) {
    if (line.rfind("frame ", 0) != 0) text += line + "\n";
  }
  return text + peer.Err().substr(peer.Err().size() > 3000 ? peer.Err().size() - 3000 : 0);
}

int FreeUdpPort() { return testsupport::FreeLoopbackPort(SOCK_DGRAM); }

std::vector<std::string> PlayerArgs(const Relay& relay, int players, int frames, int seed) {
  return {"--relay", relay.Address(), "--tag", "77", "--players", std::to_string(players), "--frames",
          std::to_string(frames), "--seed", std::to_string(seed)};
}

// Where nobody is meant to leave, a peer the machine starves of time for a few
// seconds must not count as gone: a peer disconnected while the others still
// synchronise would hold the room before its start for good.
std::vector<std::string> StayingPlayerArgs(const Relay& relay, int players, int frames, int seed) {
  std::vector<std::string> args = PlayerArgs(relay, players, frames, seed);
  args.insert(args.end(), {"--disconnect-timeout", "30000"});
  return args;
}

TEST(RollbackPeers, TwoPlayersThroughTheRelayUnderLossDelayAndReorderingPlayTheSameGame) {
  Relay relay({"--loss", "15", "--delay", "10", "--reorder", "10"});
  ASSERT_GT(relay.port(), 0);
  auto a = Peer(StayingPlayerArgs(relay, 2, 300, 1));
  auto b = Peer(StayingPlayerArgs(relay, 2, 300, 2));
  EXPECT_EQ(a->Wait(150), 0) << Output(*a);
  EXPECT_EQ(b->Wait(30), 0) << Output(*b);
  // One of each seat, both running, and the same game on both.
  EXPECT_FALSE(a->WaitForLine("assigned", 0).empty());
  EXPECT_NE(a->WaitForLine("assigned", 0), b->WaitForLine("assigned", 0));
  EXPECT_GE(CompareFrames(*a, *b, 1, 300), 250) << Output(*a) << Output(*b);
  EXPECT_TRUE(relay.WaitForLog("started", 0)) << relay.LogText();
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

TEST(RollbackPeers, FourPlayersThroughTheRelayPlayTheSameGame) {
  Relay relay({"--loss", "5", "--reorder", "5"});
  ASSERT_GT(relay.port(), 0);
  std::vector<std::unique_ptr<ChildProcess>> peers;
  for (int i = 0; i < 4; i++) peers.push_back(Peer(StayingPlayerArgs(relay, 4, 240, 10 + i)));
  for (auto& peer : peers) EXPECT_EQ(peer->Wait(150), 0) << Output(*peer);
  for (int i = 1; i < 4; i++) EXPECT_GE(CompareFrames(*peers[0], *peers[size_t(i)], 1, 240), 190) << i;
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

// Three players: the third synchronises with both, never asks for the start
// and vanishes. The other two let its seat go once it is silent past their
// time-out, ask for the start without it, and the relay starts the room with
// them alone: both treat the seat as silent from the first frame and play the
// same game.
// The players' time-out (5 s) is well above the handshake's retry interval
// (2 s): a peer still synchronising answers only that often. The relay keeps
// a silent client longer than that.
TEST(RollbackPeers, ASeatSilentBeforeTheStartIsLeftOutByBothAndTheyPlayTheSameGame) {
  Relay relay({"--loss", "5", "--idle-timeout", "20000"});
  ASSERT_GT(relay.port(), 0);
  std::vector<std::unique_ptr<ChildProcess>> players;
  for (int seed : {31, 32}) players.push_back(Peer(PlayerArgs(relay, 3, 240, seed)));
  std::vector<std::string> vanishing = PlayerArgs(relay, 3, 240, 33);
  vanishing.push_back("--vanish-before-start");
  auto silent = Peer(vanishing);
  EXPECT_EQ(silent->Wait(150), 0) << Output(*silent);
  EXPECT_FALSE(silent->WaitForLine("vanishing before the start", 0).empty()) << Output(*silent);
  const std::string assigned = silent->WaitForLine("assigned", 0);
  ASSERT_FALSE(assigned.empty()) << Output(*silent);
  const int seat = std::atoi(assigned.c_str() + 9);
  for (auto& player : players) {
    EXPECT_EQ(player->Wait(150), 0) << Output(*player) << relay.LogText();
    EXPECT_FALSE(player->WaitForLine("disconnected " + std::to_string(seat), 0).empty()) << Output(*player);
  }
  EXPECT_GE(CompareFrames(*players[0], *players[1], 1, 240), 200) << Output(*players[0]) << Output(*players[1]);
  EXPECT_TRUE(relay.WaitForLog("player " + std::to_string(seat) + " left out of the start", 0)) << relay.LogText();
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

// Two have synchronised and wait for the third when one of them stalls for
// longer than the disconnect time-out: the other lets it go, and the stalled
// one, running again, lets that one go in turn. The third synchronises with
// both. The relay starts the room with the largest group that still plays
// together, a stalled-on player and the third; the one left out is told the
// game went on without it, and the two play the same game. The relay keeps a
// silent client well beyond the stall: at its default (8 s) a busy machine's
// late last ping before the stall could get the stalled one dropped.
TEST(RollbackPeers, AMachineThatStallsBeforeTheStartCostsOneSeatAndTheOthersPlayTheSameGame) {
  Relay relay({"--loss", "5", "--idle-timeout", "20000"});
  ASSERT_GT(relay.port(), 0);
  auto a = Peer(PlayerArgs(relay, 3, 180, 21));
  auto b = Peer(PlayerArgs(relay, 3, 180, 22));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (a->Err().find("Synchronized with player") == std::string::npos && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(a->Err().find("Synchronized with player"), std::string::npos) << Output(*a);
  b->Signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(7));
  b->Signal(SIGCONT);
  auto c = Peer(PlayerArgs(relay, 3, 180, 23));
  std::vector<ChildProcess*> played, leftOut;
  for (auto* peer : {a.get(), b.get()}) {
    const int status = peer->Wait(150);
    if (status == 4) {
      leftOut.push_back(peer);
    } else {
      EXPECT_EQ(status, 0) << Output(*peer);
      played.push_back(peer);
    }
  }
  ASSERT_EQ(leftOut.size(), 1u) << Output(*a) << Output(*b) << relay.LogText();
  EXPECT_NE(leftOut[0]->Err().find("the game started without this player"), std::string::npos) << Output(*leftOut[0]);
  EXPECT_EQ(c->Wait(150), 0) << Output(*c);
  EXPECT_GE(CompareFrames(*played[0], *c, 1, 180), 140) << Output(*played[0]) << Output(*c);
  EXPECT_TRUE(relay.WaitForLog("left out of the start", 0)) << relay.LogText();
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

TEST(RollbackPeers, APlayerWhoVanishesIsDisconnectedAndTheOtherPlaysOn) {
  Relay relay({"--loss", "5"});
  ASSERT_GT(relay.port(), 0);
  auto stays = Peer(PlayerArgs(relay, 2, 300, 3));
  std::vector<std::string> leaving = PlayerArgs(relay, 2, 300, 4);
  leaving.insert(leaving.end(), {"--leave-at", "120"});
  auto leaves = Peer(leaving);
  for (auto* peer : {stays.get(), leaves.get()}) {
    peer->WaitForLine("port", 30);
  }
  EXPECT_EQ(leaves->Wait(150), 0) << Output(*leaves);
  EXPECT_EQ(stays->Wait(150), 0) << Output(*stays);
  const std::string assigned = leaves->WaitForLine("assigned", 0);
  ASSERT_FALSE(assigned.empty()) << Output(*leaves);
  const int gone = std::atoi(assigned.c_str() + 9);
  EXPECT_FALSE(stays->WaitForLine("disconnected " + std::to_string(gone), 0).empty()) << Output(*stays);
  // Up to where the leaver was, both simulated the same frames.
  EXPECT_GE(CompareFrames(*stays, *leaves, 1, 110), 80);
  EXPECT_GE(Checksums(*stays).rbegin()->first, 300);
}

TEST(RollbackPeers, ALateJoinerTakesTheFreedSeatWithTheRunningGamesState) {
  Relay relay({"--idle-timeout", "3000", "--join-margin", "180", "--loss", "5"});
  ASSERT_GT(relay.port(), 0);
  // The survivor finds the leaver gone within the relay's idle time, then
  // waits as long as a staying player for the newcomer, which a loaded
  // machine may start slowly.
  std::vector<std::string> survivorArgs = PlayerArgs(relay, 2, 720, 5);
  survivorArgs.insert(survivorArgs.end(),
                      {"--disconnect-timeout", "2500", "--notify", "400", "--timeout-after-leave", "30000",
                       "--start-timeout", "30000"});
  auto survivor = Peer(survivorArgs);
  std::vector<std::string> leaving = PlayerArgs(relay, 2, 720, 6);
  leaving.insert(leaving.end(), {"--leave-at", "90"});
  auto leaves = Peer(leaving);
  EXPECT_EQ(leaves->Wait(150), 0) << Output(*leaves);
  // The relay frees the seat once the leaver has been silent; then a new
  // machine asks for a place in the same room.
  ASSERT_TRUE(relay.WaitForLog("dropped (silent", 60)) << relay.LogText();
  auto joiner = Peer(StayingPlayerArgs(relay, 2, 720, 7));
  EXPECT_EQ(joiner->Wait(150), 0) << Output(*joiner) << relay.LogText();
  EXPECT_EQ(survivor->Wait(60), 0) << Output(*survivor);

  int joinFrame = 0;
  const std::string assigned = joiner->WaitForLine("assigned", 0);
  ASSERT_EQ(std::sscanf(assigned.c_str(), "assigned %*d %*d %d", &joinFrame), 1) << assigned;
  EXPECT_GT(joinFrame, 90);
  EXPECT_TRUE(relay.WaitForLog("passed to player", 0)) << relay.LogText();
  // From the join on, the joiner's game is the survivor's.
  EXPECT_GE(CompareFrames(*survivor, *joiner, joinFrame, 720), (720 - joinFrame) * 3 / 4)
      << Output(*joiner) << Output(*survivor);
  EXPECT_GE(CompareFrames(*survivor, *leaves, 1, 85), 60);
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

// The joiner's state never decompresses: after asking for it again it gives up,
// its session ends at once with the event the game sees (the runner stops,
// status 4), and the running player, told so through the relay, plays on at
// once instead of waiting out its time-out for the joiner: 200 s here, beyond
// the 120 s a peer runs at most, so a survivor that waited it out would end
// as timed out (status 3), however fast or slow the machine.
TEST(RollbackPeers, AJoinerWhoseStateArrivesDamagedGivesUpAndTheGamePlaysOn) {
  using Clock = std::chrono::steady_clock;
  Relay relay({"--idle-timeout", "3000", "--join-margin", "180", "--loss", "5"});
  ASSERT_GT(relay.port(), 0);
  std::vector<std::string> survivorArgs = PlayerArgs(relay, 2, 600, 11);
  survivorArgs.insert(survivorArgs.end(),
                      {"--disconnect-timeout", "2500", "--notify", "400", "--timeout-after-leave", "200000",
                       "--start-timeout", "30000"});
  const auto start = Clock::now();
  auto survivor = Peer(survivorArgs);
  std::vector<std::string> leaving = PlayerArgs(relay, 2, 600, 12);
  leaving.insert(leaving.end(), {"--leave-at", "90"});
  auto leaves = Peer(leaving);
  EXPECT_EQ(leaves->Wait(150), 0) << Output(*leaves);
  ASSERT_TRUE(relay.WaitForLog("dropped (silent", 60)) << relay.LogText();
  std::vector<std::string> joinerArgs = StayingPlayerArgs(relay, 2, 600, 13);
  joinerArgs.insert(joinerArgs.end(), {"--damaged-states", "1000"});
  const auto joined = Clock::now();
  auto joiner = Peer(joinerArgs);
  // Both are watched at once: when each ends tells how long it waited.
  Clock::time_point gaveUp{}, finished{};
  while ((gaveUp == Clock::time_point{} || finished == Clock::time_point{}) &&
         Clock::now() - joined < std::chrono::seconds(150)) {
    if (gaveUp == Clock::time_point{} && !joiner->Running()) gaveUp = Clock::now();
    if (finished == Clock::time_point{} && !survivor->Running()) finished = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(joiner->Wait(1), 4) << Output(*joiner) << relay.LogText();
  EXPECT_EQ(survivor->Wait(1), 0) << Output(*survivor);
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("joiner ended %.1f s after it started; the survivor finished its 600 frames %.1f s after that, "
              "%.1f s after the start\n",
              seconds(gaveUp - joined), seconds(finished - gaveUp), seconds(finished - start));
  EXPECT_FALSE(joiner->WaitForLine("ended at frame", 0).empty()) << Output(*joiner);
  EXPECT_NE(joiner->Err().find("The game has ended. Error: the state to join the game with never arrived whole"),
            std::string::npos)
      << Output(*joiner);
  EXPECT_TRUE(relay.WaitForLog(" leaves", 0)) << relay.LogText();
  EXPECT_LT(seconds(gaveUp - joined), 60.0);
  // From the joiner's start, its give-up and the frames left take about 14 s;
  // waiting out the time-out for it would outlast the survivor's run.
  EXPECT_TRUE(survivor->WaitForLine("timeout at frame", 0).empty()) << Output(*survivor);
  EXPECT_FALSE(survivor->WaitForLine("done", 0).empty()) << Output(*survivor);
  EXPECT_EQ(relay.LogText().find("mismatch"), std::string::npos) << relay.LogText();
}

TEST(RollbackPeers, ASpectatorFollowsTheHostsConfirmedFrames) {
  Relay relay({"--loss", "5"});
  ASSERT_GT(relay.port(), 0);
  const int spectatorPort = FreeUdpPort();
  std::vector<std::string> hostArgs = StayingPlayerArgs(relay, 2, 300, 8);
  hostArgs.insert(hostArgs.end(), {"--spectator-port", std::to_string(spectatorPort)});
  auto host = Peer(hostArgs);
  const std::string portLine = host->WaitForLine("port ", 30);
  ASSERT_FALSE(portLine.empty()) << Output(*host);
  auto other = Peer(StayingPlayerArgs(relay, 2, 300, 9));
  auto spectator = Peer({"--spectate", "127.0.0.1:" + portLine.substr(5), "--port", std::to_string(spectatorPort),
                         "--players", "2", "--frames", "280"});
  EXPECT_EQ(host->Wait(150), 0) << Output(*host);
  EXPECT_EQ(other->Wait(30), 0) << Output(*other);
  EXPECT_EQ(spectator->Wait(60), 0) << Output(*spectator);
  EXPECT_GE(CompareFrames(*host, *spectator, 1, 280), 230) << Output(*spectator);
}

}  // namespace
