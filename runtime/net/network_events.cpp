/*
 * Turns what happens on sockets and servers into maps of named values, posted to scripts as
 * asynchronous networking events. Each poster creates a map, fills it and hands it over; if no map
 * can be made, no event goes out. Data and non-blocking connect events look up address and port by
 * table index under the table lock.
 */
#include "runtime/net/network_events.h"

#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/script/arguments.h"

// Address and ports come from the caller rather than the table, because on a disconnect the
// client's slot is freed before this runs.
void Network_PostConnectEvent(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* address,
                              bool connected) {
  const int32_t map = CreateDsMap();
  if (map < 0) return;
  DsMap_AddReal(map, "type", connected ? kNetEventConnect : kNetEventDisconnect);
  DsMap_AddReal(map, "id", server);
  DsMap_AddReal(map, "socket", client);
  DsMap_AddReal(map, "port", port);
  DsMap_AddReal(map, "other_port", otherPort);
  DsMap_AddString(map, "ip", address != nullptr ? address : "");
  Async_PostEvent(map, kNetworkingEvent);
}

namespace {

// The socket whose address and port an event of the index names: the entry's
// socket, or a server's listening socket (the last sender of a datagram server).
qkSocket* EventSocket(int32_t index, qkServer** server) {
  *server = nullptr;
  SocketEntry* entry = SocketTable_Entry(index);
  if (entry == nullptr) return nullptr;
  // The owner stays null for a socket that no server accepted, and for a server's own index.
  if (entry->socket != nullptr) {
    *server = entry->owner;
    return entry->socket;
  }
  return entry->server != nullptr ? entry->server->m_listener : nullptr;
}

}  // namespace

void Network_PostDataEvent(int32_t index, int32_t buffer, int32_t count, const int32_t* messageType) {
  SocketTableLock lock;
  const int32_t map = CreateDsMap();
  if (map < 0) {
    // No event will carry the buffer, so it is deleted here or it would leak.
    Buffer_Delete(buffer);
    return;
  }
  qkServer* owner = nullptr;
  const qkSocket* socket = EventSocket(index, &owner);
  DsMap_AddReal(map, "type", kNetEventData);
  DsMap_AddReal(map, "id", index);
  DsMap_AddReal(map, "size", count);
  // Present only for a server's client: a datagram server's message has the server itself as "id".
  if (owner != nullptr) DsMap_AddReal(map, "server", owner->m_index);
  RValue reference;
  RValue_SetRef(&reference, kRefTagBuffer, buffer);
  DsMap_AddValue(map, "buffer", &reference);
  // For a datagram server this is the sender, stored in the listener just before the message is
  // passed on.
  DsMap_AddString(map, "ip", socket != nullptr ? socket->m_address : "");
  DsMap_AddReal(map, "port", socket != nullptr ? socket->m_port : 0);
  if (messageType != nullptr) DsMap_AddReal(map, "message_type", *messageType);
  Async_PostEventWithBuffer(map, buffer, kNetworkingEvent);
}

void Network_PostNonBlockingConnectEvent(int32_t index, bool succeeded) {
  SocketTableLock lock;
  const int32_t map = CreateDsMap();
  if (map < 0) return;
  qkServer* owner = nullptr;
  const qkSocket* socket = EventSocket(index, &owner);
  DsMap_AddReal(map, "type", kNetEventNonBlockingConnect);
  // Both "socket" and "id" hold the same index here.
  DsMap_AddReal(map, "socket", index);
  DsMap_AddReal(map, "id", index);
  DsMap_AddReal(map, "succeeded", succeeded ? 1 : 0);
  DsMap_AddString(map, "ip", socket != nullptr ? socket->m_address : "");
  DsMap_AddReal(map, "port", socket != nullptr ? socket->m_port : 0);
  Async_PostEvent(map, kNetworkingEvent);
}
