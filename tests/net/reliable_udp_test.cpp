// Reliable UDP: the packet checks on their own, then two script sockets
// talking through a relay in the test that drops, duplicates and reorders.
#include <random>
#include <set>

#include "net_test_support.h"
#include "runtime/net/reliable_udp.h"
#include "runtime/platform/crc32.h"

using namespace nettest;

namespace {

// Checks the reliable UDP layer from both ends: packets built by hand are fed straight to the
// receiving function, and real sockets exchange datagrams over loopback with a plain peer or
// through a relay. A packet has a 12-byte header, with a checksum in bytes 0 to 3, the type in
// byte 4 and the sequence number in bytes 8 to 11, followed by the payload. Sent packets stay
// pending until an acknowledgement names them or they are given up. The resend and acknowledgement
// intervals are globals that tests set to 0 to make work due at once, or to 1000 to keep it from
// happening.
std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The two intervals are globals that tests change freely, so they are put back both before and
// after each test. That keeps one test's values out of the next, and out of other fixtures in the
// same program.
class ReliableUdp : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_reliableUdpResendTime = 3.0f;
    g_reliableUdpAckTime = 1.0f;
  }
  void TearDown() override {
    NetTest::TearDown();
    g_reliableUdpResendTime = 3.0f;
    g_reliableUdpAckTime = 1.0f;
  }
  // What the receiver makes of a datagram: the payload, or "<none>".
  std::string Receive(const std::vector<uint8_t>& datagram, int port = 4000, int32_t socket = 1,
                      const char* host = "10.0.0.1") {
    const uint8_t* payload = nullptr;
    int32_t length = 0;
    if (!ReliableUdp_Receive(socket, datagram.data(), int32_t(datagram.size()), host, port, &payload, &length))
      return "<none>";
    return std::string(reinterpret_cast<const char*>(payload), size_t(length));
  }
  // A failed create comes back as a negative index, so callers check the result before using the
  // socket.
  int32_t UdpSocket(int port, bool reliable) {
    const int32_t index = int32_t(Call("network_create_socket_ext", {Real(1), Real(port)}).Number());
    if (reliable) Call("network_set_config", {Real(2), Real(index)});
    return index;
  }
};

TEST_F(ReliableUdp, ChecksIncomingPackets) {
  const std::vector<uint8_t> packet = ReliableUdp_BuildPacket(kRelyReliable, 77, BytesOf("data").data(), 4);
  ASSERT_EQ(packet.size(), 16u);
  // The checksum covers everything after itself: 16 bytes in all, less its own 4, leaves 12.
  EXPECT_EQ(Kws_ReadU32(packet.data()), CRC32_Buffer(packet.data() + 4, 12));
  std::vector<uint8_t> flipped = packet;
  // Byte 13 is the second payload byte, since the payload starts at 12. The stored checksum stays
  // as it was and no longer fits.
  flipped[13] ^= 0x10;
  // This packet is built with a matching checksum, so it is refused for its type and not as
  // damaged.
  std::vector<uint8_t> unknown = ReliableUdp_BuildPacket(3, 78, nullptr, 0);
  struct ReceiveCase {
    const char* name;
    std::vector<uint8_t> datagram;
    const char* delivered;
    const char* printed;
  };
  // The order of the rows matters: the second is a duplicate because the first was received. The
  // two unreliable packets both carry sequence 0 and are both delivered, so duplicates are
  // filtered for reliable packets and not for these.
  const ReceiveCase cases[] = {
      {"new reliable", packet, "data", ""},
      {"the same again", packet, "<none>", "Already received packet 77 from 10.0.0.1:4000"},
      {"one bit off", flipped, "<none>", "RELY: crc on incoming packet from 10.0.0.1:4000 does not match"},
      {"unreliable", ReliableUdp_BuildPacket(kRelyUnreliable, 0, BytesOf("u").data(), 1), "u", ""},
      {"unknown type", unknown, "<none>", "(unknown type)"},
      {"too short", {1, 2, 3}, "<none>", "does not match"},
      {"type 1 without a sequence", ReliableUdp_BuildPacket(kRelyUnreliable, 0, BytesOf("abc").data(), 3), "abc", ""},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.text.clear();
    EXPECT_EQ(Receive(c.datagram), c.delivered);
    // Rows with no expected text leave the console unchecked.
    if (*c.printed != '\0') { EXPECT_NE(console.text.find(c.printed), std::string::npos) << console.text; }
  }
  // A short packet whose type says reliable is refused, never read past its end.
  std::vector<uint8_t> shortReliable = {0, 0, 0, 0, kRelyReliable, 0, 0, 0, 9, 9};
  // Ten bytes hold the checksum, the type with its padding and half a sequence number. The
  // checksum has to match, or the packet would be refused as damaged before its length is
  // examined.
  const uint32_t crc = CRC32_Buffer(shortReliable.data() + 4, 6);
  // Stores the checksum lowest byte first: 0x11223344 becomes 44 33 22 11.
  for (int b = 0; b < 4; ++b) shortReliable[size_t(b)] = uint8_t(crc >> (8 * b));
  console.text.clear();
  EXPECT_EQ(Receive(shortReliable), "<none>");
  EXPECT_NE(console.text.find("malformed"), std::string::npos);
}

