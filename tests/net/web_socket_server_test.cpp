// A kind-6 server against a plain TCP peer that speaks WebSocket by hand:
// the upgrade, refused requests, frames both ways, ping/pong and the engine's
// handshake carried inside WebSocket messages.
#include "net_test_support.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/web_socket_upgrade.h"
#include "ws_frames.h"

using namespace nettest;
using wstest::Frame;

namespace {

// The headers passed in must each end in CRLF; the final one added here is the blank line that
// ends the request.
std::string Request(const std::string& headers) { return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n"; }

// The sample key from RFC 6455. It belongs with the accept value in kAnswer, so the two must
// change together.
const char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";

// Connection carries two tokens, so the server has to look for Upgrade within the list and cannot
// compare the whole value.
std::string GoodHeaders() {
  return std::string("Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: ") + kSampleKey +
         "\r\nSec-WebSocket-Version: 13\r\n";
}

// Compared byte for byte, header order included. Tests receive exactly this many bytes, which
// leaves a frame sent right behind the answer for ReadFrame.
const std::string kAnswer =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

class WebSocketServer : public NetTest {
 protected:
  // Opens either flavour of server: the raw one announces a client after the upgrade, the other
  // after the engine's handshake as well. Callers treat a negative result as failure.
  int32_t Server(int port, bool raw) {
    return int32_t(Call(raw ? "network_create_server_raw" : "network_create_server", {Real(6), Real(port), Real(4)})
                       .Number());
  }
  // Reads one unmasked frame the server sent: {first byte, payload}.
  std::pair<int, std::string> ReadFrame(Peer& peer) {
    const std::string head = peer.Receive(2);
    if (head.size() < 2) return {-1, ""};
    EXPECT_EQ(uint8_t(head[1]) & 0x80, 0) << "a server's frames are never masked";
    size_t length = uint8_t(head[1]) & 0x7F;
    if (length == 126) {
      const std::string ext = peer.Receive(2);
      // The extended length is big-endian: bytes 01 2c give 1 * 256 + 44 = 300.
      length = size_t(uint8_t(ext[0])) << 8 | uint8_t(ext[1]);
    }
    return {uint8_t(head[0]), length == 0 ? std::string() : peer.Receive(length)};
  }
};

TEST(WebSocketUpgrade, AcceptValueOfTheSampleKey) {
  // sizeof counts the terminating null, which must not enter the hash.
  EXPECT_EQ(WebSocket_AcceptValue(kSampleKey, sizeof kSampleKey - 1), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST_F(WebSocketServer, RefusesRequestsThatAreNoUpgrade) {
  struct RefusalCase {
    std::string request;
    const char* reason;
  };
  // Except for the POST, the requests are valid GETs with one header missing or wrong. The
  // lower-case sec-websocket-key expects "was not sent", so that name is matched with its exact
  // case.
  const RefusalCase cases[] = {
      {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
      {Request("Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Key: k\r\n"),
       "'Connection' does not contain 'Upgrade'"},
      {Request("Upgrade: h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n"), "'Upgrade' is not 'websocket'"},
      {Request("Upgrade: websocket\r\nConnection: Upgrade\r\nsec-websocket-key: k\r\n"),
       "'Sec-WebSocket-Key' was not sent"},
      {Request("Upgrade: websocket\r\nSec-WebSocket-Key: k\r\n"), "'Connection' was not sent"},
      {Request("Connection: Upgrade\r\nSec-WebSocket-Key: k\r\n"), "'Upgrade' was not sent"},
  };
  int port = 0;
  ASSERT_GE(ServerOnFreePort(&port, [&](int p) { return Server(p, true); }), 0);
  EventLog log;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.reason);
    // Cleared so that a reason printed for an earlier case cannot satisfy this one.
    console.text.clear();
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    peer.Send(c.request);
    // Waiting for the close comes before the console check, as it shows the server has dealt with
    // the request.
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_NE(console.text.find(std::string("WS handshake failed (") + c.reason + ")"), std::string::npos)
        << console.text;
  }
  // Taken once after the loop, so it covers all the refused clients together.
  EXPECT_TRUE(log.Take().empty()) << "a refused client is never announced";
}

TEST_F(WebSocketServer, RawServerExchangesFramesAndAnswersPings) {
  int port = 0;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, true); });
  ASSERT_GE(server, 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  EventLog log;
  peer.Send(Request(GoodHeaders()));
  EXPECT_EQ(peer.Receive(kAnswer.size()), kAnswer);
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  // The id of the accepted connection, not of the listening server; replies have to be sent to
  // this one.
  const int32_t accepted = int32_t(events[0]["socket"]);

  // A ping, then a fragmented text message, in one write.
  peer.Send(Frame(9, true, "beat") + Frame(1, false, "frag") + Frame(0, true, "ment"));
  // 0x8A is the final bit 0x80 plus opcode 10, a pong. The ping raises no event of its own, so the
  // next event expected is the joined text message.
  const auto pong = ReadFrame(peer);
  EXPECT_EQ(pong.first, 0x8A);
  EXPECT_EQ(pong.second, "beat") << "a pong carries its ping's payload";
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventData);
  EXPECT_EQ(events[0].data, "fragment");
  EXPECT_EQ(events[0]["message_type"], 2);

