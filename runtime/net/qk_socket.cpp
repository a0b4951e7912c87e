/*
 * Wraps one system socket for stream and datagram use, together with the name resolution and
 * address text helpers around it. CreateDescriptor makes an IPv6 descriptor that also carries
 * IPv4, so Network_ResolveAddress gives IPv4 results a mapped IPv6 form and Network_AddressToText
 * turns them back into dotted text. A client goes through Connect, which either waits for the
 * outcome or leaves it to CheckConnected; its bytes then leave by Send and arrive by ReadStream.
 * The resolver's failure code and the last sender's text are file-wide, so a later call replaces
 * what an earlier one left.
 */
#include "runtime/net/qk_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/net/address_monitor.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/network_settings.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

int32_t g_network_connect_timeout = 50000;
bool g_network_async_connect = false;

namespace {

int s_lastError = 0;
// RecvFrom hands out a pointer to this area, so a sender's text lasts only until the next RecvFrom
// on whichever socket.
char s_senderText[256];

// Grows a byte block to at least `need` bytes, keeping its contents.
bool Grow(uint8_t** block, int32_t* size, int32_t need) {
  if (need <= *size) return true;
  // On failure realloc leaves the old block alone, so *block and *size still describe valid memory
  // and the caller may go on with the smaller buffer.
  void* grown = std::realloc(*block, size_t(need));
  if (grown == nullptr) return false;
  *block = static_cast<uint8_t*>(grown);
  *size = need;
  return true;
}

}  // namespace

qkSocket::qkSocket(int32_t kind, int32_t limit) : m_kind(kind), m_limit(limit) {}

qkSocket::qkSocket(int descriptor, int32_t kind, int32_t limit, bool makeBuffer)
    : m_descriptor(descriptor), m_kind(kind), m_limit(limit) {
  if (makeBuffer) AllocateBuffer(4096);
}

qkSocket::~qkSocket() {
  // The order matters: the client goes while the descriptor is still open, and Close comes after
  // the buffers because it needs only the queue and the descriptor. The joined multicast groups
  // need no explicit leave, since the system drops them with the socket.
  m_wsClient.reset();  // its stream uses this socket
  delete m_datagramBuffer;
  std::free(m_recvBuffer);
  std::free(m_copyBuffer);
  std::free(m_scratch);
  std::free(m_carry);
  std::free(m_wsProtocol);
  if (m_descriptor >= 0) Close();
  m_scopes.clear();
}

// Frees the old buffer first, so its contents are lost, unlike Grow. A refused allocation leaves
// size 0, which makes ReadStream grow a buffer from nothing.
bool qkSocket::AllocateBuffer(int32_t size) {
  std::free(m_recvBuffer);
  m_recvBuffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
  m_recvSize = m_recvBuffer != nullptr ? size : 0;
  return m_recvBuffer != nullptr;
}

bool qkSocket::GrowScratch(int32_t count) { return Grow(&m_scratch, &m_scratchSize, count); }
bool qkSocket::GrowCarry(int32_t count) { return Grow(&m_carry, &m_carryCapacity, count); }

int qkSocket::CreateDescriptor() {
  if (m_kind != 0 && m_kind != 1 && m_kind != 6 && m_kind != 7) return -1;
  // An adopted or earlier descriptor is kept and only has its options applied again.
  if (m_descriptor == -1) {
    m_descriptor = m_kind == 1 ? socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP) : socket(AF_INET6, SOCK_STREAM, 0);
    if (m_descriptor < 0) {
      m_descriptor = -1;
      g_Console->Output("Error: Can't create socket\n");
      return -1;
    }
  }
  int result = 0;
  if (m_kind != 1) {
    const int on = 1;
    result = setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (result != 0) return result;
    // With the debugger flag, linger is on with zero seconds: closing drops unsent bytes and
    // resets the connection at once. Otherwise linger is off and the system goes on delivering in
    // the background after close.
    const linger lingerOption{m_debugger ? 1 : 0, 0};
    result = setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
    if (result != 0) return result;
  }
  // IPv4 mapping must be on before the socket is bound or connected; without it the ::ffff:
  // addresses made by Network_ResolveAddress could not be reached.
  const int off = 0;
  result = setsockopt(m_descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  if (result != 0) return result;
  // No owner process is set, so the descriptor raises no signal.
  int async = 1;
  if (ioctl(m_descriptor, FIOASYNC, &async) != 0) g_Console->Output("Error: Can't put socket into ASYNC mode\n");
  // Applies the time-outs stored while there was no descriptor.
  return SetTimeouts(m_readTimeout, m_writeTimeout);
}

