// The WebSocket client over a scripted stream (what the server sends, read by
// read; what the client writes, kept), then script sockets of kind 6 against
// a kind-6 script server in the same runner.
#include <deque>

#include "net_test_support.h"
#include "runtime/net/web_socket_client.h"
#include "ws_frames.h"

using namespace nettest;
using wstest::Frame;

namespace {

// Stands in for the network below the client. It holds only pointers to the queue and the output
// string, so a test can refill one and clear the other while the client owns the stream.
class ScriptedStream : public RawWebSocketClient::Stream {
 public:
  ScriptedStream(std::deque<std::string>* reads, std::string* written) : m_reads(reads), m_written(written) {}
  // Reports completion at once, so the first Update already gets as far as writing the upgrade
  // request.
  int Handshake() override { return 1; }
  int Read(uint8_t* bytes, int32_t size) override {
    // Zero means that nothing is there yet, not that the peer has closed: tests let the queue run
    // dry and refill it, and the client carries on.
    if (m_reads->empty()) return 0;
    std::string& next = m_reads->front();
    // One call never joins two queued strings, so every queue entry is a read boundary the test
    // controls. An entry longer than `size` stays in front with its remainder for the next call.
    const size_t take = std::min(next.size(), size_t(size));
    std::memcpy(bytes, next.data(), take);
    next.erase(0, take);
    if (next.empty()) m_reads->pop_front();
    return int(take);
  }
  bool HasPendingData() override { return !m_reads->empty(); }
  int Write(const uint8_t* bytes, int32_t count) override {
    m_written->append(reinterpret_cast<const char*>(bytes), size_t(count));
    // Accepts everything offered, so partial writes do not occur in these tests.
    return count;
  }

