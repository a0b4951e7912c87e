// The one non-blocking IPv4 datagram socket of a rollback back end, shared by
// its peer endpoints and its relay client. Each poll drains the socket: relay
// datagrams (marker "kvtrelay") are decoded and handed to OnRelayMsg, every
// other datagram to OnMsg. Datagrams too short to hold a peer header never
// reach the back end. Counts packets and bytes both ways for the statistics.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

#include "runtime/rollback/lib/network/udp_relay_msg.h"
#include "runtime/rollback/lib/poll_sinks.h"

namespace Rollback {

class UdpBackend {
 public:
  virtual ~UdpBackend() = default;
  virtual void SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength) = 0;
  // The length read, or -1 when nothing waits (or on an error).
  virtual int32_t RecvFrom(uint8_t* buffer, sockaddr_in* from, int32_t capacity) = 0;
};

class UdpSocket : public UdpBackend {
 public:
  explicit UdpSocket(uint16_t port);
  ~UdpSocket() override;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength) override;
  int32_t RecvFrom(uint8_t* buffer, sockaddr_in* from, int32_t capacity) override;

  int Descriptor() const { return _socket; }
  // The port bound (host order), 0 when the socket could not be opened.
  uint16_t BoundPort() const { return _port; }

 private:
  int _socket = -1;
  uint16_t _port = 0;
};

class Udp : public IPollSink {
 public:
  class Callbacks {
   public:
    virtual ~Callbacks() = default;
    virtual void OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) = 0;
    virtual void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int32_t length) = 0;
  };

  static constexpr int32_t kReceiveBufferBytes = 1200;

  Udp() = default;
  ~Udp() override = default;
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;

  void Init(uint16_t port, PollSinks* sinks, Callbacks* callbacks);
  // Counted, then handed to the socket.
  void SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength);
  bool OnLoopPoll() override;

  // Tests replace the socket (a failing or recording one).
  void SetBackend(std::unique_ptr<UdpBackend> backend) { _socket = std::move(backend); }
  uint16_t BoundPort() const;

  // 64 bits: a long session, or a peer that floods, passes 2^31 of them.
  int64_t _packets_sent = 0;
  int64_t _packets_received = 0;
  int64_t _bytes_sent = 0;
  int64_t _bytes_received = 0;

 private:
  std::unique_ptr<UdpBackend> _socket;
  Callbacks* _callbacks = nullptr;
};

// An IPv4 address and port (host order) as a socket address.
sockaddr_in MakeSockAddr(uint32_t address, uint16_t port);

}  // namespace Rollback