int qkSocket::Bind(const sockaddr* address, socklen_t length) {
  const int result = bind(m_descriptor, address, length);
  if (result != 0) g_Console->Output("Error: Socket %d Can't bind port %d -- %d\n", m_descriptor, result, errno);
  return result;
}

int qkSocket::Listen(int backlog) {
  const int result = listen(m_descriptor, backlog);
  if (result != 0) g_Console->Output("Error: Can't listen to socket\n");
  return result;
}

// Returns the bare descriptor, which the caller owns, or -1. The peer length is set again before
// each call because accept4 overwrites it with the size it wrote.
int qkSocket::Accept() {
  m_peerLength = sizeof m_peer;
  // A script server's clients never hold the game in a call; the debugger
  // link's answers go whole, as they always did.
  const int flags = SOCK_CLOEXEC | (m_debugger ? 0 : SOCK_NONBLOCK);
  const int client = accept4(m_descriptor, reinterpret_cast<sockaddr*>(&m_peer), &m_peerLength, flags);
  // The listener does not wait: nobody waiting is no failure.
  if (client < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
    g_Console->Output("Socket(%d): connection from client failed: %s\n", m_index, std::strerror(errno));
  return client;
}

int qkSocket::Recv(void* bytes, int32_t size, int flags) {
  return int(recv(m_descriptor, bytes, size_t(size), flags | m_recvFlags));
}

int qkSocket::Send(const void* bytes, int32_t count) {
  if (m_queueSends) return SendQueued(bytes, count);
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it the process
  // would get SIGPIPE, which ends it by default.
  return int(send(m_descriptor, bytes, size_t(count), MSG_NOSIGNAL | m_sendFlags));
}

// Answers 0 both when nothing waits and when the descriptor is missing or the query fails, so 0
// alone does not mean the peer has closed.
int32_t qkSocket::BytesAvailable() {
  int count = 0;
  if (m_descriptor < 0 || ioctl(m_descriptor, FIONREAD, &count) != 0) return 0;
  return count;
}

bool qkSocket::PeerClosed() { return Socket_PeerClosed(m_descriptor); }

bool Socket_PeerClosed(int descriptor) {
  if (descriptor < 0) return true;
  // The zero time-out makes this a look, not a wait. POLLRDHUP reports a peer that has shut its
  // sending side even while its last bytes are still unread.
  pollfd entry{descriptor, POLLIN | POLLRDHUP, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// If a peer sends 10 bytes and closes, Socket_PeerClosed is true at once, but this stays false
// until those 10 bytes are read, so the last data is not thrown away.
bool Socket_Gone(int descriptor) {
  int waiting = 0;
  return Socket_PeerClosed(descriptor) && (ioctl(descriptor, FIONREAD, &waiting) != 0 || waiting == 0);
}

int qkSocket::RecvFrom(void* bytes, int32_t size, int flags, const char** text, int32_t* port) {
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  const int got = int(recvfrom(m_descriptor, bytes, size_t(size), flags | m_recvFlags,
                               reinterpret_cast<sockaddr*>(&from), &length));
  s_senderText[0] = '\0';
  // On a failed receive the text is empty and *port keeps the value the caller put there.
  if (got >= 0) {
    Network_AddressToText(reinterpret_cast<const sockaddr*>(&from), s_senderText, sizeof s_senderText);
    if (from.ss_family == AF_INET6) *port = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
    if (from.ss_family == AF_INET) *port = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
  }
  *text = s_senderText;
  return got;
}

// May be called repeatedly. Waiting sends are dropped even when there is no descriptor, so they
// can't go out on a later connection. Setting -1 keeps a second close from hitting an unrelated
// descriptor that was given the same number.
void qkSocket::Close() {
  m_sendQueue.Clear();
  if (m_descriptor < 0) return;
  shutdown(m_descriptor, SHUT_RDWR);
  close(m_descriptor);
  m_descriptor = -1;
}

// Answers 0 when connected, or when the connect was started in async mode. Failures give the
// resolver's code for an unresolved host, -1 for a refused or failed connect, -5 for a time-out
// and -6 for a failed poll; after these last three the descriptor is closed.
int qkSocket::Connect(const char* host, int32_t port) {
  m_port = port;
  sockaddr_in6* address = Network_ResolveAddress(host);
  if (address == nullptr) return s_lastError;
  address->sin6_port = htons(uint16_t(port));
  inet_ntop(AF_INET6, &address->sin6_addr, m_address, sizeof m_address);
  g_Console->Output("Client address is %s\n", m_address);
  // Copied to the stack and freed here so that none of the exits below has to free it.
  const sockaddr_in6 target = *address;
  std::free(address);
  // A kind without a descriptor (or a socket() that failed) goes on with -1:
  // its connect fails as any other, with its line.
  if (m_descriptor == -1) CreateDescriptor();
  const int flags = fcntl(m_descriptor, F_GETFL, 0);
  // Non-blocking mode lets the connect start without waiting, so that the poll below can apply our
  // own time-out. EINPROGRESS is then the normal answer and not a failure.
  fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
  if (connect(m_descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
    g_Console->Output("Socket(%d): Connection to %s failed: %s\n", m_index, host, std::strerror(errno));
    Close();
    return -1;
  }
  // The descriptor stays non-blocking on this path; the saved flags are put back only after a
  // waited connect succeeds.
  if (g_network_async_connect) {
    m_connectPending = true;
    m_connectStart = Timing_GetMicroseconds();
    return 0;
  }
  pollfd entry{m_descriptor, POLLOUT, 0};
  const int ready = poll(&entry, 1, g_network_connect_timeout);
  if (ready > 0) {
    // A failed connect also ends the poll, so readiness proves nothing by itself; SO_ERROR tells
    // which outcome it was.
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) {
      fcntl(m_descriptor, F_SETFL, flags);
      return 0;
    }
    g_Console->Output("Socket(%d): Connection to %s failed: %s\n", m_index, host, std::strerror(error));
    Close();
    return -1;
  }
  if (ready < 0) {
    g_Console->Output("Socket error selecting %d\n", errno);
    Close();
    return -6;
  }
  g_Console->Output("Socket timeout connecting\n");
  Close();
  return -5;
}

// Answers 1 when connected, -1 when the connect failed and 0 while it is undecided or there is no
// descriptor. It neither closes the socket nor clears m_connectPending; both are left to the
// caller.
int qkSocket::CheckConnected() {
  pollfd entry{m_descriptor, POLLOUT, 0};
  if (m_descriptor < 0 || poll(&entry, 1, 0) <= 0) return 0;
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error == 0) return 1;
  g_Console->Output("Socket(%d): Connection failed: %s\n", m_index, std::strerror(error));
  return -1;
}

// Answers 0 when the whole datagram was handed over, -2 on a send error, -3 on a short send, or
// the resolver's code. The host is resolved on each call, so a name that needs a lookup can hold
// the caller up.
int qkSocket::SendTo(const char* host, int32_t port, const void* bytes, int32_t count) {
  sockaddr_in6* address = Network_ResolveAddress(host);
  if (address == nullptr) return s_lastError;
  address->sin6_port = htons(uint16_t(port));
  const ssize_t sent = sendto(m_descriptor, bytes, size_t(count), MSG_NOSIGNAL | m_sendFlags,
                              reinterpret_cast<const sockaddr*>(address), sizeof *address);
  std::free(address);
  if (sent < 0) {
    g_Console->Output("Error sending UDP packet: %s\n", std::strerror(errno));
    return -2;
  }
  return sent < count ? -3 : 0;
}

// Header and payload are put together in the scratch buffer because one sendto makes one datagram.
// A success counts the header too: 100 bytes framed answer 100 + kKwsHeaderSize.
int qkSocket::SendUdp(const char* host, int32_t port, const void* bytes, int32_t count, bool framed) {
  const int32_t header = framed ? kKwsHeaderSize : 0;
  // The limit is tested before the sum is formed, so count + header can't overflow.
  if (count < 0 || count > INT32_MAX - header || !GrowScratch(count + header)) return -2;
  if (framed) KwsHeader_Write(m_scratch, count);
  if (count > 0) std::memcpy(m_scratch + header, bytes, size_t(count));
  const int result = SendTo(host, port, m_scratch, count + header);
  return result < 0 ? result : count + header;
}

int qkSocket::Broadcast(int32_t port, const void* bytes, int32_t count) {
  // Each part's failure is printed and kept in the result; the IPv6 multicast
  // goes out whatever became of the IPv4 broadcast.
  int result = 0;
  // The option stays set on the descriptor, so it is asked for only until it succeeds once.
  if (!m_broadcastEnabled) {
    const int on = 1;
    if (setsockopt(m_descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      g_Console->Output("Error setting SO_BROADCAST option: %s\n", std::strerror(errno));
      result = -1;
    } else {
      m_broadcastEnabled = true;
    }
  }
  if (result == 0) {
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    target.sin6_port = htons(uint16_t(port));
    // The broadcast address is written in mapped form because an AF_INET6 socket takes only IPv6
    // addresses.
    inet_pton(AF_INET6, "::ffff:255.255.255.255", &target.sin6_addr);
    const ssize_t sent = sendto(m_descriptor, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target),
                                sizeof target);
    if (sent < 0) {
      g_Console->Output("Error sending broadcast message to 255.255.255.255:%d: %s\n", port, std::strerror(errno));
      result = -2;
    } else if (sent < count) {
      result = -3;
    }
  }
  if (!m_multicast) return result;
  // ff02::1 exists separately on each link, so one datagram goes out per scope, with the scope id
  // choosing the interface. A later failure replaces an earlier code, but a later success does not
  // clear it.
  for (uint32_t scope : Network_MulticastScopes()) {
    sockaddr_in6 group{};
    group.sin6_family = AF_INET6;
    group.sin6_port = htons(uint16_t(port));
    group.sin6_scope_id = scope;
    inet_pton(AF_INET6, "ff02::1", &group.sin6_addr);
    const ssize_t went = sendto(m_descriptor, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&group),
                                sizeof group);
    if (went < 0) {
      g_Console->Output("Error sending multicast message to [FF02::1%%%u]:%d: %s\n", scope, port, std::strerror(errno));
      result = -2;
    } else if (went < count) {
      result = -3;
    }
  }
  return result;
}

void qkSocket::SetMulticast(bool on) {
  m_multicast = on;
  // Turning it off passes an empty set, which makes UpdateMulticast leave whatever is joined. For
  // other kinds only the flag changes.
  if (m_kind == eSocketType_udp) UpdateMulticast(on ? Network_MulticastScopes() : std::set<uint32_t>());
}

// m_scopes holds the scopes joined so far, and only the differences reach the system. With {2, 3}
// joined and {3, 5} wanted, it leaves 2, keeps 3 and joins 5.
void qkSocket::UpdateMulticast(const std::set<uint32_t>& scopes) {
  ipv6_mreq request{};
  inet_pton(AF_INET6, "ff02::1", &request.ipv6mr_multiaddr);
  for (auto it = m_scopes.begin(); it != m_scopes.end();) {
    if (scopes.count(*it) != 0) {
      ++it;
      continue;
    }
    request.ipv6mr_interface = *it;
    if (setsockopt(m_descriptor, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &request, sizeof request) != 0) {
      g_Console->Output("[Socket %d] Failed to leave multicast group FF02::1%%%u: %s\n", m_index, *it,
                        std::strerror(errno));
    }
    // Removed even when leaving failed, as it may when the interface is gone; erase gives the
    // iterator to go on with.
    it = m_scopes.erase(it);
  }
  for (uint32_t scope : scopes) {
    if (m_scopes.count(scope) != 0) continue;
    request.ipv6mr_interface = scope;
    if (setsockopt(m_descriptor, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0) {
      // Recorded only on success, so a failed join is tried again at the next update.
      m_scopes.insert(scope);
    } else {
      g_Console->Output("[Socket %d] Failed to join multicast group FF02::1%%%u: %s\n", m_index, scope,
                        std::strerror(errno));
    }
  }
}

void qkSocket::UpdatePeerName() {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(m_descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
  // NI_NUMERICHOST avoids a reverse name lookup, which could block. When the peer can't be had,
  // the earlier address and port stay as they were.
  getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, m_address, sizeof m_address, nullptr, 0, NI_NUMERICHOST);
  if (peer.ss_family == AF_INET6) m_otherPort = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
  if (peer.ss_family == AF_INET) m_otherPort = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
}

// The time-outs are kept in seconds and applied as timevals, so a blocking
// send or receive on this socket gives up after them instead of never.
int qkSocket::SetTimeouts(int32_t read, int32_t write) {
  m_readTimeout = read;
  m_writeTimeout = write;
  if (m_descriptor < 0) return 0;
  // To the system a zero timeval means no time-out, so 0 or a negative number of seconds lets a
  // blocking call wait without end.
  const timeval readTime{read > 0 ? read : 0, 0};
  const timeval writeTime{write > 0 ? write : 0, 0};
  if (setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &readTime, sizeof readTime) != 0) return -1;
  return setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &writeTime, sizeof writeTime);
}

