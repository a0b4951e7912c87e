// The encrypted byte stream under a wss connection.
#pragma once

#include <memory>

class qkSocket;
class WebSocketStream;

// A TLS stream over the connected socket that checks the server's certificate
// against `host`; null (printed) when none can be made.
std::unique_ptr<WebSocketStream> Network_MakeTlsStream(qkSocket& socket, const char* host);
