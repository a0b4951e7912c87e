// A bare connection to the server for tests that must send what no well-behaved
// client would: raw frames and bytes, read back frame by frame.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"
#include "support/frame_socket.h"

namespace orvtest {

class RawPeer {
 public:
  ~RawPeer() {
    if (m_fd >= 0) close(m_fd);
  }

  // receive_buffer: a small kernel buffer makes a peer that stops reading stall soon.
  // source: the loopback address (host order) it connects from; 0 leaves it to the system.
  bool Connect(int port, int receive_buffer = 0, uint32_t source = 0) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (source != 0) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(source);
      if (bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return false;
    }
    m_conn.Reset(m_fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }

  void Write(const quelnet::Bytes& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t r = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (r <= 0) return;
      at += size_t(r);
    }
  }
  void SendFrame(quelnet::FrameType type, const quelnet::Bytes& payload) {
    quelnet::Bytes f;
    quelnet::AppendFrame(f, type, payload.data(), payload.size());
    Write(f);
  }
  void SendMessage(uint8_t id, std::initializer_list<quelnet::Value> values) {
    quelnet::Bytes m;
    quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, id, values, m);
    SendFrame(quelnet::FrameType::Reliable, m);
  }

  // Reads frames until a reliable message with this id comes (true) or the stream
  // ends or the time runs out (false).
  bool WaitFor(uint8_t id, quelnet::Message* out, int timeout_ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    quelnet::FrameType type;
    quelnet::Bytes payload;
    for (;;) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (!m_conn.Next(&type, &payload, left)) return false;
      if (type == quelnet::FrameType::Reliable && payload.size() >= 2 && payload[1] == id) {
        quelnet::Decode(quelnet::Direction::ToClient, quelnet::Channel::Reliable, payload.data(), payload.size(), out);
        return true;
      }
    }
  }

  FrameSocket& frames() { return m_conn; }

  void SendPing(uint64_t nonce) {
    quelnet::Bytes f;
    quelnet::AppendPing(f, quelnet::FrameType::Ping, nonce);
    Write(f);
  }

  // Reads (and answers nothing) until the server ends the connection; true when it
  // did within the time. `reason` gets the reason of its close frame (0: none came).
  // `tick` runs about every 100 ms meanwhile, for a peer that keeps sending.
  bool WaitForEnd(uint32_t* reason, int timeout_ms, const std::function<void()>& tick = {}) {
    *reason = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    quelnet::FrameType type;
    quelnet::Bytes payload;
    while (std::chrono::steady_clock::now() < until) {
      if (tick) tick();
      auto next_tick = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (std::chrono::steady_clock::now() < next_tick) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - std::chrono::steady_clock::now()).count());
        if (m_conn.Next(&type, &payload, std::max(left, 0))) {
          if (type == quelnet::FrameType::Close && payload.size() == quelnet::kClosePayload) *reason = quelnet::GetU32(payload.data());
        } else if (m_conn.ended()) {
          return true;
        }
      }
    }
    return false;
  }

  // Identity and lobby entry; the player's id, or 0.
  uint16_t JoinLobby(const std::string& nickname) {
    quelnet::Message m;
    if (!WaitFor(quelnet::msg::kIdentityRequest, &m)) return 0;
    SendMessage(quelnet::msg::kIdentity, {quelnet::kGameProtocol, -1, nickname, "mod-raw", 0, -1, uint64_t(0), uint64_t(0)});
    if (!WaitFor(quelnet::msg::kAdmission, &m) || m.fields[0].value.i == 0) return 0;
    uint16_t nid = uint16_t(m.fields[1].value.i);
    SendMessage(quelnet::msg::kReturnToLobby, {});
    return WaitFor(quelnet::msg::kLobbyEntered, &m) ? nid : 0;
  }

 private:
  int m_fd = -1;
  FrameSocket m_conn;
};

}  // namespace orvtest