 private:
  std::deque<std::string>* m_reads;
  std::string* m_written;
};

// Ends with the blank line that closes the head; whatever a test appends behind it already belongs
// to the first WebSocket frame.
const std::string k101 = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";

// The order of the members matters: `reads` and `written` come before `client`, so they exist when
// the stream gets their addresses and are destroyed only after the client that uses them. The 3 is
// the socket number that shows up in console lines as "Socket(3)".
struct ClientUnderTest {
  explicit ClientUnderTest(const char* url, int32_t limit = 1 << 20)
      : client(3, WebSocketURL_Parse(url, false), std::make_unique<ScriptedStream>(&reads, &written), nullptr, limit) {}
  std::deque<std::string> reads;
  std::string written;
  RawWebSocketClient client;
  // Every message delivered now, as text.
  std::vector<std::string> Receive() {
    // The text flag is not kept, so a text and a binary message with the same bytes look alike in
    // the result.
    std::vector<std::string> out;
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    bool text = false;
    while (client.ReceiveMessage(&bytes, &count, &text)) out.emplace_back(reinterpret_cast<const char*>(bytes), size_t(count));
    return out;
  }
};

TEST(WebSocketClient, RequestNamesPathAndHost) {
  struct RequestCase {
    const char* url;
    const char* requestLine;
    const char* hostLine;
  };
  // The port appears in the Host line when the URL names one, as with 8080, and is left out
  // otherwise. The query stays part of the request line, and the brackets of an IPv6 address
  // belong to the URL only.
  const RequestCase cases[] = {
      {"ws://example.test/chat", "GET /chat HTTP/1.1\r\n", "\r\nHost: example.test\r\n"},
      {"ws://example.test:8080/", "GET / HTTP/1.1\r\n", "\r\nHost: example.test:8080\r\n"},
      {"ws://[::1]:9000/a?b=1", "GET /a?b=1 HTTP/1.1\r\n", "\r\nHost: ::1:9000\r\n"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.url);
    ClientUnderTest t(c.url);
    // Update answers 0 while the upgrade is undecided, 1 once it is accepted and 2 once it is
    // refused. With nothing to read, this call can only send the request.
    EXPECT_EQ(t.client.Update(), 0);
    // A search backwards from position 0 can match only there, so this checks the beginning of the
    // request.
    EXPECT_EQ(t.written.rfind(c.requestLine, 0), 0u) << t.written;
    EXPECT_NE(t.written.find(c.hostLine), std::string::npos) << t.written;
    EXPECT_NE(t.written.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);
    EXPECT_EQ(t.written.substr(t.written.size() - 4), "\r\n\r\n");
  }
}

TEST(WebSocketClient, UpgradeAcrossReadsKeepsTheFirstFrame) {
  CaptureConsole console;
  ClientUnderTest t("ws://h/");
  // Twenty characters end inside the status line, after "HTTP/1.1 101 Switchi", so the client has
  // to keep a partial head between two calls.
  t.reads = {k101.substr(0, 20)};
  EXPECT_EQ(t.client.Update(), 0);
  // The frame arrives in the same read as the end of the head. The bytes behind the blank line
  // must be handed on to the message reader, or the first message would be lost.
  t.reads = {k101.substr(20) + Frame(1, true, "first", 0)};
  EXPECT_EQ(t.client.Update(), 1);
  EXPECT_EQ(t.Receive(), std::vector<std::string>{"first"});
}

TEST(WebSocketClient, RefusedUpgradePrintsTheAnswer) {
  CaptureConsole console;
  ClientUnderTest t("ws://h/");
  // The header name is in lower case with a space before the colon and must still be understood.
  // The announced 12 bytes are "no such" (7) and " page" (5), so the refusal is complete only with
  // the second read.
  const std::string head = "HTTP/1.1 404 Not Found\r\ncontent-length : 12\r\n\r\n";
  t.reads = {head + "no such"};
  EXPECT_EQ(t.client.Update(), 0) << "the body has not all arrived";
  t.reads = {" page"};
  EXPECT_EQ(t.client.Update(), 2);
  EXPECT_NE(console.text.find("Socket(3): HTTP/1.1 404 Not Found\n"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Socket(3): no such page\n"), std::string::npos) << console.text;
}

TEST(WebSocketClient, AssemblesFramesAnswersPingsAndStopsAtClose) {
  CaptureConsole console;
  ClientUnderTest t("ws://h/");
  t.reads = {k101};
  ASSERT_EQ(t.client.Update(), 1);
  // Removes the upgrade request, so that the sizes checked below count the pong alone.
  t.written.clear();
  // A ping may come between the fragments of a message. It has to be answered at once without
  // ending or entering the message, which is put together from "one ", "two " and, out of a second
  // read, "three".
  t.reads = {Frame(1, false, "one ", 0) + Frame(9, true, "beat", 0) + Frame(0, false, "two ", 0),
             Frame(0, true, "three", 0xA1B2C3D4)};
  EXPECT_EQ(t.Receive(), std::vector<std::string>{"one two three"});
  // Two header bytes, four of mask and the four of "beat" make 10; a client must mask whatever it
  // sends. The first byte 0x8A is the final-frame bit 0x80 with opcode 10, a pong.
  ASSERT_EQ(t.written.size(), 2u + 4 + 4);
  const wstest::SmallFrame pong = wstest::ReadSmallFrame(t.written);
  EXPECT_EQ(pong.first, 0x8A);
  EXPECT_TRUE(pong.masked) << "the pong is masked";
  EXPECT_EQ(pong.payload, "beat") << "a pong carries its ping's payload";
  t.written.clear();

  ASSERT_TRUE(t.client.SendMessage(reinterpret_cast<const uint8_t*>("abc"), 3, false));
  ASSERT_EQ(t.written.size(), 2u + 4 + 3);
  // 0x82 is the final-frame bit with opcode 2, binary, since the last argument of SendMessage was
  // false. 0x83 is the mask bit 0x80 with the length 3.
  EXPECT_EQ(uint8_t(t.written[0]), 0x82);
  EXPECT_EQ(uint8_t(t.written[1]), 0x83);
  t.written.clear();

  const std::string code1000("\x03\xe8", 2);
  // The close code is two bytes in network order: 0x03E8 is 1000. The message behind the close is
  // in the same read and must still not be delivered, as nothing counts after a close frame.
  t.reads = {Frame(8, true, code1000, 0) + Frame(1, true, "late", 0)};
  EXPECT_TRUE(t.Receive().empty());
  EXPECT_TRUE(t.client.IsClosed());
  EXPECT_NE(console.text.find("WebSocket connection closed, error code 1000."), std::string::npos);
  const wstest::SmallFrame answer = wstest::ReadSmallFrame(t.written);
  EXPECT_EQ(answer.first, 0x88) << "the close is answered";
  EXPECT_TRUE(answer.masked);
  EXPECT_EQ(answer.payload, code1000);
  EXPECT_TRUE(t.Receive().empty());
}

TEST(WebSocketClient, RefusesMessagesAboveTheLimit) {
  const std::string big(200, 'x');
  struct LimitCase {
    const char* name;
    std::string bytes;
  };
  // With a limit of 100, the first case is 200 bytes in one frame. The second has only a header
  // announcing 2^62 bytes, so it must be refused before any payload comes. In the third each
  // fragment of 60 is allowed but the sum of 120 is not, and no final fragment ever follows.
  const LimitCase cases[] = {
      {"one frame", Frame(2, true, big, 0)},
      {"announced only", Frame(2, true, "", 0, 1ull << 62)},
      {"fragments", Frame(2, false, big.substr(0, 60), 0) + Frame(0, false, big.substr(0, 60), 0)},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureConsole console;
    ClientUnderTest t("ws://h/", 100);
    t.reads = {k101 + c.bytes};
    // The upgrade still succeeds although the oversized frame came in the same read; the refusal
    // happens when messages are taken.
    ASSERT_EQ(t.client.Update(), 1);
    EXPECT_TRUE(t.Receive().empty());
    EXPECT_TRUE(t.client.IsClosed());
    EXPECT_NE(console.text.find("exceeds the message size limit"), std::string::npos) << console.text;
  }
}

class WebSocketScriptClient : public NetTest {
 protected:
  // Kind 6 is a WebSocket server, here with room for four clients. The raw variant leaves out the
  // engine's own handshake and message headers, so both ends of a test must use the same variant.
  int32_t Server(int port, bool raw) {
    return int32_t(Call(raw ? "network_create_server_raw" : "network_create_server", {Real(6), Real(port), Real(4)})
                       .Number());
  }
  int32_t Socket(int kind) { return int32_t(Call("network_create_socket", {Real(kind)}).Number()); }
};

TEST_F(WebSocketScriptClient, ConnectsWithTheEngineHandshakeAndExchangesMessages) {
  int port = 0;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, false); });
  ASSERT_GE(server, 0);
  const int32_t client = Socket(6);
  EventLog log;
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
  // The port argument is 0 because the URL carries the port. The blocking connect returns 0 for
  // success, whereas the async ones below return the socket's index and report the outcome as an
  // event.
  ASSERT_EQ(Call("network_connect", {Real(client), Str(url.c_str()), Real(0)}).Number(), 0) << console.text;
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  const int32_t accepted = int32_t(events[0]["socket"]);

