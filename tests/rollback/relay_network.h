// Rollback peers and the relay in one process, on real loopback sockets and a
// clock the test drives: the relay's core (tools/relay) serves a socket of its
// own, and each player is a peer-to-peer back end running the small test game
// (test_game.h). One Step() is one millisecond for everybody; a player runs a
// frame every 16 of them. Deterministic enough to test what the back end does
// at a given moment, fast, and with the whole protocol on the wire.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rollback/lib/peer2peer_backend.h"
#include "runtime/rollback/lib/support.h"
#include "test_game.h"
#include "tools/relay/relay_core.h"

namespace rollbacktest {

inline int32_t& TestNow() {
  static int32_t now = 1000;
  return now;
}
inline int32_t TestClock() { return TestNow(); }

// The test game with its states packed as they are (a copy stands for compression).
class NetGame : public rollback_test::TestGame {
 public:
  bool CompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) override {
    *out = AllocateBuffer(length);
    memcpy(*out, bytes, length);
    *outLength = length;
    return true;
  }
  bool DecompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) override {
    if (damagedStates > 0) {
      damagedStates--;
      return false;
    }
    return CompressState(bytes, length, out, outLength);
  }
  int damagedStates = 0;  // states that arrive damaged, from the next one on
  bool HasEvent(int32_t code) const {
    for (const auto& e : events) {
      if (e.code == code) return true;
    }
    return false;
  }
};

class LoopbackRelay {
 public:
  explicit LoopbackRelay(relay::RelayOptions options = {}) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    core_ = std::make_unique<relay::RelayCore>(
        options,
        [this](const relay::Address& to, const uint8_t* bytes, int32_t count) {
          if (blackhole || (lose && lose(to, bytes, count))) return;
          sockaddr_in dest{};
          dest.sin_family = AF_INET;
          dest.sin_addr.s_addr = to.ip;
          dest.sin_port = htons(to.port);
          sendto(fd_, bytes, size_t(count), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
        },
        [this](const std::string& line) { log += line + "\n"; });
  }
  ~LoopbackRelay() { close(fd_); }

  void Serve() {
    uint8_t buffer[1500];
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) break;
      received++;
      core_->OnDatagram(relay::Address{from.sin_addr.s_addr, ntohs(from.sin_port)}, buffer, int32_t(n),
                        uint32_t(TestNow()));
    }
    core_->Tick(uint32_t(TestNow()));
  }
  uint16_t port() const { return port_; }
  relay::RelayCore& core() { return *core_; }

  std::string log;
  int received = 0;
  bool blackhole = false;
  // Datagrams lost on their way from the relay: true for each one dropped.
  std::function<bool(const relay::Address& to, const uint8_t* bytes, int32_t count)> lose;

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::unique_ptr<relay::RelayCore> core_;
};

struct NetPlayer {
  NetGame game;
  std::unique_ptr<Rollback::Peer2PeerBackend> backend;
  bool alive = true;
  // Until it runs, its game steps each frame it may not simulate, changing its
  // state, as a waiting room does (the engine still animates it).
  bool stepsWhileWaiting = false;
  int32_t steppedWithState = 0;  // such frames after a received state was applied
  int32_t sinceFrame = 0;
  uint32_t keys;

  // manualStart: it never asks for the start by itself.
  NetPlayer(uint16_t relayPort, uint32_t tag, int32_t players, uint32_t seed, bool manualStart = false) : keys(seed) {
    game.numPlayers = players;
    backend = std::make_unique<Rollback::Peer2PeerBackend>(&game, 1, tag, "127.0.0.1", relayPort, uint64_t(players),
                                                            manualStart, false);
    game.backend = backend.get();
    backend->SetIntOption(1, 0);
  }
  // One millisecond: the network, and a frame every 16.
  void Step() {
    if (!alive) return;
    backend->Poll();
    if (++sinceFrame < 16) return;
    sinceFrame = 0;
    keys = keys * 1103515245u + 12345u;
    const uint8_t input = uint8_t((keys >> 16) & 3);
    if (backend->AddLocalInput(backend->LocalPlayer() < 0 ? 0 : backend->LocalPlayer(), &input, 1) !=
        Rollback::kResultOk) {
      if (stepsWhileWaiting && !game.HasEvent(Rollback::kEventRunning)) {
        game.state.score++;
        if (game.loads > 0) steppedWithState++;
      }
      return;
    }
    uint8_t inputs[8] = {};
    int32_t flags = 0;
    if (backend->SyncInput(inputs, game.numPlayers, &flags) != Rollback::kResultOk) return;
    game.Step(inputs);
    backend->AdvanceFrame();
    Record();
  }
  // Checksums of the confirmed frames still in the ring.
  void Record() {
    const int32_t confirmed = backend->GetConfirmedFrame();
    for (int32_t f = std::max(confirmed - 20, 0); f <= confirmed; f++) {
      uint32_t checksum = 0;
      if (backend->SyncState().GetChecksum(f, &checksum)) checksums[f] = checksum;
    }
  }
  std::map<int32_t, uint32_t> checksums;
  int32_t Frame() const { return backend->CurrentFrame(); }
};

class RelayNetwork {
 public:
  explicit RelayNetwork(relay::RelayOptions options = {}) : relay(options) {
    TestNow() = 1000;
    Rollback::SetClockForTesting(TestClock);
  }
  ~RelayNetwork() {
    players.clear();
    Rollback::SetClockForTesting(nullptr);
  }
  NetPlayer& Add(int32_t players_, uint32_t seed, uint32_t tag = 9, bool manualStart = false) {
    players.push_back(std::make_unique<NetPlayer>(relay.port(), tag, players_, seed, manualStart));
    return *players.back();
  }
  void Run(int ms) {
    for (int i = 0; i < ms; i++) {
      TestNow()++;
      relay.Serve();
      for (auto& p : players) p->Step();
    }
  }
  // Runs until every live player reached the frame (or the time is up).
  bool RunUntilFrame(int32_t frame, int maxMs) {
    for (int spent = 0; spent < maxMs; spent += 16) {
      bool all = true;
      for (auto& p : players) all = all && (!p->alive || p->Frame() >= frame);
      if (all) return true;
      Run(16);
    }
    return false;
  }

  // Frames both confirmed; every one must agree (*mismatches counts those that do not).
  static int Common(const NetPlayer& a, const NetPlayer& b, int* mismatches, int32_t from = 0) {
    int common = 0;
    for (const auto& [frame, checksum] : a.checksums) {
      auto other = b.checksums.find(frame);
      if (frame < from || other == b.checksums.end()) continue;
      common++;
      if (other->second != checksum) (*mismatches)++;
    }
    return common;
  }

  LoopbackRelay relay;
  std::vector<std::unique_ptr<NetPlayer>> players;
};

}  // namespace rollbacktest