// Undoes the immediate reset that CreateDescriptor sets up for the debugger, so bytes already sent
// are still delivered after close.
int qkSocket::DisableLinger() {
  const linger lingerOption{0, 0};
  return setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
}

// Fills the buffer from its start, so the caller must have used the bytes of the previous call. An
// error ends the loop and still returns what was read before it.
int32_t qkSocket::ReadStream(int32_t count) {
  int32_t held = 0;
  for (int32_t waiting = BytesAvailable(); waiting > 0 && held < count; waiting = BytesAvailable()) {
    // Never more than count: what a peer sends beyond it waits in the system.
    const int32_t take = waiting < count - held ? waiting : count - held;
    if (held + take > m_recvSize) {
      // The extra 0x4000 bytes save growing again for each small arrival: 5000 bytes waiting for a
      // 4096-byte buffer make it 5000 + 16384 = 21384.
      if (!Grow(&m_recvBuffer, &m_recvSize, held + take + 0x4000)) break;
    }
    const int got = Recv(m_recvBuffer + held, take, MSG_DONTWAIT);
    if (got <= 0) break;
    held += got;
  }
  return held;
}

// The caller owns the result, releases it with std::free and fills in the port. The first IPv6
// result wins wherever it stands in the list; the first IPv4 one is used only when there is none.
sockaddr_in6* Network_ResolveAddress(const char* host) {
  if (host == nullptr) host = "";
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  addrinfo hints{};
  hints.ai_flags = AI_ADDRCONFIG;
  hints.ai_family = AF_UNSPEC;
  addrinfo* results = nullptr;
  int code = getaddrinfo(host, nullptr, &hints, &results);
  if (code != 0) {
    g_Console->Output("getaddrinfo(%s) - failed with error %d (%s)\n", host, code, gai_strerror(code));
    s_lastError = code;
    return nullptr;
  }
  const addrinfo* v4 = nullptr;
  for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
    if (r->ai_family == AF_INET6) {
      auto* out = static_cast<sockaddr_in6*>(std::calloc(1, sizeof(sockaddr_in6)));
      if (out != nullptr) std::memcpy(out, r->ai_addr, sizeof(sockaddr_in6));
      freeaddrinfo(results);
      return out;
    }
    if (r->ai_family == AF_INET && v4 == nullptr) v4 = r;
  }
  if (v4 == nullptr) {
    freeaddrinfo(results);
    s_lastError = EAI_FAMILY;
    return nullptr;
  }
  const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(v4->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(results);
  char mapped[64];
  std::snprintf(mapped, sizeof mapped, "0000:0000:0000:0000:0000:FFFF:%04x:%04x", a >> 16, a & 0xFFFF);
  // The mapped text is already numeric, so this second call only parses it and does no lookup.
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_INET6;
  code = getaddrinfo(mapped, nullptr, &hints, &results);
  if (code != 0) {
    g_Console->Output("getaddrinfo(%s) - failed with error %d (%s)\n", host, code, gai_strerror(code));
    s_lastError = code;
    return nullptr;
  }
  auto* out = static_cast<sockaddr_in6*>(std::calloc(1, sizeof(sockaddr_in6)));
  if (out != nullptr) std::memcpy(out, results->ai_addr, sizeof(sockaddr_in6));
  freeaddrinfo(results);
  return out;
}

