/*
 * Turns a socket address into text by switching on its family, each branch reading the same
 * storage through that family's own struct.
 */
#include "tools/match-server/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace matchserver {

std::string AddressText(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  if (a.ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &in->sin6_addr, host, sizeof host);
    port = ntohs(in->sin6_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

std::string AddressKey(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, host, sizeof host);
    return host;
  }
  if (a.ss_family != AF_INET6) return {};
  in6_addr six = reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&six)) {
    in_addr four;
    std::memcpy(&four, six.s6_addr + 12, 4);
    inet_ntop(AF_INET, &four, host, sizeof host);
    return host;
  }
  // Clearing the low 64 bits makes neighbours share a key: 2001:db8:0:1::5 and 2001:db8:0:1::9
  // both give 2001:db8:0:1::/64.
  std::memset(six.s6_addr + 8, 0, 8);
  inet_ntop(AF_INET6, &six, host, sizeof host);
  return std::string(host) + "/64";
}

}  // namespace matchserver
