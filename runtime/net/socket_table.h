// The socket table: scripts name sockets and servers by indexes 0 to 1023.
// One recursive mutex, "SocketMutex", guards the table and everything reached
// through it; the builtins, the per-step poll and the servers nest inside it.
#pragma once

#include <cstdint>

class qkServer;
class qkSocket;

constexpr int32_t kSocketTableSize = 1024;

struct SocketEntry {
  bool inUse = false;
  qkSocket* socket = nullptr;  // a script socket or a server's client
  qkServer* server = nullptr;  // set for a server entry
  qkServer* owner = nullptr;   // the server that accepted this client
};

void SocketTable_Lock();
void SocketTable_Unlock();
struct SocketTableLock {
  SocketTableLock() { SocketTable_Lock(); }
  ~SocketTableLock() { SocketTable_Unlock(); }
  SocketTableLock(const SocketTableLock&) = delete;
  SocketTableLock& operator=(const SocketTableLock&) = delete;
};

// The entry of an index in use, or null.
SocketEntry* SocketTable_Entry(int32_t index);
// The lowest free index, marked in use; -1 when all are taken.
int32_t SocketTable_Alloc();
// Frees a socket or a server with all its clients.
void FreeSocket(int32_t index);
// Frees the entry holding this socket; its index, or -1.
int32_t SocketTable_FreeBySocket(const qkSocket* socket);
// Services every socket and server once (per step, never waits).
void Network_Poll();
// Services the servers only (while a synchronous connect waits).
void Network_ProcessServers();
// Frees every index (shutdown).
void Network_Shutdown();
// Empties the table without freeing (registration at start-up).
void SocketTable_Clear();