  EXPECT_EQ(Call("network_send_packet", {Real(client), BufferWith("up"), Real(2)}).Number(), 2);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  // The id of a data event is the socket that received it: the accepted socket for what the client
  // sends, and the client's own for the answer further down.
  EXPECT_EQ(events[0]["id"], accepted);
  EXPECT_EQ(events[0].data, "up");

  // At 100000 bytes the message is beyond what a 16-bit frame length can express (65535), and it
  // still has to come out as one event.
  const std::string big(100000, 'd');
  EXPECT_EQ(Call("network_send_packet", {Real(accepted), BufferWith(big), Real(double(big.size()))}).Number(),
            double(big.size()));
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], client);
  EXPECT_EQ(events[0].data, big);
}

// Each WebSocket message is cut once: the first framed message in it is the
// data event, what follows in the same message is dropped, and a message with
// no whole framed message in it is dropped with a warning.
TEST_F(WebSocketScriptClient, EachMessageDeliversItsFirstFramedMessage) {
  int port = 0;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return Server(p, false); }), 0);
  const int32_t client = Socket(6);
  EventLog log;
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_EQ(Call("network_connect", {Real(client), Str(url.c_str()), Real(0)}).Number(), 0) << console.text;
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  const int32_t accepted = int32_t(events[0]["socket"]);

  // Builds the engine's header by hand, because the raw send below passes its bytes on without
  // adding one. That is how two framed messages get into a single WebSocket message.
  auto framed = [](const std::string& payload) {
    uint8_t header[kKwsHeaderSize];
    KwsHeader_Write(header, int32_t(payload.size()));
    return std::string(reinterpret_cast<char*>(header), sizeof header) + payload;
  };
  const std::string two = framed("first") + framed("second");
  const double binary = 1, text = 2;
  EXPECT_EQ(Call("network_send_raw", {Real(accepted), BufferWith(two), Real(double(two.size())), Real(binary)}).Number(),
            double(two.size()));
  // Two bytes are too few even for the header, so this message holds no whole framed one and
  // brings up the warning.
  EXPECT_EQ(Call("network_send_raw", {Real(accepted), BufferWith("hi"), Real(2), Real(text)}).Number(), 2);
  const char* kDropped = "Got a WebSocket message, but UnpackKWS() didn't like it, dropping!\n";
  // The warning also serves as a marker: "hi" was sent last, so once it has been dropped the
  // message before it has been dealt with too. The single event taken afterwards then proves that
  // "second" was not delivered late.
  EXPECT_TRUE(PollUntil([&] { return console.text.find(kDropped) != std::string::npos; })) << console.text;
  events = log.Take();
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["id"], client);
  EXPECT_EQ(events[0].data, "first");
}

