// The network status the platform reports: one query per kind that
// os_is_network_connected makes. Declared here, below the areas that ask, and
// answered by the networking area (runtime/net/qk_socket.cpp); this platform
// always reports connected.
#pragma once

#include <cstdint>

enum NetworkStatusQuery : int32_t {
  kNetworkStatusQueryAny = 0,
  kNetworkStatusQueryLocal = 1,
  kNetworkStatusQueryInternet = 2,
};
constexpr int32_t kNetworkStatusConnected = 2;

int32_t Network_GetStatus(int32_t query);
