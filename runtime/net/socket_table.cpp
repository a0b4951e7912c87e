/*
 * Maps script indexes to sockets and servers and drives them once per step. SocketTable_Alloc
 * reserves an index, its caller fills the entry in, and FreeSocket deletes what it holds and gives
 * the index back. Network_Poll visits the entries in index order, passing over accepted clients
 * because they belong to their server, then flushes waiting sends and runs the reliable UDP
 * rounds. SocketTable_Entry takes no lock itself, so its caller must hold one for as long as it
 * uses the pointer.
 */
#include "runtime/net/socket_table.h"

#include "runtime/net/address_monitor.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/reliable_udp.h"
#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/timing.h"

extern Mutex* g_pSocketMutex;

namespace {

SocketEntry s_entries[kSocketTableSize];

Mutex& SocketMutex() {
  if (g_pSocketMutex == nullptr) g_pSocketMutex = new Mutex("SocketMutex");
  return *g_pSocketMutex;
}

// What scripts sent and their peers have not taken yet goes as far as they
// take it now; a peer that takes nothing of it for the stall time is let go.
// A socket that failed is left to its reader, which sees it end.
void FlushSends() {
  // Read once, before the flushes: a socket that moves bytes below stamps its progress at this
  // time or later, so it cannot count as stalled in this pass.
  const int64_t now = Timing_GetMicroseconds();
  for (int32_t i = 0; i < kSocketTableSize; ++i) {
    SocketEntry& entry = s_entries[i];
    qkSocket* socket = entry.inUse ? entry.socket : nullptr;
    if (socket == nullptr || socket->m_sendQueue.Empty()) continue;
    socket->FlushSendQueue();
    // Also false after a failed flush, because that empties the queue.
    if (!socket->SendStalled(now)) continue;
    if (entry.owner != nullptr) {
      entry.owner->DropStalledClient(socket);
      continue;
    }
    g_Console->Output("Socket(%d): the peer took nothing it was sent for %d s: the connection is closed\n", i,
                      socket->SendStallSeconds());
    socket->Close();
  }
}

}  // namespace

void SocketTable_Lock() { SocketMutex().Lock(); }
void SocketTable_Unlock() { SocketMutex().Unlock(); }

SocketEntry* SocketTable_Entry(int32_t index) {
  if (index < 0 || index >= kSocketTableSize || !s_entries[index].inUse) return nullptr;
  return &s_entries[index];
}

int32_t SocketTable_Alloc() {
  SocketTableLock lock;
  for (int32_t i = 0; i < kSocketTableSize; ++i) {
    if (s_entries[i].inUse) continue;
    // The entry is in use before it has a socket or a server; the poll passes over it while both
    // are null.
    s_entries[i] = SocketEntry{};
    s_entries[i].inUse = true;
    return i;
  }
  return -1;
}

void FreeSocket(int32_t index) {
  if (index < 0 || index >= kSocketTableSize) {
    g_Console->Output("FreeSocket: Specified socket %d invalid\n", index);
    return;
  }
  SocketTableLock lock;
  SocketEntry& entry = s_entries[index];
  if (!entry.inUse) return;
  // Cleared first, so a nested call for the same index returns at once and the client loop below
  // skips the server's own entry.
  entry.inUse = false;
  if (entry.server != nullptr) {
    for (SocketEntry& client : s_entries) {
      if (!client.inUse || client.owner != entry.server) continue;
      // The server is told while the pointer is still valid; the delete must come after.
      entry.server->RemoveClient(client.socket);
      delete client.socket;
      client = SocketEntry{};
    }
    delete entry.server;
  } else if (entry.socket != nullptr) {
    if (entry.owner != nullptr) entry.owner->RemoveClient(entry.socket);
    entry.socket->Close();
    entry.socket->m_state = kClientFreed;
    delete entry.socket;
  }
  entry = SocketEntry{};
}

int32_t SocketTable_FreeBySocket(const qkSocket* socket) {
  SocketTableLock lock;
  for (int32_t i = 0; i < kSocketTableSize; ++i) {
    if (s_entries[i].inUse && s_entries[i].socket == socket) {
      FreeSocket(i);
      return i;
    }
  }
  return -1;
}

void Network_Poll() {
  const bool rescoped = Network_RefreshMulticastScopes();
  SocketTableLock lock;
  for (int32_t i = 0; i < kSocketTableSize; ++i) {
    SocketEntry& entry = s_entries[i];
    if (!entry.inUse) continue;
    if (entry.server != nullptr) {
      qkSocket* listener = entry.server->m_listener;
      if (rescoped && listener != nullptr && listener->m_multicast) listener->UpdateMulticast(Network_MulticastScopes());
      entry.server->Process();
      continue;
    }
    qkSocket* socket = entry.socket;
    if (socket == nullptr || entry.owner != nullptr) continue;
    if (rescoped && socket->m_multicast) socket->UpdateMulticast(Network_MulticastScopes());
    Socket_Process(*socket);
    // Processing may have freed the socket or changed the entry, so the table is asked again
    // before the pointer is used.
    if (!entry.inUse || entry.socket != socket) continue;
    if (socket->m_recvBuffer == nullptr || socket->m_connectPending || socket->m_upgradePending ||
        socket->m_handshakePending || socket->m_descriptor < 0)
      continue;
    if (SocketKind_IsStream(socket->m_kind)) {
      Socket_ProcessStream(*socket, nullptr);
    } else if (SocketKind_IsDatagram(socket->m_kind)) {
      Socket_ProcessDatagrams(*socket);
    }
  }
  // After the loop, so that whatever was queued while the sockets were serviced gets its first
  // retry in the same step.
  FlushSends();
  ReliableUdp_Tick();
}

void Network_ProcessServers() {
  SocketTableLock lock;
  for (SocketEntry& entry : s_entries) {
    if (entry.inUse && entry.server != nullptr) entry.server->Process();
  }
}

void Network_Shutdown() {
  // Freeing a server also empties its clients' entries, whatever their indexes; the calls for
  // those then find them unused and return.
  for (int32_t i = 0; i < kSocketTableSize; ++i) FreeSocket(i);
  ReliableUdp_Reset();
}

void SocketTable_Clear() {
  SocketTableLock lock;
  for (SocketEntry& entry : s_entries) entry = SocketEntry{};
}
