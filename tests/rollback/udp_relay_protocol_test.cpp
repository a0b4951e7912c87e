// The relay client against a relay played by the test on a loopback socket,
// on a clock the test drives: joining after three pongs, records resent until
// acknowledged, chat spaced out, ordered delivery, and game states in slices.
#include "runtime/rollback/lib/network/udp_relay_protocol.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "runtime/rollback/lib/support.h"

namespace Rollback {
namespace {

// Milliseconds. Time stands still unless a test or Step adds to it, which makes round trips and
// resend times exact. It is a global because the clock hook is given a plain function.
int32_t g_relayNow = 5000;
int32_t RelayClock() { return g_relayNow; }

// Plays the relay's side of the connection. It learns the client's address from the datagrams it
// receives, so Receive must have taken at least one in before Send has anywhere to go.
class FakeRelay {
 public:
  FakeRelay() {
    // Non-blocking, because Receive reads until the socket is empty and would otherwise hang
    // there.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    // Port 0 lets the system choose a free port; getsockname then reads back which one it was, for
    // the client to be pointed at.
    sockaddr_in a = MakeSockAddr(htonl(INADDR_LOOPBACK), 0);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~FakeRelay() { close(fd_); }
  uint16_t port() const { return port_; }
  // Every record that arrived since the last call.
  std::vector<UdpRelayMsg> Receive() {
    std::vector<UdpRelayMsg> out;
    uint8_t buffer[1500];
    for (;;) {
      socklen_t length = sizeof client_;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client_), &length);
      // A negative result is the normal way out: nothing is left to read.
      if (n < 0) break;
      UdpRelayMsg msg;
      UdpRelayMsg_Read(buffer, int32_t(n), &msg);
      out.push_back(msg);
    }
    return out;
  }
  // Takes the record by value, so stamping the id leaves the caller's copy as it was. Tests pass
  // an id of their own where they look for its acknowledgement.
  void Send(UdpRelayMsg msg, uint32_t id = 900) {
    msg.hdr.message_id = id;
    uint8_t buffer[1200];
    const int32_t n = UdpRelayMsg_Write(msg, buffer, sizeof buffer);
    sendto(fd_, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  sockaddr_in client_{};
};

// Wires a relay client to a real socket the way a session would: sinks polls, udp receives, and
// OnRelayMsg hands the records on. Members are destroyed in reverse order, so relay goes before
// the udp it points to, and udp before sinks.
struct Client : Udp::Callbacks {
  PollSinks sinks;
  Udp udp;
  std::unique_ptr<UdpRelayProtocol> relay;
  explicit Client(uint16_t relayPort) {
    udp.Init(0, &sinks, this);
    // The 42, 2 and 1 come back in the join request as relay_tag, join_value and join_byte, where
    // the first test checks them.
    relay = std::make_unique<UdpRelayProtocol>(&udp, 42, htonl(INADDR_LOOPBACK), relayPort, 2, 1);
    sinks.Append(relay.get());
  }
  void OnMsg(const sockaddr_in&, const uint8_t*, int32_t) override {}
  void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int32_t) override {
    // A record is handed on only when the relay client recognises its sender.
    if (relay->HandlesMsg(from)) relay->OnRelayMsg(msg);
  }
  // Empties the queue, so a second call returns just what was added since the first.
  std::vector<RelayEvent> Events() {
    std::vector<RelayEvent> out;
    RelayEvent e;
    while (relay->PopEvent(&e)) out.push_back(e);
    return out;
  }
};

class RelayClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is replaced before the client is built, so that whatever time the client notes
    // while starting is already test time.
    g_relayNow = 5000;
    SetClockForTesting(RelayClock);
    client = std::make_unique<Client>(fake.port());
  }
  void TearDown() override { SetClockForTesting(nullptr); }
  // Polls the client, answers its pings after `delay` ms; the records that
  // were not pings.
  std::vector<UdpRelayMsg> Step(int delay = 0) {
    // The client is serviced before the relay reads, so what it sends now is seen in this same
    // call. Anything the relay sends, pongs included, reaches the client at the next Step.
    client->sinks.Service();
    std::vector<UdpRelayMsg> others;
    for (const UdpRelayMsg& msg : fake.Receive()) {
      if (msg.IsKind(UdpRelayMsg::Ping)) {
        // Time moves before the pong leaves and stays put until the client reads it, so the
        // measured round trip equals delay. The echoed timestamp is what ties the pong to its
        // ping.
        g_relayNow += delay;
        UdpRelayMsg pong(UdpRelayMsg::Pong);
        pong.u.ping.timestamp = msg.u.ping.timestamp;
        fake.Send(pong, 0);
      } else {
        others.push_back(msg);
      }
    }
    return others;
  }
  void Join() {
    // Three pongs are needed, so a few passes do. The limit of ten makes a client that never gets
    // there fail the state check below instead of looping for ever.
    for (int i = 0; i < 10 && client->relay->State() != UdpRelayProtocol::kAwaitingRoom; i++) Step(10);
    UdpRelayMsg answer(UdpRelayMsg::ResponseInfo);
    answer.u.response_info.room_size = 2;
    fake.Send(answer, 1);
    Step();
    ASSERT_EQ(client->relay->State(), UdpRelayProtocol::kJoined);
    client->Events();  // the room's answer
  }

