// The poll set of a server: up to 1024 descriptors with their sockets.
#pragma once

#include <poll.h>

#include <cstdint>

class qkSocket;

class qkSocketSet {
 public:
  static constexpr int32_t kCapacity = 1024;

  void Clear() { m_count = 0; }
  // False when all entries are in use.
  bool Add(qkSocket* socket, bool read, bool write, bool urgent);
  // Moves the last entry into the freed place; whether the socket was there.
  bool Remove(const qkSocket* socket);
  int Poll(int timeoutMs);
  // Kind 1 POLLOUT, 2 POLLPRI, else POLLIN; false outside the used range.
  bool Test(int32_t entry, int32_t kind) const;
  // Set when the entry must be read: data, or the peer closed or failed.
  bool Readable(int32_t entry) const;
  int32_t Count() const { return m_count; }
  bool Contains(const qkSocket* socket) const;
  qkSocket* SocketAt(int32_t entry) const;

 private:
  pollfd m_entries[kCapacity] = {};
  qkSocket* m_sockets[kCapacity] = {};
  int32_t m_count = 0;
};
