// Clients of the relay process on loopback for the tests that try what a
// hostile address can make it do: a raw client that speaks the relay records
// itself (proving its address, taking a seat, acknowledging as much as the
// test lets it, counting what it receives), a squatter that holds a slot for
// good, and the runtime's own relay client as an honest newcomer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_relay_protocol.h"
#include "runtime/rollback/lib/poll_sinks.h"

namespace rollbacktest {

using Clock = std::chrono::steady_clock;

// The relay command on a free port, logging to a file of its own; port() is 0
// when it did not start.
class RelayProcess {
 public:
  explicit RelayProcess(std::vector<std::string> options) {
    char pattern[] = "/tmp/orv-relay-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    std::vector<std::string> args = {ORV_BUILD_DIR "/orvolith-relay", "--port", "0", "--log", dir_ + "/log"};
    args.insert(args.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(args);
    const std::string line = process_->WaitForLine("listening on port ", 30);
    if (!line.empty()) port_ = uint16_t(std::atoi(line.c_str() + 18));
  }
  ~RelayProcess() {
    process_.reset();
    std::remove((dir_ + "/log").c_str());
    rmdir(dir_.c_str());
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;
  uint16_t port() const { return port_; }
  std::string LogText() const { return testsupport::ReadWholeFile(dir_ + "/log"); }
  ChildProcess& process() { return *process_; }
  // The relay's resident memory in kB (0 when it cannot be read).
  long ResidentKb() const {
    const std::string status = testsupport::ReadWholeFile("/proc/" + std::to_string(process_->Pid()) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
  }

 private:
  std::string dir_;
  std::unique_ptr<ChildProcess> process_;
  uint16_t port_ = 0;
};

// A socket bound to host:port (0: any free one) that speaks relay records.
class RawClient {
 public:
  RawClient(uint32_t host, uint16_t port, uint16_t relayPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(port);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    relay_.sin_family = AF_INET;
    relay_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    relay_.sin_port = htons(relayPort);
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool bound() const { return bound_; }
  // Room to hold what a burst brings, so that what is counted is what was sent.
  void SetReceiveBuffer(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
  uint16_t port() const { return port_; }

  void Send(Rollback::UdpRelayMsg msg, uint32_t id = 0) {
    msg.hdr.message_id = id;
    uint8_t bytes[1200];
    const int32_t n = Rollback::UdpRelayMsg_Write(msg, bytes, sizeof bytes);
    sendto(fd_, bytes, size_t(n), 0, reinterpret_cast<const sockaddr*>(&relay_), sizeof relay_);
  }
  // A peer datagram, or any bytes, as they are.
  void SendBytes(const uint8_t* bytes, size_t count) {
    sendto(fd_, bytes, count, 0, reinterpret_cast<const sockaddr*>(&relay_), sizeof relay_);
  }
  void Ack(uint32_t id) {
    Rollback::UdpRelayMsg ack(Rollback::UdpRelayMsg::MsgAck);
    ack.u.msg_ack.acked_id = id;
    Send(ack);
  }
  Rollback::UdpRelayMsg Request(uint32_t tag, uint64_t size) const {
    Rollback::UdpRelayMsg request(Rollback::UdpRelayMsg::RequestInfo);
    request.u.request_info.relay_tag = tag;
    request.u.request_info.join_value = size;
    return request;
  }
  // Reads what waits; every reliable record is acknowledged while `acknowledging`.
  // The records read, besides pongs and acknowledgements.
  std::vector<Rollback::UdpRelayMsg> Receive() {
    std::vector<Rollback::UdpRelayMsg> records;
    uint8_t buffer[1500];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
      received += size_t(n);
      datagrams++;
      if (!Rollback::UdpRelayMsg_HasMarker(buffer, int32_t(n))) continue;
      Rollback::UdpRelayMsg msg;
      Rollback::UdpRelayMsg_Read(buffer, int32_t(n), &msg);
      if (msg.IsKind(Rollback::UdpRelayMsg::Pong) || msg.IsKind(Rollback::UdpRelayMsg::MsgAck)) continue;
      if (acknowledging) Ack(msg.hdr.message_id);
      records.push_back(msg);
    }
    return records;
  }
  // Asks for a seat: the address check the relay answers with is
  // acknowledged, then the request is sent again until the room answers.
  // False when no answer came in time.
  bool Join(uint32_t tag, uint64_t size, int timeoutMs = 3000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
      Send(Request(tag, size));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const Rollback::UdpRelayMsg& msg : Receive()) {
        if (msg.IsKind(Rollback::UdpRelayMsg::RequestInfo) && !acknowledging) Ack(msg.hdr.message_id);
        if (msg.IsKind(Rollback::UdpRelayMsg::ResponseInfo)) return true;
      }
    }
    return false;
  }
  // The address check the relay answers a request with (not acknowledged:
  // the address proves nothing yet), 0 when none came.
  uint32_t LearnCheck(int timeoutMs = 2000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    acknowledging = false;
    while (Clock::now() < until) {
      Send(Request(1, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const Rollback::UdpRelayMsg& msg : Receive()) {
        if (msg.IsKind(Rollback::UdpRelayMsg::RequestInfo)) return msg.hdr.message_id;
      }
    }
    return 0;
  }

  bool acknowledging = true;
  size_t received = 0;
  size_t datagrams = 0;

 private:
  int fd_ = -1;
  bool bound_ = false;
  uint16_t port_ = 0;
  sockaddr_in relay_{};
};

// One hostile address: it proves itself, takes a one-seat room of its own,
// starts it and pings; when the relay lets it go it asks again.
class Squatter {
 public:
  Squatter(uint32_t host, uint16_t relayPort, uint32_t tag) : client_(host, 0, relayPort), tag_(tag) {}

  void Step(Clock::time_point now) {
    for (const Rollback::UdpRelayMsg& msg : client_.Receive()) {
      if (msg.IsKind(Rollback::UdpRelayMsg::ResponseInfo)) seated_ = true;
      if (msg.IsKind(Rollback::UdpRelayMsg::DropPlayer) || msg.IsKind(Rollback::UdpRelayMsg::ConnectionRejected)) {
        seated_ = false;
      }
    }
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(seated_ ? 500 : 250);
    client_.Send(Rollback::UdpRelayMsg(Rollback::UdpRelayMsg::Ping));
    // Asked again and again: a relay that forgot this address seats it anew.
    client_.Send(client_.Request(tag_, 1), id_++);
    client_.Send(Rollback::UdpRelayMsg(Rollback::UdpRelayMsg::StartGameRequest), id_++);
  }
  bool seated() const { return seated_; }

 private:
  RawClient client_;
  uint32_t tag_;
  uint32_t id_ = 0;
  bool seated_ = false;
  Clock::time_point next_{};
};

// One hostile address of a pair in a two-seat room with its partner: it
// forwards one 12-byte peer datagram to the partner's seat every half second,
// which once counted as playing, and asks for its seat again each time, so a
// relay that let it go seats it anew. With `Start::Asks` both ask for the
// start (naming both seats) once seated, so the room looks like a game under
// way; with `Start::Never` the room never starts.
class Forwarder {
 public:
  enum class Start { Never, Asks };
  Forwarder(uint32_t host, uint16_t relayPort, uint32_t tag, Start start)
      : client_(host, 0, relayPort), tag_(tag), start_(start) {}

  void Step(Clock::time_point now) {
    for (const Rollback::UdpRelayMsg& msg : client_.Receive()) {
      if (msg.IsKind(Rollback::UdpRelayMsg::ResponseInfo)) {
        seated_ = true;
        seat_ = msg.u.response_info.you;
      }
      // The end of a game comes only to a seat a start left out.
      if (msg.IsKind(Rollback::UdpRelayMsg::ConnectionRejected) || msg.IsKind(Rollback::UdpRelayMsg::EndGame)) {
        seated_ = false;
      }
    }
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(500);
    client_.Send(client_.Request(tag_, 2), id_++);
    if (!seated_) return;
    if (start_ == Start::Asks) {
      Rollback::UdpRelayMsg start(Rollback::UdpRelayMsg::StartGameRequest);
      start.u.start_game.peers = 3;
      client_.Send(start, id_++);
    }
    uint8_t peer[12] = {};
    std::memcpy(peer, &tag_, 4);
    peer[4] = uint8_t(1 - seat_);
    client_.SendBytes(peer, sizeof peer);
  }
  bool seated() const { return seated_; }

 private:
  RawClient client_;
  uint32_t tag_;
  Start start_;
  uint32_t id_ = 0;
  bool seated_ = false;
  int seat_ = 0;
  Clock::time_point next_{};
};

// The runtime's relay client, as a player's machine runs it.
struct HonestClient : Rollback::Udp::Callbacks {
  Rollback::PollSinks sinks;
  Rollback::Udp udp;
  std::unique_ptr<Rollback::UdpRelayProtocol> relay;
  explicit HonestClient(uint16_t relayPort) {
    udp.Init(0, &sinks, this);
    relay = std::make_unique<Rollback::UdpRelayProtocol>(&udp, 7, htonl(INADDR_LOOPBACK), relayPort, 2, 1);
    sinks.Append(relay.get());
  }
  void OnMsg(const sockaddr_in&, const uint8_t*, int32_t) override {}
  void OnRelayMsg(const sockaddr_in& from, const Rollback::UdpRelayMsg& msg, int32_t) override {
    if (relay->HandlesMsg(from)) relay->OnRelayMsg(msg);
  }
  bool Connected() {
    Rollback::RelayEvent e;
    while (relay->PopEvent(&e)) {
      if (e.kind == Rollback::RelayEvent::kConnected) return true;
    }
    return false;
  }
};

// Runs step() every few milliseconds and the honest client every 16 until it
// is seated or maxMs pass; the milliseconds it took, or -1.
template <typename Step>
long SeatHonestNewcomer(HonestClient& honest, Step step, int maxMs) {
  const auto start = Clock::now();
  auto lastPoll = start;
  while (Clock::now() - start < std::chrono::milliseconds(maxMs)) {
    step();
    if (Clock::now() - lastPoll >= std::chrono::milliseconds(16)) {
      honest.sinks.Service();
      if (honest.Connected()) {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      }
      lastPoll = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

}  // namespace rollbacktest
