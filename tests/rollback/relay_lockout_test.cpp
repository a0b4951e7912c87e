// The relay process on loopback full of hostile addresses that hold their
// slots for good, each in a one-seat room it starts and keeps alive: 64 hosts
// with as many ports as they can take, or 256 hosts with one port each, each
// host in a network of its own; and squatters of a few addresses, or of many
// in one network, in two-seat rooms they start themselves and forward in. An
// honest newcomer, the real relay client, is still seated at once: in about a
// tenth of a second (the figures printed say), and in any case on its first
// try, before the relay's join time-out (5 s) would drop it for having no seat.
// Addresses 127.x.y.z stand for different hosts and networks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "relay_clients.h"

namespace {

using rollbacktest::Clock;
using rollbacktest::Forwarder;
using rollbacktest::HonestClient;
using rollbacktest::RelayProcess;
using rollbacktest::Squatter;

// Host n (below 256) in a /24 network of its own: 127.1.n.1.
uint32_t OwnNetwork(uint32_t n) { return 0x7F010001u + (n << 8); }

// Milliseconds within the newcomer's first try (the relay's join time-out is 5 s).
constexpr long kFirstTry = 4500;

// The squatters take every slot there is and hold it longer than a seat may
// stay idle; then an honest newcomer comes. Gives how many squatters were
// seated and how long the newcomer took to be (negative: never).
template <typename S>
long SeatHonestNewcomerBeside(const RelayProcess& relay, std::vector<std::unique_ptr<S>>& squatters, size_t* seated) {
  auto step = [&] {
    const auto now = Clock::now();
    for (auto& s : squatters) s->Step(now);
  };
  for (const auto until = Clock::now() + std::chrono::seconds(4); Clock::now() < until;) {
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *seated = 0;
  for (const auto& s : squatters) *seated += s->seated() ? 1 : 0;
  HonestClient honest(relay.port());
  return rollbacktest::SeatHonestNewcomer(honest, step, 20000);
}

void HonestNewcomerBeside(uint32_t hosts, uint32_t portsPerHost) {
  RelayProcess relay({});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  std::vector<std::unique_ptr<Squatter>> squatters;
  for (uint32_t host = 0; host < hosts; host++) {
    for (uint32_t p = 0; p < portsPerHost; p++) {
      squatters.push_back(
          std::make_unique<Squatter>(OwnNetwork(host), relay.port(), 100 + host * portsPerHost + p));
    }
  }
  size_t seated = 0;
  const long took = SeatHonestNewcomerBeside(relay, squatters, &seated);
  std::printf("honest newcomer seated after %ld ms beside %zu seated hostile addresses of %u hosts\n", took, seated,
              hosts);
  EXPECT_GE(seated, 250u);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, kFirstTry);
  EXPECT_TRUE(relay.process().Running()) << relay.process().Err();
}

// 256 hostile hosts in 128 two-seat rooms they never start, each forwarding a
// 12-byte datagram to its partner every half second: forwarding in a room
// that has not started is no play, so their seats are idle ones.
TEST(RelayLockout, AnHonestNewcomerIsSeatedOnItsFirstTryBesideForwardersInRoomsNeverStarted) {
  RelayProcess relay({});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  std::vector<std::unique_ptr<Forwarder>> squatters;
  for (uint32_t host = 0; host < 256; host++) {
    squatters.push_back(
        std::make_unique<Forwarder>(OwnNetwork(host), relay.port(), 100 + host / 2, Forwarder::Start::Never));
  }
  size_t seated = 0;
  const long took = SeatHonestNewcomerBeside(relay, squatters, &seated);
  std::printf("honest newcomer seated after %ld ms beside %zu seated forwarders\n", took, seated);
  EXPECT_GE(seated, 250u);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, kFirstTry);
}

// A player whose first try died comes back from the same address into a
// relay full of hosts holding one slot each: the old client, silent past the
// idle rule, gives way to the newcomer of its own host.
TEST(RelayLockout, ASecondClientOfAHostWhoseFirstFellSilentIsSeatedOnItsFirstTry) {
  RelayProcess relay({});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  {
    rollbacktest::RawClient firstTry(INADDR_LOOPBACK, 0, relay.port());
    ASSERT_TRUE(firstTry.Join(7, 2)) << relay.LogText();
  }
  std::vector<std::unique_ptr<Squatter>> squatters;
  for (uint32_t host = 0; host < 255; host++) {
    squatters.push_back(std::make_unique<Squatter>(OwnNetwork(host), relay.port(), 100 + host));
  }
  size_t seated = 0;
  const long took = SeatHonestNewcomerBeside(relay, squatters, &seated);
  std::printf("second client of a host seated after %ld ms beside %zu seated hostile hosts\n", took, seated);
  EXPECT_GE(seated, 250u);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, kFirstTry);
  EXPECT_NE(relay.LogText().find("a newcomer of its host came and it was silent for a while"), std::string::npos)
      << relay.LogText();
}

TEST(RelayLockout, AnHonestNewcomerIsSeatedOnItsFirstTryBeside64HostileHosts) { HonestNewcomerBeside(64, 16); }

TEST(RelayLockout, AnHonestNewcomerIsSeatedOnItsFirstTryBeside256HostileAddresses) { HonestNewcomerBeside(256, 1); }

// 256 squatters in 128 two-seat rooms, each room started by its own two
// seats and forwarding 12 bytes every half second: from 256 addresses in two
// /24 networks, from 16 addresses of 16 networks, or from 16 addresses of one
// network, 16 ports each. What one address and one network may hold leaves
// the relay seats for a newcomer from elsewhere, and the relay says whom it
// refused.
TEST(RelayLockout, SquattersInRoomsTheyStartThemselvesLeaveASeatForANewcomerFromElsewhere) {
  const struct {
    const char* name;
    uint32_t (*address)(uint32_t squatter);
    size_t mostSeated;  // what their addresses and networks may hold
  } cases[] = {
      {"256 addresses in two networks", [](uint32_t n) { return 0x7F010001u + n; }, 2 * 32},
      {"16 addresses of 16 networks", [](uint32_t n) { return OwnNetwork(n / 16); }, 16 * 8},
      {"16 addresses of one network", [](uint32_t n) { return 0x7F010001u + n / 16; }, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayProcess relay({});
    ASSERT_GT(relay.port(), 0) << relay.process().Err();
    std::vector<std::unique_ptr<Forwarder>> squatters;
    for (uint32_t n = 0; n < 256; n++) {
      squatters.push_back(
          std::make_unique<Forwarder>(c.address(n), relay.port(), 100 + n / 2, Forwarder::Start::Asks));
    }
    size_t seated = 0;
    const long took = SeatHonestNewcomerBeside(relay, squatters, &seated);
    std::printf("%s: honest newcomer seated after %ld ms beside %zu seated squatters\n", c.name, took, seated);
    EXPECT_GE(took, 0) << relay.LogText().substr(0, 4000);
    EXPECT_LE(seated, c.mostSeated);
    EXPECT_NE(relay.LogText().find("refused: this "), std::string::npos);
    EXPECT_NE(relay.LogText().find(" started"), std::string::npos) << "the squatters started their rooms";
    EXPECT_TRUE(relay.process().Running()) << relay.process().Err();
  }
}

}  // namespace
