/*
 * Adds acknowledgement, resending and duplicate checks to datagrams sent through qkSocket. A sent
 * packet is kept in s_pending until its peer names its sequence number in an acknowledgement list,
 * and ReliableUdp_Tick sends it again when it is overdue. On the other side ReliableUdp_Receive
 * checks the datagram and notes its sequence in the sender's ring, from which lists are built and
 * sent back. These lists are kept packets themselves, with sequence numbers of their own. Tick has
 * to be called regularly, since it drives both the resends and the timed acknowledgements.
 */
#include "runtime/net/reliable_udp.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>

#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/timing.h"

// Both times are in seconds. Receipts gather for the acknowledgement time so that one list can
// cover several packets.
float g_reliableUdpResendTime = 3.0f;
float g_reliableUdpAckTime = 1.0f;

namespace {

// Where a packet went, or where receipts came from: the socket and the
// sender's numeric address as received datagrams name it.
struct PeerKey {
  int32_t socket;
  int32_t port;
  std::string host;
  bool operator==(const PeerKey&) const = default;
};

struct PeerKeyHash {
  size_t operator()(const PeerKey& k) const {
    // The casts to unsigned keep a negative number from spreading its sign over the upper bits;
    // the shifts keep port and socket from simply cancelling each other.
    return std::hash<std::string>()(k.host) ^ (size_t(uint32_t(k.port)) << 1) ^ (size_t(uint32_t(k.socket)) << 17);
  }
};

struct Pending {
  uint32_t sequence;
  std::vector<uint8_t> packet;
  PeerKey to;
  int32_t resends;
  int64_t sentAt;
};

// One counter serves all peers, so a sequence number alone finds its packet in
// s_pendingBySequence.
uint32_t s_nextSequence = 1;
std::list<Pending> s_pending;  // oldest send first
// List iterators stay valid through splices and the removal of other entries, which is what lets
// both maps keep them. Each list and its map must change together.
std::unordered_map<uint32_t, std::list<Pending>::iterator> s_pendingBySequence;
std::list<ReliableUdpPeer> s_peers;  // heard from longest ago first
std::unordered_map<PeerKey, std::list<ReliableUdpPeer>::iterator, PeerKeyHash> s_peerByKey;

PeerKey KeyOf(const ReliableUdpPeer& peer) { return PeerKey{peer.socket, peer.port, peer.host}; }

// Lowest byte first whatever the machine's order: 0x01020304 is written as 04 03 02 01. GetU32
// reads it back the same way and needs no alignment.
void PutU32(uint8_t* out, uint32_t value) {
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(value >> (8 * b));
}

uint32_t GetU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

double SecondsSince(int64_t then) { return double(Timing_GetMicroseconds() - then) / 1000000.0; }

// The unframed datagram send of the socket (or server) at the index.
int SendFrom(const PeerKey& to, const std::vector<uint8_t>& packet) {
  // Looked up again for each send, because the packet may outlive the socket that first sent it; a
  // vanished or non-datagram entry gives -1.
  SocketEntry* entry = SocketTable_Entry(to.socket);
  if (entry == nullptr) return -1;
  qkSocket* socket = entry->socket != nullptr ? entry->socket : entry->server ? entry->server->m_listener : nullptr;
  if (socket == nullptr || !SocketKind_IsDatagram(socket->m_kind)) return -1;
  return socket->SendUdp(to.host.c_str(), to.port, packet.data(), int32_t(packet.size()), false);
}

void ForgetPending(std::list<Pending>::iterator it) {
  // The map entry goes first, since its key is read from the list entry.
  s_pendingBySequence.erase(it->sequence);
  s_pending.erase(it);
}

int SendKept(int32_t index, const char* host, int32_t port, uint8_t type, const uint8_t* bytes, int32_t count) {
  const uint32_t sequence = s_nextSequence++;
  // Named by its numeric address, as the acknowledgement's sender will be; a
  // host that does not resolve is kept as given and its resend fails.
  char* numeric = Network_ResolveToText(host);
  Pending pending{sequence, ReliableUdp_BuildPacket(type, sequence, bytes, count),
                  PeerKey{index, port, numeric != nullptr ? numeric : (host != nullptr ? host : "")}, 0,
                  Timing_GetMicroseconds()};
  const int sent = numeric != nullptr ? SendFrom(pending.to, pending.packet) : Network_LastError();
  std::free(numeric);
  // Kept even when the first send failed, so Tick tries once more; a resend that fails as well
  // drops it.
  s_pending.push_back(std::move(pending));
  s_pendingBySequence[sequence] = std::prev(s_pending.end());
  if (sent < 0) return sent;
  // The header is taken off so that the caller sees its own byte count. A packet without payload
  // therefore answers -4, though it was sent and kept.
  return sent <= kRelyHeaderSize ? -4 : sent - kRelyHeaderSize;
}

// Handles a ring that has wrapped: with write at 3 and read at kRelyRingSize - 2, the count is 5.
// Equal positions mean nothing is owed, so at most kRelyRingSize - 1 receipts can be told apart.
int32_t Unacknowledged(const ReliableUdpPeer& peer) {
  return peer.write >= peer.read ? peer.write - peer.read : peer.write - peer.read + kRelyRingSize;
}

void SendAckRound(ReliableUdpPeer& peer) {
  ReliableUdp_SendAcks(peer.socket, peer.host.c_str(), peer.port, ReliableUdp_BuildAckList(peer));
  // The receipts count as acknowledged whatever the send answered, because the list itself is now
  // a kept packet.
  peer.read = peer.write;
  peer.lastRound = Timing_GetMicroseconds();
}

// The record of a sender, now the most recently heard; a new one when there is
// none, in place of the one heard from longest ago when the table is full.
ReliableUdpPeer& PeerFor(const PeerKey& key) {
  if (auto found = s_peerByKey.find(key); found != s_peerByKey.end()) {
    // Moves the record to the end without copying it, so the iterator in the map stays right and
    // the front remains the peer silent the longest.
    s_peers.splice(s_peers.end(), s_peers, found->second);
    return *found->second;
  }
  if (int32_t(s_peers.size()) >= kRelyPeerLimit) {
    ReliableUdpPeer& oldest = s_peers.front();
    // What it sent is acknowledged before its record goes, so it stops resending.
    if (Unacknowledged(oldest) > 0) SendAckRound(oldest);
    // The key is built from the record, so the map entry must go before the record does.
    s_peerByKey.erase(KeyOf(oldest));
    s_peers.pop_front();
  }
  ReliableUdpPeer fresh;
  fresh.host = key.host;
  fresh.port = key.port;
  fresh.socket = key.socket;
  fresh.lastRound = Timing_GetMicroseconds();
  s_peers.push_back(std::move(fresh));
  s_peerByKey[key] = std::prev(s_peers.end());
  return s_peers.back();
}

// Every packet still waiting for the peer goes: it has stopped answering.
void GiveUpOn(const PeerKey& to) {
  g_Console->Output("RELY: no acknowledgement from %s:%d after %d resends, peer lost\n", to.host.c_str(), to.port,
                    kRelyResendLimit);
  for (auto it = s_pending.begin(); it != s_pending.end();) {
    auto next = std::next(it);
    if (it->to == to) ForgetPending(it);
    it = next;
  }
}

}  // namespace

