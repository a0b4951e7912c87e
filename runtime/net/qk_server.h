// A listening socket with its clients. A stream server accepts clients up to
// its maximum (refusing the rest with "KW:BYE"), greets non-raw clients with the
// handshake greeting and announces them only once their answer checks; a
// datagram server receives from anyone on its port. A client that has not
// finished the handshake (or the WebSocket upgrade) within the connect time-out
// is dropped without an announcement. Each service accepts every connection
// waiting (to kAcceptsPerService), so a program that connects fast cannot
// fill the system's queue and keep everybody else out.
//
// In debugger mode its clients get no index and their packets go to the
// debugger link's hooks; the link admits one of them (its log-in checked).
// The places are for clients still logging in until one is admitted, which
// then has the server to itself: newcomers are refused while it stays. A
// client not admitted within kDebuggerSetUpMicroseconds of its accept is
// dropped, and a newcomer finding every place taken takes the place of one
// whose peer has closed (whatever it left unread), else of the one that has
// taken no step of its log-in (a whole handshake answer or log-in packet) for
// longest, once that is kDebuggerStepGraceMicroseconds: connections that sit
// silent, drip bytes that never make a step, or stop after the steps anyone
// can take, cannot keep a debugger out, which takes each step within a pass.
// Its clients are read before newcomers are accepted, a newcomer whose peer
// has closed takes no place, and newcomers for whom there is no place wait,
// in their order (to kDebuggerWaiting; beyond, they are refused), and leave
// the queue when their peer closes.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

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
// How long a debugger client still logging in keeps its place after its last
// step when a newcomer needs it: many frames, for a debugger on a busy machine.
constexpr int64_t kDebuggerStepGraceMicroseconds = 200000;
// Connections one service of a stream server accepts at most; the rest wait
// in the system's queue for the next.
constexpr int32_t kAcceptsPerService = 256;
// Connections the debugger link keeps waiting for a place at most; past them
// newcomers are refused.
constexpr int32_t kDebuggerWaiting = 64;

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
  // A client that took nothing it was sent for its stall time: it goes as a
  // closed one does (a disconnect event when it was announced).
  void DropStalledClient(qkSocket* client);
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
  // Debugger mode: accepted connections no place could be had for yet, in
  // their order (not greeted, not counted).
  std::deque<int> m_waiting;

 private:
  int32_t ProcessStream();
  int32_t ProcessDatagrams();
  // Accepts one connection from the listening socket; false when none
  // waited. *dropped is set when an older client was dropped to make room.
  bool AcceptClient(qkSocket* listener, int64_t passStart, bool* dropped);
  // Every connection waiting on the listeners, to kAcceptsPerService each.
  void AcceptWaiting(const std::vector<qkSocket*>& listening, bool* dropped);
  // Makes a client of an accepted connection (refused when the server is full).
  void TakeClient(int descriptor, int64_t passStart, bool* dropped);
  // Debugger mode: whether an accepted connection is let in now; false when
  // it was closed (gone already) or waits for a place.
  bool LetInOrWait(int descriptor, int64_t passStart);
  // Debugger mode: the waiting connections get places while there are any.
  void PlaceWaiting(int64_t passStart, bool* dropped);
  void DropWaiting();
  void Refuse(qkSocket* client);
  bool IsListener(const qkSocket* socket) const { return socket == m_listener || socket == m_loopback6; }
  // Debugger mode: whether a newcomer may have a place (making one when every
  // place is taken); *dropped tells whether a client went for it. Clients that
  // have taken a step of their log-in in the grace before passStart keep their places.
  bool RoomForDebugger(int64_t passStart, bool* dropped);
  // Debugger mode: whether a newcomer would be given a place, or refused as
  // it is while a debugger is attached, without changing anything.
  bool DebuggerPlaceFor(int64_t passStart);
  // The client a newcomer's place would be taken from (null: none may go);
  // *admittedStays when an attached debugger keeps the server to itself.
  qkSocket* DebuggerVictim(int64_t passStart, bool* admittedStays);
  // Opens the ::1 listener beside the loopback one (none where it cannot be had).
  void ListenOnLoopback6(int32_t port);
  void DropClient(qkSocket* client);
  // Frees a client no event announced: no event or debugger word goes with it.
  void ForgetUnannounced(qkSocket* client);
  // Drops the clients still in the handshake or upgrade past the connect time-out.
  void DropStalledSetUps();
};
