// A listening socket with its clients. A stream server accepts clients up to
// its maximum (refusing the rest with "KW:BYE"), greets non-raw clients with the
// handshake greeting and announces them only once their answer checks; a
// datagram server receives from anyone on its port. A client that has not
// finished the handshake (or the WebSocket upgrade) within the connect time-out
// is dropped without an announcement.
//
// In debugger mode its clients get no index and their packets go to the
// debugger link's hooks; the link admits one of them (its log-in checked).
// The places are for clients still logging in until one is admitted, which
// then has the server to itself: newcomers are refused while it stays. A
// client not admitted within kDebuggerSetUpMicroseconds of its accept is
// dropped, and a newcomer finding every place taken takes the place of the
// one that has been silent longest, so connections that sit silent cannot
// keep a debugger out.
#pragma once

#include <cstdint>

#include "runtime/net/socket_set.h"

class qkSocket;

// What the debugger link installs to hear about its clients (null: nothing).
struct DebuggerServerHooks {
  void (*connected)(qkSocket* client) = nullptr;
  void (*disconnected)(qkSocket* client) = nullptr;
  void (*packet)(qkSocket* client, const uint8_t* bytes, int32_t count) = nullptr;
};
extern DebuggerServerHooks g_DebuggerServerHooks;

constexpr int32_t kServerMaxClients = 1014;
constexpr int64_t kDebuggerSetUpMicroseconds = 3000000;

class qkServer {
 public:
  explicit qkServer(bool raw);
  ~qkServer();
  qkServer(const qkServer&) = delete;
  qkServer& operator=(const qkServer&) = delete;

  // loopbackOnly: listen on the loopback addresses only (the debugger link's
  // default): 127.0.0.1, and ::1 as well where the machine has it, so that
  // no other program can answer there in this server's place.
  int Start(int32_t kind, int32_t port, int32_t maxClients, bool debuggerMode, bool loopbackOnly = false);
  void SetIndex(int32_t index);
  // Services the server once without waiting; the poll-set count.
  int32_t Process();
  bool RemoveClient(const qkSocket* client);
  // One message from a client; false when the client was freed by it.
  bool OnClientData(qkSocket* client, const uint8_t* bytes, int32_t count, const int32_t* messageType);
  // Debugger mode: destroys every client (the link is shutting down).
  void DropDebuggerClients();

  qkSocket* m_listener = nullptr;
  qkSocket* m_loopback6 = nullptr;  // listening on ::1 beside a loopback listener, or null
  qkSocketSet* m_set = nullptr;
  uint8_t* m_recvBuffer = nullptr;
  int32_t m_recvSize = 0;
  int32_t m_datagramBufferSize = 0x20000;
  int32_t m_index = -1;
  bool m_raw = false;
  bool m_debuggerMode = false;
  int32_t m_kind = 0;
  int32_t m_maxClients = kServerMaxClients;
  int32_t m_count = 0;

 private:
  int32_t ProcessStream();
  int32_t ProcessDatagrams();
  // Accepts from the listening socket; true when an older client was
  // dropped to make room.
  bool AcceptClient(qkSocket* listener);
  void Refuse(qkSocket* client);
  bool IsListener(const qkSocket* socket) const { return socket == m_listener || socket == m_loopback6; }
  // Debugger mode: whether a newcomer may have a place (making one when every
  // place is taken); *dropped tells whether a client went for it.
  bool RoomForDebugger(bool* dropped);
  // Opens the ::1 listener beside the loopback one (none where it cannot be had).
  void ListenOnLoopback6(int32_t port);
  void DropClient(qkSocket* client);
  // Frees a client no event announced: no event or debugger word goes with it.
  void ForgetUnannounced(qkSocket* client);
  // Drops the clients still in the handshake or upgrade past the connect time-out.
  void DropStalledSetUps();
};
