// A server held full by sixteen hostile addresses, each opening as many
// connections as the server lets it and opening them again as soon as they
// are closed: connections that never identify, or players who identified and
// keep talking. With the server's own limits (64 places, six an address), an
// honest player from another address gets in at once, every try.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/lobby_peer.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using SteadyClock = std::chrono::steady_clock;

// Sixteen addresses (127.3.0.1 ...), each keeping six connections open.
class HostileCrowd {
 public:
  HostileCrowd(int port, bool identify) : m_port(port), m_identify(identify) {
    for (uint32_t address = 0; address < 16; ++address) {
      for (int i = 0; i < 6; ++i) m_slots.push_back({0x7F030001u + address, nullptr, false});
    }
  }
  // Reads what came; a connection the server ended is opened again at once.
  void Step() {
    for (Slot& s : m_slots) {
      if (s.peer != nullptr) {
        quelnet::FrameType type;
        quelnet::Bytes payload;
        while (s.peer->frames().Next(&type, &payload, 0)) {
          if (m_identify && !s.identified && type == quelnet::FrameType::Reliable && payload.size() >= 2 &&
              payload[1] == msg::kIdentityRequest) {
            s.peer->SendMessage(msg::kIdentity, {quelnet::kGameProtocol, -1, "squatter", "mod-test", 1, -1,
                                                 uint64_t(0), uint64_t(0)});
            s.peer->SendMessage(msg::kReady, {false});
            s.identified = true;
          }
        }
        if (!s.peer->frames().ended()) continue;
        ++reopened;
      }
      s.peer = std::make_unique<orvtest::RawPeer>();
      s.identified = false;
      if (!s.peer->Connect(m_port, 0, s.address)) s.peer.reset();
    }
  }
  size_t open() const {
    size_t n = 0;
    for (const Slot& s : m_slots) n += s.peer != nullptr && !s.peer->frames().ended();
    return n;
  }
  size_t reopened = 0;

 private:
  struct Slot {
    uint32_t address;
    std::unique_ptr<orvtest::RawPeer> peer;
    bool identified;
  };
  int m_port;
  bool m_identify;
  std::vector<Slot> m_slots;
};

// The deadlines that would free a place by themselves (--identify-full, 3 s
// by default) are set far beyond the bound, so a player who gets in within it
// got in by the place a newcomer may take, however busy the machine.
void HonestPlayersGetIn(bool identifiedSquatters) {
  orvtest::ServerProcess server(
      {"--no-udp", "--bots", "1", "--countdown", "600", "--identify-timeout", "120", "--identify-full", "60"});
  ASSERT_TRUE(server.running());
  HostileCrowd crowd(server.port(), identifiedSquatters);
  // The crowd fills the server and keeps it full.
  for (auto until = SteadyClock::now() + std::chrono::seconds(2); SteadyClock::now() < until;) {
    crowd.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto start = SteadyClock::now();
    orvtest::LobbyPeer honest;
    ASSERT_TRUE(honest.Connect(server.port()));
    bool in = false;
    while (!in && honest.connected() && SteadyClock::now() - start < std::chrono::seconds(30)) {
      crowd.Step();
      honest.Poll();
      in = honest.InLobby();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
    std::printf("%s squatters: honest player %d %s after %.3f s (%zu hostile connections open, %zu opened again so "
                "far)\n",
                identifiedSquatters ? "identified" : "unidentified", attempt + 1,
                in ? "in the lobby" : "turned away", took, crowd.open(), crowd.reopened);
    EXPECT_TRUE(in) << "closed with " << honest.close_reason() << "\n" << server.Log();
    EXPECT_LT(took, 20.0);
  }
}

TEST(MatchFullServer, ConnectionsThatNeverIdentifyFromSixteenAddressesLockNoOneOut) { HonestPlayersGetIn(false); }

TEST(MatchFullServer, IdentifiedSquattersFromSixteenAddressesLockNoOneOut) { HonestPlayersGetIn(true); }

// A connection that does not identify has its full deadline (20 s) on a server
// with room, and only --identify-full once every place is taken.
TEST(MatchFullServer, AFullServerGivesLessTimeToIdentify) {
  struct Case {
    int connections;
    bool closedSoon;
  } cases[] = {{2, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    orvtest::ServerProcess server({"--no-udp", "--bots", "1", "--countdown", "600", "--max-connections", "3",
                                   "--max-per-address", "100", "--identify-full", "0.5"});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<orvtest::RawPeer>> silent;
    for (int i = 0; i < c.connections; ++i) {
      silent.push_back(std::make_unique<orvtest::RawPeer>());
      ASSERT_TRUE(silent.back()->Connect(server.port()));
    }
    // Ended within 15 s, the 0.5 s of a full server and not the 20 s of one
    // with room; one that must stay is watched for 2 s.
    uint32_t reason = 0;
    const bool ended = silent.front()->WaitForEnd(&reason, c.closedSoon ? 15000 : 2000);
    EXPECT_EQ(ended, c.closedSoon) << server.Log();
    if (c.closedSoon) {
      EXPECT_EQ(reason, quelnet::close_reason::kTimedOut);
    }
  }
}

}  // namespace
