// The server end of the transport: a listening stream socket, a datagram socket on
// the same port number, and one peer per connection. Everything runs on one thread;
// no socket call ever waits. Each peer's unsent bytes (whatever frame they belong to)
// and its rate of messages and pings are capped, a frame must arrive whole within a
// deadline, and one address holds only so many connections, so a slow, silent,
// flooding or trickling peer is dropped or throttled without holding up others.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"

namespace matchserver {

using PeerId = uint32_t;
using Clock = std::chrono::steady_clock;

// Why a received message was not handed over as a message.
enum class Refusal : uint8_t { Malformed, Oversize, Rate };

// What the transport reports to the session. Calls arrive from inside Transport::Receive
// and Transport::Tick; the session may send to and close peers from within them.
class ITransportEvents {
 public:
  virtual ~ITransportEvents() = default;
  virtual void OnJoin(PeerId peer) = 0;
  virtual void OnMessage(PeerId peer, const quelnet::Message& message, const uint8_t* bytes, size_t size) = 0;
  virtual void OnRefused(PeerId peer, quelnet::Channel channel, const uint8_t* bytes, size_t size, Refusal why,
                         quelnet::DecodeError error) = 0;
  // The connection ended by itself (hang-up, violation, stall, silence, a frame left
  // unfinished), not by Close.
  virtual void OnLeave(PeerId peer, const char* why) = 0;
};

struct TransportConfig {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  bool datagrams = true;
  int rate_per_s = 400;
  int rate_burst = 800;
  size_t max_queue_bytes = 512 * 1024;
  int idle_timeout_ms = 30000;
  int frame_timeout_ms = 15000;
  int ping_interval_ms = 1000;
  size_t max_per_address = 8;
};

struct TransportCounters {
  uint64_t accepted = 0, malformed = 0, oversize = 0, rate_dropped = 0, stalled = 0, violations = 0,
           silent = 0, stray_datagrams = 0, unreliable_dropped = 0, messages_in = 0, messages_out = 0,
           unfinished_frames = 0, refused_per_address = 0;
  uint64_t stream_writes = 0;  // calls that wrote to a connection
};

class Transport {
 public:
  Transport() = default;
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  bool Open(const TransportConfig& config, ITransportEvents* events, std::string* error);
  uint16_t port() const { return m_port; }
  uint16_t datagram_port() const { return m_udp >= 0 ? m_port : 0; }

  // Handles what is ready, waiting at most timeout_ms for something to be, and writes
  // what that queued.
  void Wait(int timeout_ms) {
    Receive(timeout_ms);
    Flush();
  }
  // Like Wait, but what the handlers queue waits for the next Flush, so that work done
  // after the wake leaves in the same write.
  void Receive(int timeout_ms);
  // Pings and the silence check; call regularly.
  void Tick();
  // Writes what was queued for each peer, as far as its socket takes it.
  void Flush();

  void Send(PeerId peer, quelnet::Channel channel, const uint8_t* message, size_t size);
  void Send(PeerId peer, quelnet::Channel channel, const quelnet::Bytes& message) {
    Send(peer, channel, message.data(), message.size());
  }
  // Sends a close frame with the reason (as far as the socket takes it) and ends the
  // connection. No OnLeave follows.
  void Close(PeerId peer, uint32_t reason);
  // Round-trip time from the last answered ping, in milliseconds rounded up: 1 or
  // more once measured, 0 before.
  int RoundTripMs(PeerId peer) const;
  std::string Address(PeerId peer) const;
  // The address a connection counts against (its host, or its IPv6 /64).
  std::string AddressKeyOf(PeerId peer) const;

  const TransportCounters& counters() const { return m_counters; }

 private:
  // Open: in use. Closing: a close frame is on its way; the session no longer sees the
  // peer, and the socket stays until the client hangs up or a second passes (closing
  // at once could reset the connection and lose the frame). Gone: to be removed.
  enum class State : uint8_t { Open, Closing, Gone };

  struct Peer {
    PeerId id = 0;
    State state = State::Open;
    Clock::time_point closing_until{};
    int fd = -1;
    uint64_t token = 0;
    std::string address;
    std::string address_key;  // connections are counted per key
    quelnet::FrameReader reader;
    Clock::time_point frame_started{};  // when the reader's unfinished frame began
    quelnet::Bytes out;
    size_t out_sent = 0;
    bool want_write = false;
    bool dirty = false;
    sockaddr_storage udp_addr{};
    socklen_t udp_len = 0;
    // A message, or an answer to one of the latest pings: proof that the peer both
    // sends and reads. Bytes alone or the peer's own pings are not.
    Clock::time_point last_heard{};
    uint64_t ping_base = 0;  // nonces are base + count: unknown to a peer that does not read
    uint64_t ping_count = 0;
    Clock::time_point ping_sent{};
    int rtt_ms = 0;
    double rate_tokens = 0;
    Clock::time_point rate_time{};
  };

  void Accept();
  bool AddressFull(const std::string& key) const;
  void ReadPeer(Peer& p);
  bool HandleFrame(Peer& p, const quelnet::Frame& frame);
  void Deliver(Peer& p, quelnet::Channel channel, const uint8_t* data, size_t size);
  void HandlePong(Peer& p, uint64_t nonce);
  // Takes one from the peer's rate allowance; false when it is spent.
  bool TakeRate(Peer& p);
  // Every frame queued for a peer passes here: marks it for the next flush and drops
  // a peer whose backlog stays over the cap. False when the peer was dropped.
  bool Queued(Peer& p);
  void ReadDatagrams();
  void HandleDatagram(const uint8_t* bytes, size_t size, const sockaddr_storage& from, socklen_t len);
  void QueueDatagram(const Peer& p, const uint8_t* message, size_t size);
  void FlushDatagrams();
  void FlushPeer(Peer& p);
  void Lose(Peer& p, const char* why);
  // Like Lose, but tells the peer why with a close frame first.
  void Expel(Peer& p, const char* why, uint32_t reason);
  void Drain(Peer& p);
  void Bury();
  Peer* Find(PeerId id);
  const Peer* Find(PeerId id) const;

  TransportConfig m_config;
  ITransportEvents* m_events = nullptr;
  int m_epoll = -1, m_listen = -1, m_udp = -1;
  uint16_t m_port = 0;
  PeerId m_next_id = 1;
  std::unordered_map<PeerId, Peer> m_peers;
  std::unordered_map<uint64_t, PeerId> m_by_token;
  std::vector<PeerId> m_dirty;
  size_t m_gone = 0;
  Clock::time_point m_next_ping{};
  // When the current wake began: what it handles is timed by it, one clock read a wake.
  Clock::time_point m_now{};
  TransportCounters m_counters;
  quelnet::Message m_scratch;
  // Unreliable messages of the current wake bound for datagram peers, sent together
  // by Flush. Kept between flushes, so their room is reused.
  struct QueuedDatagram {
    size_t offset, size;
    sockaddr_storage to;
    socklen_t to_len;
  };
  std::vector<QueuedDatagram> m_datagrams;
  quelnet::Bytes m_datagram_bytes;
  std::vector<iovec> m_datagram_iov;
  std::vector<mmsghdr> m_datagram_headers;
  quelnet::Bytes m_datagram_in;  // the receive batch's slots
};

}  // namespace matchserver
