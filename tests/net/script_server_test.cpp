// A script server and a script client in one runner over loopback TCP: the
// handshake, events on both sides, messages both ways and disconnects.
#include <sys/wait.h>
#include <unistd.h>

#include "net_test_support.h"

using namespace nettest;

namespace {

class ScriptServer : public NetTest {
 protected:
  int32_t Server(int port, int maximum, bool raw = false) {
    return int32_t(Call(raw ? "network_create_server_raw" : "network_create_server", {Real(0), Real(port), Real(maximum)})
                       .Number());
  }
  int32_t Socket(int kind = 0) { return int32_t(Call("network_create_socket", {Real(kind)}).Number()); }
};

TEST_F(ScriptServer, HandshakeThenMessagesBothWays) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 4); });
  ASSERT_GE(server, 0);
  const int32_t client = Socket();
  ASSERT_EQ(Call("network_connect", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), 0) << console.text;

  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  const NetEvent& connected = events[0];
  EXPECT_EQ(connected["type"], kNetEventConnect);
  EXPECT_EQ(connected["id"], server);
  EXPECT_EQ(connected["port"], port);
  EXPECT_EQ(connected.Text("ip"), "::ffff:127.0.0.1");
  const int32_t accepted = int32_t(connected["socket"]);
  EXPECT_NE(accepted, client);
  EXPECT_NE(accepted, server);

  // Client to server: the header is counted in the bytes sent.
  EXPECT_EQ(Call("network_send_packet", {Real(client), BufferWith("hello"), Real(5)}).Number(), 17);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventData);
  EXPECT_EQ(events[0]["id"], accepted);
  EXPECT_EQ(events[0]["server"], server);
  EXPECT_EQ(events[0]["size"], 5);
  EXPECT_EQ(events[0].data, "hello");

  // Server to client through the accepted client's index.
  EXPECT_EQ(Call("network_send_packet", {Real(accepted), BufferWith("back"), Real(4)}).Number(), 16);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], client);
  EXPECT_EQ(events[0].numbers.count("server"), 0u);
  EXPECT_EQ(events[0].data, "back");

  // The client goes: one disconnect event naming the accepted index, which is free again.
  Call("network_destroy", {Real(client)});
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventDisconnect);
  EXPECT_EQ(events[0]["socket"], accepted);
  EXPECT_EQ(SocketTable_Entry(accepted), nullptr);
}

TEST_F(ScriptServer, DataEventBufferIsGoneAfterTheEvent) {
  int port = 0;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 2, true); });
  ASSERT_GE(server, 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  EventLog log;
  ASSERT_EQ(PollEvents(log, 1).size(), 1u);  // a raw server announces at accept
  peer.Send("abc");
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "abc");
  const int32_t buffer = events[0].buffer;
  ASSERT_NE(Buffer_Get(buffer), nullptr);
  Run_HttpAsyncEvents();  // dispatches (no instance listens) and retires the event
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(ScriptServer, FullServerRefusesUntilAPlaceFrees) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 1); });
  const int32_t first = Socket();
  ASSERT_EQ(Call("network_connect", {Real(first), Str("127.0.0.1"), Real(port)}).Number(), 0);
  ASSERT_EQ(PollEvents(log, 1).size(), 1u);

  // The second client hears "KW:BYE" and is closed.
  Peer second;
  ASSERT_TRUE(second.Connect(port));
  EXPECT_EQ(second.Receive(6), "KW:BYE");
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_NE(console.text.find("Client Refused: "), std::string::npos);
  // A refused connect waits for a greeting that never comes: it fails when
  // the connect time-out has passed, not at the refusal.
  g_network_connect_timeout = 400;
  const int32_t third = Socket();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Call("network_connect", {Real(third), Str("127.0.0.1"), Real(port)}).Number(), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_NE(console.text.find("Handshake step 1 timed out"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("failed (format mismatch)"), std::string::npos) << console.text;
  EXPECT_TRUE(log.Take().empty());
  g_network_connect_timeout = 5000;

  Call("network_destroy", {Real(first)});
  ASSERT_EQ(PollEvents(log, 1).size(), 1u);  // the disconnect
  Call("network_destroy", {Real(third)});
  const int32_t fourth = Socket();
  EXPECT_EQ(Call("network_connect", {Real(fourth), Str("127.0.0.1"), Real(port)}).Number(), 0);
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  EXPECT_EQ(events[0]["id"], server);
}

TEST_F(ScriptServer, DestroyingAServerFreesItsClients) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 4); });
  const int32_t client = Socket();
  ASSERT_EQ(Call("network_connect", {Real(client), Str("localhost"), Real(port)}).Number(), 0);
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  const int32_t accepted = int32_t(events[0]["socket"]);
  ASSERT_NE(SocketTable_Entry(accepted), nullptr);
  Call("network_destroy", {Real(server)});
  EXPECT_EQ(SocketTable_Entry(server), nullptr);
  EXPECT_EQ(SocketTable_Entry(accepted), nullptr);
  // The lowest free index is taken again.
  EXPECT_EQ(Socket(3), std::min(server, accepted));
}

