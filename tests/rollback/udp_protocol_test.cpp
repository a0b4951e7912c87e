// The peer endpoint between two real sockets on loopback, on a clock the test
// drives: the handshake and its events, inputs streamed and acknowledged
// through a lossy link, silence turning into interruption and disconnection,
// and what a received datagram may and may not change.
#include "runtime/rollback/lib/network/udp_protocol.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rollback/lib/support.h"

namespace Rollback {
namespace {

int32_t g_now = 1000;
int32_t ProtocolClock() { return g_now; }

// A socket that drops one datagram in `every`, or records instead of sending.
class TestSocket : public UdpBackend {
 public:
  explicit TestSocket(uint16_t port) : real_(port) {}
  void SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength) override {
    sent.emplace_back(bytes, bytes + length);
    if (record) return;
    if (dropEvery > 0 && ++count % dropEvery == 0) return;
    real_.SendTo(bytes, length, flags, to, toLength);
  }
  int32_t RecvFrom(uint8_t* buffer, sockaddr_in* from, int32_t capacity) override {
    return real_.RecvFrom(buffer, from, capacity);
  }
  uint16_t Port() const { return real_.BoundPort(); }
  std::vector<std::vector<uint8_t>> sent;
  bool record = false;
  int dropEvery = 0;
  int count = 0;

 private:
  UdpSocket real_;
};

struct Side : Udp::Callbacks {
  PollSinks sinks;
  Udp udp;
  TestSocket* socket = nullptr;
  UdpProtocol endpoint;
  ConnectStatus status[4];
  std::vector<UdpProtocol::Event> events;

  Side() {
    udp.Init(0, &sinks, this);
    auto test = std::make_unique<TestSocket>(0);
    socket = test.get();
    udp.SetBackend(std::move(test));
  }
  void OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) override {
    if (endpoint.HandlesMsg(from, msg, length)) endpoint.OnMsg(msg, length);
  }
  void OnRelayMsg(const sockaddr_in&, const UdpRelayMsg&, int32_t) override {}
  void Drain() {
    UdpProtocol::Event event;
    while (endpoint.GetEvent(&event)) events.push_back(event);
  }
  int Count(UdpProtocol::Event::Type type) const {
    int n = 0;
    for (const auto& e : events) n += e.type == type;
    return n;
  }
};

class UdpProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    SetClockForTesting(ProtocolClock);
    srand(7);
    a = std::make_unique<Side>();
    b = std::make_unique<Side>();
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    a->endpoint.Init(&a->udp, &a->sinks, 1, loopback, b->socket->Port(), a->status, nullptr, 0);
    b->endpoint.Init(&b->udp, &b->sinks, 0, loopback, a->socket->Port(), b->status, nullptr, 0);
    for (Side* s : {a.get(), b.get()}) {
      s->endpoint._send_latency = 0;
      s->endpoint._oop_percent = 0;
    }
  }
  void TearDown() override { SetClockForTesting(nullptr); }

  // Both sides polled each millisecond of test time.
  void Pump(int ms, bool pollB = true) {
    for (int i = 0; i < ms; i++) {
      g_now++;
      a->sinks.Service();
      if (pollB) b->sinks.Service();
      a->Drain();
      b->Drain();
    }
  }
  void Synchronize() {
    a->endpoint.Synchronize();
    b->endpoint.Synchronize();
    Pump(50);
    ASSERT_TRUE(a->endpoint.IsRunning());
    ASSERT_TRUE(b->endpoint.IsRunning());
  }
  static GameInput Frame(int32_t frame, uint8_t bits, int32_t generation = 0) {
    GameInput input;
    input.Init(&bits, 1);
    input.frame = frame;
    input.generation = generation;
    return input;
  }

  std::unique_ptr<Side> a, b;
};

TEST_F(UdpProtocolTest, HandshakeReportsConnectedProgressAndSynchronized) {
  Synchronize();
  for (Side* s : {a.get(), b.get()}) {
    ASSERT_GE(s->events.size(), 6u);
    EXPECT_EQ(s->events[0].type, UdpProtocol::Event::Connected);
    for (int i = 1; i <= 4; i++) {
      EXPECT_EQ(s->events[size_t(i)].type, UdpProtocol::Event::Synchronizing);
      EXPECT_EQ(s->events[size_t(i)].count, i);
      EXPECT_EQ(s->events[size_t(i)].total, 5);
    }
    EXPECT_EQ(s->events[5].type, UdpProtocol::Event::Synchronized);
    EXPECT_EQ(s->Count(UdpProtocol::Event::Connected), 1);
  }
  EXPECT_EQ(a->endpoint._remote_magic_number, b->endpoint._magic_number);
}

