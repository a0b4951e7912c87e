#include "runtime/debug/dbg_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"

namespace {

constexpr int32_t kRetryPorts = 5;
// Places for clients still logging in; one logged-in debugger then has the
// link to itself (the server's debugger mode).
constexpr int32_t kDebugLinkPlaces = 8;

int32_t BoundPort(int descriptor) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return 0;
}

}  // namespace

DbgTCPServer_Server::DbgTCPServer_Server(int32_t basePort, bool retry, bool loopbackOnly)
    : m_server(new qkServer(false)) {
  const int32_t tries = retry ? kRetryPorts : 1;
  for (int32_t port = basePort; port < basePort + tries; ++port) {
    g_Console->Output("Trying debugger server port: %d\n", port);
    if (m_server->Start(0, port, kDebugLinkPlaces, true, loopbackOnly) >= 0) {
      // Port 0 (a game that names none) listens where the system chose: that is the port to tell.
      m_port = port != 0 ? port : BoundPort(m_server->m_listener->m_descriptor);
      g_Console->Output("[DbgServer]%d\n", m_port);
      return;
    }
  }
  delete m_server;
  m_server = nullptr;
  throw std::runtime_error("Unable to create DbgTCPServer_Server");
}

DbgTCPServer_Server::~DbgTCPServer_Server() {
  if (m_server != nullptr) m_server->DropDebuggerClients();
  delete m_server;
}

void DbgTCPServer_Server::Poll() { m_server->Process(); }

int DbgTCPServer_Socket::Send(const void* data, int32_t length) { return m_socket->Send(data, length); }

DbgServer* DbgServer_Create(int32_t* port) {
  auto* server = new DbgTCPServer_Server(int32_t(g_GameHeader.debuggerPort), true);
  if (port != nullptr) *port = server->Port();
  return server;
}
