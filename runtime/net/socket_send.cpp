// Sends that never wait for the peer: a peer that reads slowly, or not at all,
// must not hold the game inside send(). A message goes whole or not at all, so
// the stream never carries part of one the script was told failed.
#include <sys/socket.h>

#include <cerrno>

#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

int qkSocket::SendQueued(const void* bytes, int32_t count) {
  if (m_descriptor < 0 || count < 0) return -1;
  if (!FlushSendQueue()) return -1;
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (!m_sendQueue.Empty()) {
    // Behind what waits, or refused whole once that is too much.
    if (m_sendQueue.Held() >= size_t(kSendQueueLimit)) {
      if (!m_sendRefusedSaid) {
        g_Console->Output("Socket(%d): %zu bytes still wait for the peer to read them: sends are refused until it does\n",
                          m_index, m_sendQueue.Held());
        m_sendRefusedSaid = true;
      }
      return -1;
    }
    return m_sendQueue.Append(data, size_t(count)) ? count : -1;
  }
  ssize_t sent = send(m_descriptor, data, size_t(count), MSG_DONTWAIT | MSG_NOSIGNAL | m_sendFlags);
  if (sent < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    sent = 0;
  }
  if (sent == count) return count;
  if (sent == 0 && !m_sendQueue.Append(data, size_t(count))) return -1;
  // Part of the message is on its way: the rest must follow it, memory or not.
  if (sent > 0 && !m_sendQueue.Append(data + sent, size_t(count - sent))) {
    // Shut, not closed: its owner sees the end as any other and lets it go.
    g_Console->Output("Socket(%d): no memory for the rest of a message: the connection is shut\n", m_index);
    shutdown(m_descriptor, SHUT_RDWR);
    return -1;
  }
  m_sendProgress = Timing_GetMicroseconds();
  return count;
}

bool qkSocket::FlushSendQueue() {
  if (m_sendQueue.Empty()) return true;
  if (m_descriptor < 0) {
    m_sendQueue.Clear();
    return false;
  }
  const int64_t went = m_sendQueue.Drain(m_descriptor, m_sendFlags);
  if (went < 0) return false;
  if (went > 0) m_sendProgress = Timing_GetMicroseconds();
  if (m_sendQueue.Empty()) m_sendRefusedSaid = false;
  return true;
}

int32_t qkSocket::SendStallSeconds() const { return m_writeTimeout > 0 ? m_writeTimeout : kSendStallSecondsDefault; }

bool qkSocket::SendStalled(int64_t nowMicroseconds) const {
  return !m_sendQueue.Empty() && nowMicroseconds - m_sendProgress > int64_t(SendStallSeconds()) * 1000000;
}