TEST_F(UdpProtocolTest, InputsArriveInOrderThroughALossyLinkAndAreAcknowledged) {
  Synchronize();
  a->socket->dropEvery = 3;
  b->socket->dropEvery = 4;
  std::vector<uint8_t> sent;
  for (int32_t f = 0; f < 120; f++) {
    const uint8_t bits = uint8_t((f * 37) ^ (f >> 2));
    sent.push_back(bits);
    a->endpoint.SendInput(Frame(f, bits));
    Pump(16);
  }
  a->socket->dropEvery = b->socket->dropEvery = 0;
  Pump(600);
  std::vector<uint8_t> received;
  for (const auto& e : b->events) {
    if (e.type != UdpProtocol::Event::Input) continue;
    EXPECT_EQ(e.input.frame, int32_t(received.size()));
    received.push_back(e.input.bits[0]);
  }
  EXPECT_EQ(received, sent);
  // The other side's acknowledgements emptied the pending output.
  EXPECT_TRUE(a->endpoint._pending_output.empty());
  EXPECT_EQ(a->endpoint._last_acked_input.frame, 119);
}

TEST_F(UdpProtocolTest, SilenceIsAnInterruptionThenADisconnectionEachOnce) {
  Synchronize();
  a->endpoint.SetDisconnectTimeout(1000);
  a->endpoint.SetDisconnectNotifyStart(300);
  a->events.clear();
  Pump(1500, false);
  EXPECT_EQ(a->Count(UdpProtocol::Event::NetworkInterrupted), 1);
  EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), 1);
  EXPECT_EQ(a->events.front().type, UdpProtocol::Event::NetworkInterrupted);
  EXPECT_EQ(a->events.front().disconnect_timeout, 700);
}

// Silence during the handshake: a peer that answered and then fell silent
// (it let this side go, and answers no sync request again) is disconnected
// after the time-out and three sync retries (a lost request costs one retry's
// wait); a peer never heard from (a seat not taken yet) is waited for.
TEST_F(UdpProtocolTest, APeerSilentAfterItAnsweredTheHandshakeIsDisconnectedAfterTheTimeOut) {
  const struct {
    const char* name;
    int answeredMs;  // both polled this long, then only this side
    int disconnected;
  } cases[] = {{"answered, then silent", 2, 1}, {"never heard from", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    a->endpoint.SetDisconnectTimeout(1000);
    a->endpoint.Synchronize();
    if (c.answeredMs > 0) b->endpoint.Synchronize();
    Pump(c.answeredMs);
    ASSERT_FALSE(a->endpoint.IsRunning());
    EXPECT_EQ(a->Count(UdpProtocol::Event::Connected), c.answeredMs > 0 ? 1 : 0);
    const int allowed = 1000 + 3 * int(UdpProtocol::kSyncRetryMs);
    Pump(allowed - 100, false);
    EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), 0);
    Pump(600, false);
    EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), c.disconnected);
  }
}

TEST_F(UdpProtocolTest, TrafficAfterAnInterruptionResumesIt) {
  Synchronize();
  a->endpoint.SetDisconnectTimeout(5000);
  a->endpoint.SetDisconnectNotifyStart(300);
  Pump(400, false);
  EXPECT_EQ(a->Count(UdpProtocol::Event::NetworkInterrupted), 1);
  Pump(50);
  EXPECT_EQ(a->Count(UdpProtocol::Event::NetworkResumed), 1);
  EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), 0);
}

TEST_F(UdpProtocolTest, TimeoutSettingsDecideWhatSilenceReports) {
  struct Case {
    uint32_t timeout, notify;
    int interrupted, disconnected;
  } cases[] = {{0, 300, 0, 0}, {1000, 0, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    Synchronize();
    a->endpoint.SetDisconnectTimeout(c.timeout);
    a->endpoint.SetDisconnectNotifyStart(c.notify);
    Pump(2000, false);
    EXPECT_EQ(a->Count(UdpProtocol::Event::NetworkInterrupted), c.interrupted) << c.timeout;
    EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), c.disconnected) << c.timeout;
  }
}

