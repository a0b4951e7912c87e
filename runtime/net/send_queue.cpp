/*
 * Bytes that a socket could not pass on lie in one heap block between m_start and m_end: Append
 * adds behind them, Drain sends from the front, and Clear frees the block, which also happens once
 * a drain leaves nothing waiting.
 */
#include "runtime/net/send_queue.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

SendQueue::~SendQueue() { std::free(m_bytes); }

bool SendQueue::Append(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  // Sliding the waiting bytes down can spare a larger block: with capacity 4096, start 3000 and
  // end 4000, 200 more would reach 4200, but after the move they end at 1200.
  if (m_start > 0 && m_end + count > m_capacity) {
    // What went is dropped before the block grows.
    std::memmove(m_bytes, m_bytes + m_start, m_end - m_start);
    m_end -= m_start;
    m_start = 0;
  }
  if (m_end + count > m_capacity) {
    const size_t wanted = m_end + count;
    size_t capacity = m_capacity > 0 ? m_capacity : 4096;
    while (capacity < wanted) capacity = capacity > SIZE_MAX / 2 ? wanted : capacity * 2;
    void* grown = std::realloc(m_bytes, capacity);
    // A failed realloc leaves the old block as it was, so the bytes already waiting stay whole.
    if (grown == nullptr) return false;
    m_bytes = static_cast<uint8_t*>(grown);
    m_capacity = capacity;
  }
  std::memcpy(m_bytes + m_end, bytes, count);
  m_end += count;
  return true;
}

int64_t SendQueue::Drain(int descriptor, int flags) {
  int64_t went = 0;
  while (!Empty()) {
    const ssize_t sent = send(descriptor, m_bytes + m_start, Held(), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      m_start += size_t(sent);
      went += sent;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      Clear();
      return -1;
    }
    break;
  }
  // A socket that once waited on its peer keeps no block for it.
  if (Empty()) Clear();
  return went;
}

void SendQueue::Clear() {
  std::free(m_bytes);
  m_bytes = nullptr;
  m_capacity = m_start = m_end = 0;
}