  // Declared before client, so the relay's socket exists before a client is pointed at it and
  // outlives that client.
  FakeRelay fake;
  std::unique_ptr<Client> client;
};

TEST_F(RelayClientTest, TheRequestFollowsTheThirdPongWithTheMeanRoundTrip) {
  // The mean is (10 + 20 + 30) / 3 = 20. Three different delays tell a mean from the first, last
  // or smallest value only in part: 20 is also the middle one.
  const int delays[] = {10, 20, 30};
  std::vector<UdpRelayMsg> requests;
  for (int i = 0; i < 3; i++) {
    auto sent = Step(delays[i]);
    requests.insert(requests.end(), sent.begin(), sent.end());
  }
  // The third pong has been sent but not yet read, so no request may exist. The Step that follows
  // delivers it and sees the request go out.
  EXPECT_TRUE(requests.empty());
  requests = Step();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].hdr.type, UdpRelayMsg::RequestInfo);
  EXPECT_EQ(requests[0].u.request_info.avg_ping, 20);
  EXPECT_EQ(requests[0].u.request_info.relay_tag, 42u);
  EXPECT_EQ(requests[0].u.request_info.join_value, 2u);
  EXPECT_EQ(requests[0].u.request_info.join_byte, 1);
  // Not acknowledged: sent again on the next pass.
  EXPECT_EQ(Step().size(), 1u);
}

// The relay client takes a latency as the endpoints do: 30 s hold a chat
// from 2/3 of 30 s on, and the largest one still lets it leave.
TEST_F(RelayClientTest, ASimulatedLatencyIsTakenAsItIsButWhereItsArithmeticWouldOverflow) {
  // Four thirds of the largest latency, multiplied in 64 bits so that the product is not cut off
  // before the division.
  const int32_t most = int32_t(int64_t(kMaxSimulatedLatencyMs) * 2 * 2 / 3);
  const struct {
    int32_t latency;
    int32_t noneWithin;  // ms
    int32_t leftWithin;  // ms, in steps of step
    // The first row waits 15000 ms, short of 20000 (2/3 of 30000), then 26000 more, which reaches
    // 41000 and so passes 40000 (4/3). In the second row noneWithin is 0, so its first check
    // passes without a single step, and steps of a million keep the loop short.
    int32_t step;
  } cases[] = {{30000, 15000, 26000, 100}, {600000000, 0, most + 2000000, 1000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latency);
    // A fresh client for each latency, so that no waiting record or chat time carries over from
    // the row before. The clock itself runs on.
    client = std::make_unique<Client>(fake.port());
    Join();
    client->relay->SetSimulatedLatency(c.latency);
    client->relay->SendChat("late", -1);
    auto chatsWithin = [&](int32_t ms) {
      int chats = 0;
      // Stops at the first chat or when ms have passed. The clock continues between the two calls,
      // so the second period begins where the first ended.
      for (int32_t t = 0; t < ms && chats == 0; t += c.step) {
        g_relayNow += c.step;
        for (const UdpRelayMsg& msg : Step()) chats += msg.IsKind(UdpRelayMsg::ChatMsg);
      }
      return chats;
    };
    EXPECT_EQ(chatsWithin(c.noneWithin), 0);
    EXPECT_GE(chatsWithin(c.leftWithin), 1);
  }
}