TEST_F(WebSocketScriptClient, RawAsyncConnectSendsText) {
  int port = 0;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return Server(p, true); }), 0);
  const int32_t client = Socket(6);
  EventLog log;
  // There is no scheme in front; for a socket of kind 6 a bare host and port is accepted as well.
  const std::string url = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(Call("network_connect_raw_async", {Real(client), Str(url.c_str()), Real(0)}).Number(), client)
      << console.text;
  // The server announces the client at the upgrade and the client reports its connect.
  std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u) << console.text;
  // The two events may come in either order, so the accepted socket is found by the event type and
  // not by position.
  int32_t accepted = -1;
  for (const NetEvent& e : events) {
    if (int(e["type"]) == kNetEventConnect) accepted = int32_t(e["socket"]);
  }
  ASSERT_GE(accepted, 0) << console.text;
  // The last argument asks for a text message, and the same 2 comes back as message_type in the
  // event on the server's side.
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("txt"), Real(3), Real(2)}).Number(), 3);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "txt");
  EXPECT_EQ(events[0]["message_type"], 2);
}

TEST_F(WebSocketScriptClient, AsyncConnectRunsTheEngineHandshakeStepByStep) {
  int port = 0;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, false); });
  ASSERT_GE(server, 0);
  const int32_t client = Socket(6);
  EventLog log;
  const std::string url = "ws://localhost:" + std::to_string(port) + "/";
  ASSERT_EQ(Call("network_connect_async", {Real(client), Str(url.c_str()), Real(0)}).Number(), client) << console.text;
  std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u) << console.text;
  int32_t accepted = -1;
  bool reported = false;
  for (const NetEvent& e : events) {
    if (int(e["type"]) == kNetEventConnect) accepted = int32_t(e["socket"]);
    // Success must be reported for this very socket, so both the flag and the id are compared.
    if (int(e["type"]) == kNetEventNonBlockingConnect) reported = e["succeeded"] == 1 && e["id"] == client;
  }
  ASSERT_GE(accepted, 0);
  EXPECT_TRUE(reported) << console.text;
  EXPECT_EQ(Call("network_send_packet", {Real(accepted), BufferWith("down"), Real(4)}).Number(), 4);
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], client);
  EXPECT_EQ(events[0].data, "down");
}

