// The transport on its own, in this process: what one wake queues for a connection
// leaves in that order, however the socket splits it, and what it queues for
// datagram peers leaves together with the same bytes as one send each would.
#include "tools/match-server/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/frame.h"

namespace matchserver {
namespace {

using quelnet::Bytes;
using quelnet::Channel;
using quelnet::FrameType;

class Recorder : public ITransportEvents {
 public:
  void OnJoin(PeerId peer) override { joined.push_back(peer); }
  void OnMessage(PeerId peer, const quelnet::Message&, const uint8_t* bytes, size_t size) override {
    ++messages;
    if (echo != nullptr) echo->Send(peer, Channel::Reliable, bytes, size);
  }
  void OnRefused(PeerId, Channel, const uint8_t*, size_t, Refusal, quelnet::DecodeError) override {}
  void OnLeave(PeerId peer, const char* why) override { left.emplace_back(peer, why); }
  std::vector<PeerId> joined;
  std::vector<std::pair<PeerId, std::string>> left;
  int messages = 0;
  Transport* echo = nullptr;  // when set, each message goes back to its sender
};

int Socket(int type, int port, int receive_buffer = 0) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

// A message whose bytes say which one it is, of a length that varies with it.
Bytes Numbered(uint32_t n) {
  Bytes m(4 + n % 200, uint8_t(n * 7));
  quelnet::PutU32(m.data(), n);
  return m;
}

class TransportTest : public ::testing::Test {
 protected:
  void Open(TransportConfig config = {}) {
    config.port = 0;
    std::string error;
    ASSERT_TRUE(transport.Open(config, &events, &error)) << error;
  }
  // A client connected and taken in by the transport.
  PeerId Join() {
    size_t before = events.joined.size();
    for (int i = 0; i < 500 && events.joined.size() == before; ++i) transport.Wait(10);
    EXPECT_GT(events.joined.size(), before);
    return events.joined.empty() ? 0 : events.joined.back();
  }
  // Reads the stream until `count` frames besides the welcome and pings came (and the
  // welcome, when asked for) or nothing more comes for a while, keeping the transport
  // going meanwhile.
  std::vector<Bytes> ReadFrames(int fd, size_t count, quelnet::Welcome* welcome = nullptr,
                                size_t chunk = 65536) {
    std::vector<Bytes> frames;
    quelnet::FrameReader& reader = readers[fd];
    std::vector<uint8_t> buf(chunk);
    int idle = 0;
    bool welcomed = welcome == nullptr;
    while ((frames.size() < count || !welcomed) && idle < 200) {
      transport.Wait(0);
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0) {
        ++idle;
        continue;
      }
      ssize_t r = recv(fd, buf.data(), buf.size(), 0);
      if (r <= 0) break;
      idle = 0;
      reader.Feed(buf.data(), size_t(r), [&](const quelnet::Frame& f) {
        if (f.type == FrameType::Welcome) {
          if (welcome != nullptr) welcomed = quelnet::ParseWelcome(f.payload, f.size, welcome);
        } else if (f.type != FrameType::Ping) {
          frames.emplace_back(f.payload, f.payload + f.size);
        }
        return true;
      });
    }
    return frames;
  }

