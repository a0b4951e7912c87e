// The datagram socket under every peer and spectator: a socket that asks the
// system for a port gets one no other socket holds, so no two peers on one
// machine share a port (the one that lost the datagrams never joined its game).
#include "runtime/rollback/lib/network/udp.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace Rollback {
namespace {

TEST(UdpSocketTest, PortsTheSystemPicksAreNeverShared) {
  // Enough sockets that a shared port turned up in every trial while the
  // sockets asked to reuse addresses (a handful of pairs in 400, some ten in 900).
  constexpr int kSockets = 900;
  std::vector<std::unique_ptr<UdpSocket>> sockets;
  std::set<uint16_t> ports;
  for (int i = 0; i < kSockets; ++i) {
    sockets.push_back(std::make_unique<UdpSocket>(0));
    const uint16_t port = sockets.back()->BoundPort();
    ASSERT_NE(port, 0) << "socket " << i;
    EXPECT_TRUE(ports.insert(port).second) << "port " << port << " handed out twice";
  }
}

}  // namespace
}  // namespace Rollback
