// IPv6 multicast scopes: the interfaces that can carry the all-nodes group
// FF02::1 (multicast-capable, with an IPv6 address). The kernel's IPv6
// address notices (netlink) mark the set stale; the network poll rebuilds it
// and the sockets with multicast on join the group on new interfaces.
#pragma once

#include <cstdint>
#include <set>

using MulticastScopes = std::set<uint32_t>;

// Opens the kernel's address notices once per process and builds the scope set.
void Network_InitAddressMonitor();
// The interfaces of the scope set as the system has them now.
MulticastScopes Network_EnumerateMulticastScopes();
// Reads waiting notices; true when the scope set was rebuilt in this call.
bool Network_RefreshMulticastScopes();
const MulticastScopes& Network_MulticastScopes();
// Whether netlink messages announce a new or deleted IPv6 address; stops at
// the first message whose length does not fit.
bool Network_NoticesTouchIpv6(const uint8_t* bytes, int64_t count);