// Datagrams made by the test, handed to endpoint a as if received.
class CraftedTest : public UdpProtocolTest {
 protected:
  void Feed(UdpMsg msg) {
    msg.hdr.magic = b->endpoint._magic_number;
    msg.hdr.sequence_number = seq++;
    std::vector<uint8_t> bytes(size_t(msg.Size()));
    UdpMsg_Write(msg, bytes.data(), int32_t(bytes.size()));
    a->endpoint.OnMsg(bytes.data(), int32_t(bytes.size()));
  }
  int32_t Answers() { return a->endpoint._packets_sent; }
  uint16_t seq = 1000;
};

TEST_F(CraftedTest, SequenceNumbersWrapAndFarJumpsAreDropped) {
  Synchronize();
  Feed(UdpMsg(UdpMsg::KeepAlive));  // sequence 1000
  struct Case {
    uint16_t sequence;
    bool accepted;
  } cases[] = {{1000 + 32768, true}, {65535, true}, {0, true}, {32769, false}};
  for (const Case& c : cases) {
    const int32_t before = Answers();
    seq = c.sequence;
    Feed(UdpMsg(UdpMsg::QualityReport));
    EXPECT_EQ(Answers() > before, c.accepted) << c.sequence;
  }
}

TEST_F(CraftedTest, ForeignMagicAndWrongSyncRepliesChangeNothing) {
  a->endpoint.Synchronize();
  UdpMsg reply(UdpMsg::SyncReply);
  reply.u.sync_reply.random_reply = 0xFFFFFFFF;  // never a 16-bit draw
  Feed(reply);
  a->Drain();
  EXPECT_TRUE(a->events.empty());
  Synchronize();
  const int32_t before = Answers();
  UdpMsg report(UdpMsg::QualityReport);
  report.hdr.magic = uint16_t(b->endpoint._magic_number + 1);
  std::vector<uint8_t> bytes(size_t(report.Size()));
  UdpMsg_Write(report, bytes.data(), int32_t(bytes.size()));
  a->endpoint.OnMsg(bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ(Answers(), before);
  // Truncated datagrams are not read at all.
  UdpMsg input(UdpMsg::Input);
  input.hdr.magic = b->endpoint._magic_number;
  input.u.input.num_bits = 40;
  std::vector<uint8_t> cut(size_t(input.Size()));
  UdpMsg_Write(input, cut.data(), int32_t(cut.size()));
  a->endpoint.OnMsg(cut.data(), int32_t(cut.size()) - 3);
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Input), 0);
}

TEST_F(CraftedTest, PeerStatusMergesByGenerationAndIgnoresDisconnectRequests) {
  Synchronize();
  UdpMsg input(UdpMsg::Input);
  input.u.input.peer_connect_status[2] = ConnectStatus_ToWire(ConnectStatus{false, 0, 50});
  Feed(input);
  int32_t last = 0;
  EXPECT_TRUE(a->endpoint.GetPeerConnectStatus(2, &last));
  EXPECT_EQ(last, 50);
  // A newer generation replaces the frame even when it is smaller.
  input.u.input.peer_connect_status[2] = ConnectStatus_ToWire(ConnectStatus{false, 41, 42});
  Feed(input);
  a->endpoint.GetPeerConnectStatus(2, &last);
  EXPECT_EQ(last, 42);
  // A disconnect request leaves the table alone and disconnects once.
  input.u.input.disconnect_requested = true;
  input.u.input.peer_connect_status[2] = ConnectStatus_ToWire(ConnectStatus{true, 41, 99});
  Feed(input);
  Feed(input);
  EXPECT_TRUE(a->endpoint.GetPeerConnectStatus(2, &last));
  EXPECT_EQ(last, 42);
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Disconnected), 1);
}

