/*
 * Keeps pollfd records and their sockets in two parallel arrays, so one index names the same
 * socket in both; Add fills them, Poll refreshes the readiness bits, and Test and Readable answer
 * from the last Poll.
 */
#include "runtime/net/socket_set.h"

#include "runtime/net/qk_socket.h"

bool qkSocketSet::Add(qkSocket* socket, bool read, bool write, bool urgent) {
  if (m_count >= kCapacity) return false;
  short events = 0;
  if (read) events |= POLLIN;
  if (write) events |= POLLOUT;
  if (urgent) events |= POLLPRI;
  m_entries[m_count] = pollfd{socket->m_descriptor, events, 0};
  m_sockets[m_count] = socket;
  ++m_count;
  return true;
}

bool qkSocketSet::Remove(const qkSocket* socket) {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_sockets[i] != socket) continue;
    --m_count;
    // The whole record moves, readiness bits included, so a loop that removes entry i must look at
    // i again: taking 1 out of four entries puts entry 3 there.
    m_entries[i] = m_entries[m_count];
    m_sockets[i] = m_sockets[m_count];
    m_sockets[m_count] = nullptr;
    return true;
  }
  return false;
}

int qkSocketSet::Poll(int timeoutMs) {
  for (int32_t i = 0; i < m_count; ++i) m_entries[i].revents = 0;
  return poll(m_entries, nfds_t(m_count), timeoutMs);
}

bool qkSocketSet::Test(int32_t entry, int32_t kind) const {
  if (entry < 0 || entry >= m_count) return false;
  const short bit = kind == 1 ? POLLOUT : kind == 2 ? POLLPRI : POLLIN;
  return (m_entries[entry].revents & bit) != 0;
}

bool qkSocketSet::Readable(int32_t entry) const {
  if (entry < 0 || entry >= m_count) return false;
  // poll reports POLLHUP and POLLERR unasked, so an entry added for writing alone can answer true
  // here.
  return (m_entries[entry].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool qkSocketSet::Contains(const qkSocket* socket) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (m_sockets[i] == socket) return true;
  return false;
}

qkSocket* qkSocketSet::SocketAt(int32_t entry) const {
  return entry >= 0 && entry < m_count ? m_sockets[entry] : nullptr;
}