// The CRC at byte 0 covers everything after it and is therefore written last; the type is at byte
// 4 and the sequence at byte 8. An unreliable packet has no sequence: 10 bytes of payload make 18,
// with the CRC taken over 14.
std::vector<uint8_t> ReliableUdp_BuildPacket(uint8_t type, uint32_t sequence, const uint8_t* payload, int32_t count) {
  const int32_t header = type == kRelyUnreliable ? 8 : kRelyHeaderSize;
  std::vector<uint8_t> packet(size_t(header + count));
  PutU32(packet.data() + 4, type);
  if (type != kRelyUnreliable) PutU32(packet.data() + 8, sequence);
  if (count > 0) std::memcpy(packet.data() + header, payload, size_t(count));
  PutU32(packet.data(), CRC32_Buffer(packet.data() + 4, int64_t(packet.size()) - 4));
  return packet;
}

int ReliableUdp_Send(int32_t socket, const char* host, int32_t port, const uint8_t* bytes, int32_t count) {
  if (count < 0) return -1;
  return SendKept(socket, host, port, kRelyReliable, bytes, count);
}

int ReliableUdp_SendAcks(int32_t socket, const char* host, int32_t port, const std::vector<uint8_t>& list) {
  return SendKept(socket, host, port, kRelyAcks, list.data(), int32_t(list.size()));
}

// Answers false for a sequence already in the sender's ring. The whole ring is searched,
// acknowledged receipts included, so a late repeat is recognised until newer receipts overwrite
// its slot.
bool ReliableUdp_RecordReceipt(int32_t socket, const char* host, int32_t port, uint32_t sequence) {
  const PeerKey key{socket, port, host != nullptr ? host : ""};
  ReliableUdpPeer& peer = PeerFor(key);
  for (uint32_t seen : peer.ring) {
    if (seen == sequence) {
      g_Console->Output("Already received packet %d from %s:%d\n", int32_t(sequence), key.host.c_str(), key.port);
      return false;
    }
  }
  peer.ring[peer.write] = sequence;
  peer.write = (peer.write + 1) % kRelyRingSize;
  // A full ring would overwrite receipts not yet acknowledged: acknowledge them now.
  if (Unacknowledged(peer) == kRelyRingSize - 1) SendAckRound(peer);
  return true;
}

