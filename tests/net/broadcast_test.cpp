// network_send_broadcast end to end: one UDP socket broadcasts, another bound
// to the port receives it as a data event. The exchange runs in a child
// process inside a network namespace of its own, where the loopback
// interface carries IPv4 broadcast, so the test needs nothing of the
// machine's network and sees only its own datagrams.
#include <net/if.h>
#include <net/route.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <cstring>

#include "net_test_support.h"
#include "runtime/net/address_monitor.h"

using namespace nettest;

namespace {

constexpr int kNoNamespace = 77;

// Loopback up, and a route that sends the limited broadcast
// address out through it.
bool PrepareLoopback() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq flags{};
  std::strncpy(flags.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &flags) == 0;
  flags.ifr_flags = short(flags.ifr_flags | IFF_UP);
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &flags) == 0;
  rtentry route{};
  char device[] = "lo";
  auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
  auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
  dst->sin_family = mask->sin_family = AF_INET;
  dst->sin_addr.s_addr = mask->sin_addr.s_addr = INADDR_BROADCAST;
  route.rt_flags = RTF_UP | RTF_HOST;
  route.rt_dev = device;
  ok = ok && ioctl(fd, SIOCADDRT, &route) == 0;
  close(fd);
  return ok;
}

// In the child: a namespace of its own (a user namespace too when not root),
// then `body`'s exit status; kNoNamespace when the machine allows none.
int InOwnNetwork(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const int flags = CLONE_NEWNET | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
    if (unshare(flags) != 0 || !PrepareLoopback()) _exit(kNoNamespace);
    const int status = body();
    _exit(status);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Broadcast : public NetTest {
 protected:
  // Broadcasts `payload` from one socket to another bound to a fresh port;
  // 0 when it arrived whole, else which step failed.
  int Exchange(const std::string& payload) {
    const int status = TryExchange(payload);
    // The child's console is the only account of what went wrong.
    if (status != 0) std::fprintf(stderr, "%s", console.text.c_str());
    return status;
  }
  int TryExchange(const std::string& payload) {
    const int port = FreePort(SOCK_DGRAM);
    const int32_t receiver = int32_t(Call("network_create_socket_ext", {Real(1), Real(port)}).Number());
    const int32_t sender = int32_t(Call("network_create_socket", {Real(1)}).Number());
    if (receiver < 0 || sender < 0) return 10;
    EventLog log;
    const double sent = Call("network_send_broadcast", {Real(sender), Real(port), BufferWith(payload),
                                                        Real(double(payload.size()))})
                            .Number();
    if (sent != double(payload.size())) return 11;
    const std::vector<NetEvent> events = PollEvents(log, 1);
    if (events.size() != 1) return 12;
    const NetEvent& e = events[0];
    return int(e["type"]) == kNetEventData && e["id"] == receiver && e.data == payload ? 0 : 13;
  }
};

TEST_F(Broadcast, ReachesASocketBoundToThePort) {
  const int status = InOwnNetwork([&] { return Exchange("anyone there?"); });
  if (status == kNoNamespace) GTEST_SKIP() << "this machine allows no network namespace of a test's own";
  EXPECT_EQ(status, 0) << "10: no sockets, 11: the send failed, 12: nothing arrived, 13: the wrong data";
}

// An IPv4 broadcast that fails still goes out to FF02::1 when multicast is on:
// a datagram too large for IPv4 (65510 bytes) but not for IPv6 reaches a
// plain socket that joined the group on the first multicast interface.
TEST_F(Broadcast, AFailedIpv4BroadcastStillSendsTheMulticast) {
  const MulticastScopes& scopes = Network_MulticastScopes();
  const int32_t sender = int32_t(Call("network_create_socket", {Real(1)}).Number());
  ASSERT_GE(sender, 0);
  if (scopes.empty()) GTEST_SKIP() << "this machine has no multicast interface with an IPv6 address";
  const uint32_t scope = *scopes.begin();
  const int port = FreePort(SOCK_DGRAM);
  const int receiver = socket(AF_INET6, SOCK_DGRAM, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(uint16_t(port));
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ipv6_mreq group{};
  inet_pton(AF_INET6, "ff02::1", &group.ipv6mr_multiaddr);
  group.ipv6mr_interface = scope;
  ASSERT_EQ(setsockopt(receiver, IPPROTO_IPV6, IPV6_JOIN_GROUP, &group, sizeof group), 0);

  Call("network_set_config", {Real(6), Real(sender)});
  const std::string payload(65510, 'm');
  EXPECT_EQ(Call("network_send_broadcast", {Real(sender), Real(port), BufferWith(payload), Real(double(payload.size()))})
                .Number(),
            -2);
  EXPECT_NE(console.text.find("Error sending broadcast message to 255.255.255.255:"), std::string::npos)
      << console.text;
  std::string got(70000, '\0');
  pollfd entry{receiver, POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 5000), 1) << "nothing arrived on FF02::1%" << scope << "\n" << console.text;
  EXPECT_EQ(recv(receiver, got.data(), got.size(), 0), ssize_t(payload.size()));
  close(receiver);
}

TEST_F(Broadcast, RefusedOnStreamSockets) {
  const int32_t tcp = int32_t(Call("network_create_socket", {Real(0)}).Number());
  ASSERT_GE(tcp, 0);
  EXPECT_LT(Call("network_send_broadcast", {Real(tcp), Real(4000), BufferWith("x"), Real(1)}).Number(), 0);
  EXPECT_NE(console.text.find("can only send broadcast on UDP sockets"), std::string::npos) << console.text;
}

}  // namespace