TEST_F(CraftedTest, InputRunsThatDoNotFitTheStreamAreIgnored) {
  Synchronize();
  a->endpoint.SetStartFrame(10);
  auto run = [&](int32_t start, uint8_t size, std::vector<uint8_t> bits, int32_t numBits) {
    UdpMsg input(UdpMsg::Input);
    input.u.input.generation = 0;
    input.u.input.start_frame = start;
    input.u.input.input_size = size;
    input.u.input.num_bits = uint16_t(numBits);
    memcpy(input.u.input.bits, bits.data(), bits.size());
    Feed(input);
  };
  run(5, 1, {0x00}, 1);     // before the start frame
  run(10, 0, {0x00}, 1);    // no size
  run(10, 31, {0x00}, 1);   // beyond a record
  run(-3, 1, {0x00}, 1);    // no frame
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Input), 0);
  run(10, 1, {0x00}, 2);    // frames 10 and 11, unchanged
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Input), 2);
  run(11, 1, {0x00}, 3);    // 11 again (skipped), 12 and 13 new
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Input), 4);
  EXPECT_EQ(a->endpoint._last_received_input.frame, 13);
  run(20, 1, {0x00}, 1);    // a gap after 13
  a->Drain();
  EXPECT_EQ(a->Count(UdpProtocol::Event::Input), 4);
}

TEST_F(UdpProtocolTest, NothingIsSentBeforeRunningOrBeforeTheStartFrame) {
  const int32_t before = a->endpoint._packets_sent;
  a->endpoint.SendInput(Frame(0, 1));
  EXPECT_EQ(a->endpoint._packets_sent, before);
  Synchronize();
  a->endpoint.SetStartFrame(5);
  const int32_t running = a->endpoint._packets_sent;
  a->endpoint.SendInput(Frame(4, 1));
  EXPECT_EQ(a->endpoint._packets_sent, running);
  a->endpoint.SendInput(Frame(5, 1));
  EXPECT_EQ(a->endpoint._packets_sent, running + 1);
}

TEST_F(UdpProtocolTest, BehindTheRelayByteZeroAndTheSenderDecide) {
  UdpProtocol relayed;
  PollSinks sinks;
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  relayed.Init(&a->udp, &sinks, 2, loopback, 9000, nullptr, nullptr, 77);
  const sockaddr_in relay = MakeSockAddr(loopback, 9000), other = MakeSockAddr(loopback, 9001);
  uint8_t mine[12] = {2}, theirs[12] = {3};
  EXPECT_TRUE(relayed.HandlesMsg(relay, mine, 12));
  EXPECT_FALSE(relayed.HandlesMsg(relay, theirs, 12));
  EXPECT_FALSE(relayed.HandlesMsg(other, mine, 12));
  // A spectator of a relayed game talks to this machine directly.
  UdpProtocol spectator;
  spectator.Init(&a->udp, &sinks, 1000, loopback, 9001, nullptr, nullptr, 77);
  EXPECT_TRUE(spectator.HandlesMsg(other, theirs, 12));
  EXPECT_FALSE(spectator.HandlesMsg(relay, theirs, 12));
  // No address, no transport.
  UdpProtocol nowhere;
  nowhere.Init(&a->udp, &sinks, 1, 0, 9000, nullptr, nullptr, 0);
  EXPECT_FALSE(nowhere.HasUdp());
}

TEST_F(UdpProtocolTest, SimulatedLatencyHoldsEachDatagramTwoThirdsToOnceTheLatency) {
  a->socket->record = true;
  a->endpoint._send_latency = 30;
  a->endpoint.Synchronize();  // one sync request queued
  a->socket->sent.clear();
  for (int t = 0; t < 19; t++) {
    g_now++;
    a->sinks.Service();
  }
  EXPECT_TRUE(a->socket->sent.empty());
  for (int t = 0; t < 21; t++) {
    g_now++;
    a->sinks.Service();
  }
  EXPECT_EQ(a->socket->sent.size(), 1u);
}

// A latency is taken as it is (20 s is 20 s) but where the integer
// arithmetic of its jitter and its held-back delay would overflow.
TEST_F(UdpProtocolTest, ASimulatedLatencyIsTakenAsItIsButWhereItsArithmeticWouldOverflow) {
  const struct {
    int32_t set;
    int32_t taken;
  } cases[] = {{20000, 20000},
               {kMaxSimulatedLatencyMs, kMaxSimulatedLatencyMs},
               {kMaxSimulatedLatencyMs + 1, kMaxSimulatedLatencyMs},
               {600000000, kMaxSimulatedLatencyMs},
               {INT32_MAX, kMaxSimulatedLatencyMs},
               {-5, 0}};
  for (const auto& c : cases) {
    a->endpoint.SetSendLatency(c.set);
    EXPECT_EQ(a->endpoint._send_latency, c.taken) << c.set;
  }
  EXPECT_EQ(kMaxSimulatedLatencyMs, (INT32_MAX - 1000) / 10);
}

