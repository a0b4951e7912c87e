// The relay process on loopback against 64 hostile hosts, each holding as many
// addresses as it can in one-seat rooms it starts and keeps alive: an honest
// newcomer, the real relay client, is still seated within two seconds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_relay_protocol.h"
#include "runtime/rollback/lib/poll_sinks.h"

namespace {

using Rollback::UdpRelayMsg;
using Clock = std::chrono::steady_clock;

// One hostile address: it proves itself, takes a one-seat room of its own,
// starts it and pings; when the relay lets it go it asks again.
class Squatter {
 public:
  Squatter(uint32_t host, uint16_t relayPort, uint32_t tag) : tag_(tag) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    relay_.sin_family = AF_INET;
    relay_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    relay_.sin_port = htons(relayPort);
  }
  ~Squatter() { close(fd_); }

  void Step(Clock::time_point now) {
    uint8_t buffer[1500];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
      UdpRelayMsg msg;
      Rollback::UdpRelayMsg_Read(buffer, int32_t(n), &msg);
      if (msg.IsKind(UdpRelayMsg::Pong) || msg.IsKind(UdpRelayMsg::MsgAck)) continue;
      UdpRelayMsg ack(UdpRelayMsg::MsgAck);
      ack.u.msg_ack.acked_id = msg.hdr.message_id;
      Send(ack, 0);
      if (msg.IsKind(UdpRelayMsg::ResponseInfo)) seated_ = true;
      if (msg.IsKind(UdpRelayMsg::DropPlayer) || msg.IsKind(UdpRelayMsg::ConnectionRejected)) seated_ = false;
    }
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(seated_ ? 500 : 250);
    Send(UdpRelayMsg(UdpRelayMsg::Ping), 0);
    // Asked again and again: a relay that forgot this address seats it anew.
    UdpRelayMsg request(UdpRelayMsg::RequestInfo);
    request.u.request_info.relay_tag = tag_;
    request.u.request_info.join_value = 1;
    Send(request, id_++);
    Send(UdpRelayMsg(UdpRelayMsg::StartGameRequest), id_++);
  }

 private:
  void Send(UdpRelayMsg msg, uint32_t id) {
    msg.hdr.message_id = id;
    uint8_t bytes[1200];
    const int32_t n = Rollback::UdpRelayMsg_Write(msg, bytes, sizeof bytes);
    sendto(fd_, bytes, size_t(n), 0, reinterpret_cast<sockaddr*>(&relay_), sizeof relay_);
  }

  int fd_ = -1;
  sockaddr_in relay_{};
  uint32_t tag_;
  uint32_t id_ = 0;
  bool seated_ = false;
  Clock::time_point next_{};
};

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
  void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int32_t) override {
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

TEST(RelayLockout, AnHonestNewcomerIsSeatedWithin2sBeside64HostileHosts) {
  rollbacktest::ChildProcess relay({ORV_BUILD_DIR "/orvolith-relay", "--port", "0", "--quiet"});
  const std::string line = relay.WaitForLine("listening on port ", 30);
  ASSERT_FALSE(line.empty()) << relay.Err();
  const uint16_t port = uint16_t(std::atoi(line.c_str() + 18));

  constexpr uint32_t kHosts = 64, kPortsPerHost = 16;
  std::vector<std::unique_ptr<Squatter>> squatters;
  for (uint32_t host = 0; host < kHosts; host++) {
    for (uint32_t p = 0; p < kPortsPerHost; p++) {
      squatters.push_back(std::make_unique<Squatter>(0x7F010001u + host, port, 100 + host * kPortsPerHost + p));
    }
  }
  auto stepSquatters = [&] {
    const auto now = Clock::now();
    for (auto& s : squatters) s->Step(now);
  };
  // The squatters take every slot there is.
  for (const auto until = Clock::now() + std::chrono::seconds(3); Clock::now() < until;) {
    stepSquatters();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  HonestClient honest(port);
  const auto start = Clock::now();
  bool connected = false;
  auto lastPoll = start;
  while (!connected && Clock::now() - start < std::chrono::seconds(10)) {
    stepSquatters();
    if (Clock::now() - lastPoll >= std::chrono::milliseconds(16)) {
      honest.sinks.Service();
      connected = honest.Connected();
      lastPoll = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::printf("honest newcomer seated after %lld ms beside %u hostile hosts\n", static_cast<long long>(took), kHosts);
  EXPECT_TRUE(connected);
  EXPECT_LT(took, 2000);
  EXPECT_TRUE(relay.Running()) << relay.Err();
}

}  // namespace