std::vector<uint8_t> ReliableUdp_BuildAckList(const ReliableUdpPeer& peer) {
  // Positions outside the ring give an empty list, so nothing is read beyond the array.
  if (peer.read < 0 || peer.read >= kRelyRingSize || peer.write < 0 || peer.write >= kRelyRingSize) return {};
  const int32_t count = Unacknowledged(peer);
  std::vector<uint8_t> list(size_t(count) * 4);
  for (int32_t i = 0; i < count; ++i) PutU32(list.data() + size_t(i) * 4, peer.ring[(peer.read + i) % kRelyRingSize]);
  return list;
}

// True means there is payload for the caller; acknowledgements, repeats and damaged packets are
// dealt with here and give false. *payload points into the datagram and lasts only as long as it
// does, and on false neither output is set.
bool ReliableUdp_Receive(int32_t socket, const uint8_t* datagram, int32_t count, const char* host, int32_t port,
                         const uint8_t** payload, int32_t* length) {
  // The length is tested first, so the CRC and type are never read from a datagram too short to
  // hold them.
  if (count < 8 || GetU32(datagram) != CRC32_Buffer(datagram + 4, count - 4)) {
    g_Console->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
    return false;
  }
  const uint8_t type = datagram[4];
  if (type == kRelyUnreliable) {
    *payload = datagram + 8;
    *length = count - 8;
    return true;
  }
  if ((type != kRelyReliable && type != kRelyAcks) || count < kRelyHeaderSize) {
    g_Console->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
    return false;
  }
  const PeerKey from{socket, port, host != nullptr ? host : ""};
  const uint32_t sequence = GetU32(datagram + 8);
  if (!ReliableUdp_RecordReceipt(socket, from.host.c_str(), port, sequence)) return false;
  if (type == kRelyReliable) {
    *payload = datagram + kRelyHeaderSize;
    *length = count - kRelyHeaderSize;
    return true;
  }
  // Only the peer a packet went to can acknowledge it.
  for (int32_t at = kRelyHeaderSize; at + 4 <= count; at += 4) {
    const auto found = s_pendingBySequence.find(GetU32(datagram + at));
    if (found != s_pendingBySequence.end() && found->second->to == from) ForgetPending(found->second);
  }
  return false;
}

void ReliableUdp_Tick() {
  for (ReliableUdpPeer& peer : s_peers) {
    if (SecondsSince(peer.lastRound) > g_reliableUdpAckTime && Unacknowledged(peer) > 0) SendAckRound(peer);
  }
  // Everything overdue goes again this step; a resent packet moves to the end.
  std::list<Pending> resent;
  // The front has waited longest, so the loop can stop at the first packet that is not yet due.
  while (!s_pending.empty() && SecondsSince(s_pending.front().sentAt) > g_reliableUdpResendTime) {
    Pending& due = s_pending.front();
    if (due.resends >= kRelyResendLimit) {
      // A copy is needed because GiveUpOn removes the entry that due refers to.
      const PeerKey lost = due.to;
      GiveUpOn(lost);
      // Packets to the peer already moved behind are dropped too.
      for (auto it = resent.begin(); it != resent.end();) {
        auto next = std::next(it);
        if (it->to == lost) {
          s_pendingBySequence.erase(it->sequence);
          resent.erase(it);
        }
        it = next;
      }
      continue;
    }
    if (SendFrom(due.to, due.packet) < 0) {
      ForgetPending(s_pending.begin());
      continue;
    }
    ++due.resends;
    due.sentAt = Timing_GetMicroseconds();
    // Set aside until the loop ends, so a packet goes out at most once per tick; joining them at
    // the back keeps the list ordered by send time.
    resent.splice(resent.end(), s_pending, s_pending.begin());
  }
  s_pending.splice(s_pending.end(), resent);
}

// Owed acknowledgements are dropped unsent. The sequence counter runs on, so peers that still
// remember old numbers don't take new packets for repeats.
void ReliableUdp_Reset() {
  s_pending.clear();
  s_pendingBySequence.clear();
  s_peers.clear();
  s_peerByKey.clear();
}

// Listed in order of last send, which after resends need not be the order of the numbers.
std::vector<uint32_t> ReliableUdp_PendingSequences() {
  std::vector<uint32_t> out;
  for (const Pending& p : s_pending) out.push_back(p.sequence);
  return out;
}

int32_t ReliableUdp_PeerCount() { return int32_t(s_peers.size()); }
