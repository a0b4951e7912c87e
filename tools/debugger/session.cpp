#include "tools/debugger/session.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "runtime/debug/debugger_token.h"
#include "runtime/net/kws_handshake.h"
#include "tools/debugger/protocol.h"

namespace orvdbg {

namespace {

// An answer larger than this is a fault of the other end.
constexpr uint32_t kMaxAnswer = 256u * 1024 * 1024;

}  // namespace

Session::~Session() { Close(); }

void Session::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool Session::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    m_error = "cannot resolve " + host;
    return false;
  }
  for (addrinfo* a = found; a != nullptr && m_fd < 0; a = a->ai_next) {
    m_fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (m_fd >= 0 && ::connect(m_fd, a->ai_addr, a->ai_addrlen) != 0) Close();
  }
  ::freeaddrinfo(found);
  if (m_fd < 0) {
    m_error = "cannot connect to " + host + ":" + std::to_string(port);
    return false;
  }
  uint8_t greeting[kKwsGreetingSize];
  if (!ReceiveExactly(greeting, sizeof greeting, timeoutMs) || !KwsHandshake_CheckGreeting(greeting, kKwsGreetingSize)) {
    m_error = "the game did not greet as a debugger link";
    Close();
    return false;
  }
  uint8_t proof[kKwsClientProofSize];
  KwsHandshake_WriteClientProof(proof);
  uint8_t answer[kKwsServerAnswerSize];
  if (!Send(std::vector<uint8_t>(proof, proof + sizeof proof)) || !ReceiveExactly(answer, sizeof answer, timeoutMs) ||
      !KwsHandshake_CheckServerAnswer(answer, kKwsServerAnswerSize)) {
    m_error = "the login was refused";
    Close();
    return false;
  }
  // The game's per-run token, from the file it left for this user.
  std::string token;
  if (!DebugToken_Read(port, &token, &m_error)) {
    Close();
    return false;
  }
  std::vector<uint8_t> logIn;
  for (uint32_t word : {kMagic, 44u, uint32_t(16 + token.size()), kDebugCmdLogIn}) {
    for (int i = 0; i < 4; i++) logIn.push_back(uint8_t(word >> (8 * i)));
  }
  logIn.insert(logIn.end(), token.begin(), token.end());
  return Send(logIn);
}

bool Session::Send(const std::vector<uint8_t>& packet) {
  size_t sent = 0;
  while (m_fd >= 0 && sent < packet.size()) {
    const ssize_t n = ::send(m_fd, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      m_error = "the game closed the link";
      return false;
    }
    sent += size_t(n);
  }
  return m_fd >= 0;
}

bool Session::ReceiveExactly(uint8_t* out, size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  while (m_fd >= 0 && got < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      m_error = "no answer in time";
      return false;
    }
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) continue;
    const ssize_t n = ::recv(m_fd, out + got, count - got, 0);
    if (n <= 0) {
      m_error = "the game closed the link";
      Close();
      return false;
    }
    got += size_t(n);
  }
  return got == count;
}

std::vector<uint8_t> Session::Answer(int timeoutMs) {
  std::vector<uint8_t> answer(8);
  if (!ReceiveExactly(answer.data(), 8, timeoutMs)) return {};
  uint32_t magic, size;
  std::memcpy(&magic, answer.data(), 4);
  std::memcpy(&size, answer.data() + 4, 4);
  if (magic != kMagic || size < 8 || size > kMaxAnswer) {
    m_error = "a damaged answer";
    Close();
    return {};
  }
  answer.resize(size);
  if (size > 8 && !ReceiveExactly(answer.data() + 8, size - 8, timeoutMs)) return {};
  return answer;
}

}  // namespace orvdbg
