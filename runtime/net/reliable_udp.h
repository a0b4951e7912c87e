// Reliable UDP (network_set_config option 2): every datagram a socket sends
// carries a CRC, a type and a sequence number and is sent again until the
// receiver acknowledges it; received packets are checked, duplicates dropped
// and their numbers acknowledged in rounds. Packets are delivered once each,
// as they arrive: sequence numbers come from one counter shared by every
// socket and peer, so a receiver cannot tell a gap from another's traffic.
// An acknowledgement counts only from the address a packet went to; a packet
// unacknowledged after kRelyResendLimit resends gives up on its peer. The
// receivers' records are bounded: a sender with spoofed addresses or ports
// cannot grow them without end. Main thread, under "SocketMutex".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ReliableUdpType : uint8_t { kRelyUnreliable = 0, kRelyReliable = 1, kRelyAcks = 2 };

constexpr int32_t kRelyHeaderSize = 12;
constexpr int32_t kRelyRingSize = 255;
// Resends of one packet before its peer counts as lost (about half a minute at
// the default resend time).
constexpr int32_t kRelyResendLimit = 10;
// Senders whose receipts are kept; past it the one heard from longest ago is forgotten.
constexpr int32_t kRelyPeerLimit = 1024;

// Seconds before an unacknowledged packet goes again, and between
// acknowledgement rounds to one peer.
extern float g_reliableUdpResendTime;
extern float g_reliableUdpAckTime;

// One remote sender as a receiving socket knows it: the ring of sequence
// numbers received from it is its duplicate filter, and the entries from read
// up to write (wrapping at the ring's end) are not yet acknowledged.
struct ReliableUdpPeer {
  std::string host;
  int32_t port = 0;
  int32_t socket = -1;
  uint32_t ring[kRelyRingSize] = {};
  int32_t read = 0;
  int32_t write = 0;
  int64_t lastRound = 0;  // microseconds
};

// Sends a reliable packet of count bytes: count, -4 when the header did not
// all go, or the send's negative result.
int ReliableUdp_Send(int32_t socket, const char* host, int32_t port, const uint8_t* bytes, int32_t count);
// Notes a sequence number received from host:port on the socket; false (and
// printed) for one already received.
bool ReliableUdp_RecordReceipt(int32_t socket, const char* host, int32_t port, uint32_t sequence);
// The numbers of the peer not yet acknowledged, u32 each, oldest first.
std::vector<uint8_t> ReliableUdp_BuildAckList(const ReliableUdpPeer& peer);
// Sends an acknowledgement packet carrying the list, kept and sent again like
// a reliable one; answers as ReliableUdp_Send.
int ReliableUdp_SendAcks(int32_t socket, const char* host, int32_t port, const std::vector<uint8_t>& list);
// One datagram a reliable socket received: true with the payload to deliver.
bool ReliableUdp_Receive(int32_t socket, const uint8_t* datagram, int32_t count, const char* host, int32_t port,
                         const uint8_t** payload, int32_t* length);
// Acknowledgement rounds and resends; run at the end of every network poll.
void ReliableUdp_Tick();
// Forgets every pending packet and peer (the network is shutting down).
void ReliableUdp_Reset();

// The packet bytes for a type and sequence (for tests and the sender).
std::vector<uint8_t> ReliableUdp_BuildPacket(uint8_t type, uint32_t sequence, const uint8_t* payload, int32_t count);
// Sequence numbers of the packets sent and not yet acknowledged, oldest send first.
std::vector<uint32_t> ReliableUdp_PendingSequences();
// Senders whose receipts are kept.
int32_t ReliableUdp_PeerCount();