// Under simulated latency a record sent unreliably goes at once and once more
// later, both times under the id the waiting table gave it.
TEST_F(RelayClientTest, AnUnreliableRecordUnderLatencyGoesUnderItsTableId) {
  Join();
  client->relay->SetSimulatedLatency(40);
  // The chat is there to provoke an acknowledgement, which is the unreliable record this test
  // watches.
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  fake.Send(chat, 77);
  std::vector<UdpRelayMsg> acks;
  // Twenty passes of 10 ms give 200 ms, several times the latency of 40, for both copies to
  // appear.
  for (int t = 0; t < 20 && acks.size() < 2; t++) {
    g_relayNow += 10;
    for (const UdpRelayMsg& msg : Step()) {
      if (msg.IsKind(UdpRelayMsg::MsgAck) && msg.u.msg_ack.acked_id == 77) acks.push_back(msg);
    }
  }
  ASSERT_EQ(acks.size(), 2u);
  // Equal ids alone would also hold if both were 0, so that case is ruled out first.
  EXPECT_NE(acks[0].hdr.message_id, 0u);
  EXPECT_EQ(acks[0].hdr.message_id, acks[1].hdr.message_id);
}

TEST_F(RelayClientTest, OnlyTheFirstAnswerToTheRequestCounts) {
  // Joins by hand instead of through Join, which throws away the very event examined here.
  for (int i = 0; i < 10 && client->relay->State() != UdpRelayProtocol::kAwaitingRoom; i++) Step(10);
  UdpRelayMsg answer(UdpRelayMsg::ResponseInfo);
  answer.u.response_info.room_size = 2;
  answer.u.response_info.you = 1;
  fake.Send(answer, 1);
  Step();
  const std::vector<RelayEvent> connected = client->Events();
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0].kind, RelayEvent::kConnected);
  EXPECT_EQ(connected[0].room_size, 2);
  EXPECT_EQ(connected[0].you, 1);
  UdpRelayMsg rejected(UdpRelayMsg::ConnectionRejected);
  rejected.u.connection_rejected.reason = 1;
  // A new id, so the rejection cannot be dropped as a repeat of record 1. It has to be ignored
  // because the request already has its answer, and it is still acknowledged.
  fake.Send(rejected, 2);
  std::vector<UdpRelayMsg> acks = Step();
  EXPECT_TRUE(client->Events().empty());
  size_t acked = 0;
  for (const UdpRelayMsg& m : acks) acked += m.IsKind(UdpRelayMsg::MsgAck) && m.u.msg_ack.acked_id == 2;
  EXPECT_EQ(acked, 1u);
}

TEST_F(RelayClientTest, ChatRecordsLeaveAtMostOneEveryHundredMilliseconds) {
  Join();
  client->relay->SendChat("one", -1);
  client->relay->SendChat("two", -1);
  // Other records, such as the unacknowledged join request, are sent again in the same passes and
  // must not be counted.
  auto chats = [](const std::vector<UdpRelayMsg>& msgs) {
    std::vector<UdpRelayMsg> found;
    for (const UdpRelayMsg& m : msgs) {
      if (m.IsKind(UdpRelayMsg::ChatMsg)) found.push_back(m);
    }
    return found;
  };
  auto first = chats(Step());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_STREQ(first[0].u.chat.content, "one");
  UdpRelayMsg ack(UdpRelayMsg::MsgAck);
  // Without this acknowledgement "one" would be sent again and turn up in the passes meant to show
  // when "two" leaves.
  ack.u.msg_ack.acked_id = first[0].hdr.message_id;
  fake.Send(ack, 0);
  g_relayNow += 50;
  EXPECT_TRUE(chats(Step()).empty());
  // 50 + 60 = 110 ms since the first chat, just over the spacing; the check before it stood at 50.
  g_relayNow += 60;
  auto later = chats(Step());
  ASSERT_EQ(later.size(), 1u);
  EXPECT_STREQ(later[0].u.chat.content, "two");
}