  // 300 bytes is past the 125 that fit the short length field, so this frame takes the 16-bit
  // form.
  peer.Send(Frame(2, true, std::string(300, 'z')));
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, std::string(300, 'z'));
  EXPECT_EQ(events[0]["message_type"], 1);

  // The script answers as text and as binary.
  EXPECT_EQ(Call("network_send_raw", {Real(accepted), BufferWith("back"), Real(4), Real(2)}).Number(), 4);
  EXPECT_EQ(ReadFrame(peer), (std::pair<int, std::string>{0x81, "back"}));
  EXPECT_EQ(Call("network_send_raw", {Real(accepted), BufferWith("bin"), Real(3), Real(1)}).Number(), 3);
  EXPECT_EQ(ReadFrame(peer), (std::pair<int, std::string>{0x82, "bin"}));

  // The peer's close is answered with its status code.
  const std::string code1001("\x03\xe9", 2);
  peer.Send(Frame(8, true, code1001));
  // 0x88 is a final close frame. Its reply is read before the peer closes its TCP side, which is
  // followed by the disconnect event.
  EXPECT_EQ(ReadFrame(peer), (std::pair<int, std::string>{0x88, code1001}));
  peer.Close();
  events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], kNetEventDisconnect);
}

// The order is fixed: HTTP upgrade, greeting from the server, proof from the client, answer from
// the server, and then the connect event. All three handshake parts travel as payloads of binary
// frames.
TEST_F(WebSocketServer, EngineHandshakeTravelsInsideMessages) {
  int port = 0;
  const int32_t server = ServerOnFreePort(&port, [&](int p) { return Server(p, false); });
  ASSERT_GE(server, 0);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  EventLog log;
  peer.Send(Request(GoodHeaders()));
  EXPECT_EQ(peer.Receive(kAnswer.size()), kAnswer);
  const auto greeting = ReadFrame(peer);
  EXPECT_EQ(greeting.first, 0x82);
  EXPECT_EQ(greeting.second, std::string(kKwsGreeting, size_t(kKwsGreetingSize)));

  std::string proof(size_t(kKwsClientProofSize), '\0');
  KwsHandshake_WriteClientProof(reinterpret_cast<uint8_t*>(proof.data()));
  peer.Send(Frame(2, true, proof));
  const auto answer = ReadFrame(peer);
  EXPECT_EQ(answer.first, 0x82);
  EXPECT_TRUE(KwsHandshake_CheckServerAnswer(reinterpret_cast<const uint8_t*>(answer.second.data()),
                                             int32_t(answer.second.size())));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0]["type"], kNetEventConnect);
  const int32_t accepted = int32_t(events[0]["socket"]);

  // Engine messages inside one WebSocket message, two of them in one frame.
  peer.Send(Frame(2, true, Framed("one") + Framed("two")));
  events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].data, "one");
  EXPECT_EQ(events[1].data, "two");

  // The result is 3, the caller's bytes, although the frame also carries the header that Framed
  // adds.
  EXPECT_EQ(Call("network_send_packet", {Real(accepted), BufferWith("hey"), Real(3)}).Number(), 3);
  EXPECT_EQ(ReadFrame(peer), (std::pair<int, std::string>{0x82, Framed("hey")}));
}

}  // namespace
