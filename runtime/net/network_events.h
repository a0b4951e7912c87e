// Networking events: everything that happens on script sockets and servers
// reaches scripts as asynchronous event 68 with a map in async_load.
// Type 1 connect, 2 disconnect (of a server's client), 3 data, 4 the result of
// a non-blocking connect.
#pragma once

#include <cstdint>

constexpr int32_t kNetworkingEvent = 68;
enum NetworkEventType : int32_t {
  kNetEventConnect = 1,
  kNetEventDisconnect = 2,
  kNetEventData = 3,
  kNetEventNonBlockingConnect = 4,
};

void Network_PostConnectEvent(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* address,
                              bool connected);
// The buffer is deleted after the event has run.
void Network_PostDataEvent(int32_t index, int32_t buffer, int32_t count, const int32_t* messageType);
void Network_PostNonBlockingConnectEvent(int32_t index, bool succeeded);
