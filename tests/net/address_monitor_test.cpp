// Kernel address notices and joining the all-nodes group; only the loopback
// interface is ever joined, and nothing is sent.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include "net_test_support.h"
#include "runtime/net/address_monitor.h"

using namespace nettest;

namespace {

// One netlink message of `length` bytes (padded to 4) with its type and family byte.
std::string Notice(uint32_t length, uint16_t type, uint8_t family) {
  std::string out((length + 3) & ~3u, '\0');
  std::memcpy(out.data(), &length, 4);
  std::memcpy(out.data() + 4, &type, 2);
  if (out.size() > 16) out[16] = char(family);
  return out;
}

TEST(AddressNotices, OnlyIpv6AddressChangesCount) {
  struct NoticeCase {
    const char* name;
    std::string bytes;
    bool touched;
  };
  const NoticeCase cases[] = {
      {"new IPv6 address", Notice(24, RTM_NEWADDR, AF_INET6), true},
      {"deleted IPv6 address", Notice(24, RTM_DELADDR, AF_INET6), true},
      {"new IPv4 address", Notice(24, RTM_NEWADDR, AF_INET), false},
      {"link change", Notice(24, RTM_NEWLINK, AF_INET6), false},
      {"second message after padding", Notice(21, RTM_NEWADDR, AF_INET) + Notice(24, RTM_NEWADDR, AF_INET6), true},
      {"length below a header stops the walk", Notice(8, RTM_NEWADDR, 0) + Notice(24, RTM_NEWADDR, AF_INET6), false},
      {"length beyond the bytes", Notice(24, RTM_NEWADDR, AF_INET6).substr(0, 20), false},
      {"too short for a header", std::string(15, '\0'), false},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Network_NoticesTouchIpv6(reinterpret_cast<const uint8_t*>(c.bytes.data()), int64_t(c.bytes.size())),
              c.touched);
  }
}

TEST(Multicast, JoinsAndLeavesTheAllNodesGroup) {
  CaptureConsole console;
  const uint32_t loopback = if_nametoindex("lo");
  ASSERT_NE(loopback, 0u);
  qkSocket socket(eSocketType_udp, kSocketLimitScript);
  ASSERT_GE(socket.CreateDescriptor(), 0);
  constexpr uint32_t kNoSuchInterface = 999999;
  socket.UpdateMulticast({loopback, kNoSuchInterface});
  EXPECT_EQ(socket.m_scopes, (std::set<uint32_t>{loopback})) << console.text;
  EXPECT_NE(console.text.find("Failed to join multicast group FF02::1%999999"), std::string::npos) << console.text;
  // Joining again is not attempted; an empty set leaves every group.
  console.text.clear();
  socket.UpdateMulticast({loopback});
  EXPECT_TRUE(console.text.empty()) << console.text;
  socket.SetMulticast(false);
  EXPECT_TRUE(socket.m_scopes.empty());
  EXPECT_FALSE(socket.m_multicast);
}

TEST(Multicast, ScopesAreMulticastInterfacesWithIpv6) {
  for (uint32_t scope : Network_EnumerateMulticastScopes()) {
    char name[IF_NAMESIZE] = {};
    ASSERT_NE(if_indextoname(scope, name), nullptr) << scope;
  }
  // The loopback interface carries no multicast flag.
  EXPECT_EQ(Network_EnumerateMulticastScopes().count(if_nametoindex("lo")), 0u);
}

}  // namespace