  Recorder events;
  Transport transport;
  std::map<int, quelnet::FrameReader> readers;  // by socket: frames run across reads
};

TEST_F(TransportTest, MessagesOfOneWakeLeaveInTheOrderTheyWereSent) {
  Open();
  int fd = Socket(SOCK_STREAM, transport.port());
  PeerId peer = Join();
  // Reliable and unreliable interleaved: both ride the one stream, in order (kept
  // under the backlog past which unreliable ones would be dropped).
  std::vector<Bytes> sent;
  for (uint32_t n = 0; n < 200; ++n) {
    sent.push_back(Numbered(n));
    transport.Send(peer, n % 3 == 0 ? Channel::Unreliable : Channel::Reliable, sent.back());
  }
  transport.Flush();
  EXPECT_EQ(ReadFrames(fd, sent.size()), sent);
  close(fd);
}

// What a wake's handlers queue waits for the flush after the wake, and leaves with
// what was sent meanwhile in one write.
TEST_F(TransportTest, WhatAWakeQueuesLeavesWithWhatFollowsInOneWrite) {
  Open();
  int fd = Socket(SOCK_STREAM, transport.port());
  PeerId peer = Join();
  quelnet::Welcome welcome;
  ReadFrames(fd, 0, &welcome);
  events.echo = &transport;
  Bytes ready, frame;
  ASSERT_TRUE(quelnet::Encode(quelnet::Direction::ToServer, Channel::Reliable, quelnet::msg::kReady, {true}, ready));
  quelnet::AppendFrame(frame, FrameType::Reliable, ready.data(), ready.size());
  ASSERT_EQ(send(fd, frame.data(), frame.size(), 0), ssize_t(frame.size()));
  for (int i = 0; i < 500 && events.messages == 0; ++i) transport.Receive(10);
  ASSERT_EQ(events.messages, 1);
  pollfd pfd{fd, POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 50), 0) << "the answer left before the flush";
  uint64_t writes = transport.counters().stream_writes;
  transport.Send(peer, Channel::Reliable, Numbered(7));
  transport.Flush();
  EXPECT_EQ(transport.counters().stream_writes, writes + 1);
  EXPECT_EQ(ReadFrames(fd, 2), (std::vector<Bytes>{ready, Numbered(7)}));
  close(fd);
}

// More than the socket takes at once: the rest waits and goes out from where the
// socket stopped, while the client reads in small pieces.
TEST_F(TransportTest, PartialWritesResumeWhereTheyStopped) {
  Open();
  int fd = Socket(SOCK_STREAM, transport.port(), 4096);
  PeerId peer = Join();
  std::vector<Bytes> sent;
  for (uint32_t n = 0; sent.size() < 2000; ++n) {  // about 200 KiB, under the queue cap
    sent.push_back(Numbered(n));
    transport.Send(peer, Channel::Reliable, sent.back());
  }
  transport.Flush();
  EXPECT_EQ(ReadFrames(fd, sent.size(), nullptr, 777), sent);
  EXPECT_TRUE(events.left.empty());
  close(fd);
}

// A reader that stops is dropped once its backlog passes the cap, and one that keeps
// reading beside it gets everything.
TEST_F(TransportTest, APeerThatStopsReadingIsDroppedAtTheCapWhileOthersAreServed) {
  TransportConfig config;
  config.max_queue_bytes = 64 * 1024;
  Open(config);
  int stalled = Socket(SOCK_STREAM, transport.port(), 4096);
  PeerId stalled_peer = Join();
  int reader = Socket(SOCK_STREAM, transport.port());
  PeerId reader_peer = Join();
  std::vector<Bytes> sent;
  std::vector<Bytes> got;
  for (uint32_t n = 0; n < 5000 && events.left.empty(); ++n) {
    sent.push_back(Numbered(n));
    transport.Send(stalled_peer, Channel::Reliable, sent.back());
    transport.Send(reader_peer, Channel::Reliable, sent.back());
    if (n % 50 == 49) {
      transport.Flush();
      for (Bytes& b : ReadFrames(reader, 50)) got.push_back(std::move(b));
    }
  }
  ASSERT_EQ(events.left.size(), 1u);
  EXPECT_EQ(events.left[0].first, stalled_peer);
  EXPECT_EQ(transport.counters().stalled, 1u);
  // Dropped near the cap: the kernel's buffers and one flush's worth beyond it.
  EXPECT_LT(sent.size() * 105, 64 * 1024 + 512 * 1024);
  transport.Flush();
  for (Bytes& b : ReadFrames(reader, sent.size() - got.size())) got.push_back(std::move(b));
  EXPECT_EQ(got, sent);
  close(stalled);
  close(reader);
}

