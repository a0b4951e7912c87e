// A peer that never reads what a script sends it, in a process of its own: the
// sends never hold the game, what the peer does not take waits to a bound (a
// send past it fails with -1), and a peer that takes nothing for its socket's
// write time-out is let go, with a disconnect event when it is a server's
// client.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "net_test_support.h"
#include "runtime/net/send_queue.h"
#include "support/held_clock.h"

using namespace nettest;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kMegabyte = 1 << 20;

// A process with a 4 KB receive buffer that connects to the port, or listens
// on it and accepts, and then reads nothing until it is killed; it leaves
// after ten seconds in any case, so that a send waiting for it ends. The
// child makes only system calls.
class NonReader {
 public:
  NonReader(int port, bool listens) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      Run(port, listens, ready[1]);
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    m_ready = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~NonReader() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  NonReader(const NonReader&) = delete;
  NonReader& operator=(const NonReader&) = delete;
  bool ready() const { return m_ready; }

 private:
  static void Run(int port, bool listens, int ready) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listens) {
      const int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) _exit(1);
      if (write(ready, "r", 1) != 1) _exit(1);
      const int peer = accept(fd, nullptr, nullptr);
      (void)peer;
    } else {
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(1);
      if (write(ready, "r", 1) != 1) _exit(1);
    }
    sleep(10);
  }

  pid_t m_pid = -1;
  bool m_ready = false;
};

class NeverReadingPeer : public NetTest {
 protected:
  // Eight sends of a megabyte: what each gave, and the longest one took.
  struct Sends {
    std::vector<double> results;
    Clock::duration longest{};
  };
  Sends SendMegabytes(int32_t socket) {
    const RValue buffer = BufferWith(std::string(size_t(kMegabyte), 'x'));
    Sends sends;
    for (int i = 0; i < 8; ++i) {
      const auto started = Clock::now();
      sends.results.push_back(Call("network_send_raw", {Real(socket), buffer, Real(kMegabyte)}).Number());
      sends.longest = std::max(sends.longest, Clock::now() - started);
      Network_Poll();
    }
    return sends;
  }
  // The first four went (the fourth once never returned); past the bound the
  // rest are refused, whole. A send that waited for the peer would wait for
  // good, or until it leaves at ten seconds; one that does not takes
  // milliseconds.
  static void ExpectQueuedThenRefused(const Sends& sends) {
    EXPECT_LT(sends.longest, std::chrono::seconds(3));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sends.results[size_t(i)], kMegabyte) << "send " << i;
    for (double r : sends.results) EXPECT_TRUE(r == kMegabyte || r == -1) << r;
    EXPECT_EQ(sends.results.back(), -1);
  }
};

TEST_F(NeverReadingPeer, AServersClientThatReadsNothingNeverHoldsTheGameAndIsLetGo) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) {
    return Call("network_create_server_raw", {Real(0), Real(p), Real(4)}).Number();
  });
  ASSERT_GE(server, 0);
  NonReader peer(port, false);
  ASSERT_TRUE(peer.ready());
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  ASSERT_EQ(events[0]["type"], kNetEventConnect);
  const int32_t client = int32_t(events[0]["socket"]);
  Call("network_set_timeout", {Real(client), Real(1), Real(1)});

  // The engine's clock stands from here, so the second the peer has to take
  // something is the engine's, however long the machine takes.
  testsupport::HeldClock clock;
  ExpectQueuedThenRefused(SendMegabytes(client));
  EXPECT_NE(console.text.find("wait for the peer to read them"), std::string::npos) << console.text;

  // Nothing more is taken: once a second has passed since the peer last took
  // something (the system may still take a little into its buffers), the
  // client goes, as a closed one does, and not before. A poll that waited for
  // the peer would wait until it leaves at ten seconds.
  int64_t longestPoll = 0;
  events.clear();
  const auto poll = [&] {
    const auto before = Clock::now();
    Network_Poll();
    for (NetEvent& e : log.Take()) events.push_back(e);
    longestPoll = std::max<int64_t>(
        longestPoll, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
  };
  const qkSocket* stalled = SocketTable_Entry(client)->socket;
  for (int round = 0; round < 1000 && events.empty(); ++round) {
    const int64_t progress = stalled->m_sendProgress;
    clock.Set(progress + 1000000);
    poll();
    ASSERT_TRUE(events.empty()) << "let go when no more than a second had passed";
    clock.Set(progress + 1000001);
    poll();
  }
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventDisconnect);
  EXPECT_EQ(events[0]["id"], server);
  EXPECT_EQ(events[0]["socket"], client);
  EXPECT_LT(longestPoll, 3000);
  EXPECT_EQ(SocketTable_Entry(client), nullptr);
  EXPECT_NE(console.text.find("Took nothing it was sent for 1 s"), std::string::npos) << console.text;
}

TEST_F(NeverReadingPeer, AScriptsConnectionToAServerThatReadsNothingIsClosed) {
  const int port = FreePort();
  NonReader peer(port, true);
  ASSERT_TRUE(peer.ready());
  const int32_t socket = int32_t(Call("network_create_socket", {Real(0)}).Number());
  ASSERT_EQ(Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(port)}).Number(), 0) << console.text;
  Call("network_set_timeout", {Real(socket), Real(1), Real(1)});

  ExpectQueuedThenRefused(SendMegabytes(socket));

  ASSERT_TRUE(PollUntil([&] { return console.text.find("the peer took nothing it was sent for 1 s") != std::string::npos; }))
      << console.text;
  EXPECT_LT(SocketTable_Entry(socket)->socket->m_descriptor, 0);
  EXPECT_EQ(Call("network_send_raw", {Real(socket), BufferWith("late"), Real(4)}).Number(), -1);
}

// A peer that reads slowly gets everything, in order.
TEST_F(NeverReadingPeer, WhatWaitedGoesInOrderAsThePeerReads) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) {
              return Call("network_create_server_raw", {Real(0), Real(p), Real(4)}).Number();
            }),
            0);
  Peer peer;
  const int small = 4096;
  setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(peer.Connect(port));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  const int32_t client = int32_t(events[0]["socket"]);
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    std::string block(size_t(kMegabyte), char('a' + i));
    block[0] = char('0' + i);
    expected += block;
    EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith(block), Real(kMegabyte)}).Number(), kMegabyte);
  }
  std::string got;
  PollUntil([&] {
    char bytes[65536];
    for (ssize_t n; (n = recv(peer.fd(), bytes, sizeof bytes, MSG_DONTWAIT)) > 0;) got.append(bytes, size_t(n));
    return got.size() >= expected.size();
  });
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
  EXPECT_TRUE(SocketTable_Entry(client)->socket->m_sendQueue.Empty());
}

}  // namespace
