// Every datagram an endpoint sends passes its send queue, and received ones
// may wait in a receive-delay queue. Both are pass-through unless the network
// simulation is on: a latency with jitter (2/3 of latency to latency + random)
// and a chance to hold one datagram back so that it arrives out of order.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "runtime/rollback/lib/network/udp_protocol.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

void UdpProtocol::SendMsg(const UdpMsg& msg) {
  UdpMsg_Log("send", msg);
  const uint32_t now = Now();
  _packets_sent++;
  _last_send_time = now;
  _bytes_sent += msg.Size();
  UdpMsg stamped = msg;
  stamped.hdr.magic = _magic_number;
  stamped.hdr.sequence_number = _next_send_seq++;
  QueueEntry entry;
  entry.queueTime = now;
  entry.dest = _peer_addr;
  entry.sequence = stamped.hdr.sequence_number;
  entry.bytes.resize(static_cast<size_t>(stamped.Size()));
  UdpMsg_Write(stamped, entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()));
  _send_queue.push_back(std::move(entry));
  PumpSendQueue();
}

void UdpProtocol::SendToTransport(QueueEntry& entry) {
  if (_udp == nullptr || entry.bytes.size() < kUdpHeaderBytes) return;
  // The relay tag and the queue are written as the datagram leaves.
  for (int i = 0; i < 4; i++) entry.bytes[size_t(i)] = static_cast<uint8_t>(_relay_tag >> (8 * i));
  entry.bytes[4] = static_cast<uint8_t>(_queue);
  _udp->SendTo(entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&entry.dest), sizeof entry.dest);
}

void UdpProtocol::PumpSendQueue() {
  while (!_send_queue.empty()) {
    QueueEntry& entry = _send_queue.front();
    if (_send_latency != 0) {
      const uint32_t jitter = static_cast<uint32_t>(((rand() % _send_latency) + _send_latency) * 2 / 3);
      if (Now() < entry.queueTime + jitter) break;
    }
    if (_oop_percent != 0 && _oop_held == nullptr && (rand() % 100) < _oop_percent) {
      const uint32_t delay = static_cast<uint32_t>(rand() % (_send_latency * 10 + 1000));
      RollbackLog("creating rogue oop (seq: %d  delay: %d)\n", entry.sequence, static_cast<int>(delay));
      _oop_send_time = Now() + delay;
      _oop_held = std::make_unique<QueueEntry>(std::move(entry));
    } else {
      SendToTransport(entry);
    }
    _send_queue.pop_front();
  }
  if (_oop_held != nullptr && _oop_send_time < Now()) {
    RollbackLog("sending rogue oop!");
    SendToTransport(*_oop_held);
    _oop_held.reset();
  }
}

void UdpProtocol::OnMsg(const uint8_t* data, int32_t length) {
  if (_send_latency < 1) {
    HandleMsg(data, length);
    return;
  }
  if (_receive_queue.size() >= kMaxDelayedReceives) {
    RollbackLog("dropping packet: %zu delayed receives wait.\n", _receive_queue.size());
    return;
  }
  DelayedReceive entry;
  entry.due = Now() + static_cast<uint32_t>((_send_latency + rand() % _send_latency) * 2 / 3);
  entry.bytes.assign(data, data + std::max(length, 0));
  _receive_queue.push_back(std::move(entry));
}

void UdpProtocol::UpdateNetworkStats() {
  const uint32_t now = Now();
  if (_stats_start_time == 0) _stats_start_time = now;
  const int64_t total = _bytes_sent + int64_t(kUdpOverheadBytes) * _packets_sent;
  const uint32_t elapsed = now - _stats_start_time;
  const double seconds = elapsed / 1000.0;
  // The first update has no time behind it: no rate yet.
  const double kbps = seconds > 0 ? double(total) / seconds / 1024.0 : 0.0;
  _kbps_sent = kbps < double(INT32_MAX) ? static_cast<int32_t>(kbps) : INT32_MAX;
  const double pps = elapsed > 0 ? _packets_sent * 1000.0 / elapsed : 0.0;
  const double overhead = _bytes_sent > 0 ? kUdpOverheadBytes * double(_packets_sent) * 100.0 / double(_bytes_sent) : 0.0;
  RollbackLog(
      "Network Stats -- Bandwidth: %.2f KBps   Packets Sent: %5d (%.2f pps)   KB Sent: %.2f    UDP Overhead: %.2f "
      "%%.\n",
      kbps, _packets_sent, pps, double(total) / 1024.0, overhead);
}

}  // namespace Rollback
