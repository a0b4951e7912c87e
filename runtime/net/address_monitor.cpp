/*
 * Keeps a process-wide set of interface indexes and rebuilds it when the kernel reports an IPv6
 * address change. Initialisation opens and binds a netlink socket, then takes the first snapshot.
 * Each refresh drains the waiting messages without blocking, scans them, and enumerates the
 * interfaces again only if one of them matters. Without a netlink socket the first snapshot stays
 * in use.
 */
#include "runtime/net/address_monitor.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/platform/console.h"

namespace {

int s_netlink = -1;
bool s_opened = false;
bool s_changed = false;
MulticastScopes s_scopes;

uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace

void Network_InitAddressMonitor() {
  if (s_opened) return;
  // Set before the attempt, so a failed socket or bind is not tried again.
  s_opened = true;
  s_netlink = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_ROUTE);
  if (s_netlink < 0) {
    g_Console->Output("Unable to create netlink socket: %s\n", std::strerror(errno));
  } else {
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0;  // the kernel picks a unique id (the process id may already be taken)
    address.nl_groups = RTMGRP_IPV6_IFADDR;
    if (bind(s_netlink, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      g_Console->Output("Unable to listen for RTMGRP_IPV6_IFADDR messages: %s\n", std::strerror(errno));
      close(s_netlink);
      s_netlink = -1;
    }
  }
  // Comes after the bind: an address that changes during the enumeration leaves a notice for the
  // next refresh.
  s_scopes = Network_EnumerateMulticastScopes();
}

MulticastScopes Network_EnumerateMulticastScopes() {
  MulticastScopes scopes;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    g_Console->Output("getifaddrs: %s\n", std::strerror(errno));
    return scopes;
  }
  for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    if ((at->ifa_flags & IFF_MULTICAST) == 0 || at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET6)
      continue;
    const unsigned index = if_nametoindex(at->ifa_name);
    // Index 0 means the lookup failed. The set folds several addresses of one interface into one
    // index.
    if (index != 0) scopes.insert(index);
  }
  freeifaddrs(list);
  return scopes;
}

bool Network_NoticesTouchIpv6(const uint8_t* bytes, int64_t count) {
  bool touched = false;
  int64_t at = 0;
  // A netlink header takes 16 bytes, and in address messages the next byte is the family.
  while (count - at >= 16) {
    const uint32_t length = ReadU32(bytes + at);
    if (length < 16 || int64_t(length) > count - at) break;
    uint16_t type;
    std::memcpy(&type, bytes + at + 4, 2);
    if ((type == RTM_NEWADDR || type == RTM_DELADDR) && length > 16 && bytes[at + 16] == AF_INET6) touched = true;
    // Messages start on 4-byte boundaries, so a length of 18 advances by 20.
    at += (int64_t(length) + 3) & ~int64_t(3);
  }
  return touched;
}

bool Network_RefreshMulticastScopes() {
  if (s_netlink < 0) return false;
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = recv(s_netlink, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got <= 0) break;
    if (Network_NoticesTouchIpv6(buffer.data(), got)) s_changed = true;
  }
  if (!s_changed) return false;
  g_Console->Output("Refreshing IPv6 multicast scopes...\n");
  s_changed = false;
  s_scopes = Network_EnumerateMulticastScopes();
  return true;
}

const MulticastScopes& Network_MulticastScopes() { return s_scopes; }
