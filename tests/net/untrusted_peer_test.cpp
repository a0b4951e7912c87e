// Peers that do not play by the protocol: wrong proofs, wrong magic, huge
// lengths, a byte at a time, closing mid-message and many connections. Each
// gets a clear network event or console line; none crashes the runner.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "net_test_support.h"
#include "runtime/net/kws_handshake.h"

using namespace nettest;

namespace {

class UntrustedPeer : public NetTest {
 protected:
  // A plain peer through the handshake of a framed server; its accepted index.
  int32_t Login(Peer& peer, EventLog& log) {
    EXPECT_EQ(peer.Receive(kKwsGreetingSize), std::string(kKwsGreeting, kKwsGreetingSize));
    std::string proof(kKwsClientProofSize, '\0');
    KwsHandshake_WriteClientProof(reinterpret_cast<uint8_t*>(proof.data()));
    peer.Send(proof);
    EXPECT_EQ(peer.Receive(kKwsServerAnswerSize).size(), size_t(kKwsServerAnswerSize));
    std::vector<NetEvent> events = PollEvents(log, 1);
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? -1 : int32_t(events[0]["socket"]);
  }
  int32_t FramedServer(int port, int maximum = 8) {
    return int32_t(Call("network_create_server", {Real(0), Real(port), Real(maximum)}).Number());
  }
};

TEST_F(UntrustedPeer, WrongProofIsDroppedWithoutEvents) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return FramedServer(p); }), 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  EXPECT_EQ(peer.Receive(kKwsGreetingSize).size(), size_t(kKwsGreetingSize));
  peer.Send(std::string(16, 'x'));
  EXPECT_TRUE(peer.WaitClosed());
  EXPECT_NE(console.text.find("ERROR: login failed\n"), std::string::npos);
  for (int i = 0; i < 10; ++i) Network_Poll();
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(UntrustedPeer, LeavingBeforeTheAnswerIsSilent) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return FramedServer(p); }), 0);
  {
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    EXPECT_EQ(peer.Receive(kKwsGreetingSize).size(), size_t(kKwsGreetingSize));
  }
  PollUntil([&] { return console.text.find("Disconnected") != std::string::npos; });
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(UntrustedPeer, SilentClientsLoseTheirPlaceAfterTheConnectTimeOut) {
  struct Case {
    const char* name;
    int32_t kind;  // 0: waits for the handshake answer; 6: for the WebSocket upgrade
  };
  for (const Case& c : {Case{"framed TCP", 0}, Case{"WebSocket", 6}}) {
    SCOPED_TRACE(c.name);
    console.text.clear();
    g_network_connect_timeout = 300;
    int port = 0;
    EventLog log;
    const int32_t server = ServerOnFreePort(
        &port, [&](int p) { return Call("network_create_server", {Real(c.kind), Real(p), Real(1)}).Number(); });
    ASSERT_GE(server, 0);
    const qkServer* listening = SocketTable_Entry(server)->server;
    Peer silent;
    const auto connected = std::chrono::steady_clock::now();
    ASSERT_TRUE(silent.Connect(port));
    ASSERT_TRUE(PollUntil([&] { return listening->m_count == 1; }));
    // While it holds the only place, the next client is refused.
    Peer refused;
    ASSERT_TRUE(refused.Connect(port));
    EXPECT_EQ(refused.Receive(6), "KW:BYE");

    if (c.kind == 0) { EXPECT_EQ(silent.Receive(kKwsGreetingSize).size(), size_t(kKwsGreetingSize)); }
    ASSERT_TRUE(silent.WaitClosed()) << console.text;
    EXPECT_GE(std::chrono::steady_clock::now() - connected, std::chrono::milliseconds(300));
    EXPECT_NE(console.text.find("Handshake timed out: "), std::string::npos) << console.text;
    EXPECT_EQ(listening->m_count, 0);
    for (int i = 0; i < 10; ++i) Network_Poll();
    EXPECT_TRUE(log.Take().empty());  // never announced, so neither connect nor disconnect
    if (c.kind == 0) {
      Peer honest;
      ASSERT_TRUE(honest.Connect(port));
      EXPECT_GE(Login(honest, log), 0);
    }
    Call("network_destroy", {Real(server)});
  }
}

TEST_F(UntrustedPeer, APeerGoneBeforeItsGreetingLeavesNoPlaceTaken) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return FramedServer(p, 1); });
  ASSERT_GE(server, 0);
  const qkServer* listening = SocketTable_Entry(server)->server;
  {
    Peer vanished;
    ASSERT_TRUE(vanished.Connect(port));
    vanished.Abort();  // reset while still waiting in the listen queue
  }
  ASSERT_TRUE(PollUntil([&] { return console.text.find("send error") != std::string::npos; })) << console.text;
  EXPECT_EQ(listening->m_count, 0);
  // The only place is free again.
  Peer honest;
  ASSERT_TRUE(honest.Connect(port));
  EXPECT_GE(Login(honest, log), 0);
}

