#include "runtime/net/tls_stream.h"

#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/platform/console.h"

std::unique_ptr<WebSocketStream> Network_MakeTlsStream(qkSocket& socket, const char* host) {
  g_Console->Output("Socket(%d): secure WebSocket connections (to %s) are not available in this build.\n",
                    socket.m_index, host);
  return nullptr;
}
