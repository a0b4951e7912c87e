// The network builtins' argument checks, the socket table's limits and
// datagram sockets over loopback UDP.
#include <cerrno>
#include <cstring>

#include "net_test_support.h"

using namespace nettest;

namespace {

// Drives the network builtins by name, the way a script would, and checks what comes back through
// four channels: the returned number or text, the raised error, the console output and the polled
// events. Call is used where a builtin is expected to return, ErrorIn where it is expected to
// raise. Sockets travel between calls as table indices, so a test creates its own sockets and
// servers first and passes their indices on. Some tests expect the first index handed out to be 0,
// so a test has to begin with an empty socket table.
class NetworkBuiltins : public NetTest {};

TEST_F(NetworkBuiltins, RuntimeErrors) {
  // The last row needs an index in use: with -1 the connect fails on the index, while with a real
  // socket and two arguments it gets as far as the argument count.
  const int32_t udp = int32_t(Call("network_create_socket", {Real(1)}).Number());
  // The network_send_raw rows pass a socket of -5 and a buffer of -1 and still expect the options
  // error, so the options have to be checked before either of those is looked up. Options 3 sets
  // both low bits at once, and 4 is the first value past them.
  const struct {
    const char* builtin;
    std::vector<double> args;
    const char* error;
  } rows[] = {
      {"network_create_server", {0, 0, 1015}, "Maximum number of clients for server must be less than 1014 on this platform"},
      {"network_create_server", {0, 0, 0}, "Maximum number of clients for server cannot be less than 1"},
      {"network_create_server", {7, 0, 4}, "Error: WSS not yet implemented"},
      {"network_create_server", {2, 0, 4}, "Error: Bluetooth not yet implemented"},
      {"network_create_socket", {2}, "Error: Bluetooth not yet implemented"},
      {"network_send_raw", {-5, -1, 0, 3}, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
      {"network_send_raw", {-5, -1, 0, 4}, "network_send_raw() - Invalid 'options' parameter"},
      {"network_set_config", {9}, "network_set_config : unknown parameter"},
      {"network_connect", {-1, 0, 0}, "Illegal socket index"},
      {"network_connect", {double(udp), 0}, "Illegal argument count"},
  };
  for (const auto& r : rows) {
    // The table holds plain doubles to keep its rows short; they become script values here, in the
    // same order.
    std::vector<RValue> args;
    for (double a : r.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorIn(r.builtin, args), r.error) << r.builtin;
  }
}

// The count each builtin is registered with is the one a call is padded to:
// only network_set_config takes any number, so every other one can read its
// places unchecked (network_send_raw looks at its count only for the options).
TEST_F(NetworkBuiltins, EachIsRegisteredWithItsArgumentCount) {
  const struct {
    const char* builtin;
    int32_t count;
  } rows[] = {
      {"network_create_socket", 1},     {"network_create_socket_ext", 2}, {"network_create_server", 3},
      {"network_create_server_raw", 3}, {"network_connect", 3},           {"network_connect_raw", 3},
      {"network_connect_async", 3},     {"network_connect_raw_async", 3}, {"network_send_packet", 3},
      {"network_send_raw", 3},          {"network_send_broadcast", 4},    {"network_send_udp", 5},
      {"network_send_udp_raw", 5},      {"network_resolve", 1},           {"network_destroy", 1},
      {"network_set_timeout", 3},       {"network_set_config", -1},
  };
  // Starting below every valid index lets the first builtin pass the order check even if it is
  // registered at index 0.
  int32_t previous = -1;
  for (const auto& r : rows) {
    const int32_t index = Function_FindBuiltin(r.builtin);
    ASSERT_GE(index, 0) << r.builtin;
    // Strictly greater means that the rows must stay in registration order and that no two names
    // may share an index. A builtin added to this table has to go in its registered place.
    EXPECT_GT(index, previous) << r.builtin << " in its order";
    previous = index;
    int32_t argc = 0;
    // The name and function outputs are passed as null because this check needs the count alone.
    Function_GetBuiltin(index, nullptr, nullptr, &argc);
    EXPECT_EQ(argc, r.count) << r.builtin;
  }
  // Called with fewer, the missing places read as undefined: the getter's error.
  EXPECT_NE(ErrorIn("network_send_raw", {Real(3)}), "");
}

TEST_F(NetworkBuiltins, ServerAcceptsItsMaximum) {
  int port = 0;
  // 1014 is the highest count accepted; RuntimeErrors covers 1015, the first one refused. A result
  // of 0 or more is a socket index.
  EXPECT_GE(ServerOnFreePort(&port, [&](int p) { return Call("network_create_server", {Real(0), Real(p), Real(1014)}).Number(); }),
            0);
}

// A misused socket is no script error here: the call returns -1 and explains itself on the
// console. Index 700 is not in use and gives -1 with no text at all.
TEST_F(NetworkBuiltins, SendChecksPrintAndGiveMinusOne) {
  const int32_t udp = int32_t(Call("network_create_socket", {Real(1)}).Number());
  int port = 0;
  const int32_t server =
      ServerOnFreePort(&port, [&](int p) { return Call("network_create_server", {Real(0), Real(p), Real(2)}).Number(); });
  const struct {
    const char* builtin;
    int32_t socket;
    const char* line;
  } rows[] = {
      {"network_send_packet", udp, "network_send_packet() - can only be used on TCP sockets\n"},
      {"network_send_packet", server, "network_send_packet() - can only be used on TCP sockets (not servers)\n"},
      {"network_send_raw", udp, "network_send_raw() - can only be used on TCP sockets\n"},
      {"network_send_packet", 700, ""},
  };
  for (const auto& r : rows) {
    // The console gathers text across calls, so it is emptied for each row; otherwise the exact
    // comparison below would also see the lines of earlier rows.
    console.text.clear();
    EXPECT_EQ(Call(r.builtin, {Real(r.socket), BufferWith("abc"), Real(3)}).Number(), -1) << r.builtin;
    EXPECT_EQ(console.text, r.line);
  }
}

TEST_F(NetworkBuiltins, SizeBeyondTheBufferSendsOnlyTheBuffer) {
  int port = 0;
  const int32_t server = ServerOnFreePort(
      &port, [&](int p) { return Call("network_create_server_raw", {Real(0), Real(p), Real(2)}).Number(); });
  ASSERT_GE(server, 0);
  const int32_t client = int32_t(Call("network_create_socket", {Real(0)}).Number());
  // The test does not poll for events between creating the server and connecting: TCP lets a
  // connect complete against a listening socket before the connection is accepted.
  ASSERT_EQ(Call("network_connect_raw", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), 0);
  // The size asks for 1048576 bytes but the buffer holds 4, so the send is cut to the buffer and
  // reports 4.
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("four"), Real(1 << 20)}).Number(), 4);
  // A negative size is not cut to zero or to the buffer: the send fails with -1.
  EXPECT_EQ(Call("network_send_packet", {Real(client), BufferWith("four"), Real(-3)}).Number(), -1);
}

