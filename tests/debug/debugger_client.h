// The debugger program's side of the link in tests: a plain socket that logs
// in and sends packets, read back while the link is ticked.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/debug/dbg_server.h"
#include "runtime/debug/debugger_feed.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/debugger_token.h"
#include "debugger_reader.h"
#include "support/free_port.h"
#include "runtime/net/kws_handshake.h"

namespace {

int FreePort() { return testsupport::FreeLoopbackPort(); }

bool TickUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Debug_Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The debugger program's side: a plain socket speaking the login and packets.
class DebuggerClient {
 public:
  // Connected when the system completes the connection within connectMs (a
  // link whose queue is full never does).
  explicit DebuggerClient(int port, int connectMs = 5000) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      m_connected = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{m_fd, POLLOUT, 0};
      int error = -1;
      socklen_t size = sizeof error;
      m_connected = poll(&p, 1, connectMs) == 1 && getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                    error == 0;
    }
    const int flags = fcntl(m_fd, F_GETFL, 0);
    fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  ~DebuggerClient() { Close(); }
  bool connected() const { return m_connected; }
  int fd() const { return m_fd; }
  // Reads the greeting (the link is ticked meanwhile), answers it and proves
  // that it holds the link's token.
  bool Login(bool tick = true) { return Handshake(tick) && Prove(DebugToken_Current(), tick); }
  bool Handshake(bool tick = true) {
    std::string greeting = Receive(kKwsGreetingSize, tick);
    if (greeting != std::string(kKwsGreeting, kKwsGreetingSize)) return false;
    uint8_t proof[kKwsClientProofSize];
    KwsHandshake_WriteClientProof(proof);
    send(m_fd, proof, sizeof proof, MSG_NOSIGNAL);
    return Receive(kKwsServerAnswerSize, tick).size() == size_t(kKwsServerAnswerSize);
  }
  // Sends a nonce, checks the game's proof (unless told not to) and answers
  // with its own under `token`; false when the game's proof does not check
  // (its own is not sent then) or no answer came.
  bool Prove(const std::string& token, bool tick = true, bool checkTheGame = true) {
    DebugNonce mine{};
    DebugToken_Nonce(&mine);
    SendLogIn(kDebugCmdLogIn, mine.data());
    const std::string answer = Receive(size_t(kDebugLogInAnswerSize), tick);
    if (answer.size() != size_t(kDebugLogInAnswerSize)) return false;
    uint32_t words[3];
    std::memcpy(words, answer.data(), sizeof words);
    if (words[0] != 0xBE11C0DEu || words[1] != uint32_t(kDebugLogInAnswerSize) || words[2] != kDebugCmdLogIn) return false;
    DebugNonce game{};
    std::memcpy(game.data(), answer.data() + 12, game.size());
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    const DebugEndpoint mineEnd = DebugToken_Endpoint(local), gameEnd = DebugToken_Endpoint(peer);
    const DebugProof expected = DebugToken_GameProof(token, mine, game, mineEnd, gameEnd);
    const auto* theirs = reinterpret_cast<const uint8_t*>(answer.data()) + 12 + kDebugNonceBytes;
    if (checkTheGame && !DebugToken_SameProof(expected.data(), theirs)) return false;
    SendLogIn(kDebugCmdLogInProof, DebugToken_DebuggerProof(token, mine, game, mineEnd, gameEnd).data());
    return true;
  }
  // A log-in packet: its command and 32 bytes.
  void SendLogIn(uint32_t command, const uint8_t* bytes) {
    Args packet;
    packet.U32(0xBE11C0DE).U32(44).U32(uint32_t(kDebugLogInPacketSize)).U32(command);
    packet.Raw(bytes, 32);
    send(m_fd, packet.bytes.data(), packet.bytes.size(), MSG_NOSIGNAL);
  }
  // A packet with the given argument words after the command.
  void Packet(uint32_t command, const std::vector<uint32_t>& arguments) {
    std::vector<uint32_t> words = {0xBE11C0DE, 44, 0, command};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words[2] = uint32_t(words.size() * 4);
    send(m_fd, words.data(), words.size() * 4, MSG_NOSIGNAL);
  }
  void Send(uint32_t command, const Args& arguments) {
    Args packet;
    packet.U32(0xBE11C0DE).U32(44).U32(uint32_t(16 + arguments.bytes.size())).U32(command);
    packet.Raw(arguments.bytes.data(), arguments.bytes.size());
    send(m_fd, packet.bytes.data(), packet.bytes.size(), MSG_NOSIGNAL);
  }
  // One whole answer: its header names its size.
  std::string Answer() {
    std::string head = Receive(8, true);
    if (head.size() < 8) return head;
    uint32_t size = 0;
    std::memcpy(&size, head.data() + 4, 4);
    if (size <= 8) return head;
    return head + Receive(size - 8, true);
  }
  void Command(uint32_t command, int32_t argument = -1) {
    uint32_t words[5] = {0xBE11C0DE, 44, 16, command, 0};
    size_t size = 16;
    if (argument >= 0) {
      words[4] = uint32_t(argument);
      size = 20;
    }
    words[2] = uint32_t(size);
    send(m_fd, words, size, MSG_NOSIGNAL);
  }
  std::string Receive(size_t count, bool tick) {
    std::string out;
    auto readSome = [&] {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      char buffer[256];
      const ssize_t got = recv(m_fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (got <= 0) return true;
      out.append(buffer, size_t(got));
      return out.size() >= count;
    };
    if (tick) {
      TickUntil(readSome);
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!readSome() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
  }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
  bool m_connected = false;
};

}  // namespace