// Builds an acknowledgement whose payload is the list of sequence numbers, four bytes each with
// the lowest first, so 258 becomes 2, 1, 0, 0. The parameter own is the number of the
// acknowledgement packet itself, not one it acknowledges.
std::vector<uint8_t> AckList(std::initializer_list<uint32_t> sequences, uint32_t own = 5000000) {
  std::vector<uint8_t> list;
  for (uint32_t sequence : sequences)
    for (int b = 0; b < 4; ++b) list.push_back(uint8_t(sequence >> (8 * b)));
  return ReliableUdp_BuildPacket(kRelyAcks, own, list.data(), int32_t(list.size()));
}

TEST_F(ReliableUdp, AcknowledgementRemovesOnlyWhatItNames) {
  // Sends from an index not in use fail but are kept, as every sent packet is.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReliableUdp_Send(900, "127.0.0.1", 9, BytesOf("x").data(), 1), -1);
  const std::vector<uint32_t> pending = ReliableUdp_PendingSequences();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(Receive(AckList({pending[1]}), 9, 900, "127.0.0.1"), "<none>");
  EXPECT_EQ(ReliableUdp_PendingSequences(), (std::vector<uint32_t>{pending[0], pending[2]}));
  // Overdue packets from a freed index are dropped at their resend.
  g_reliableUdpResendTime = 0.0f;
  PollUntil([] { return ReliableUdp_PendingSequences().empty(); });
  EXPECT_TRUE(ReliableUdp_PendingSequences().empty());
}

TEST_F(ReliableUdp, OnlyThePeerAPacketWentToAcknowledgesIt) {
  struct AckCase {
    const char* name;
    int32_t socket;
    const char* host;
    int port;
    bool removes;
  };
  // The packet went from socket 900 to localhost port 9; acknowledgements name
  // their sender by its numeric address.
  const AckCase cases[] = {
      {"another host", 900, "10.0.0.1", 9, false},
      {"another port", 900, "127.0.0.1", 10, false},
      {"received on another socket", 901, "127.0.0.1", 9, false},
      {"the peer itself", 900, "127.0.0.1", 9, true},
  };
  for (const AckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left pending; the three refused acknowledgements each leave
    // their packet behind, and the count below expects one.
    ReliableUdp_Reset();
    ReliableUdp_Send(900, "localhost", 9, BytesOf("x").data(), 1);
    const std::vector<uint32_t> pending = ReliableUdp_PendingSequences();
    ASSERT_EQ(pending.size(), 1u);
    Receive(AckList({pending[0]}), c.port, c.socket, c.host);
    EXPECT_EQ(ReliableUdp_PendingSequences().empty(), c.removes);
  }
}