// Only options above 3 are refused: a negative one with neither bit alone
// equal to binary or text sends on a TCP socket like no option at all.
TEST_F(NetworkBuiltins, SendRawTakesNegativeOptions) {
  int port = 0;
  ASSERT_GE(ServerOnFreePort(
                &port, [&](int p) { return Call("network_create_server_raw", {Real(0), Real(p), Real(2)}).Number(); }),
            0);
  const int32_t client = int32_t(Call("network_create_socket", {Real(0)}).Number());
  ASSERT_EQ(Call("network_connect_raw", {Real(client), Str("127.0.0.1"), Real(port)}).Number(), 0);
  // In two's complement -4 and -100 have both low bits clear and -2 has just the second one set,
  // so none of them looks like binary and text combined.
  for (double options : {-2.0, -4.0, -100.0}) {
    EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("four"), Real(4), Real(options)}).Number(), 4) << options;
  }
  // -1 has every bit set, including both low ones, so it gets the same error as options 3.
  EXPECT_EQ(ErrorIn("network_send_raw", {Real(client), BufferWith("four"), Real(4), Real(-1)}),
            "network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
}

TEST_F(NetworkBuiltins, ResolveGivesNumericText) {
  EXPECT_EQ(Call("network_resolve", {Str("localhost")}).Text(), "127.0.0.1");
  EXPECT_EQ(Call("network_resolve", {Str("::1")}).Text(), "::1");
  // The .invalid domain is reserved and never resolves. A failed lookup gives an empty string
  // rather than an error.
  EXPECT_EQ(Call("network_resolve", {Str("no such host.invalid")}).Text(), "");
}

