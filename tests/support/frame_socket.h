// Transport frames read from a connected socket, for tests that stand at one end of
// a connection themselves.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <deque>
#include <utility>

#include "extensions/quelnet/protocol/frame.h"

namespace orvtest {

class FrameSocket {
 public:
  void Reset(int fd) {
    m_fd = fd;
    m_reader = quelnet::FrameReader{};
    m_frames.clear();
    m_ended = false;
  }
  int fd() const { return m_fd; }
  // The other end closed or reset the stream (as against a wait that ran out).
  bool ended() const { return m_ended; }

  // The next frame, waiting at most timeout_ms for it; false when the stream ends or
  // the time runs out.
  bool Next(quelnet::FrameType* type, quelnet::Bytes* payload, int timeout_ms) {
    while (m_frames.empty()) {
      pollfd p{m_fd, POLLIN, 0};
      if (m_fd < 0 || timeout_ms < 0 || poll(&p, 1, timeout_ms) != 1) return false;
      uint8_t buf[4096];
      ssize_t r = recv(m_fd, buf, sizeof buf, 0);
      if (r <= 0) {
        m_ended = true;
        return false;
      }
      m_reader.Feed(buf, size_t(r), [&](const quelnet::Frame& f) {
        m_frames.emplace_back(f.type, quelnet::Bytes(f.payload, f.payload + f.size));
        return true;
      });
    }
    *type = m_frames.front().first;
    *payload = std::move(m_frames.front().second);
    m_frames.pop_front();
    return true;
  }

 private:
  int m_fd = -1;
  bool m_ended = false;
  quelnet::FrameReader m_reader;
  std::deque<std::pair<quelnet::FrameType, quelnet::Bytes>> m_frames;
};

}  // namespace orvtest
