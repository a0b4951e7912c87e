/*
 * Opens a TCP link to a game, has both ends prove themselves, then carries whole packets over it.
 * Connecting reads the token first, then tries each resolved address in turn, running the full
 * log-in on a socket before accepting it. One descriptor is the shared state: -1 means no link,
 * and the send and receive loops stop on it. Failures leave their reason in the error text, which
 * the log-in replaces with wording for the step that failed.
 */
#include "tools/debugger/session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "runtime/debug/debugger_token.h"
#include "runtime/net/kws_handshake.h"
#include "tools/debugger/protocol.h"

namespace orvdbg {

namespace {

// An answer larger than this is a fault of the other end.
constexpr uint32_t kMaxAnswer = 256u * 1024 * 1024;

uint32_t Word(const uint8_t* bytes, size_t at) {
  uint32_t word;
  std::memcpy(&word, bytes + at, 4);
  return word;
}

// A log-in packet: its command and 32 bytes (a nonce or a proof).
std::vector<uint8_t> LogInPacket(uint32_t command, const uint8_t* bytes) {
  std::vector<uint8_t> packet;
  // The same four header words a Request begins with. The size comes from the constant instead of
  // being counted, so it has to agree with the 16 header bytes and 32 payload bytes appended here.
  for (uint32_t word : {kMagic, 44u, uint32_t(kDebugLogInPacketSize), command}) {
    for (int i = 0; i < 4; i++) packet.push_back(uint8_t(word >> (8 * i)));
  }
  packet.insert(packet.end(), bytes, bytes + 32);
  return packet;
}

// Connects without waiting past the deadline: a game whose queue of
// connections another program keeps full never answers, and the debugger must
// say so in its time rather than wait on the system's retries. 0, or the
// reason's errno (ETIMEDOUT at the deadline).
int ConnectBefore(int fd, const sockaddr* address, socklen_t length, std::chrono::steady_clock::time_point deadline) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  int error = 0;
  if (::connect(fd, address, length) != 0) {
    error = errno;
    // An interrupted connect carries on in the background, so EINTR is waited out like EINPROGRESS
    // instead of calling connect again.
    while (error == EINPROGRESS || error == EINTR) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ETIMEDOUT;
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, int(left.count()));
      if (ready < 0 && errno != EINTR) return errno;
      // A time-out or a signal goes round again, where the time left is worked out afresh and ends
      // the loop once it is used up.
      if (ready <= 0) continue;
      socklen_t size = sizeof error;
      // Being writable only means that the attempt has ended; SO_ERROR tells how, with 0 for a
      // connection made.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
      break;
    }
  }
  if (error != 0) return error;
  // Blocking mode is put back because Send relies on it: its loop treats a send that would block
  // as a closed link. The failure paths skip this, as the caller closes the socket then.
  return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : errno;
}

}  // namespace

Session::~Session() { Close(); }

void Session::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool Session::Connect(const std::string& host, int port, int timeoutMs) {
  // Connecting again drops the earlier link, even if the new attempt fails.
  Close();
  // The game's per-run token, from the file it left for this user.
  std::string token;
  if (!DebugToken_Read(port, &token, &m_error)) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    m_error = "cannot resolve " + host;
    return false;
  }
  // Each address the name gives until one proves to be the game: another
  // program may listen on one of them.
  std::string error = "cannot connect to " + host + ":" + std::to_string(port);
  // Connecting has the log-in's time-out, for all the addresses together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    m_fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (m_fd < 0) continue;
    if (const int failed = ConnectBefore(m_fd, a->ai_addr, a->ai_addrlen, deadline); failed != 0) {
      Close();
      // A refusal moves on to the next address while time remains. Once the shared deadline has
      // passed, further addresses would have no time left, so the search ends.
      if (failed != ETIMEDOUT && std::chrono::steady_clock::now() < deadline) continue;
      error += " (no answer in " + std::to_string(timeoutMs) + " ms)";
      break;
    }
    if (LogIn(token, timeoutMs)) break;
    // The reason is kept aside because the next address's log-in clears m_error. If no address
    // succeeds, the caller sees the latest log-in failure in place of the general connection
    // message.
    error = m_error;
    Close();
  }
  ::freeaddrinfo(found);
  // Failed attempts all leave m_fd at -1, so an open descriptor here means that the log-in
  // succeeded.
  if (m_fd < 0) {
    m_error = error;
    return false;
  }
  return true;
}