TEST_F(NetworkBuiltins, TableHoldsTenTwentyFourThenRefuses) {
  // Kind 3 gets no descriptor, so filling the whole table cannot run into the process's limit on
  // open files. The indices must come out in order from 0.
  for (int i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(Call("network_create_socket", {Real(3)}).Number(), i);
  EXPECT_EQ(ErrorIn("network_create_socket", {Real(3)}), "Cannot allocate any more sockets");
  Call("network_destroy", {Real(5)});
  // The table was full, so the index freed just before is the one place left, and the new socket
  // has to take it.
  EXPECT_EQ(Call("network_create_socket", {Real(3)}).Number(), 5);
  console.text.clear();
  // Valid indices end at 1023, which makes 1024 the first one past the table. Destroying it leaves
  // a console line.
  Call("network_destroy", {Real(1024)});
  EXPECT_EQ(console.text, "FreeSocket: Specified socket 1024 invalid\n");
}

// Kinds 3, 4 and 5 never get a descriptor: a connect or a bind goes on with
// none and fails as it would on any socket, with the console line it prints.
TEST_F(NetworkBuiltins, KindsWithoutADescriptorFailTheirConnectAndTheirBindWithTheirLines) {
  const int port = FreePort();
  for (int kind : {3, 4, 5}) {
    SCOPED_TRACE(kind);
    const int32_t socket = int32_t(Call("network_create_socket", {Real(kind)}).Number());
    ASSERT_GE(socket, 0);
    console.text.clear();
    EXPECT_EQ(Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(port)}).Number(), -1);
    // The text is searched for rather than compared whole, so other console lines may stand around
    // it. EBADF is the error a system call gives for an invalid descriptor.
    EXPECT_NE(console.text.find("Socket(" + std::to_string(socket) + "): Connection to 127.0.0.1 failed: " +
                                std::strerror(EBADF) + "\n"),
              std::string::npos)
        << console.text;
    Call("network_destroy", {Real(socket)});
  }
  for (int kind : {4, 5}) {
    SCOPED_TRACE(kind);
    console.text.clear();
    EXPECT_EQ(Call("network_create_socket_ext", {Real(kind), Real(port)}).Number(), -1);
    // Both numbers in the line read -1, not the index or the port asked for, and the error appears
    // as a number where the connect above prints its text.
    EXPECT_EQ(console.text, "Error: Socket -1 Can't bind port -1 -- " + std::to_string(EBADF) + "\n");
    // The index went back to the table.
    const int32_t next = int32_t(Call("network_create_socket", {Real(kind)}).Number());
    // Every earlier socket was destroyed, so 0 is expected again. A failed create that kept its
    // index would push this one to 1.
    EXPECT_EQ(next, 0);
    Call("network_destroy", {Real(next)});
  }
}

TEST_F(NetworkBuiltins, FramedUdpBetweenTwoSockets) {
  const int port = FreePort(SOCK_DGRAM);
  EventLog log;
  const int32_t receiver = int32_t(Call("network_create_socket_ext", {Real(1), Real(port)}).Number());
  ASSERT_GE(receiver, 0);
  const int32_t sender = int32_t(Call("network_create_socket", {Real(1)}).Number());
  const std::string payload(100, 'u');
  // The framed send counts its 12-byte header, so 100 bytes of payload return 112. The receiver
  // strips the header again and reports a size of 100.
  EXPECT_EQ(Call("network_send_udp", {Real(sender), Str("127.0.0.1"), Real(port), BufferWith(payload), Real(100)})
                .Number(),
            112);
  // The raw send adds no header: five bytes go out, five are returned, and the same five arrive as
  // the second event.
  EXPECT_EQ(Call("network_send_udp_raw", {Real(sender), Str("127.0.0.1"), Real(port), BufferWith("five!"), Real(5)})
                .Number(),
            5);
  std::vector<NetEvent> events = PollEvents(log, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["id"], receiver);
  EXPECT_EQ(events[0]["size"], 100);
  EXPECT_EQ(events[0].data, payload);
  EXPECT_EQ(events[0].Text("ip"), "127.0.0.1");  // the sender's plain dotted form
  // The sender was never bound, so the system picks its port. The test can check just that it is
  // set and differs from the receiver's.
  EXPECT_GT(events[0]["port"], 0);
  EXPECT_NE(events[0]["port"], port);
  EXPECT_EQ(events[1].data, "five!");
  // A datagram on a TCP socket is refused by name.
  const int32_t tcp = int32_t(Call("network_create_socket", {Real(0)}).Number());
  console.text.clear();
  EXPECT_EQ(Call("network_send_udp", {Real(tcp), Str("127.0.0.1"), Real(port), BufferWith("x"), Real(1)}).Number(), -1);
  EXPECT_EQ(console.text, "network_send_udp() - can only send UDP on UDP sockets\n");
}

