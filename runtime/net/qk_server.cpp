#include "runtime/net/qk_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/net/address_monitor.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/net/web_socket_upgrade.h"
#include "runtime/net/network_events.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

DebuggerServerHooks g_DebuggerServerHooks;

namespace {

// Connections the system holds for a listener until it accepts them. A short
// queue lets another program that connects fast fill it, and the system then
// turns everybody else away before the game sees them.
constexpr int kListenBacklog = SOMAXCONN;

// The listener is served without waiting: every connection that waits is
// accepted in one pass (to kAcceptsPerService).
void DoNotWait(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL, 0);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

qkServer::qkServer(bool raw) : m_raw(raw) {
  Network_InitAddressMonitor();
  m_recvBuffer = static_cast<uint8_t*>(std::malloc(0x10000));
  m_recvSize = m_recvBuffer != nullptr ? 0x10000 : 0;
}

qkServer::~qkServer() {
  // Debugger clients have no table entries that would free them.
  if (m_debuggerMode) DropDebuggerClients();
  delete m_loopback6;
  delete m_listener;
  delete m_set;
  std::free(m_recvBuffer);
}

int qkServer::Start(int32_t kind, int32_t port, int32_t maxClients, bool debuggerMode, bool loopbackOnly) {
  m_maxClients = maxClients;
  m_kind = kind;
  m_debuggerMode = debuggerMode;
  if (kind < 0 || kind > 7 || kind == 2) return -1;
  delete m_listener;
  delete m_loopback6;
  m_loopback6 = nullptr;
  m_listener = new qkSocket(kind, kSocketLimitServer);
  m_listener->m_debugger = debuggerMode;
  auto fail = [this](int result) {
    delete m_listener;
    m_listener = nullptr;
    return result;
  };
  m_listener->CreateDescriptor();
  if (m_listener->m_descriptor < 0) {
    g_Console->Output("Error: Can't open main server socket\n");
    return fail(-1);
  }
  const int on = 1;
  setsockopt(m_listener->m_descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  if (loopbackOnly) inet_pton(AF_INET6, "::ffff:127.0.0.1", &any.sin6_addr);
  any.sin6_port = htons(uint16_t(port));
  if (const int result = m_listener->Bind(reinterpret_cast<sockaddr*>(&any), sizeof any); result != 0) {
    g_Console->Output("cannot bind port ");
    return fail(result);
  }
  if (SocketKind_IsStream(kind)) {
    if (const int result = m_listener->Listen(kListenBacklog); result != 0) {
      g_Console->Output("cannot listen on selected port");
      return fail(result);
    }
    DoNotWait(m_listener->m_descriptor);
  } else {
    m_listener->m_datagramBuffer = new Buffer_Standard(m_datagramBufferSize, BUFFER_GROW, 1);
  }
  m_listener->m_port = port;
  delete m_set;
  m_set = new qkSocketSet;
  m_set->Add(m_listener, true, false, false);
  if (loopbackOnly && SocketKind_IsStream(kind)) ListenOnLoopback6(port);
  return 0;
}

void qkServer::ListenOnLoopback6(int32_t port) {
  // Port 0 listens where the system chose: ::1 takes the same one.
  sockaddr_in6 bound{};
  socklen_t length = sizeof bound;
  if (port == 0 && getsockname(m_listener->m_descriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
    port = ntohs(bound.sin6_port);
  auto* guard = new qkSocket(m_kind, kSocketLimitServer);
  guard->m_debugger = m_debuggerMode;
  guard->CreateDescriptor();
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  loopback.sin6_port = htons(uint16_t(port));
  const int on = 1;
  if (guard->m_descriptor >= 0) setsockopt(guard->m_descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (guard->m_descriptor < 0 || bind(guard->m_descriptor, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
      listen(guard->m_descriptor, kListenBacklog) != 0) {
    // A machine without IPv6 has no ::1 to guard; anything else is another
    // program holding it, which the debugger's check of the game will catch.
    if (errno != EADDRNOTAVAIL && errno != EAFNOSUPPORT)
      g_Console->Output("[::1]:%d cannot be listened on (%s): only 127.0.0.1 listens\n", port, std::strerror(errno));
    delete guard;
    return;
  }
  DoNotWait(guard->m_descriptor);
  guard->m_port = port;
  guard->m_index = m_index;
  m_loopback6 = guard;
  m_set->Add(m_loopback6, true, false, false);
}

void qkServer::SetIndex(int32_t index) {
  m_index = index;
  if (m_listener != nullptr) m_listener->m_index = index;
  if (m_loopback6 != nullptr) m_loopback6->m_index = index;
}

int32_t qkServer::Process() {
  if (m_listener == nullptr || m_set == nullptr) return 0;
  return SocketKind_IsStream(m_kind) ? ProcessStream() : ProcessDatagrams();
}

bool qkServer::RemoveClient(const qkSocket* client) {
  if (m_set == nullptr || !m_set->Remove(client)) return false;
  --m_count;
  return true;
}

void qkServer::ForgetUnannounced(qkSocket* client) {
  if (client->m_debugger) {
    RemoveClient(client);
    client->Close();
    delete client;
  } else {
    SocketTable_FreeBySocket(client);
  }
}

void qkServer::DropClient(qkSocket* client) {
  if (client->m_debugger) {
    if (g_DebuggerServerHooks.disconnected != nullptr) g_DebuggerServerHooks.disconnected(client);
    RemoveClient(client);
    client->Close();
    delete client;
    return;
  }
  const int32_t state = client->m_state;
  const int32_t index = client->m_index;
  const int32_t port = client->m_port;
  const int32_t otherPort = client->m_otherPort;
  char address[64];
  std::snprintf(address, sizeof address, "%s", client->m_address);
  SocketTable_FreeBySocket(client);
  if (state >= kClientConnected && state != kClientFreed)
    Network_PostConnectEvent(m_index, index, port, otherPort, address, false);
}

void qkServer::DropStalledClient(qkSocket* client) {
  g_Console->Output("Client(%d) Took nothing it was sent for %d s: %s\n", client->m_index, client->SendStallSeconds(),
                    client->m_address);
  DropClient(client);
}

void qkServer::DropStalledSetUps() {
  const int64_t now = Timing_GetMicroseconds();
  const int64_t limit = m_debuggerMode ? kDebuggerSetUpMicroseconds : int64_t(g_network_connect_timeout) * 1000;
  // From the end: a removed entry's place is taken by the last one, already seen.
  for (int32_t i = m_set->Count() - 1; i >= 0; --i) {
    qkSocket* client = m_set->SocketAt(i);
    if (client == nullptr || IsListener(client) || client->m_debuggerAdmitted) continue;
    if (now - client->m_handshakeStart <= limit) continue;
    if (client->m_state == kClientAwaitingAnswer || client->m_state == kClientAwaitingUpgrade) {
      g_Console->Output("Client(%d) Handshake timed out: %s\n", client->m_index, client->m_address);
      // Never announced, so it leaves without an event (or word to the debugger link).
      ForgetUnannounced(client);
    } else if (m_debuggerMode) {
      // Past the handshake the link knows it: it hears of its going.
      g_Console->Output("Client(%d) Log-in timed out: %s\n", client->m_index, client->m_address);
      DropClient(client);
    }
  }
}

int32_t qkServer::ProcessStream() {
  SocketTableLock lock;
  DropStalledSetUps();
  // Connections waiting for a debugger place are placed even in a pass where
  // nothing is ready: a place frees when its holder's grace runs out.
  if (m_set->Poll(0) <= 0 && (!m_debuggerMode || m_waiting.empty())) return 0;
  // In entry order. The ready entries are taken before any is served: freeing
  // a client moves the last entry into its place, and a client accepted now
  // was not polled.
  std::vector<qkSocket*> ready;
  std::vector<qkSocket*> listening;
  for (int32_t i = 0; i < m_set->Count(); ++i) {
    qkSocket* socket = m_set->SocketAt(i);
    if (IsListener(socket)) {
      if (m_set->Test(i, 0)) listening.push_back(socket);
    } else if (m_set->Readable(i)) {
      ready.push_back(socket);
    }
  }
  // A client dropped to make room for a newcomer may still be in the list; the
  // newcomer was made before it went, so no new client stands at its address.
  bool dropped = false;
  // The debugger link reads its clients before it lets newcomers in: a
  // debugger that has answered is heard from by then, and newcomers take the
  // places of those that have not.
  if (!m_debuggerMode) AcceptWaiting(listening, &dropped);
  for (qkSocket* socket : ready) {
    if (dropped && !m_set->Contains(socket)) continue;
    if (!Socket_ProcessStream(*socket, this)) {
      g_Console->Output("Client(%d) Disconnected: %s\n", socket->m_index, socket->m_address);
      DropClient(socket);
    }
  }
  if (m_debuggerMode) AcceptWaiting(listening, &dropped);
  return m_set->Count();
}

void qkServer::AcceptWaiting(const std::vector<qkSocket*>& listening, bool* dropped) {
  const int64_t passStart = Timing_GetMicroseconds();
  if (m_debuggerMode) PlaceWaiting(passStart, dropped);
  for (qkSocket* listener : listening) {
    for (int32_t n = 0; n < kAcceptsPerService; ++n) {
      if (!AcceptClient(listener, passStart, dropped)) break;
    }
  }
}

void qkServer::Refuse(qkSocket* client) {
  client->UpdatePeerName();
  g_Console->Output("Client Refused: %s\n", client->m_address);
  if (client->Send("KW:BYE", 6) != 6) g_Console->Output("send error");
  client->Close();
  delete client;
}

bool qkServer::AcceptClient(qkSocket* listener, int64_t passStart, bool* dropped) {
  const int descriptor = listener->Accept();
  if (descriptor < 0) return false;
  if (m_debuggerMode && !LetInOrWait(descriptor, passStart)) return true;
  TakeClient(descriptor, passStart, dropped);
  return true;
}

void qkServer::TakeClient(int descriptor, int64_t passStart, bool* dropped) {
  auto* client = new qkSocket(descriptor, m_kind, kSocketLimitServer, true);
  client->m_owner = this;
  client->m_raw = m_raw;
  // What a script sends its clients never waits for them (the debugger's answers do).
  client->m_queueSends = !m_debuggerMode;
  if (m_debuggerMode && !RoomForDebugger(passStart, dropped)) {
    Refuse(client);
    return;
  }
  if (m_count >= m_maxClients) {
    Refuse(client);
    return;
  }
  if (m_debuggerMode) {
    client->m_debugger = true;
  } else {
    const int32_t index = SocketTable_Alloc();
    if (index < 0) {
      Refuse(client);
      return;
    }
    SocketEntry* entry = SocketTable_Entry(index);
    entry->socket = client;
    entry->owner = this;
    client->m_index = index;
  }
  ++m_count;
  m_set->Add(client, true, false, false);
  client->UpdatePeerName();
  g_Console->Output("Client(%d) Connected: %s\n", m_debuggerMode ? -1 : client->m_index, client->m_address);
  client->m_port = m_listener->m_port;
  // A client that does not finish the handshake (or upgrade) in the connect
  // time-out is dropped, so silent connections cannot fill the server.
  client->m_handshakeStart = Timing_GetMicroseconds();
  client->m_lastStep = client->m_handshakeStart;
  if (!m_raw && m_kind != eSocketType_ws) {
    client->m_state = kClientAwaitingAnswer;
    if (client->Send(kKwsGreeting, kKwsGreetingSize) != kKwsGreetingSize) {
      g_Console->Output("send error");
      // Never greeted, so never announced: its slot and its place in the count go with it.
      ForgetUnannounced(client);
      return;
    }
  }
  if (client->m_debugger) client->m_datagramBuffer = new Buffer_Standard(m_datagramBufferSize, BUFFER_GROW, 1);
  if (m_kind == eSocketType_ws) {
    client->m_state = kClientAwaitingUpgrade;
  } else if (m_raw) {
    client->m_state = kClientConnected;
    Network_PostConnectEvent(m_index, client->m_index, client->m_port, client->m_otherPort, client->m_address, true);
  }
}

int32_t qkServer::ProcessDatagrams() {
  if (m_set->Poll(0) <= 0) return 0;
  qkSocket& listener = *m_listener;
  int32_t waiting = 0;
  while (Socket_DatagramWaiting(listener, &waiting)) {
    if (waiting > m_recvSize) {
      auto* grown = static_cast<uint8_t*>(std::realloc(m_recvBuffer, size_t(waiting) + 0x8000));
      if (grown == nullptr) break;
      m_recvBuffer = grown;
      m_recvSize = waiting + 0x8000;
    }
    const char* text = nullptr;
    int32_t port = 0;
    const int got = listener.RecvFrom(m_recvBuffer, m_recvSize, MSG_DONTWAIT, &text, &port);
    if (got < 0) break;
    std::snprintf(listener.m_address, sizeof listener.m_address, "%s", text);
    listener.m_port = port;
    listener.m_otherPort = port;
    OnClientData(&listener, m_recvBuffer, got, nullptr);
  }
  return m_set->Count();
}

bool qkServer::OnClientData(qkSocket* client, const uint8_t* bytes, int32_t count, const int32_t* messageType) {
  const int32_t state = client->m_state;
  if (state == kClientAwaitingAnswer) {
    if (!KwsHandshake_CheckClientProof(bytes, count)) {
      g_Console->Output("ERROR: login failed\n");
      if (client->m_debugger) {
        RemoveClient(client);
        delete client;
      } else {
        SocketTable_FreeBySocket(client);
      }
      return false;
    }
    uint8_t answer[kKwsServerAnswerSize];
    KwsHandshake_WriteServerAnswer(answer);
    if (m_kind == eSocketType_ws) {
      Socket_SendWebSocket(*client, answer, kKwsServerAnswerSize, false, false);
    } else {
      client->Send(answer, kKwsServerAnswerSize);
    }
    client->m_state = kClientConnected;
    if (client->m_debugger) {
      client->m_lastStep = Timing_GetMicroseconds();
      if (g_DebuggerServerHooks.connected != nullptr) g_DebuggerServerHooks.connected(client);
    } else {
      Network_PostConnectEvent(m_index, client->m_index, client->m_port, client->m_otherPort, client->m_address,
                               true);
    }
    return true;
  }
  if (state == kClientAwaitingUpgrade) return Server_UpgradeWebSocket(*this, client, bytes, count);
  if (state == kClientFreed) return true;
  if (state == kClientConnected || SocketKind_IsDatagram(m_kind)) {
    if (client->m_debugger && count >= 12 && Kws_ReadU32(bytes) == kDebugPacketMagic &&
        Kws_ReadU32(bytes + 4) == kDebugPacketWord) {
      client->m_lastStep = Timing_GetMicroseconds();
      if (g_DebuggerServerHooks.packet != nullptr) g_DebuggerServerHooks.packet(client, bytes, count);
      return true;
    }
    if (SocketKind_IsDatagram(m_kind) && count > 11 && Kws_ReadU32(bytes) == kKwsMagic &&
        Kws_ReadU32(bytes + 4) == uint32_t(kKwsHeaderSize)) {
      const int32_t payload = int32_t(Kws_ReadU32(bytes + 8));
      if (payload >= 0 && payload <= count - kKwsHeaderSize) {
        client->PostData(payload, bytes + kKwsHeaderSize, messageType);
        return true;
      }
    }
    client->PostData(count, bytes, messageType);
  }
  return true;
}

void qkServer::DropDebuggerClients() {
  DropWaiting();
  if (m_set == nullptr) return;
  for (int32_t i = m_set->Count() - 1; i >= 0; --i) {
    qkSocket* socket = m_set->SocketAt(i);
    if (socket == nullptr || IsListener(socket)) continue;
    m_set->Remove(socket);
    --m_count;
    delete socket;
  }
}