TEST_F(ReliableUdp, PacketsNeverAcknowledgedGiveUpOnTheirPeer) {
  Peer silent(SOCK_DGRAM);  // receives and never answers
  const int silentPort = FreePort(SOCK_DGRAM);
  ASSERT_TRUE(silent.Bind(silentPort));
  const int32_t socket = UdpSocket(FreePort(SOCK_DGRAM), true);
  ASSERT_GE(socket, 0);
  // With a resend interval of 0 a pending packet is overdue at every pass, so the limit is reached
  // without waiting. The long acknowledgement interval keeps rounds out of the test.
  g_reliableUdpResendTime = 0.0f;
  g_reliableUdpAckTime = 1000.0f;
  for (const char* text : {"one", "two"})
    ASSERT_EQ(Call("network_send_udp", {Real(socket), Str("127.0.0.1"), Real(silentPort), BufferWith(text), Real(3)})
                  .Number(),
              3);
  ASSERT_TRUE(PollUntil([] { return ReliableUdp_PendingSequences().empty(); })) << console.text.substr(0, 500);
  // Each packet went once and was resent up to the limit; the loss is told once.
  int datagrams = 0;
  // The datagrams have been queuing in the peer's socket. MSG_DONTWAIT makes the receive fail once
  // the queue is empty, which ends the count instead of blocking.
  char buffer[64];
  while (recv(silent.fd(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++datagrams;
  // Two packets, each sent once and then resent up to the limit: with a limit of 5 that would be 2
  // * 6 = 12 datagrams.
  EXPECT_EQ(datagrams, 2 * (1 + kRelyResendLimit));
  const std::string lost = "RELY: no acknowledgement from 127.0.0.1:" + std::to_string(silentPort) + " after " +
                           std::to_string(kRelyResendLimit) + " resends, peer lost\n";
  // Has to come before the next check: if the line were missing, find and rfind would both give
  // npos and compare equal.
  ASSERT_NE(console.text.find(lost), std::string::npos) << console.text.substr(0, 500);
  // Equal first and last positions mean the line occurs once, although two packets to this peer
  // were given up.
  EXPECT_EQ(console.text.find(lost), console.text.rfind(lost));
}

TEST_F(ReliableUdp, SpoofedSendersCannotGrowThePeerTable) {
  // Valid packets from ever new ports, as a sender forging its address would send.
  const std::vector<uint8_t> packet = ReliableUdp_BuildPacket(kRelyReliable, 7, BytesOf("s").data(), 1);
  EXPECT_EQ(Receive(packet, 1), "s");
  for (int port = 2; port <= kRelyPeerLimit + 100; ++port) {
    // Every packet carries sequence 7, yet each new port gets its payload, because receipts are
    // kept for each peer separately.
    EXPECT_EQ(Receive(packet, port), "s");
    // Port 1 has already delivered sequence 7, so the packet is refused as a duplicate. Even so it
    // must count as hearing from port 1, or that peer would grow old and be dropped.
    if (port % 100 == 0) { EXPECT_EQ(Receive(packet, 1), "<none>"); }  // port 1 keeps talking
  }
  // The loop makes 100 more peers than the table may hold, so 100 of them had to go.
  EXPECT_EQ(ReliableUdp_PeerCount(), kRelyPeerLimit);
  // The senders heard from longest ago were forgotten, not the latest nor the talker.
  EXPECT_EQ(Receive(packet, kRelyPeerLimit + 100), "<none>");
  EXPECT_EQ(Receive(packet, 1), "<none>");
  // Port 2 was forgotten, so its old packet counts as new. This check comes last because it adds a
  // peer to the full table again.
  EXPECT_EQ(Receive(packet, 2), "s");
}

// The receipt, the list of a round and its packet as entry points of their own.
TEST_F(ReliableUdp, ReceiptsListsAndAcknowledgementsByThemselves) {
  EXPECT_TRUE(ReliableUdp_RecordReceipt(2, "10.0.0.9", 5000, 41));
  EXPECT_FALSE(ReliableUdp_RecordReceipt(2, "10.0.0.9", 5000, 41));
  EXPECT_NE(console.text.find("Already received packet 41 from 10.0.0.9:5000\n"), std::string::npos) << console.text;
  EXPECT_TRUE(ReliableUdp_RecordReceipt(2, "10.0.0.9", 5001, 41)) << "another port is another peer";
  EXPECT_TRUE(ReliableUdp_RecordReceipt(3, "10.0.0.9", 5000, 41)) << "another socket is another peer";

  // A round's list holds the ring from read up to write, wrapping at its end.
  struct ListCase {
    int32_t read, write;
    std::vector<uint32_t> expected;
  };
  // Entry i holds 100 + i and the ring has 255 entries, so reading from 253 up to 2 takes entries
  // 253, 254, 0 and 1. Equal read and write positions mean an empty ring, not a full one.
  const ListCase cases[] = {
      {0, 0, {}},
      {2, 5, {102, 103, 104}},
      {253, 2, {353, 354, 100, 101}},
  };
  for (const ListCase& c : cases) {
    ReliableUdpPeer peer;
    for (int32_t i = 0; i < kRelyRingSize; ++i) peer.ring[i] = uint32_t(100 + i);
    peer.read = c.read;
    peer.write = c.write;
    const std::vector<uint8_t> list = ReliableUdp_BuildAckList(peer);
    std::vector<uint32_t> numbers;
    // Reads whole groups of four bytes; the size check below catches bytes left over at the end.
    for (size_t at = 0; at + 4 <= list.size(); at += 4) numbers.push_back(Kws_ReadU32(list.data() + at));
    EXPECT_EQ(list.size(), c.expected.size() * 4);
    EXPECT_EQ(numbers, c.expected) << c.read << ".." << c.write;
  }

  // The acknowledgement packet is kept and sent again like a reliable one.
  Peer peer(SOCK_DGRAM);
  const int peerPort = FreePort(SOCK_DGRAM);
  ASSERT_TRUE(peer.Bind(peerPort));
  const int32_t socket = UdpSocket(FreePort(SOCK_DGRAM), true);
  ASSERT_GE(socket, 0);
  const std::vector<uint8_t> list = {7, 0, 0, 0, 9, 0, 0, 0};  // numbers 7 and 9
  // The result counts the list's 8 bytes without the header, while the datagram received below has
  // 12 + 8 = 20.
  EXPECT_EQ(ReliableUdp_SendAcks(socket, "127.0.0.1", peerPort, list), 8);
  const std::string got = peer.Receive(20);
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(uint8_t(got[4]), kRelyAcks);
  EXPECT_EQ(got.substr(12), std::string(list.begin(), list.end()));
  // The packet's own number, at offset 8, is now pending, so the acknowledgement itself waits for
  // an answer.
  EXPECT_EQ(ReliableUdp_PendingSequences(), std::vector<uint32_t>{Kws_ReadU32(reinterpret_cast<const uint8_t*>(got.data()) + 8)});
}

TEST_F(ReliableUdp, SendsHeaderedDatagramsAndAcknowledgesInRounds) {
  Peer peer(SOCK_DGRAM);
  const int peerPort = FreePort(SOCK_DGRAM);
  ASSERT_TRUE(peer.Bind(peerPort));
  g_reliableUdpResendTime = 1000.0f;  // nothing sent again while the test reads
  const int socketPort = FreePort(SOCK_DGRAM);
  const int32_t socket = UdpSocket(socketPort, true);
  ASSERT_GE(socket, 0);
  // Returns the payload's 100 bytes although 112 go out, unlike a plain framed send, which counts
  // its header. The 112 also show that no second header is put around the payload.
  EXPECT_EQ(Call("network_send_udp", {Real(socket), Str("127.0.0.1"), Real(peerPort), BufferWith(std::string(100, 'r')),
                                      Real(100)})
                .Number(),
            100);
  const std::string got = peer.Receive(112);
  ASSERT_EQ(got.size(), 112u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(got.data());
  EXPECT_EQ(Kws_ReadU32(bytes), CRC32_Buffer(bytes + 4, 108));
  EXPECT_EQ(bytes[4], kRelyReliable);

  // Three packets from the peer within one round: one 24-byte acknowledgement list.
  EventLog log;
  for (uint32_t sequence : {11u, 12u, 13u}) {
    const std::vector<uint8_t> packet = ReliableUdp_BuildPacket(kRelyReliable, sequence, BytesOf("p").data(), 1);
    peer.SendTo(socketPort, std::string(packet.begin(), packet.end()));
  }
  // All three packets must be read before the interval drops to 0 below, or they could be spread
  // over several lists.
  EXPECT_EQ(PollEvents(log, 3).size(), 3u) << console.text;
  g_reliableUdpAckTime = 0.0f;
  const std::string acks = peer.Receive(24);
  ASSERT_EQ(acks.size(), 24u);
  const auto* ack = reinterpret_cast<const uint8_t*>(acks.data());
  EXPECT_EQ(ack[4], kRelyAcks);
  EXPECT_EQ(std::vector<uint32_t>({Kws_ReadU32(ack + 12), Kws_ReadU32(ack + 16), Kws_ReadU32(ack + 20)}),
            (std::vector<uint32_t>{11, 12, 13}));
}

// A reliable packet's payload is cut like any datagram of the socket: a framed
// message in it arrives without its header, and an empty one is dropped.
TEST_F(ReliableUdp, ThePayloadIsCutAsADatagramIs) {
  Peer peer(SOCK_DGRAM);
  const int peerPort = FreePort(SOCK_DGRAM);
  ASSERT_TRUE(peer.Bind(peerPort));
  const int socketPort = FreePort(SOCK_DGRAM);
  ASSERT_GE(UdpSocket(socketPort, true), 0);
  uint8_t header[kKwsHeaderSize];
  // The length written is that of the two-byte message appended below, not of the whole frame.
  KwsHeader_Write(header, 2);
  std::vector<uint8_t> framed(header, header + kKwsHeaderSize);
  framed.insert(framed.end(), {'h', 'i'});
  EventLog log;
  // The framed message goes first and the empty one second. Waiting for the console line about the
  // second therefore means that the first has been handled too.
  for (const auto& [sequence, payload] : {std::pair{21u, framed}, std::pair{22u, std::vector<uint8_t>()}}) {
    const std::vector<uint8_t> packet =
        ReliableUdp_BuildPacket(kRelyReliable, sequence, payload.data(), int32_t(payload.size()));
    peer.SendTo(socketPort, std::string(packet.begin(), packet.end()));
  }
  const char* kDropped = "Got a UDP packet, but UnpackKWS() didn't like it, dropping!\n";
  EXPECT_TRUE(PollUntil([&] { return console.text.find(kDropped) != std::string::npos; })) << console.text;
  const std::vector<NetEvent> events = log.Take();
  ASSERT_EQ(events.size(), 1u) << console.text;
  EXPECT_EQ(events[0].data, "hi");
}

TEST_F(ReliableUdp, FullRingIsAcknowledgedAtOnce) {
  g_reliableUdpResendTime = 1000.0f;
  g_reliableUdpAckTime = 1000.0f;
  Peer peer(SOCK_DGRAM);
  const int peerPort = FreePort(SOCK_DGRAM);
  ASSERT_TRUE(peer.Bind(peerPort));
  const int socketPort = FreePort(SOCK_DGRAM);
  ASSERT_GE(UdpSocket(socketPort, true), 0);
  EventLog log;
  // One entry has to stay free, because equal read and write positions already mean empty. A ring
  // of 255 entries thus holds 254 receipts.
  constexpr uint32_t kFill = kRelyRingSize - 1;
  for (uint32_t sequence = 1; sequence <= kFill; ++sequence) {
    const std::vector<uint8_t> packet = ReliableUdp_BuildPacket(kRelyReliable, sequence, BytesOf("f").data(), 1);
    peer.SendTo(socketPort, std::string(packet.begin(), packet.end()));
    // Sending all 254 without reading could overflow the socket's receive buffer, and the system
    // would drop datagrams silently.
    if (sequence % 32 == 0) PollEvents(log, 32);  // keep the socket's queue short
  }
  // Seven batches of 32 make 224, so 254 % 32 = 30 datagrams are still to be read.
  PollEvents(log, kFill % 32);
  // Long before the round is due, every receipt is acknowledged in one list.
  const std::string acks = peer.Receive(kRelyHeaderSize + 4 * kFill);
  ASSERT_EQ(acks.size(), size_t(kRelyHeaderSize + 4 * kFill)) << console.text.substr(0, 500);
  const auto* ack = reinterpret_cast<const uint8_t*>(acks.data());
  EXPECT_EQ(ack[4], kRelyAcks);
  // The list runs from the oldest receipt to the newest, so it starts with 1 and ends with 254.
  EXPECT_EQ(Kws_ReadU32(ack + kRelyHeaderSize), 1u);
  EXPECT_EQ(Kws_ReadU32(ack + acks.size() - 4), kFill);
}

// Forwards datagrams between two ports, losing, doubling and swapping some.
class LossyRelay {
 public:
  // The fixed seed gives the same sequence of rolls on every run, though which datagram meets
  // which roll still depends on the order they arrive in.
  LossyRelay(int a, int b) : m_a(a), m_b(b), m_socket(SOCK_DGRAM), m_random(4242) {
    port = FreePort(SOCK_DGRAM);
    m_socket.Bind(port);
  }
  // Empties the relay's queue and returns without waiting, so the tests can call it in every pass
  // of their polling loop.
  void Pump() {
    char buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    for (;;) {
      const ssize_t got = recvfrom(m_socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) break;
      // The source port tells the direction: what comes from the first port goes to the second,
      // and anything else goes to the first. Both sockets must therefore send from the ports they
      // were bound to.
      const int target = ntohs(from.sin_port) == m_a ? m_b : m_a;
      std::string datagram(buffer, size_t(got));
      // Of 100 rolls, 0 to 19 lose the datagram, 20 to 29 hold it back, 30 to 89 forward it once
      // and 90 to 99 forward it twice. While one is already held, 20 to 29 also forward once.
      const int roll = int(m_random() % 100);
      if (roll < 20) continue;  // lost
      if (roll < 30 && m_held.empty()) {  // held back behind the next one
        m_held = datagram;
        m_heldTarget = target;
        continue;
      }
      m_socket.SendTo(target, datagram);
      if (roll >= 90) m_socket.SendTo(target, datagram);  // doubled
      // The held datagram follows the next one forwarded, and a lost one does not release it: with
      // A held, B lost and C forwarded, C arrives before A. It keeps its own target, since C may
      // be going the other way.
      if (!m_held.empty()) {
        m_socket.SendTo(m_heldTarget, m_held);
        m_held.clear();
      }
    }
  }
  int port = 0;

 private:
  int m_a, m_b;
  Peer m_socket;
  std::mt19937 m_random;
  std::string m_held;
  int m_heldTarget = 0;
};

TEST_F(ReliableUdp, EveryMessageArrivesOnceThroughALossyRelay) {
  // Short intervals let many rounds of loss and resending fit into a brief test.
  g_reliableUdpResendTime = 0.05f;
  g_reliableUdpAckTime = 0.02f;
  const int portA = FreePort(SOCK_DGRAM);
  const int portB = FreePort(SOCK_DGRAM);
  const int32_t a = UdpSocket(portA, true);
  const int32_t b = UdpSocket(portB, true);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  LossyRelay relay(portA, portB);
  constexpr int kMessages = 60;
  for (int i = 0; i < kMessages; ++i) {
    const std::string text = "message " + std::to_string(i);
    // Messages go to the relay's port, so each socket sees the relay as its peer, and
    // acknowledgements pass through the same losses on their way back.
    ASSERT_EQ(Call("network_send_udp", {Real(a), Str("127.0.0.1"), Real(relay.port), BufferWith(text),
                                        Real(double(text.size()))})
                  .Number(),
              double(text.size()));
  }
  EventLog log;
  // A multiset keeps repeated texts, so a message delivered twice shows up in the counts, where a
  // set would hide it.
  std::multiset<std::string> received;
  PollUntil([&] {
    relay.Pump();
    for (const NetEvent& e : log.Take())
      if (e["id"] == b) received.insert(e.data);
    return received.size() >= kMessages;
  });
  // Let the remaining resends and duplicates run out, then count again.
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // The 300 milliseconds cover six resend intervals of 50, time enough for a late duplicate to
  // show. The relay has to keep pumping, or nothing would move between the sockets.
  PollUntil([&] {
    relay.Pump();
    for (const NetEvent& e : log.Take())
      if (e["id"] == b) received.insert(e.data);
    return std::chrono::steady_clock::now() > settle;
  });
  ASSERT_EQ(received.size(), size_t(kMessages)) << console.text.substr(0, 2000);
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(received.count("message " + std::to_string(i)), 1u) << i;
}

}  // namespace