// 20 s of latency hold a datagram from 2/3 of 20 s to 2/3 of 40 s.
TEST_F(UdpProtocolTest, TwentySecondsOfSimulatedLatencyHoldADatagramThatLong) {
  a->socket->record = true;
  a->endpoint.SetSendLatency(20000);
  a->endpoint.Synchronize();
  a->socket->sent.clear();
  for (int t = 0; t < 130; t++) {
    g_now += 100;
    a->sinks.Service();
  }
  EXPECT_TRUE(a->socket->sent.empty());
  for (int t = 0; t < 140; t++) {
    g_now += 100;
    a->sinks.Service();
  }
  EXPECT_GE(a->socket->sent.size(), 1u);
}

// The largest latency: its jitter and a held-back datagram's delay are
// computed without overflow (the sanitizer build stops at one), and a
// datagram leaves within 2/3 of twice the latency.
TEST_F(UdpProtocolTest, TheLargestSimulatedLatencyStillSendsAndHoldsBack) {
  a->socket->record = true;
  a->endpoint.SetSendLatency(INT32_MAX);
  a->endpoint.Synchronize();
  a->socket->sent.clear();
  const int32_t most = int32_t(int64_t(kMaxSimulatedLatencyMs) * 2 * 2 / 3);
  for (int32_t waited = 0; waited <= most && a->socket->sent.empty(); waited += 1000000) {
    g_now += 1000000;
    a->sinks.Service();
  }
  EXPECT_GE(a->socket->sent.size(), 1u);
  a->endpoint._oop_percent = 100;
  setenv("ggpo_log", "true", 1);
  RollbackLogReload();
  testing::internal::CaptureStdout();
  a->endpoint.SendInputAck();
  for (int32_t waited = 0; waited <= most; waited += 1000000) {
    g_now += 1000000;
    a->sinks.Service();
  }
  fflush(stdout);
  const std::string logged = testing::internal::GetCapturedStdout();
  unsetenv("ggpo_log");
  RollbackLogReload();
  const size_t at = logged.find("creating rogue oop (seq: ");
  ASSERT_NE(at, std::string::npos) << logged.substr(0, 2000);
  const long delay = std::atol(logged.c_str() + logged.find("delay: ", at) + 7);
  EXPECT_GE(delay, 0);
  EXPECT_LT(delay, int64_t(kMaxSimulatedLatencyMs) * 10 + 1000);
}

// The byte counters of the endpoint and of the transport go past 2 GiB (a
// long session, or a peer that floods) and the statistics still read them.
TEST_F(UdpProtocolTest, ByteCountersGoPastTwoGibibytes) {
  Synchronize();
  const int64_t start = int64_t(INT32_MAX) - 3;
  a->endpoint._bytes_sent = start;
  a->udp._bytes_sent = start;
  a->udp._packets_sent = start;
  b->udp._bytes_received = start;
  b->udp._packets_received = start;
  a->socket->sent.clear();
  a->endpoint.SendInputAck();
  ASSERT_EQ(a->socket->sent.size(), 1u);
  const int64_t size = int64_t(a->socket->sent[0].size());
  EXPECT_EQ(a->endpoint._bytes_sent, start + size);
  EXPECT_EQ(a->udp._bytes_sent, start + size);
  EXPECT_EQ(a->udp._packets_sent, start + 1);
  Pump(5);
  EXPECT_GE(b->udp._bytes_received, start + size);
  EXPECT_GE(b->udp._packets_received, start + 1);
  // The statistics' pass (every second while running) with those counts.
  Pump(1100);
  NetworkStats stats;
  a->endpoint.GetNetworkStats(&stats);
  EXPECT_GE(stats.kbpsSent, 0);
}

TEST_F(UdpProtocolTest, AHeldBackDatagramLeavesAfterTheOnesBehindIt) {
  Synchronize();
  a->socket->record = true;
  a->socket->sent.clear();
  a->endpoint._oop_percent = 100;
  for (int i = 0; i < 5; i++) a->endpoint.SendInputAck();
  // The first is held; the others left at once.
  EXPECT_EQ(a->socket->sent.size(), 4u);
  g_now += 1001;
  a->sinks.Service();
  std::vector<uint16_t> order;
  for (const auto& d : a->socket->sent) order.push_back(uint16_t(d[7] | d[8] << 8));
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(*std::min_element(order.begin(), order.end()), order[4]);
  EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace Rollback
