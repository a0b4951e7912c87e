// The relay's core fed datagrams directly: seats and the start, what it
// forwards and how, refusals, checksum comparisons, the clients it drops for
// flooding, stalling or falling silent, the proof of an address and the share
// of slots each host gets.
#include "tools/relay/relay_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "relay_core_fixture.h"

namespace relay {
namespace {

TEST_F(RelayCoreTest, PlayersAreSeatedInOrderAndTheRoomStartsWhenEveryoneAsks) {
  Join(1);
  Join(2);
  Join(2);  // a repeated request keeps the seat
  ASSERT_EQ(To(1, UdpRelayMsg::ResponseInfo).size(), 1u);
  ASSERT_EQ(To(2, UdpRelayMsg::ResponseInfo).size(), 1u);
  EXPECT_EQ(To(1, UdpRelayMsg::ResponseInfo)[0].u.response_info.you, 0);
  EXPECT_EQ(To(2, UdpRelayMsg::ResponseInfo)[0].u.response_info.you, 1);
  EXPECT_EQ(To(2, UdpRelayMsg::ResponseInfo)[0].u.response_info.join_frame, -1);
  EXPECT_EQ(To(2, UdpRelayMsg::MsgAck).size(), 2u);  // every copy acknowledged
  AskStart(1, 1);
  EXPECT_TRUE(To(1, UdpRelayMsg::StartGame).empty());
  AskStart(2, 1);
  ASSERT_EQ(To(1, UdpRelayMsg::StartGame).size(), 1u);
  EXPECT_EQ(To(1, UdpRelayMsg::StartGame)[0].u.start_game.peers, 3u);
  Join(3);
  ASSERT_EQ(To(3, UdpRelayMsg::ConnectionRejected).size(), 1u);
  EXPECT_EQ(To(3, UdpRelayMsg::ConnectionRejected)[0].u.connection_rejected.reason, 1);
}

TEST_F(RelayCoreTest, PeerDatagramsGoToTheSeatTheyNameWithTheSendersSeatInByteZero) {
  StartedRoom();
  std::vector<uint8_t> datagram(20, 0xAB);
  const uint32_t tag = 5;
  memcpy(datagram.data(), &tag, 4);
  datagram[4] = 1;
  core->OnDatagram(Client(1), datagram.data(), int32_t(datagram.size()), now);
  ASSERT_EQ(PeerDatagramsTo(2).size(), 1u);
  EXPECT_EQ(PeerDatagramsTo(2)[0][0], 0);
  EXPECT_EQ(PeerDatagramsTo(2)[0][5], 0xAB);
  // Not to oneself, not to an empty seat, not with another room's tag, not from a stranger.
  for (auto [from, dest, t] : {std::tuple{1, 0, 5u}, {1, 3, 5u}, {1, 1, 6u}, {9, 1, 5u}}) {
    datagram[4] = uint8_t(dest);
    memcpy(datagram.data(), &t, 4);
    core->OnDatagram(Client(from), datagram.data(), int32_t(datagram.size()), now);
  }
  EXPECT_EQ(PeerDatagramsTo(2).size(), 1u);
  EXPECT_TRUE(PeerDatagramsTo(1).empty());
  EXPECT_TRUE(PeerDatagramsTo(9).empty());
}

TEST_F(RelayCoreTest, ChatGoesToEveryoneInTheirOwnOrderAndTextsEndInside) {
  StartedRoom();
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  chat.u.chat.dest = -1;
  memset(chat.u.chat.content, 'x', sizeof chat.u.chat.content);
  Send(2, chat, 7);
  Send(2, chat, 7);  // a repeat is acknowledged, not sent on again
  Send(2, chat, 8);
  for (int client : {1, 2}) {
    const auto received = To(client, UdpRelayMsg::ChatMsg);
    ASSERT_EQ(received.size(), 2u) << client;
    EXPECT_EQ(received[0].u.chat.src, 1);
    EXPECT_EQ(received[0].u.chat.sequence, 0u);
    EXPECT_EQ(received[1].u.chat.sequence, 1u);
    EXPECT_EQ(received[0].u.chat.content[127], 0);
  }
}

TEST_F(RelayCoreTest, DifferentChecksumsOfOneFrameAreReported) {
  StartedRoom();
  UdpRelayMsg report(UdpRelayMsg::ChecksumReport);
  report.u.checksum_report.frame = 60;
  report.u.checksum_report.checksum = 0x1234;
  Send(1, report, 2);
  Send(2, report, 2);
  EXPECT_EQ(core->ChecksumMismatches(), 0);
  report.u.checksum_report.frame = 120;
  Send(1, report, 3);
  report.u.checksum_report.checksum = 0x9999;
  Send(2, report, 3);
  EXPECT_EQ(core->ChecksumMismatches(), 1);
  EXPECT_NE(log.find("checksum mismatch at frame 120"), std::string::npos) << log;
}

TEST_F(RelayCoreTest, RefusalsNameTheirReason) {
  RelayOptions options;
  options.tokens = {"00112233-4455-6677-8899-AABBCCDDEEFF"};
  Make(options);
  Join(1);
  ASSERT_EQ(To(1, UdpRelayMsg::ConnectionRejected).size(), 1u);
  EXPECT_EQ(To(1, UdpRelayMsg::ConnectionRejected)[0].u.connection_rejected.reason, 2);
  UdpRelayMsg request(UdpRelayMsg::RequestInfo);
  for (int i = 0; i < 16; i++) request.u.request_info.user_token[i] = uint8_t(i * 0x11);
  ProveFrom(Client(2));
  Send(2, request, 0);
  EXPECT_EQ(To(2, UdpRelayMsg::ResponseInfo).size(), 1u);
  UdpRelayMsg old(UdpRelayMsg::RequestInfo);
  old.hdr.version[1] = 7;
  ProveFrom(Client(3));
  Send(3, old, 0);
  ASSERT_EQ(To(3, UdpRelayMsg::ConnectionRejected).size(), 1u);
  EXPECT_EQ(To(3, UdpRelayMsg::ConnectionRejected)[0].u.connection_rejected.reason, 4);
}

TEST_F(RelayCoreTest, SilentStalledAndFloodingClientsAreDropped) {
  RelayOptions options;
  options.idle_ms = 1000;
  options.max_queue = 8;
  options.rate = 100;
  options.burst = 50;
  Make(options);
  // Silent before the start: the others are told to let the seat go.
  Join(1);
  Join(2);
  now += 600;
  Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  now += 600;
  core->Tick(now);
  EXPECT_NE(log.find("player 1 dropped (silent"), std::string::npos) << log;
  ASSERT_EQ(To(1, UdpRelayMsg::DropPlayer).size(), 1u);
  EXPECT_EQ(To(1, UdpRelayMsg::DropPlayer)[0].u.player.player, 1);
  // Stalled: acknowledges none of the records it is sent.
  Join(3);
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  chat.u.chat.dest = -1;
  for (uint32_t id = 1; id < 12; id++) Send(1, chat, id);
  core->Tick(now);
  EXPECT_NE(log.find("dropped (stalled"), std::string::npos) << log;
  // Flooding: far more than its allowance at once.
  ProveFrom(Client(7));
  const size_t before = core->ClientCount();
  for (int i = 0; i < 200; i++) Send(7, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  EXPECT_NE(log.find(Client(7).Text() + " dropped (flooding"), std::string::npos) << log;
  EXPECT_LE(core->ClientCount(), before);
}

TEST_F(RelayCoreTest, ALateJoinerGetsTheFreedSeatAFrameAheadAndTheStateOfThatFrame) {
  RelayOptions options;
  options.idle_ms = 1000;
  options.join_margin = 100;
  Make(options);
  StartedRoom();
  UdpRelayMsg report(UdpRelayMsg::FrameReport);
  report.u.frame.frame = 300;
  Send(1, report, 0);
  now += 1200;
  Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  core->Tick(now);  // client 2 went silent
  Join(3);
  const auto answer = To(3, UdpRelayMsg::ResponseInfo);
  ASSERT_EQ(answer.size(), 1u) << log;
  EXPECT_EQ(answer[0].u.response_info.you, 1);
  EXPECT_EQ(answer[0].u.response_info.join_frame, 400);
  EXPECT_EQ(answer[0].u.response_info.players_mask, 3u);
  ASSERT_EQ(To(1, UdpRelayMsg::JoinPlayer).size(), 1u);
  EXPECT_EQ(To(1, UdpRelayMsg::JoinPlayer)[0].u.join_player.frame, 400);
  ASSERT_EQ(To(1, UdpRelayMsg::StateRequested).size(), 1u);
  // The state's slices are passed on once each.
  UdpRelayMsg slice(UdpRelayMsg::StateResponse);
  slice.u.state.frame = 400;
  slice.u.state.num_slices = 2;
  slice.u.state.length = 1000;
  Send(1, slice, 10);
  Send(1, slice, 10);
  slice.u.state.slice_index = 1;
  slice.u.state.length = 10;
  Send(1, slice, 11);
  EXPECT_EQ(To(3, UdpRelayMsg::StateResponse).size(), 2u);
  EXPECT_NE(log.find("passed to player 1"), std::string::npos) << log;
}

TEST_F(RelayCoreTest, AFrameReportBeyondWhatAJoinCanAddToIsIgnored) {
  RelayOptions options;
  options.idle_ms = 1000;
  options.join_margin = kMaxJoinMargin;
  Make(options);
  for (int client : {1, 2, 4}) Join(client, 5, 3);
  for (int client : {1, 2, 4}) AskStart(client, 1);
  // Seat 0 reports a sane frame, seat 1 the largest frame there is and a
  // negative one; neither of those counts.
  UdpRelayMsg report(UdpRelayMsg::FrameReport);
  report.u.frame.frame = 300;
  Send(1, report, 0);
  report.u.frame.frame = INT32_MAX;
  Send(2, report, 0);
  report.u.frame.frame = -5;
  Send(2, report, 0);
  now += 1200;
  Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  Send(2, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  core->Tick(now);  // client 4 went silent
  Join(3, 5, 3);
  const auto answer = To(3, UdpRelayMsg::ResponseInfo);
  ASSERT_EQ(answer.size(), 1u) << log;
  EXPECT_EQ(answer[0].u.response_info.you, 2);
  EXPECT_EQ(answer[0].u.response_info.join_frame, 300 + kMaxJoinMargin);
}

TEST_F(RelayCoreTest, OneHostCannotTakeEverySlotAndClientsThatNeverJoinGo) {
  RelayOptions options;
  options.max_per_host = 4;
  options.join_ms = 1000;
  options.idle_ms = 60000;
  Make(options);
  // 256 proven ports of one host: only four are tracked, so another host still gets in.
  for (int port = 0; port < 256; port++) ProveFrom(Address{0x0200000A, uint16_t(20000 + port)});
  EXPECT_EQ(core->ClientCount(), 4u);
  Join(1);
  ASSERT_EQ(To(1, UdpRelayMsg::ResponseInfo).size(), 1u);
  // Those that took no seat are let go once their time to join is up; the
  // seated client stays.
  now += 1500;
  Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  core->Tick(now);
  EXPECT_EQ(core->ClientCount(), 1u);
  ProveFrom(Address{0x0200000A, uint16_t(30000)});
  EXPECT_EQ(core->ClientCount(), 2u);
}

TEST_F(RelayCoreTest, AForgedSourceGetsNoSeatAndNoStream) {
  // Requests, acknowledgements of every id a relay might start from and
  // preferences, all with the victim's address as their source: the victim is
  // sent one check per request and nothing else, now or on the clock.
  RelayOptions options;
  options.idle_ms = 60000;
  Make(options);
  const Address victim = Client(9);
  size_t received = 0;
  auto forge = [&](UdpRelayMsg msg, uint32_t id) {
    msg.hdr.message_id = id;
    uint8_t bytes[1200];
    const int32_t n = Rollback::UdpRelayMsg_Write(msg, bytes, sizeof bytes);
    received += size_t(n);
    core->OnDatagram(victim, bytes, n, now);
  };
  UdpRelayMsg request(UdpRelayMsg::RequestInfo);
  request.u.request_info.relay_tag = 77;
  request.u.request_info.join_value = 1;
  forge(request, 0);
  for (uint32_t id = 0; id < 64; id++) {
    UdpRelayMsg ack(UdpRelayMsg::MsgAck);
    ack.u.msg_ack.acked_id = id;
    forge(ack, 0);
  }
  forge(request, 0);
  UdpRelayMsg prefs(UdpRelayMsg::PlayerPrefsMsg);
  prefs.u.prefs.length = Rollback::kRelayPrefsBytes;
  for (uint32_t id = 1; id < 40; id++) forge(prefs, id);
  forge(UdpRelayMsg(UdpRelayMsg::StartGameRequest), 41);
  for (int i = 0; i < 100; i++) {
    now += 100;
    core->Tick(now);
  }
  size_t toVictim = 0;
  for (const Sent& s : sent) toVictim += s.to == victim ? s.bytes.size() : 0;
  EXPECT_EQ(core->ClientCount(), 0u);
  EXPECT_EQ(core->RoomCount(), 0u);
  EXPECT_EQ(To(9, UdpRelayMsg::RequestInfo).size(), 2u);
  EXPECT_LE(toVictim, received) << "bytes sent to an address that never proved it is its sender's";
  // The check differs from one address to the next and is none of the small ids.
  ProveFrom(Client(1));
  ProveFrom(Client(2));
  const auto one = To(1, UdpRelayMsg::RequestInfo), two = To(2, UdpRelayMsg::RequestInfo);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_NE(one[0].hdr.message_id, two[0].hdr.message_id);
  EXPECT_EQ(core->ClientCount(), 2u);
}

TEST_F(RelayCoreTest, AProvenAddressIsResentWhatItHasNotAcknowledged) {
  Join(2, 5, 2, false);
  const auto answer = To(2, UdpRelayMsg::ResponseInfo);
  ASSERT_EQ(answer.size(), 1u);
  now += 150;
  core->Tick(now);
  EXPECT_EQ(To(2, UdpRelayMsg::ResponseInfo).size(), 2u);
  UdpRelayMsg ack(UdpRelayMsg::MsgAck);
  ack.u.msg_ack.acked_id = answer[0].hdr.message_id;
  Send(2, ack, 0);
  now += 150;
  core->Tick(now);
  EXPECT_EQ(To(2, UdpRelayMsg::ResponseInfo).size(), 2u);
}

TEST_F(RelayCoreTest, AFullTableMakesRoomForANewHostFromTheFullestOne) {
  RelayOptions options;
  options.max_clients = 256;
  options.max_per_host = 16;
  options.idle_ms = 600000;
  options.join_ms = 600000;
  Make(options);
  // 64 hosts, each in one-seat rooms that have started, as many ports as they
  // can get, the first ones first: they end with 4 slots each.
  for (int round = 0; round < 16; round++) {
    for (uint32_t host = 0; host < 64; host++) {
      const Address from{0x0A000000u + host, uint16_t(40000 + round)};
      ProveFrom(from);
      UdpRelayMsg request(UdpRelayMsg::RequestInfo);
      request.u.request_info.relay_tag = 1000 + host * 16 + uint32_t(round);
      request.u.request_info.join_value = 1;
      SendFrom(from, request, 0);
      SendFrom(from, UdpRelayMsg(UdpRelayMsg::StartGameRequest), 1);
    }
  }
  EXPECT_EQ(core->ClientCount(), 256u);
  // A newcomer gets in, and nobody pushes it out again.
  Join(1, 5, 2);
  ASSERT_EQ(To(1, UdpRelayMsg::ResponseInfo).size(), 1u) << log;
  for (uint32_t host = 0; host < 64; host++) ProveFrom(Address{0x0A000000u + host, uint16_t(41000)});
  EXPECT_EQ(core->ClientCount(), 256u);
  Send(1, UdpRelayMsg(UdpRelayMsg::Ping), 0);
  EXPECT_EQ(To(1, UdpRelayMsg::Pong).size(), 1u);
  EXPECT_EQ(log.find(Client(1).Text() + ")"), std::string::npos) << log;
}

TEST_F(RelayCoreTest, TheSeatsOfARoomThatNeverStartsAreLetGo) {
  RelayOptions options;
  options.room_ms = 10000;
  options.idle_ms = 60000;
  Make(options);
  Join(1, 5, 2);
  Join(2, 6, 1);
  AskStart(2, 1);
  now += 10500;
  core->Tick(now);
  EXPECT_EQ(core->ClientCount(), 1u);
  EXPECT_NE(log.find("player 0 dropped (the room never started"), std::string::npos) << log;
  EXPECT_EQ(core->RoomCount(), 1u);
}

TEST_F(RelayCoreTest, BytesFromAnywhereDoNotBreakIt) {
  uint32_t x = 1;
  for (int i = 0; i < 5000; i++) {
    uint8_t bytes[64];
    for (uint8_t& b : bytes) {
      x = x * 1103515245u + 12345u;
      b = uint8_t(x >> 24);
    }
    if (i % 2 == 0) memcpy(bytes, "kvtrelay", 8);
    core->OnDatagram(Client(i % 5), bytes, int32_t(1 + x % 64), now + uint32_t(i));
  }
  core->Tick(now + 10000);
  SUCCEED();
}

}  // namespace
}  // namespace relay