TEST_F(NetworkBuiltins, EmptyDatagramDoesNotBlockTheNext) {
  const int port = FreePort(SOCK_DGRAM);
  EventLog log;
  const int32_t receiver = int32_t(Call("network_create_socket_ext", {Real(1), Real(port)}).Number());
  ASSERT_GE(receiver, 0);
  Peer peer(SOCK_DGRAM);
  // An empty datagram makes a receive return 0, the value that means end of stream on TCP. The
  // socket has to read on past it, and no event may be raised for it.
  peer.SendTo(port, "");
  peer.SendTo(port, Framed("after"));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "after");
}

TEST_F(NetworkBuiltins, DatagramServerNamesItsSender) {
  const int port = FreePort(SOCK_DGRAM);
  EventLog log;
  const int32_t server = int32_t(Call("network_create_server", {Real(1), Real(port), Real(4)}).Number());
  ASSERT_GE(server, 0);
  Peer peer(SOCK_DGRAM);
  // Binding to port 0 lets the system choose a free port, which LocalPort then supplies for the
  // comparison with the event.
  ASSERT_TRUE(peer.Bind(0));
  peer.SendTo(port, Framed(std::string(100, 'd')));
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], server);
  EXPECT_EQ(events[0]["size"], 100);
  EXPECT_EQ(events[0].Text("ip"), "127.0.0.1");
  EXPECT_EQ(events[0]["port"], peer.LocalPort());
}

TEST_F(NetworkBuiltins, ConfigOptions) {
  int port = 0;
  const int32_t server =
      ServerOnFreePort(&port, [&](int p) { return Call("network_create_server", {Real(0), Real(p), Real(2)}).Number(); });
  const int32_t socket = int32_t(Call("network_create_socket", {Real(0)}).Number());
  // Options 2 and 5 apply to single sockets and raise an error on a server, while option 8 is
  // accepted on both.
  EXPECT_EQ(ErrorIn("network_set_config", {Real(2), Real(server)}),
            "unable to enable reliable UDP on a server it must be a socket");
  EXPECT_EQ(ErrorIn("network_set_config", {Real(5), Real(server), Str("p")}),
            "unable to set WS Protocol on a server it must be a socket");
  Call("network_set_config", {Real(8), Real(socket), Real(100)});
  EXPECT_EQ(SocketTable_Entry(socket)->socket->m_limit, 100);
  // A protocol whose text cannot be formed keeps the one set before.
  Call("network_set_config", {Real(5), Real(socket), Str("chat")});
  RValue unset;
  RValue_SetUnset(&unset);
  // The message counts arguments from 1, so argument 3 is the protocol text. The error has to come
  // before the stored text is replaced, as the checks below confirm.
  EXPECT_EQ(ErrorIn("network_set_config", {Real(5), Real(socket), unset}),
            "network_set_config argument 3 incorrect type (unknown) expecting a String (QkGS)");
  // Stops the test on a null protocol, which the string comparison below would otherwise have to
  // read.
  ASSERT_NE(SocketTable_Entry(socket)->socket->m_wsProtocol, nullptr);
  EXPECT_STREQ(SocketTable_Entry(socket)->socket->m_wsProtocol, "chat");
  // On a server the limit is stored in its listener, not in the server entry itself.
  Call("network_set_config", {Real(8), Real(server), Real(300)});
  EXPECT_EQ(SocketTable_Entry(server)->server->m_listener->m_limit, 300);
  // Option 0 takes its value directly as the second argument; there is no socket index, and the
  // result is a global timeout.
  Call("network_set_config", {Real(0), Real(1234)});
  EXPECT_EQ(g_network_connect_timeout, 1234);
  EXPECT_EQ(Call("network_set_config", {Real(8), Real(999), Real(1)}).Number(), 0);  // unused index: ignored
}

}  // namespace
