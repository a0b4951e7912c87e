/*
 * Resolves a host name and tries its addresses one after another on a detached thread, leaving the
 * outcome under a mutex for a later Take or Abandon. One deadline, set before name resolution,
 * spans the whole address list, so a slow lookup or a slow first address leaves less time for the
 * rest. A socket has a single owner at any moment: the running attempt, the stored m_fd, or the
 * caller of Take.
 */
#include "extensions/quelnet/client/connector.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace quelnet {
namespace {

using Clock = std::chrono::steady_clock;

// Connects one address before the deadline; the connected socket or -1.
int ConnectOne(const addrinfo* ai, Clock::time_point deadline, int* error) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      *error = errno;
      close(fd);
      return -1;
    }
    for (;;) {
      // Whole milliseconds, rounded down: with less than 1 ms left the attempt counts as timed
      // out.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        *error = ETIMEDOUT;
        close(fd);
        return -1;
      }
      pollfd p{fd, POLLOUT, 0};
      int r = poll(&p, 1, int(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) continue;  // time-out: the deadline test above ends it
      // poll also reports a refused connection as ready, so SO_ERROR decides whether the handshake
      // succeeded.
      int so_error = 0;
      socklen_t len = sizeof so_error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
      if (so_error != 0) {
        *error = so_error;
        close(fd);
        return -1;
      }
      break;
    }
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

std::shared_ptr<ConnectAttempt> ConnectAttempt::Start(const std::string& host, uint16_t port, int timeout_ms) {
  auto attempt = std::make_shared<ConnectAttempt>();
  try {
    // The captured shared_ptr keeps the attempt alive until Run returns, even if the caller has
    // dropped its own.
    std::thread([attempt, host, port, timeout_ms] { attempt->Run(host, port, timeout_ms); }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return attempt;
}

void ConnectAttempt::Run(std::string host, uint16_t port, int timeout_ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (r != 0) {
    Finish(-1, std::string("cannot resolve \"") + host + "\": " + gai_strerror(r));
    return;
  }
  int error = 0;
  int fd = -1;
  for (const addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) fd = ConnectOne(ai, deadline, &error);
  freeaddrinfo(found);
  Finish(fd, fd < 0 ? std::string(std::strerror(error)) : std::string());
}

void ConnectAttempt::Finish(int fd, std::string error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Finish and Abandon take the same lock, so whichever comes second closes the socket: this line
  // if the attempt was abandoned first, Abandon if the socket was already stored.
  if (m_abandoned) {
    if (fd >= 0) close(fd);
    return;
  }
  m_done = true;
  m_fd = fd;
  m_error = std::move(error);
}

bool ConnectAttempt::Take(int* fd, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_done) return false;
  *fd = m_fd;
  *error = m_error;
  // The caller owns the socket now, so a later Abandon has nothing to close; a second Take would
  // return true with -1.
  m_fd = -1;
  return true;
}

void ConnectAttempt::Abandon() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_abandoned = true;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

}  // namespace quelnet