bool Session::LogIn(const std::string& token, int timeoutMs) {
  m_error.clear();
  uint8_t greeting[kKwsGreetingSize];
  if (!ReceiveExactly(greeting, sizeof greeting, timeoutMs) || !KwsHandshake_CheckGreeting(greeting, kKwsGreetingSize)) {
    m_error = "the game did not greet as a debugger link";
    return false;
  }
  uint8_t proof[kKwsClientProofSize];
  KwsHandshake_WriteClientProof(proof);
  uint8_t answer[kKwsServerAnswerSize];
  if (!Send(std::vector<uint8_t>(proof, proof + sizeof proof)) || !ReceiveExactly(answer, sizeof answer, timeoutMs) ||
      !KwsHandshake_CheckServerAnswer(answer, kKwsServerAnswerSize)) {
    m_error = "the login was refused";
    return false;
  }
  DebugNonce mine{};
  if (!DebugToken_Nonce(&mine)) {
    m_error = "no random bytes for the log-in";
    return false;
  }
  if (!Send(LogInPacket(kDebugCmdLogIn, mine.data()))) return false;
  uint8_t reply[kDebugLogInAnswerSize];
  // The reply has a 12-byte header (magic, size, command, without the 44 that requests carry),
  // then the game's nonce, then its proof.
  if (!ReceiveExactly(reply, sizeof reply, timeoutMs) || Word(reply, 0) != kMagic ||
      Word(reply, 4) != uint32_t(kDebugLogInAnswerSize) || Word(reply, 8) != kDebugCmdLogIn) {
    m_error = "the game did not answer the log-in";
    return false;
  }
  DebugNonce game{};
  std::memcpy(game.data(), reply + 12, game.size());
  sockaddr_storage local{}, peer{};
  socklen_t localLength = sizeof local, peerLength = sizeof peer;
  // Both proofs cover the two socket addresses as well as the nonces, which ties them to this one
  // connection.
  if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
      ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    m_error = "the connection's ends cannot be named";
    return false;
  }
  const DebugEndpoint mineEnd = DebugToken_Endpoint(local), gameEnd = DebugToken_Endpoint(peer);
  const DebugProof expected = DebugToken_GameProof(token, mine, game, mineEnd, gameEnd);
  // This check must stay ahead of the last Send: the debugger's own proof goes out only after the
  // game's has matched.
  if (!DebugToken_SameProof(expected.data(), reply + 12 + kDebugNonceBytes)) {
    char address[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, address, sizeof address);
    } else if (peer.ss_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, address, sizeof address);
    }
    m_error = std::string("the program answering on ") + address +
              " did not prove that it is the game (it does not hold this user's token, or passes on another's "
              "connection): nothing more was sent to it";
    return false;
  }
  return Send(LogInPacket(kDebugCmdLogInProof, DebugToken_DebuggerProof(token, mine, game, mineEnd, gameEnd).data()));
}

bool Session::Send(const std::vector<uint8_t>& packet) {
  size_t sent = 0;
  while (m_fd >= 0 && sent < packet.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the debugger. A send may take only part of the packet, so the loop continues
    // from what was accepted.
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
  // One deadline covers the whole count, so bytes trickling in do not extend the wait.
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
    // Zero means that the other end closed in order, a negative value an error; both drop the
    // link, so later calls fail at once.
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
  // The size counts these 8 bytes too, so 20 means 12 more to read. It is checked before the
  // resize so that a damaged word cannot demand a huge allocation, and the link is closed because
  // the start of the next answer is no longer known.
  if (magic != kMagic || size < 8 || size > kMaxAnswer) {
    m_error = "a damaged answer";
    Close();
    return {};
  }
  answer.resize(size);
  // The body gets a time-out of its own, so one call may wait up to twice timeoutMs.
  if (size > 8 && !ReceiveExactly(answer.data() + 8, size - 8, timeoutMs)) return {};
  return answer;
}

}  // namespace orvdbg
