// The server's side of the WebSocket upgrade: a kind-6 client's first bytes
// must be an HTTP/1.1 upgrade request, answered with "101 Switching
// Protocols"; a request that is not one drops only that client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class qkServer;
class qkSocket;

// base64(SHA-1(key + the protocol's key GUID)).
std::string WebSocket_AcceptValue(const char* key, size_t length);

// Handles the client's first message; false when the client was dropped (and freed).
bool Server_UpgradeWebSocket(qkServer& server, qkSocket* client, const uint8_t* bytes, int32_t count);
