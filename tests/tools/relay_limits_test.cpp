// What the relay's core sends an address it cannot trust: a check proves its
// address only for a while, an address that acknowledges nothing is sent a
// few kilobytes and no peer datagram and then let go, a client that stops
// acknowledging is resent to ever more slowly and let go, a relay full of
// idle addresses gives a newcomer the slot of the one idle longest, an
// address that could get no slot is not answered at all, and one address or
// one /24 network holds only so many slots, seats and rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "relay_core_fixture.h"

namespace relay {
namespace {

UdpRelayMsg Chat(const char* text) {
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  chat.u.chat.dest = -1;
  strncpy(chat.u.chat.content, text, sizeof chat.u.chat.content - 1);
  return chat;
}

// The check an address got at one time, acknowledged at another.
TEST_F(RelayCoreTest, ACheckProvesItsAddressOnlyInItsWindowAndTheNext) {
  RelayOptions options;
  options.check_ms = 5000;
  Make(options);
  struct Case {
    uint32_t askedAt, answeredAt;
    bool proven;
  } cases[] = {{100, 4900, true}, {100, 9999, true}, {100, 10000, false}, {4999, 5001, true}, {4999, 15000, false}};
  int port = 0;
  for (const Case& c : cases) {
    const Address from = Client(++port);
    now = c.askedAt;
    const size_t before = sent.size();
    SendFrom(from, UdpRelayMsg(UdpRelayMsg::RequestInfo), 0);
    ASSERT_EQ(sent.size(), before + 1);
    UdpRelayMsg check;
    Rollback::UdpRelayMsg_Read(sent.back().bytes.data(), int32_t(sent.back().bytes.size()), &check);
    now = c.answeredAt;
    const size_t clients = core->ClientCount();
    UdpRelayMsg ack(UdpRelayMsg::MsgAck);
    ack.u.msg_ack.acked_id = check.hdr.message_id;
    SendFrom(from, ack, 0);
    EXPECT_EQ(core->ClientCount(), clients + (c.proven ? 1 : 0)) << c.askedAt << " " << c.answeredAt;
  }
  // One address's check changes from one window to the next.
  auto checkAt = [&](uint32_t at) {
    now = at;
    SendFrom(Client(50), UdpRelayMsg(UdpRelayMsg::RequestInfo), 0);
    UdpRelayMsg check;
    Rollback::UdpRelayMsg_Read(sent.back().bytes.data(), int32_t(sent.back().bytes.size()), &check);
    return check.hdr.message_id;
  };
  EXPECT_EQ(checkAt(100), checkAt(4000));
  EXPECT_NE(checkAt(100), checkAt(5100));
}

// Someone who learned an address's check proves the address for its new
// owner, seats it and has an accomplice in the room send a thousand records:
// the address, which acknowledges nothing, gets a few kilobytes, no peer
// datagram, and is let go.
TEST_F(RelayCoreTest, AnAddressThatAcknowledgesNothingIsSentLittleAndLetGo) {
  RelayOptions options;
  options.idle_ms = 60000;
  options.join_ms = 4000;
  Make(options);
  Join(1, 5, 2);
  const Address victim = Client(9);
  ProveFrom(victim);  // the replayed check
  UdpRelayMsg request(UdpRelayMsg::RequestInfo);
  request.u.request_info.relay_tag = 5;
  request.u.request_info.join_value = 2;
  SendFrom(victim, request, 0);
  ASSERT_EQ(To(9, UdpRelayMsg::ResponseInfo).size(), 1u) << log;
  const size_t before = BytesTo(victim);
  std::vector<uint8_t> peer(60, 0xEE);
  const uint32_t tag = 5;
  memcpy(peer.data(), &tag, 4);
  peer[4] = 1;
  for (uint32_t id = 1; id <= 1000; id++) Send(1, Chat("flood"), id);
  for (int ms = 0; ms < 10000; ms += 10) {
    now += 10;
    if (ms % 500 == 0) Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
    if (ms % 10 == 0) core->OnDatagram(Client(1), peer.data(), int32_t(peer.size()), now);
    core->Tick(now);
  }
  EXPECT_LT(BytesTo(victim) - before, 16384u);
  EXPECT_TRUE(PeerDatagramsTo(9).empty());
  EXPECT_NE(log.find("dropped (it acknowledges nothing, " + victim.Text() + ")"), std::string::npos) << log;
}

// A client that acknowledged its answer and then reads without acknowledging:
// what is in flight stays under the cap, each record is resent after 100,
// 200, 400 ... ms up to 2000, and the client goes once it has acknowledged
// nothing for the idle time, though it keeps pinging.
TEST_F(RelayCoreTest, AClientThatStopsAcknowledgingIsResentLessAndLessThenLetGo) {
  RelayOptions options;
  options.idle_ms = 8000;
  options.max_in_flight = 16384;
  Make(options);
  Join(1, 5, 2);
  Join(2, 5, 2);
  const size_t start = sent.size();
  for (uint32_t id = 1; id <= 1000; id++) {
    const size_t before = sent.size();
    Send(1, Chat("flood"), id);
    AcknowledgeSince(before, 1);  // the sender acknowledges its own copies
  }
  for (int ms = 0; ms < 20000; ms += 10) {
    now += 10;
    if (ms % 500 == 0) {
      Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
      Send(2, UdpRelayMsg(UdpRelayMsg::Ping), 0);
    }
    core->Tick(now);
  }
  std::map<uint32_t, std::vector<uint32_t>> sendTimes;  // record id -> when it left
  size_t bytes = 0;
  for (size_t i = start; i < sent.size(); i++) {
    if (!(sent[i].to == Client(2))) continue;
    UdpRelayMsg msg;
    Rollback::UdpRelayMsg_Read(sent[i].bytes.data(), int32_t(sent[i].bytes.size()), &msg);
    if (!msg.IsKind(UdpRelayMsg::ChatMsg)) continue;
    bytes += sent[i].bytes.size();
    sendTimes[msg.hdr.message_id].push_back(sent[i].at);
  }
  ASSERT_FALSE(sendTimes.empty());
  EXPECT_LE(sendTimes.size() * 156, 16384u + 156);  // the records in flight
  std::vector<uint32_t> gaps;
  const std::vector<uint32_t>& first = sendTimes.begin()->second;
  for (size_t i = 1; i < first.size(); i++) gaps.push_back(first[i] - first[i - 1]);
  EXPECT_EQ(gaps, (std::vector<uint32_t>{100, 200, 400, 800, 1600, 2000, 2000}));
  EXPECT_LT(bytes, 160000u);
  // The reader goes; the sender, which acknowledges, stays until then.
  const size_t reader = log.find("dropped (it acknowledges nothing, " + Client(2).Text() + ")");
  EXPECT_NE(reader, std::string::npos) << log;
  EXPECT_LT(reader, log.find(Client(1).Text() + ")")) << log;
}

// Every slot taken by one address per host, each alone in a room it started:
// a newcomer from another host gets the slot of the one idle longest, not
// that of players who forward peer datagrams, and a host already holding a
// slot gets no second one that way.
TEST_F(RelayCoreTest, AFullRelayOfOneAddressPerHostGivesANewcomerTheSlotIdleLongest) {
  RelayOptions options;
  options.max_clients = 256;
  options.idle_ms = options.join_ms = options.room_ms = 600000;
  options.idle_seat_ms = 3000;
  Make(options);
  auto host = [](uint32_t n) { return Address{0x0A000000u + n, 40000}; };
  auto seat = [&](const Address& from, uint32_t tag, uint64_t size) {
    ProveFrom(from);
    UdpRelayMsg request(UdpRelayMsg::RequestInfo);
    request.u.request_info.relay_tag = tag;
    request.u.request_info.join_value = size;
    SendFrom(from, request, 0);
    SendFrom(from, UdpRelayMsg(UdpRelayMsg::StartGameRequest), 1);
  };
  auto acknowledgeAll = [&](const Address& to) {
    std::vector<uint32_t> ids;
    for (const Sent& s : sent) {
      UdpRelayMsg msg;
      Rollback::UdpRelayMsg_Read(s.bytes.data(), int32_t(s.bytes.size()), &msg);
      if (s.to == to && !msg.IsKind(UdpRelayMsg::MsgAck) && !msg.IsKind(UdpRelayMsg::Pong)) ids.push_back(msg.hdr.message_id);
    }
    for (uint32_t id : ids) {
      UdpRelayMsg ack(UdpRelayMsg::MsgAck);
      ack.u.msg_ack.acked_id = id;
      SendFrom(to, ack, 0);
    }
  };
  // The first two play together; 254 squatters follow, one a millisecond.
  seat(host(0), 1, 2);
  seat(host(1), 1, 2);
  acknowledgeAll(host(0));
  acknowledgeAll(host(1));
  for (uint32_t n = 2; n < 256; n++) {
    now++;
    seat(host(n), 100 + n, 1);
  }
  ASSERT_EQ(core->ClientCount(), 256u);
  std::vector<uint8_t> peer(40, 0);
  for (int ms = 0; ms < 4000; ms += 100) {
    now += 100;
    for (uint32_t n = 0; n < 2; n++) {
      const uint32_t tag = 1;
      memcpy(peer.data(), &tag, 4);
      peer[4] = uint8_t(1 - n);
      core->OnDatagram(host(n), peer.data(), int32_t(peer.size()), now);
    }
    core->Tick(now);
  }
  Join(1, 5, 2);
  ASSERT_EQ(To(1, UdpRelayMsg::ResponseInfo).size(), 1u) << log;
  EXPECT_NE(log.find("dropped (the relay is full and it forwarded nothing for a while, " + host(2).Text() + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(core->ClientCount(), 256u);
  for (uint32_t n : {0u, 1u}) EXPECT_EQ(log.find(host(n).Text() + ")"), std::string::npos) << log;
  // A squatter's host asks for a second slot: nobody goes for it.
  ProveFrom(Address{0x0A000000u + 3, 40001});
  EXPECT_EQ(core->ClientCount(), 256u);
  EXPECT_EQ(log.find(host(4).Text() + ")"), std::string::npos) << log;
}

// A host's client silent past the idle rule for seats gives way to a newcomer
// of the same host, on a full relay or a host holding all it may; one heard
// lately does not.
TEST_F(RelayCoreTest, AHostsSilentClientGivesWayToItsNewcomer) {
  struct Case {
    const char* what;
    int maxClients, maxPerHost, own;  // own: the clients the newcomer's host holds
    uint32_t silentMs;                // how long the first of them has been silent
    bool seated;
  } cases[] = {
      {"full relay, silent past the rule", 4, 16, 1, 3500, true},
      {"the host holds all it may, silent past the rule", 16, 2, 2, 3500, true},
      {"full relay, heard lately", 4, 16, 1, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelayOptions options;
    options.max_clients = c.maxClients;
    options.max_per_host = c.maxPerHost;
    options.idle_seat_ms = 3000;
    options.idle_ms = options.join_ms = 600000;
    Make(options);
    log.clear();
    sent.clear();
    now = 100;
    auto address = [](int host, int port) { return Address{0x0A000000u + uint32_t(host), uint16_t(40000 + port)}; };
    std::vector<Address> heard;
    for (int port = 0; port < c.own; port++) {
      ProveFrom(address(0, port));
      if (port > 0) heard.push_back(address(0, port));
    }
    for (int host = 1; host < 4; host++) {
      ProveFrom(address(host, 0));
      heard.push_back(address(host, 0));
    }
    for (int host = 4; int(core->ClientCount()) < c.maxClients; host++) {
      ProveFrom(address(host, 0));
      heard.push_back(address(host, 0));
    }
    // All but the host's first client are heard from now and then.
    for (uint32_t at = 0; at < c.silentMs; at += 500) {
      now += 500;
      for (const Address& a : heard) SendFrom(a, UdpRelayMsg(UdpRelayMsg::Ping), 0);
    }
    const size_t clients = core->ClientCount();
    const Address newcomer = address(0, 99);
    ProveFrom(newcomer);
    EXPECT_EQ(core->ClientCount(), clients);
    const bool gave =
        log.find("dropped (a newcomer of its host came and it was silent for a while)") != std::string::npos;
    EXPECT_EQ(gave, c.seated) << log;
    EXPECT_EQ(BytesTo(newcomer) > 0, c.seated);
  }
}

// A stranger's ping and request are answered (a pong, an address check) only
// while its host could get a slot: the ports of hosts that hold their share of
// a full relay, or all the slots one host may have, ask again and again, and a
// relay that answers each of them falls behind on a busy machine.
TEST_F(RelayCoreTest, AnAddressThatCouldGetNoSlotIsNotAnswered) {
  struct Case {
    const char* what;
    std::vector<int> held;  // slots held by hosts 0, 1, ...
    int asking;             // the host a new port asks from
    bool answered;
  } cases[] = {
      {"full, the host holds as much as any other", {2, 2, 2, 2}, 0, false},
      {"full, a host holding nothing", {2, 2, 2, 2}, 7, true},
      {"full, a host holding less than another", {3, 3, 2}, 2, true},
      {"room left, the host holds all it may", {4}, 0, false},
      {"room left, the host may have more", {3}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelayOptions options;
    options.max_clients = 8;
    options.max_per_host = 4;
    Make(options);
    auto address = [](int host, int port) { return Address{0x0A000000u + uint32_t(host), uint16_t(40000 + port)}; };
    for (size_t host = 0; host < c.held.size(); host++) {
      for (int port = 0; port < c.held[host]; port++) ProveFrom(address(int(host), port));
    }
    size_t held = 0;
    for (int n : c.held) held += size_t(n);
    ASSERT_EQ(core->ClientCount(), held);
    const Address from = address(c.asking, 99);
    SendFrom(from, UdpRelayMsg(UdpRelayMsg::Ping), 0);
    SendFrom(from, UdpRelayMsg(UdpRelayMsg::RequestInfo), 0);
    EXPECT_EQ(BytesTo(from) > 0, c.answered);
  }
}

// a.b.c.d in network order.
Address At(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  return Address{uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24, port};
}

// Seats asked for from addresses of one network, in rooms of their own or
// shared: each address holds 8 seats in 4 rooms at most, each /24 network 32
// seats in 16 rooms; the one past a bound is refused with its reason, in the
// log too, and an address of another network is still seated. Two seats of
// one host in one room are a game as any other.
TEST_F(RelayCoreTest, OneAddressAndOneNetworkHoldOnlySoManySeatsAndRooms) {
  struct Ask {
    Address from;
    uint32_t tag;
    uint64_t size;
  };
  const struct {
    const char* name;
    std::vector<Ask> granted;
    Ask refused;
    const char* why;
  } cases[] = {
      {"eight seats of one address in four two-seat rooms",
       {{At(10, 1, 1, 1, 1), 1, 2}, {At(10, 1, 1, 1, 2), 1, 2}, {At(10, 1, 1, 1, 3), 2, 2}, {At(10, 1, 1, 1, 4), 2, 2},
        {At(10, 1, 1, 1, 5), 3, 2}, {At(10, 1, 1, 1, 6), 3, 2}, {At(10, 1, 1, 1, 7), 4, 2}, {At(10, 1, 1, 1, 8), 4, 2}},
       {At(10, 1, 1, 1, 9), 5, 2},
       "this address holds all the seats one address may"},
      {"four rooms of one address",
       {{At(10, 1, 1, 1, 1), 1, 1}, {At(10, 1, 1, 1, 2), 2, 1}, {At(10, 1, 1, 1, 3), 3, 1}, {At(10, 1, 1, 1, 4), 4, 2}},
       {At(10, 1, 1, 1, 5), 5, 1},
       "this address holds all the rooms one address may"},
      {"a room it holds a seat in takes one more", {{At(10, 1, 1, 1, 1), 1, 1}, {At(10, 1, 1, 1, 2), 2, 1},
        {At(10, 1, 1, 1, 3), 3, 1}, {At(10, 1, 1, 1, 4), 4, 2}, {At(10, 1, 1, 1, 5), 4, 2}},
       {At(10, 1, 1, 1, 6), 6, 1},
       "this address holds all the rooms one address may"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    sent.clear();
    log.clear();
    for (const Ask& ask : c.granted) {
      ProveFrom(ask.from);
      UdpRelayMsg request(UdpRelayMsg::RequestInfo);
      request.u.request_info.relay_tag = ask.tag;
      request.u.request_info.join_value = ask.size;
      SendFrom(ask.from, request, 0);
      EXPECT_EQ(ToAddress(ask.from, UdpRelayMsg::ResponseInfo).size(), 1u) << ask.from.Text() << "\n" << log;
    }
    ProveFrom(c.refused.from);
    UdpRelayMsg request(UdpRelayMsg::RequestInfo);
    request.u.request_info.relay_tag = c.refused.tag;
    request.u.request_info.join_value = c.refused.size;
    SendFrom(c.refused.from, request, 0);
    EXPECT_TRUE(ToAddress(c.refused.from, UdpRelayMsg::ResponseInfo).empty());
    const auto refusal = ToAddress(c.refused.from, UdpRelayMsg::ConnectionRejected);
    ASSERT_EQ(refusal.size(), 1u) << log;
    EXPECT_EQ(refusal[0].u.connection_rejected.reason, 2);
    EXPECT_STREQ(refusal[0].u.connection_rejected.message, c.why);
    EXPECT_NE(log.find("client " + c.refused.from.Text() + " refused: " + c.why), std::string::npos) << log;
    // Another address of the network, and an address of another network, still are seated.
    for (const Address& other : {At(10, 1, 1, 2, 1), At(10, 1, 2, 1, 1)}) {
      ProveFrom(other);
      UdpRelayMsg elsewhere(UdpRelayMsg::RequestInfo);
      elsewhere.u.request_info.relay_tag = 99;
      elsewhere.u.request_info.join_value = 2;
      SendFrom(other, elsewhere, 0);
      EXPECT_EQ(ToAddress(other, UdpRelayMsg::ResponseInfo).size(), 1u) << other.Text() << "\n" << log;
    }
  }
  // A network: 16 addresses with two seats each in rooms of their own, then a
  // 17th address; 16 one-seat rooms, then a 17th room.
  const struct {
    const char* name;
    uint64_t size;
    const char* why;
  } networks[] = {
      {"32 seats of one network", 2, "this network holds all the seats one network may"},
      {"16 rooms of one network", 1, "this network holds all the rooms one network may"},
  };
  for (const auto& n : networks) {
    SCOPED_TRACE(n.name);
    Make();
    sent.clear();
    log.clear();
    auto ask = [&](const Address& from, uint32_t tag) {
      ProveFrom(from);
      UdpRelayMsg request(UdpRelayMsg::RequestInfo);
      request.u.request_info.relay_tag = tag;
      request.u.request_info.join_value = n.size;
      SendFrom(from, request, 0);
    };
    for (uint8_t host = 1; host <= 16; host++) {
      for (uint16_t port = 1; port <= n.size; port++) {
        ask(At(10, 2, 2, host, port), host);
        EXPECT_EQ(ToAddress(At(10, 2, 2, host, port), UdpRelayMsg::ResponseInfo).size(), 1u) << log;
      }
    }
    ask(At(10, 2, 2, 17, 1), 17);
    const auto refusal = ToAddress(At(10, 2, 2, 17, 1), UdpRelayMsg::ConnectionRejected);
    ASSERT_EQ(refusal.size(), 1u) << log;
    EXPECT_STREQ(refusal[0].u.connection_rejected.message, n.why);
    ask(At(10, 2, 3, 1, 1), 18);
    EXPECT_EQ(ToAddress(At(10, 2, 3, 1, 1), UdpRelayMsg::ResponseInfo).size(), 1u) << log;
  }
}

// Proven addresses of one /24 network take 64 slots at most: beyond, they are
// not answered (as a full host's ports are not), and another network's are.
TEST_F(RelayCoreTest, OneNetworkTakesOnlySoManySlots) {
  for (uint8_t host = 1; host <= 70; host++) ProveFrom(At(10, 3, 3, host, 7000));
  EXPECT_EQ(core->ClientCount(), 64u);
  const size_t before = sent.size();
  SendFrom(At(10, 3, 3, 71, 7000), UdpRelayMsg(UdpRelayMsg::RequestInfo), 0);
  SendFrom(At(10, 3, 3, 71, 7000), UdpRelayMsg(UdpRelayMsg::Ping), 0);
  EXPECT_EQ(sent.size(), before);
  ProveFrom(At(10, 3, 4, 1, 7000));
  EXPECT_EQ(core->ClientCount(), 65u);
}

}  // namespace
}  // namespace relay
