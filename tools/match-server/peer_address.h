// How the server names a connection's address: as text for the log, and as the key
// under which connections from one place are counted. One IPv6 host usually holds a
// whole /64, so the key of an IPv6 address is its /64; an IPv4 address mapped into
// IPv6 counts as that IPv4 address.
#pragma once

#include <sys/socket.h>

#include <string>

namespace matchserver {

// "1.2.3.4:5678" or "::1:5678"; "?" for another family.
std::string AddressText(const sockaddr_storage& address);
// "1.2.3.4" or "2001:db8:0:1::/64"; empty for another family.
std::string AddressKey(const sockaddr_storage& address);

}  // namespace matchserver