TEST_F(WebSocketScriptClient, BadUrlsAndRefusedUpgradesFail) {
  const int32_t client = Socket(6);
  // A wrong scheme fails at once with -1. The same socket is used again for the connect below, so
  // a URL that cannot be parsed must not spoil it.
  EXPECT_EQ(Call("network_connect", {Real(client), Str("http://127.0.0.1/"), Real(0)}).Number(), -1);
  EXPECT_NE(console.text.find("Unable to parse WebSocket URL 'http://127.0.0.1/'"), std::string::npos);

  // A plain TCP server that answers the upgrade with 404.
  int port = 0;
  // A raw server of kind 0 knows nothing of WebSocket: it delivers the upgrade request as ordinary
  // data and lets the test write the HTTP answer itself.
  const int32_t tcp = ServerOnFreePort(
      &port, [&](int p) { return Call("network_create_server_raw", {Real(0), Real(p), Real(2)}).Number(); });
  ASSERT_GE(tcp, 0);
  EventLog log;
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_EQ(Call("network_connect_raw_async", {Real(client), Str(url.c_str()), Real(0)}).Number(), client);
  std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_GE(events.size(), 2u) << console.text;  // accepted, then the request's bytes
  int32_t accepted = -1;
  for (const NetEvent& e : events)
    if (int(e["type"]) == kNetEventConnect) accepted = int32_t(e["socket"]);
  ASSERT_GE(accepted, 0);
  // The length of 4 matches "gone", so the whole refusal is there in one send and the client need
  // not wait for more of the body before it reports the failure.
  const std::string refusal = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone";
  Call("network_send_raw", {Real(accepted), BufferWith(refusal), Real(double(refusal.size())), Real(0)});
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventNonBlockingConnect);
  EXPECT_EQ(events[0]["succeeded"], 0);
  EXPECT_NE(console.text.find("HTTP/1.1 404 Not Found"), std::string::npos) << console.text;
}

}  // namespace

namespace {

// A plain TCP listener on loopback that takes one connection and closes it
// once the request has come, without an answer.
class ClosingListener {
 public:
  ClosingListener() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    // The port stays 0, so the system picks a free one at bind; getsockname then reads back which
    // one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_fd, 4);
    socklen_t length = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
  }
  ~ClosingListener() {
    if (m_client >= 0) close(m_client);
    close(m_fd);
  }
  int port() const { return m_port; }
  // Takes the waiting connection (false while none waits).
  bool Accept() {
    // A time-out of 0 makes the check return at once. Calling accept with nobody waiting would
    // block the thread that also has to drive the client.
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    m_client = accept(m_fd, nullptr, nullptr);
    return m_client >= 0;
  }
  // Closes the connection once something has arrived on it (false before).
  bool CloseOnRequest() {
    // Before a connection has been taken the descriptor is -1, which poll skips, so the answer is
    // simply false.
    pollfd c{m_client, POLLIN, 0};
    if (poll(&c, 1, 0) <= 0) return false;
    // The request is read before closing, because closing a TCP socket with unread data can send a
    // reset where an ordinary end of stream is wanted.
    char buffer[4096];
    (void)recv(m_client, buffer, sizeof buffer, 0);
    close(m_client);
    // Marks the connection as gone, so the destructor does not close the same number twice; by
    // then it could belong to another socket.
    m_client = -1;
    return true;
  }

 private:
  int m_fd;
  int m_client = -1;
  int m_port = 0;
};

}  // namespace

// A server that takes the upgrade request and closes without an answer: the
// connect keeps waiting and fails only when the connect time-out has passed.
TEST_F(WebSocketScriptClient, AServerThatClosesDuringTheUpgradeFailsAtTheTimeOut) {
  ClosingListener listener;
  g_network_connect_timeout = 400;
  const int32_t client = Socket(6);
  EventLog log;
  const std::string url = "ws://127.0.0.1:" + std::to_string(listener.port()) + "/";
  // Taken before the connect begins, so the time measured at the end cannot come out shorter than
  // the client's own wait.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Call("network_connect_raw_async", {Real(client), Str(url.c_str()), Real(0)}).Number(), client);
  ASSERT_TRUE(PollUntil([&] { return listener.Accept(); }));
  ASSERT_TRUE(PollUntil([&] { return listener.CloseOnRequest(); }));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  // The close happens early in the wait, so an event before 400 ms would mean that the client had
  // taken the close itself for the failure.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(events[0]["type"], kNetEventNonBlockingConnect);
  EXPECT_EQ(events[0]["succeeded"], 0);
  EXPECT_NE(console.text.find("WebSocket connection timed out"), std::string::npos) << console.text;
}