TEST_F(UntrustedPeer, BadFramesWarnAndKeepTheConnection) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return FramedServer(p); }), 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  const int32_t client = Login(peer, log);
  ASSERT_GE(client, 0);

  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"wrong magic", std::string("\x01\x02\x03\x04\x0c\0\0\0\x05\0\0\0hello", 17), "Discarding malformed data"},
      {"length beyond any buffer", std::string("\xde\xc0\xad\xde\x0c\0\0\0\xff\xff\xff\x7f", 12) + "some",
       "Discarding 2147483647 byte message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.text.clear();
    peer.Send(c.bytes);
    PollUntil([&] { return console.text.find(c.warning) != std::string::npos; });
    EXPECT_NE(console.text.find(c.warning), std::string::npos) << console.text;
    EXPECT_TRUE(log.Take().empty());
  }
  // The huge message's rest is still being skipped; a fresh client shows the
  // server is still serving, and the first one is still connected.
  Peer second;
  ASSERT_TRUE(second.Connect(port));
  ASSERT_GE(Login(second, log), 0);
  second.Send(Framed("fine"));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "fine");
  EXPECT_NE(SocketTable_Entry(client), nullptr);
  // The first client's receive buffer stayed small: nothing of the announced 2 GiB was held.
  EXPECT_LT(SocketTable_Entry(client)->socket->m_carryCapacity, 1 << 20);
}

// A client that announces a message far beyond the limit and then sends as
// fast as it can: the server skips the bytes as they come and holds no more
// than a read's worth of them, however many wait.
TEST_F(UntrustedPeer, AFloodBehindAHugeHeaderIsNeverHeld) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return FramedServer(p); }), 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  const int32_t client = Login(peer, log);
  ASSERT_GE(client, 0);
  const int big = 8 << 20;
  setsockopt(peer.fd(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  peer.Send(std::string("\xde\xc0\xad\xde\x0c\0\0\0\xf0\xff\xff\x7f", 12));
  constexpr size_t kFlood = size_t(96) << 20;
  std::atomic<size_t> sent{0};
  std::thread sender([&] {
    const std::string block(1 << 20, 'z');
    while (sent < kFlood) {
      const ssize_t n = send(peer.fd(), block.data(), block.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
  });
  int32_t held = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sent < kFlood && std::chrono::steady_clock::now() < deadline) {
    Network_Poll();
    const SocketEntry* entry = SocketTable_Entry(client);
    ASSERT_NE(entry, nullptr);
    held = std::max({held, entry->socket->m_recvSize, entry->socket->m_carryCapacity});
  }
  sender.join();
  EXPECT_GE(sent.load(), kFlood);
  EXPECT_LE(held, 2 << 20) << "bytes held at once while " << sent << " were skipped";
  EXPECT_NE(console.text.find("Discarding 2147483632 byte message"), std::string::npos) << console.text;
}

TEST_F(UntrustedPeer, OneByteAtATimeArrivesOnce) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return FramedServer(p); }), 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  ASSERT_GE(Login(peer, log), 0);
  const std::string message = Framed("slowly");
  for (char c : message) {
    peer.Send(std::string(1, c));
    // Each byte is read by its own poll, as a peer sending one a second would be.
    for (int i = 0; i < 3; ++i) Network_Poll();
  }
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "slowly");
  for (int i = 0; i < 10; ++i) Network_Poll();
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(UntrustedPeer, ClosingMidMessageIsADisconnect) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return FramedServer(p); });
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  const int32_t client = Login(peer, log);
  const std::string message = Framed("never complete");
  peer.Send(message.substr(0, 15));
  for (int i = 0; i < 5; ++i) Network_Poll();
  peer.Close();
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventDisconnect);
  EXPECT_EQ(events[0]["id"], server);
  EXPECT_EQ(events[0]["socket"], client);
}

TEST_F(UntrustedPeer, AThousandConnections) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2200 && files.rlim_max >= 2200) {
    files.rlim_cur = 2200;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 2200) GTEST_SKIP() << "needs 2200 descriptors";
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(
      &port, [&](int p) { return Call("network_create_server_raw", {Real(0), Real(p), Real(1000)}).Number(); });
  ASSERT_GE(server, 0);
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<NetEvent> events;
  for (int i = 0; i < 1001; ++i) {
    peers.push_back(std::make_unique<Peer>());
    ASSERT_TRUE(peers.back()->Connect(port)) << i;
    // The listen backlog is short: accept as they come.
    Network_Poll();
    for (NetEvent& e : log.Take()) events.push_back(e);
  }
  for (NetEvent& e : PollEvents(log, 1000 - events.size())) events.push_back(e);
  ASSERT_EQ(events.size(), 1000u);
  // The 1001st is refused.
  EXPECT_EQ(peers.back()->Receive(6), "KW:BYE");
  EXPECT_TRUE(peers.back()->WaitClosed());
  peers.pop_back();
  for (auto& p : peers) p->Send("x");
  events = PollEvents(log, 1000);
  EXPECT_EQ(events.size(), 1000u);
  peers.clear();
  events = PollEvents(log, 1000);
  ASSERT_EQ(events.size(), 1000u);
  for (const NetEvent& e : events) EXPECT_EQ(e["type"], kNetEventDisconnect);
  int32_t inUse = 0;
  for (int32_t i = 0; i < kSocketTableSize; ++i) inUse += SocketTable_Entry(i) != nullptr ? 1 : 0;
  EXPECT_EQ(inUse, 1);  // only the server
}

}  // namespace