// Datagram peers: what one wake sends leaves together, each datagram the token, the
// message type and the message, in the order sent.
TEST_F(TransportTest, DatagramsOfOneWakeLeaveWholeAndInOrder) {
  Open();
  int fd = Socket(SOCK_STREAM, transport.port());
  PeerId peer = Join();
  quelnet::Welcome welcome;
  ReadFrames(fd, 0, &welcome);
  ASSERT_NE(welcome.datagram_port, 0);
  int udp = Socket(SOCK_DGRAM, welcome.datagram_port, 1 << 20);
  Bytes hello;
  quelnet::AppendDatagram(hello, welcome.token, quelnet::DatagramType::Hello, nullptr, 0);
  send(udp, hello.data(), hello.size(), 0);
  uint8_t buf[quelnet::kMaxDatagram + 1];
  pollfd pfd{udp, POLLIN, 0};
  for (int i = 0; i < 500 && poll(&pfd, 1, 0) == 0; ++i) transport.Wait(10);
  ASSERT_GT(recv(udp, buf, sizeof buf, 0), 0);  // the hello's answer

  std::vector<Bytes> expected;
  for (uint32_t n = 0; n < 100; ++n) {
    Bytes m = Numbered(n);
    m.resize(std::min(m.size(), quelnet::kMaxMessage));
    transport.Send(peer, Channel::Unreliable, m);
    expected.emplace_back();
    quelnet::AppendDatagram(expected.back(), welcome.token, quelnet::DatagramType::Message, m.data(), m.size());
  }
  transport.Send(peer, Channel::Reliable, Numbered(1000));  // the stream is not held up by them
  transport.Flush();
  std::vector<Bytes> got;
  while (got.size() < expected.size() && poll(&pfd, 1, 2000) > 0) {
    ssize_t r = recv(udp, buf, sizeof buf, 0);
    if (r <= 0) break;
    got.emplace_back(buf, buf + r);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ReadFrames(fd, 1), std::vector<Bytes>{Numbered(1000)});
  EXPECT_EQ(transport.counters().unreliable_dropped, 0u);
  close(udp);
  close(fd);
}

// The round trip a peer's answers to the pings give, in whole milliseconds
// rounded up: a game shows a ping of 0 as one not measured yet, so an answer
// within the millisecond counts as 1, and one held back a few milliseconds at
// least as many.
TEST_F(TransportTest, ARoundTripOnceMeasuredIsNeverZeroMilliseconds) {
  TransportConfig config;
  config.ping_interval_ms = 20;
  Open(config);
  int fd = Socket(SOCK_STREAM, transport.port());
  PeerId peer = Join();
  EXPECT_EQ(transport.RoundTripMs(peer), 0);  // no ping answered yet
  quelnet::FrameReader reader;
  uint8_t buf[4096];
  struct Case {
    int hold_ms;  // how long the peer waits before it answers
    int least_ms;
  };
  for (const Case c : {Case{0, 1}, Case{6, 6}}) {
    // A few pings answered this way, so the last answer is one of them.
    int answered = 0;
    for (int wakes = 0; answered < 4 && wakes < 20000; ++wakes) {
      transport.Tick();
      transport.Wait(0);
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 1) <= 0) continue;
      ssize_t r = recv(fd, buf, sizeof buf, 0);
      ASSERT_GT(r, 0);
      reader.Feed(buf, size_t(r), [&](const quelnet::Frame& f) {
        if (f.type != FrameType::Ping) return true;
        if (c.hold_ms > 0) usleep(useconds_t(c.hold_ms) * 1000);
        Bytes pong;
        quelnet::AppendPing(pong, FrameType::Pong, quelnet::GetU64(f.payload));
        EXPECT_EQ(send(fd, pong.data(), pong.size(), 0), ssize_t(pong.size()));
        // Read at once, as a server with nothing else to do would.
        transport.Wait(5);
        ++answered;
        return true;
      });
    }
    ASSERT_EQ(answered, 4);
    EXPECT_GE(transport.RoundTripMs(peer), c.least_ms) << "answers held " << c.hold_ms << " ms";
  }
  close(fd);
}

// A start on any free port takes a stream and a datagram port of one number. With
// many datagram ports held by other sockets, the stream port the system picks is
// often one of them (about 20 of these 600 starts meet one); every start still succeeds.
TEST(TransportPorts, AStartOnAnyFreePortPassesOverDatagramPortsOthersHold) {
  std::vector<int> held;
  for (int i = 0; i < 900; ++i) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) held.push_back(fd);
    else if (fd >= 0) close(fd);
  }
  ASSERT_GT(held.size(), 800u);
  int failed = 0;
  std::string error;
  for (int i = 0; i < 600; ++i) {
    Recorder events;
    Transport transport;
    TransportConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.datagrams = true;
    if (!transport.Open(config, &events, &error)) ++failed;
    else EXPECT_EQ(transport.datagram_port(), transport.port());
  }
  for (int fd : held) close(fd);
  EXPECT_EQ(failed, 0) << error;
}

}  // namespace
}  // namespace matchserver