TEST_F(ScriptServer, AsyncConnectReportsOnce) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 4); });
  const int32_t client = Socket();
  EXPECT_EQ(Call("network_connect_async", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), client);
  EXPECT_FALSE(g_network_async_connect);  // set only for the call
  std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u) << console.text;
  // The server's connect and the client's result, in either order.
  const NetEvent& result = int(events[0]["type"]) == kNetEventNonBlockingConnect ? events[0] : events[1];
  EXPECT_EQ(result["type"], kNetEventNonBlockingConnect);
  EXPECT_EQ(result["socket"], client);
  EXPECT_EQ(result["id"], client);
  EXPECT_EQ(result["succeeded"], 1);
  EXPECT_EQ(result["port"], port);
  for (int i = 0; i < 20; ++i) Network_Poll();
  EXPECT_TRUE(log.Take().empty());  // exactly one result
  (void)server;
}

TEST_F(ScriptServer, AsyncConnectToAClosedPortFails) {
  const int port = FreePort();
  EventLog log;
  const int32_t client = Socket();
  EXPECT_EQ(Call("network_connect_async", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), client);
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["succeeded"], 0);
  // Synchronously the same port answers -1.
  const int32_t other = Socket();
  EXPECT_EQ(Call("network_connect", {Real(other), Str("127.0.0.1"), Real(port)}).Number(), -1);
}

TEST_F(ScriptServer, RawClientAndRawServerPassBytesUnframed) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 2, true); });
  const int32_t client = Socket();
  EXPECT_EQ(Call("network_connect_raw", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), 0);
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("raw!"), Real(4)}).Number(), 4);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "raw!");
  (void)server;
}

// A peer in another process and another language, speaking the protocol as
// written down, against the script server.
TEST_F(ScriptServer, PythonPeer) {
  int port = 0;
  EventLog log;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return Server(p, 4); }), 0);
  const std::string script = std::string(ORV_SOURCE_DIR) + "/tests/net/peers/kws_peer.py";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string portText = std::to_string(port);
    execlp("python3", "python3", script.c_str(), portText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::vector<NetEvent> events = PollEvents(log, 4);
  ASSERT_EQ(events.size(), 4u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  const int32_t accepted = int32_t(events[0]["socket"]);
  EXPECT_EQ(events[1].data, "from python");
  EXPECT_EQ(events[2]["size"], 0);
  EXPECT_EQ(events[3].data, "third");
  const std::string reply = "echo:" + events[1].data + "|" + events[3].data;
  EXPECT_EQ(Call("network_send_packet", {Real(accepted), BufferWith(reply), Real(double(reply.size()))}).Number(),
            double(reply.size() + 12));
  int status = -1;
  PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventDisconnect);
}

}  // namespace

// A server that takes the connection and closes it without greeting: the
// asynchronous handshake waits for the greeting until the connect time-out and
// then reports the failure once.
TEST_F(ScriptServer, AServerThatClosesBeforeTheGreetingFailsAtTheTimeOut) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  g_network_connect_timeout = 400;
  EventLog log;
  const int32_t client = Socket();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Call("network_connect_async", {Real(client), Str("127.0.0.1"), Real(ntohs(a.sin_port))}).Number(), client);
  ASSERT_TRUE(PollUntil([&] {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    const int accepted = accept(listener, nullptr, nullptr);
    if (accepted < 0) return false;
    close(accepted);
    return true;
  }));
  std::vector<NetEvent> events = PollEvents(log, 1);
  close(listener);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(events[0]["succeeded"], 0);
  EXPECT_NE(console.text.find("Handshake step 1 timed out"), std::string::npos) << console.text;
  for (int i = 0; i < 20; ++i) Network_Poll();
  EXPECT_TRUE(log.Take().empty());
}

// The listening socket is the poll set's first entry and is served first: in
// one step a newcomer's connect comes before what the other clients sent.
TEST_F(ScriptServer, OneStepServesTheNewcomerBeforeTheOtherClients) {
  int port = 0;
  EventLog log;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, 4, true); });
  ASSERT_GE(server, 0);
  Peer first;
  ASSERT_TRUE(first.Connect(port));
  ASSERT_EQ(PollEvents(log, 1).size(), 1u);
  first.Send("data");
  Peer second;
  ASSERT_TRUE(second.Connect(port));
  // The data and the waiting connection are both there before the step: the
  // listener and the first client have something to read (a minute at the most).
  const qkServer* listening = SocketTable_Entry(server)->server;
  const auto ready = [&] {
    int readable = 0;
    for (int32_t i = 0; i < listening->m_set->Count(); ++i) {
      const qkSocket* socket = listening->m_set->SocketAt(i);
      if (socket == listening->m_loopback6) continue;
      pollfd p{socket->m_descriptor, POLLIN, 0};
      if (poll(&p, 1, 0) != 1) return false;
      ++readable;
    }
    return readable == 2;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ready());
  Network_Poll();
  const std::vector<NetEvent> events = log.Take();
  ASSERT_EQ(events.size(), 2u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  EXPECT_EQ(events[1]["type"], kNetEventData);
  EXPECT_EQ(events[1].data, "data");
}
