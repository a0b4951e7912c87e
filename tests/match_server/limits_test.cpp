// Connections that cost the server without playing: pings answered without limit, a
// backlog of answers to a peer that never reads, trickles that keep a connection open
// without identifying or finishing a frame, squatters on every free place, and too
// many connections from one address. Each runs against the server process over real
// sockets with short limits; an honest player nearby keeps its place throughout.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <functional>
#include <memory>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/lobby_peer.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"
#include "tools/match-server/peer_address.h"

namespace {

namespace msg = quelnet::msg;
using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

// Polls the server's log until it holds `text` or the time runs out.
bool LogSays(const orvtest::ServerProcess& server, const std::string& text, double seconds) {
  auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
  while (SteadyClock::now() < until) {
    if (server.Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A server in its lobby with one honest player who answers pings as the game does.
class MatchConnectionLimits : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& limits) {
    std::vector<std::string> args = {"--no-udp", "--bots", "1", "--countdown", "600"};
    args.insert(args.end(), limits.begin(), limits.end());
    honest.reset();  // a case of a table opens a fresh server and player
    server = std::make_unique<orvtest::ServerProcess>(args);
    ASSERT_TRUE(server->running());
    honest = std::make_unique<orvtest::LobbyPeer>();
    ASSERT_TRUE(honest->Connect(server->port()));
    ASSERT_TRUE(honest->PollUntil([&] { return honest->InLobby(); }, 10));
  }
  // Keeps the honest player polling (and so answering pings) for a while.
  void Idle(double seconds) { honest->Idle(seconds); }

  std::unique_ptr<orvtest::ServerProcess> server;
  std::unique_ptr<orvtest::LobbyPeer> honest;
};

TEST_F(MatchConnectionLimits, PingsBeyondTheRateGoUnanswered) {
  ASSERT_NO_FATAL_FAILURE(Open({"--rate", "10", "--burst", "10"}));
  orvtest::RawPeer pinger;
  SteadyClock::time_point connected = SteadyClock::now();
  ASSERT_TRUE(pinger.Connect(server->port()));
  quelnet::Bytes pings;
  for (uint64_t i = 1; i <= 1000; ++i) quelnet::AppendPing(pings, quelnet::FrameType::Ping, i);
  pinger.Write(pings);

  // Read until the answers stop; the rate allows its burst and what refilled since.
  int pongs = 0;
  quelnet::FrameType type;
  quelnet::Bytes payload;
  orvtest::FrameSocket& in = pinger.frames();
  while (in.Next(&type, &payload, 500)) pongs += type == quelnet::FrameType::Pong;
  double allowed = 10 + 10 * SecondsSince(connected) + 1;
  EXPECT_GT(pongs, 0);
  EXPECT_LE(pongs, allowed);
}

TEST_F(MatchConnectionLimits, APeerThatPingsAndNeverReadsIsDroppedAtTheQueueCap) {
  ASSERT_NO_FATAL_FAILURE(Open({"--rate", "100000", "--burst", "100000", "--max-queue", "4096"}));
  orvtest::RawPeer pinger;
  ASSERT_TRUE(pinger.Connect(server->port(), 2048));
  // 1.1 MB of pings: their answers fill the kernel's buffers many times over.
  quelnet::Bytes pings;
  for (uint64_t i = 1; i <= 100000; ++i) quelnet::AppendPing(pings, quelnet::FrameType::Ping, i);
  pinger.Write(pings);  // ends early once the server drops the connection
  EXPECT_TRUE(LogSays(*server, "does not take what is sent", 10)) << server->Log();
  Idle(0.2);
  EXPECT_TRUE(honest->Unharmed());
}

// A connection that sends a little now and then, but never what keeps a place: the
// server must end it within its deadline while the honest player stays.
TEST_F(MatchConnectionLimits, TricklesThatAreNotBeingHeardEndTheConnection) {
  struct Case {
    const char* what;
    std::vector<std::string> limits;
    bool identify;           // enters the lobby before trickling
    uint32_t reason;         // the close frame's reason; 0: the connection is dropped without one
    std::function<void(orvtest::RawPeer&, int tick)> trickle;
  };
  quelnet::Bytes chat;
  quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, msg::kChat, {0, std::string(200, 'x')}, chat);
  quelnet::Bytes chat_frame;
  quelnet::AppendFrame(chat_frame, quelnet::FrameType::Reliable, chat.data(), chat.size());
  const std::vector<Case> cases = {
      {"pings, never answering the server's",
       {"--idle-timeout", "1.5"},
       true,
       0,
       [](orvtest::RawPeer& p, int tick) { p.SendPing(uint64_t(tick) + 1); }},
      {"a frame one byte at a time",
       {"--frame-timeout", "0.5", "--idle-timeout", "60"},
       true,
       quelnet::close_reason::kTimedOut,
       [&](orvtest::RawPeer& p, int tick) {
         if (size_t(tick) < chat_frame.size()) p.Write({chat_frame[size_t(tick)]});
       }},
      {"pings without ever identifying",
       {"--identify-timeout", "0.5"},
       false,
       quelnet::close_reason::kTimedOut,
       [](orvtest::RawPeer& p, int tick) { p.SendPing(uint64_t(tick) + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Open(c.limits));
    orvtest::RawPeer trickler;
    ASSERT_TRUE(trickler.Connect(server->port()));
    if (c.identify) {
      ASSERT_NE(trickler.JoinLobby("trickler"), 0);
    }
    // Ended well within 12 s: the deadline asked for (at most 1.5 s), not the
    // server's own (15 s and more).
    int tick = 0;
    uint32_t reason = 0;
    bool ended = trickler.WaitForEnd(&reason, 12000, [&] {
      c.trickle(trickler, tick++);
      honest->Poll();
    });
    EXPECT_TRUE(ended) << server->Log();
    EXPECT_EQ(reason, c.reason);
    if (c.identify) {
      EXPECT_TRUE(honest->PollUntil([&] { return honest->Count(msg::kPlayerLeft) == 1; }, 5));
    }
    Idle(0.3);
    EXPECT_TRUE(honest->Unharmed());
  }
}

TEST_F(MatchConnectionLimits, ConnectionsThatNeverIdentifyLockNoOneOut) {
  // Every other place taken by connections that keep pinging and never say who they are.
  ASSERT_NO_FATAL_FAILURE(Open({"--max-connections", "4", "--identify-timeout", "0.5", "--max-per-address", "100"}));
  std::vector<std::unique_ptr<orvtest::RawPeer>> squatters;
  for (int i = 0; i < 3; ++i) {
    squatters.push_back(std::make_unique<orvtest::RawPeer>());
    ASSERT_TRUE(squatters.back()->Connect(server->port()));
  }
  for (auto& s : squatters) {
    uint32_t reason = 0;
    EXPECT_TRUE(s->WaitForEnd(&reason, 5000, [&] {
      for (auto& t : squatters) t->SendPing(1);
      honest->Poll();
    })) << server->Log();
    EXPECT_EQ(reason, quelnet::close_reason::kTimedOut);
  }
  // The honest player who identified at once outlived the deadline; a newcomer gets in.
  orvtest::LobbyPeer newcomer;
  ASSERT_TRUE(newcomer.Connect(server->port()));
  EXPECT_TRUE(newcomer.PollUntil(
      [&] {
        honest->Poll();
        return newcomer.InLobby();
      },
      5))
      << "closed with " << newcomer.close_reason() << "\n" << server->Log();
  EXPECT_TRUE(honest->Unharmed());
}

// Players who identified and then only answer pings: the places of a full server go,
// the longest idle first, to newcomers once they have been idle past the limit.
TEST_F(MatchConnectionLimits, IdlePlayersMakeRoomForNewcomersLongestIdleFirst) {
  ASSERT_NO_FATAL_FAILURE(Open({"--max-connections", "3", "--lobby-idle", "3", "--max-per-address", "100"}));
  std::vector<std::unique_ptr<orvtest::LobbyPeer>> players;
  auto poll_all = [&] {
    honest->Poll();
    for (auto& p : players) p->Poll();
  };
  auto join = [&](const char* what) {
    players.push_back(std::make_unique<orvtest::LobbyPeer>());
    orvtest::LobbyPeer& p = *players.back();
    EXPECT_TRUE(p.Connect(server->port())) << what;
    p.PollUntil(
        [&] {
          poll_all();
          return p.InLobby() || !p.connected();
        },
        10);
    return &p;
  };
  orvtest::LobbyPeer* squatter1 = join("first squatter");
  orvtest::LobbyPeer* squatter2 = join("second squatter");
  ASSERT_TRUE(squatter1->InLobby() && squatter2->InLobby()) << server->Log();
  // The honest player, in first, speaks after both squatters came.
  honest->Send(msg::kReady, {true});

  // Nobody has been idle long enough: a newcomer is turned away.
  orvtest::LobbyPeer* early = join("early newcomer");
  EXPECT_FALSE(early->InLobby());
  EXPECT_EQ(early->close_reason(), int(quelnet::close_reason::kServerFull)) << server->Log();

  honest->PollUntil(
      [&] {
        poll_all();
        return false;
      },
      3.5);
  orvtest::LobbyPeer* second = join("newcomer after the limit");
  EXPECT_TRUE(second->InLobby()) << "closed with " << second->close_reason() << "\n" << server->Log();
  auto closed = [&](orvtest::LobbyPeer* p) {
    return p->PollUntil(
        [&] {
          poll_all();
          return !p->connected();
        },
        5);
  };
  EXPECT_TRUE(closed(squatter1));
  EXPECT_EQ(squatter1->close_reason(), int(quelnet::close_reason::kTimedOut));
  EXPECT_TRUE(squatter2->connected());
  // The honest player speaks again, so that it is never the longest idle
  // however the server ordered its first words among the squatters' greetings.
  honest->Send(msg::kReady, {true});
  orvtest::LobbyPeer* third = join("another newcomer");
  EXPECT_TRUE(third->InLobby()) << server->Log();
  EXPECT_TRUE(closed(squatter2));
  EXPECT_TRUE(honest->Unharmed());
  EXPECT_NE(server->Log().find(" s: closed to make room"), std::string::npos) << server->Log();
}

TEST_F(MatchConnectionLimits, EightAddressesHoldingAllTheyCanLeaveRoomForANewcomer) {
  // With the server's own limits: eight addresses open as many connections as
  // they are let, identify and keep talking; a newcomer still gets in at once.
  ASSERT_NO_FATAL_FAILURE(Open({}));
  std::vector<std::unique_ptr<orvtest::RawPeer>> squatters;
  quelnet::Message m;
  for (uint32_t address = 0; address < 8; ++address) {
    for (int i = 0; i < 8; ++i) {
      auto peer = std::make_unique<orvtest::RawPeer>();
      if (!peer->Connect(server->port(), 0, 0x7F000002u + address) || !peer->WaitFor(msg::kIdentityRequest, &m, 2000))
        continue;
      peer->SendMessage(msg::kIdentity, {quelnet::kGameProtocol, -1, "squatter", "mod-test", 1, -1, uint64_t(0),
                                         uint64_t(0)});
      peer->SendMessage(msg::kReady, {false});
      squatters.push_back(std::move(peer));
    }
  }
  EXPECT_LE(squatters.size(), size_t(48)) << server->Log();
  const auto start = SteadyClock::now();
  orvtest::LobbyPeer newcomer;
  ASSERT_TRUE(newcomer.Connect(server->port()));
  const bool in = newcomer.PollUntil(
      [&] {
        honest->Poll();
        return newcomer.InLobby() || !newcomer.connected();
      },
      30);
  const double took = SecondsSince(start);
  std::printf("newcomer in the lobby after %.3f s beside %zu connections of 8 addresses\n", took, squatters.size());
  EXPECT_TRUE(in && newcomer.InLobby()) << "closed with " << newcomer.close_reason() << "\n" << server->Log();
  // Milliseconds of work; the squatters talk, so no deadline of theirs frees a place.
  EXPECT_LT(took, 20.0);
  EXPECT_TRUE(honest->Unharmed());
}

TEST_F(MatchConnectionLimits, OneAddressHoldsOnlySoManyConnections) {
  // The honest player holds one of the address's two places.
  ASSERT_NO_FATAL_FAILURE(Open({"--max-per-address", "2"}));
  quelnet::Message m;
  auto first = std::make_unique<orvtest::RawPeer>();
  ASSERT_TRUE(first->Connect(server->port()));
  ASSERT_TRUE(first->WaitFor(msg::kIdentityRequest, &m));

  orvtest::RawPeer refused;
  ASSERT_TRUE(refused.Connect(server->port()));
  uint32_t reason = 0;
  EXPECT_TRUE(refused.WaitForEnd(&reason, 5000));
  EXPECT_EQ(reason, quelnet::close_reason::kServerFull);

  // A place that frees up is taken again.
  first.reset();
  bool admitted = false;
  for (int attempt = 0; attempt < 50 && !admitted; ++attempt) {
    orvtest::RawPeer again;
    ASSERT_TRUE(again.Connect(server->port()));
    admitted = again.WaitFor(msg::kIdentityRequest, &m, 1000);
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(admitted);
  EXPECT_TRUE(honest->connected());
  ASSERT_EQ(server->Stop(), 0);
  EXPECT_NE(server->Log().find(" refused as too many from one address"), std::string::npos) << server->Log();
}

sockaddr_storage Address(const char* text) {
  sockaddr_storage a{};
  auto* four = reinterpret_cast<sockaddr_in*>(&a);
  auto* six = reinterpret_cast<sockaddr_in6*>(&a);
  if (inet_pton(AF_INET, text, &four->sin_addr) == 1) {
    four->sin_family = AF_INET;
    four->sin_port = htons(4000);
  } else if (inet_pton(AF_INET6, text, &six->sin6_addr) == 1) {
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(4000);
  }
  return a;
}

TEST(MatchPeerAddress, ConnectionsAreCountedPerHostOrIPv6Prefix) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"192.0.2.1", "192.0.2.1", true},
      {"192.0.2.1", "192.0.2.2", false},
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},  // one /64
      {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
      {"::ffff:192.0.2.1", "192.0.2.1", true},  // a mapped IPv4 address is that address
      {"::ffff:192.0.2.1", "::ffff:192.0.2.2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    std::string a = matchserver::AddressKey(Address(c.a)), b = matchserver::AddressKey(Address(c.b));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a == b, c.same) << a << " / " << b;
  }
  EXPECT_EQ(matchserver::AddressKey(sockaddr_storage{}), "");
}

}  // namespace