// The caller frees the text with std::free. An address that can't be written as text gives an
// empty string, not null.
char* Network_ResolveToText(const char* host) {
  sockaddr_in6* address = Network_ResolveAddress(host);
  if (address == nullptr) return nullptr;
  char* text = static_cast<char*>(std::calloc(1, 64));
  if (text != nullptr && !Network_AddressToText(reinterpret_cast<sockaddr*>(address), text, 64)) text[0] = '\0';
  std::free(address);
  return text;
}

bool Network_AddressToText(const sockaddr* address, char* text, size_t size) {
  if (size == 0) return false;
  text[0] = '\0';
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const uint8_t* b = v6->sin6_addr.s6_addr;
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // Mapped addresses lose their prefix, so an IPv4 peer has the same name whichever family it
    // was reported in.
    if (std::memcmp(b, kMapped, 12) == 0) {
      std::snprintf(text, size, "%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
      return true;
    }
    if (inet_ntop(AF_INET6, &v6->sin6_addr, text, socklen_t(size)) == nullptr) return false;
    // Tests the top ten bits for fe80::/10. Such an address is only unique on its link, so the
    // scope is added: fe80::1 on interface 3 becomes fe80::1%3.
    if (((b[0] << 8 | b[1]) & 0xFFC0) == 0xFE80) {
      const size_t used = std::strlen(text);
      std::snprintf(text + used, size - used, "%%%u", v6->sin6_scope_id);
    }
    return true;
  }
  if (address->sa_family == AF_INET) {
    return inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, socklen_t(size)) !=
           nullptr;
  }
  return false;
}

int Network_LastError() { return s_lastError; }

// Reports connected whatever the argument is.
int32_t Network_GetStatus(int32_t) { return kNetworkStatusConnected; }

void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int32_t count) {
  for (int32_t row = 0; row < count; row += 16) {
    // A full row needs 12 characters of offset, 48 of hex, a tab and 32 of text, 93 in all, so it
    // fits in 128.
    char line[128];
    int used = std::snprintf(line, sizeof line, "%08x :: ", unsigned(row));
    const int32_t n = count - row < 16 ? count - row : 16;
    for (int32_t i = 0; i < n; ++i) used += std::snprintf(line + used, sizeof line - size_t(used), " %02x", bytes[row + i]);
    used += std::snprintf(line + used, sizeof line - size_t(used), "\t");
    for (int32_t i = 0; i < n; ++i) {
      const int c = bytes[row + i];
      // Only letters and digits are shown as themselves; spaces and punctuation become dots too.
      used += std::snprintf(line + used, sizeof line - size_t(used), " %c", std::isalnum(c) ? c : '.');
    }
    console->Output("%s\n", line);
  }
}
