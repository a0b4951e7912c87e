// A server end for the extension's tests: a listening stream socket and a datagram
// socket on 127.0.0.1, driven step by step from the test's own thread, so every byte
// the extension sees is chosen by the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "extensions/quelnet/protocol/frame.h"
#include "support/frame_socket.h"

namespace orvtest {

class LoopbackServer {
 public:
  LoopbackServer() {
    m_listen = Bound(SOCK_STREAM, &m_port);
    listen(m_listen, 4);
    m_udp = Bound(SOCK_DGRAM, &m_udp_port);
    m_refusing = Bound(SOCK_STREAM, &m_refusing_port);  // bound, never listening: connects are refused
  }
  ~LoopbackServer() {
    HangUp();
    for (int fd : {m_listen, m_udp, m_refusing}) close(fd);
  }

  uint16_t port() const { return m_port; }
  uint16_t udp_port() const { return m_udp_port; }
  uint16_t refusing_port() const { return m_refusing_port; }

  bool Accept(int timeout_ms) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    HangUp();
    m_conn.Reset(accept(m_listen, nullptr, nullptr));
    return m_conn.fd() >= 0;
  }
  void HangUp() {
    if (m_conn.fd() >= 0) close(m_conn.fd());
    m_conn.Reset(-1);
  }
  void Write(const quelnet::Bytes& bytes) {
    if (m_conn.fd() >= 0) send(m_conn.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // The next frame from the client other than pongs (unless `want_pong`); false when
  // none comes in time.
  bool ReadFrame(quelnet::FrameType* type, quelnet::Bytes* payload, int timeout_ms, bool want_pong = false) {
    while (m_conn.Next(type, payload, timeout_ms))
      if (*type != quelnet::FrameType::Pong || want_pong) return true;
    return false;
  }

  bool ReadDatagram(quelnet::Bytes* out, int timeout_ms) {
    pollfd p{m_udp, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    uint8_t buf[2048];
    m_peer_len = sizeof m_peer;
    ssize_t r = recvfrom(m_udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&m_peer), &m_peer_len);
    if (r < 0) return false;
    out->assign(buf, buf + r);
    return true;
  }
  // To where the last datagram came from.
  void SendDatagram(const quelnet::Bytes& bytes) {
    sendto(m_udp, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_peer), m_peer_len);
  }

 private:
  static int Bound(int type, uint16_t* port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
  }

  int m_listen = -1, m_udp = -1, m_refusing = -1;
  FrameSocket m_conn;
  uint16_t m_port = 0, m_udp_port = 0, m_refusing_port = 0;
  sockaddr_storage m_peer{};
  socklen_t m_peer_len = 0;
};

}  // namespace orvtest
