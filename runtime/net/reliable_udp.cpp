#include "runtime/net/reliable_udp.h"

#include <cstring>
#include <list>
#include <string>

#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/timing.h"

float g_reliableUdpResendTime = 3.0f;
float g_reliableUdpAckTime = 1.0f;

namespace {

struct Pending {
  uint32_t sequence;
  std::vector<uint8_t> packet;
  std::string host;
  int32_t port;
  int32_t socket;
  int64_t sentAt;
};

struct Peer {
  std::string host;
  int32_t port;
  int32_t socket;
  uint32_t ring[kRelyRingSize] = {};
  int32_t read = 0;
  int32_t write = 0;
  int64_t lastRound = 0;
};

uint32_t s_nextSequence = 1;
std::list<Pending> s_pending;  // oldest send first
std::list<Peer> s_peers;

void PutU32(uint8_t* out, uint32_t value) {
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(value >> (8 * b));
}

uint32_t GetU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

double SecondsSince(int64_t then) { return double(Timing_GetMicroseconds() - then) / 1000000.0; }

// The unframed datagram send of the socket (or server) at the index.
int SendFrom(int32_t index, const std::string& host, int32_t port, const std::vector<uint8_t>& packet) {
  SocketEntry* entry = SocketTable_Entry(index);
  if (entry == nullptr) return -1;
  qkSocket* socket = entry->socket != nullptr ? entry->socket : entry->server ? entry->server->m_listener : nullptr;
  if (socket == nullptr || !SocketKind_IsDatagram(socket->m_kind)) return -1;
  return socket->SendUdp(host.c_str(), port, packet.data(), int32_t(packet.size()), false);
}

int SendKept(int32_t index, const char* host, int32_t port, uint8_t type, const uint8_t* bytes, int32_t count) {
  const uint32_t sequence = s_nextSequence++;
  Pending pending{sequence, ReliableUdp_BuildPacket(type, sequence, bytes, count), host, port, index,
                  Timing_GetMicroseconds()};
  const int sent = SendFrom(index, pending.host, port, pending.packet);
  s_pending.push_back(std::move(pending));
  if (sent < 0) return sent;
  return sent <= kRelyHeaderSize ? -4 : sent - kRelyHeaderSize;
}

int32_t Unacknowledged(const Peer& peer) {
  return peer.write >= peer.read ? peer.write - peer.read : peer.write - peer.read + kRelyRingSize;
}

void SendAckRound(Peer& peer) {
  std::vector<uint8_t> list;
  for (int32_t at = peer.read; at != peer.write; at = (at + 1) % kRelyRingSize) {
    uint8_t number[4];
    PutU32(number, peer.ring[at]);
    list.insert(list.end(), number, number + 4);
  }
  SendKept(peer.socket, peer.host.c_str(), peer.port, kRelyAcks, list.data(), int32_t(list.size()));
  peer.read = peer.write;
  peer.lastRound = Timing_GetMicroseconds();
}

// False for a sequence number already received from this peer.
bool RecordReceipt(int32_t socket, const char* host, int32_t port, uint32_t sequence) {
  Peer* peer = nullptr;
  for (Peer& p : s_peers) {
    if (p.socket == socket && p.port == port && p.host == host) {
      peer = &p;
      break;
    }
  }
  if (peer != nullptr) {
    for (uint32_t seen : peer->ring) {
      if (seen == sequence) {
        g_Console->Output("Already received packet %d from %s:%d\n", int32_t(sequence), host, port);
        return false;
      }
    }
  } else {
    s_peers.push_back(Peer{host, port, socket});
    peer = &s_peers.back();
    peer->lastRound = Timing_GetMicroseconds();
  }
  peer->ring[peer->write] = sequence;
  peer->write = (peer->write + 1) % kRelyRingSize;
  // A full ring would overwrite receipts not yet acknowledged: acknowledge them now.
  if (Unacknowledged(*peer) == kRelyRingSize - 1) SendAckRound(*peer);
  return true;
}

}  // namespace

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

bool ReliableUdp_Receive(int32_t socket, const uint8_t* datagram, int32_t count, const char* host, int32_t port,
                         const uint8_t** payload, int32_t* length) {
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
  const uint32_t sequence = GetU32(datagram + 8);
  if (!RecordReceipt(socket, host, port, sequence)) return false;
  if (type == kRelyReliable) {
    *payload = datagram + kRelyHeaderSize;
    *length = count - kRelyHeaderSize;
    return true;
  }
  for (int32_t at = kRelyHeaderSize; at + 4 <= count; at += 4) {
    const uint32_t acknowledged = GetU32(datagram + at);
    for (auto it = s_pending.begin(); it != s_pending.end(); ++it) {
      if (it->sequence == acknowledged) {
        s_pending.erase(it);
        break;
      }
    }
  }
  return false;
}

void ReliableUdp_Tick() {
  for (Peer& peer : s_peers) {
    if (SecondsSince(peer.lastRound) > g_reliableUdpAckTime && Unacknowledged(peer) > 0) SendAckRound(peer);
  }
  // Everything overdue goes again this step; a resent packet moves to the end.
  std::list<Pending> resent;
  while (!s_pending.empty() && SecondsSince(s_pending.front().sentAt) > g_reliableUdpResendTime) {
    Pending& due = s_pending.front();
    if (SendFrom(due.socket, due.host, due.port, due.packet) < 0) {
      s_pending.pop_front();
      continue;
    }
    due.sentAt = Timing_GetMicroseconds();
    resent.splice(resent.end(), s_pending, s_pending.begin());
  }
  s_pending.splice(s_pending.end(), resent);
}

void ReliableUdp_Reset() {
  s_pending.clear();
  s_peers.clear();
}

std::vector<uint32_t> ReliableUdp_PendingSequences() {
  std::vector<uint32_t> out;
  for (const Pending& p : s_pending) out.push_back(p.sequence);
  return out;
}