TEST_F(RelayClientTest, OrderedRecordsWaitForTheOnesBeforeThem) {
  Join();
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  // Sequence 1 arrives first and yields no event. Sequence 0 then releases both, in sequence order
  // and not in order of arrival.
  chat.u.chat.sequence = 1;
  fake.Send(chat, 10);
  Step();
  EXPECT_TRUE(client->Events().empty());
  chat.u.chat.sequence = 0;
  fake.Send(chat, 11);
  Step();
  const std::vector<RelayEvent> events = client->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].sequence, 0u);
  EXPECT_EQ(events[1].sequence, 1u);
  fake.Send(chat, 11);  // a repeat: acknowledged, not delivered again
  Step();
  EXPECT_TRUE(client->Events().empty());
}

TEST_F(RelayClientTest, GameStatesTravelInSlicesOfAThousandBytes) {
  Join();
  std::vector<uint8_t> state(2500);
  // The pattern repeats every 256 bytes, and 1000 is no multiple of that, so slices put together
  // in the wrong order would not match: they begin with 0, 88 and 176.
  for (size_t i = 0; i < state.size(); i++) state[i] = uint8_t(i * 7);
  ASSERT_TRUE(client->relay->SendGameState(300, 9, state.data(), int32_t(state.size()), true));
  // Every slice goes out again with each later one (nothing is acknowledged yet).
  std::vector<UdpRelayMsg> slices;
  for (const UdpRelayMsg& m : Step()) {
    if (!m.IsKind(UdpRelayMsg::StateResponse)) continue;
    // Repeats overwrite their own slot, so the final size is the highest index seen plus one, here
    // 3.
    if (slices.size() <= m.u.state.slice_index) slices.resize(size_t(m.u.state.slice_index) + 1);
    slices[m.u.state.slice_index] = m;
  }
  ASSERT_EQ(slices.size(), 3u);
  for (const UdpRelayMsg& m : slices) EXPECT_EQ(m.u.state.num_slices, 3);
  EXPECT_EQ(slices[0].u.state.length, 1000u);
  EXPECT_EQ(slices[1].u.state.length, 1000u);
  EXPECT_EQ(slices[2].u.state.length, 500u);
  // One byte more than 255 slices of 1000 bytes can hold, and the send is refused.
  std::vector<uint8_t> big(255001);
  EXPECT_FALSE(client->relay->SendGameState(301, 9, big.data(), int32_t(big.size()), true));
  // Received the other way, slice by slice, a repeat changing nothing.
  for (const UdpRelayMsg& slice : {slices[2], slices[0], slices[0], slices[1]}) fake.Send(slice, 50);
  Step();
  const std::vector<RelayEvent> events = client->Events();
  // Four slices arrived, the last one first and the first one twice, yet they make one event, with
  // the bytes in slice order.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RelayEvent::kGameState);
  EXPECT_EQ(events[0].frame, 300);
  EXPECT_EQ(events[0].generation, 9);
  EXPECT_TRUE(events[0].is_compressed);
  EXPECT_EQ(events[0].data, state);
  // Acknowledged, the slices leave the table.
  for (const UdpRelayMsg& slice : slices) {
    UdpRelayMsg ack(UdpRelayMsg::MsgAck);
    // Each acknowledgement names the id its slice was sent under; that is how the waiting entry is
    // found.
    ack.u.msg_ack.acked_id = slice.hdr.message_id;
    fake.Send(ack, 0);
  }
  Step();
  EXPECT_EQ(client->relay->WaitingCount(), 1u);  // the request of the room, never acknowledged here
}

}  // namespace
}  // namespace Rollback
