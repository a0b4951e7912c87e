/*
 * Opens and binds the datagram socket and moves bytes between it and the back end's callbacks.
 * Udp::Init creates the UdpSocket and enters the Udp in the poll list; from then on OnLoopPoll
 * reads until nothing waits and calls back on the spot, with a buffer that lives only for that
 * poll, so a callback must copy what it wants to keep. Sending goes straight through and reports
 * no failure to the caller. A socket that could not be opened stays at -1 with port 0.
 */
#include "runtime/rollback/lib/network/udp.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/rollback/lib/network/udp_msg.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

// Only the port is converted: the address is stored as it comes and must already be in network
// order. Port 7000 (0x1B58) is stored as the bytes 1B 58.
sockaddr_in MakeSockAddr(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

UdpSocket::UdpSocket(uint16_t port) {
  _socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (_socket < 0) {
    RollbackLog("UDP could not bind to port %d.\n", port);
    _socket = -1;
    return;
  }
  // A named port may be bound again at once; a port the system picks (0) is
  // bound without the option, since with it the system may hand out a port
  // another socket with the option holds, and one of the two then never hears
  // its datagrams.
  int on = 1;
  if (port != 0) setsockopt(_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  linger noLinger{};
  setsockopt(_socket, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
  int nonBlocking = 1;
  // Without this the last recvfrom of a drain would wait for a datagram instead of ending the loop
  // with EAGAIN.
  ioctl(_socket, FIONBIO, &nonBlocking);
  sockaddr_in any = MakeSockAddr(htonl(INADDR_ANY), port);
  if (bind(_socket, reinterpret_cast<sockaddr*>(&any), sizeof any) == -1) {
    close(_socket);
    _socket = -1;
    RollbackLog("UDP could not bind to port %d.\n", port);
    return;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // Asks for the port really bound, since a request for port 0 leaves the choice to the system.
  if (getsockname(_socket, reinterpret_cast<sockaddr*>(&bound), &length) == -1) {
    close(_socket);
    _socket = -1;
    RollbackLog("UDP failed to get sockname\n");
    return;
  }
  _port = ntohs(bound.sin_port);
  RollbackLog("UDP bound to port %d.\n", _port);
}

UdpSocket::~UdpSocket() {
  if (_socket != -1) close(_socket);
}

void UdpSocket::SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength) {
  const ssize_t sent = sendto(_socket, bytes, static_cast<size_t>(length), flags | MSG_NOSIGNAL, to, toLength);
  if (sent == -1) {
    const int error = errno;
    errno = 0;
    RollbackLog("unknown error in sendto (erro: %d  wsaerr: %d).\n", -1, error);
  }
  const auto* dest = reinterpret_cast<const sockaddr_in*>(to);
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &dest->sin_addr, text, sizeof text);
  RollbackLog("sent packet length %d to %s:%d (ret:%d).\n", length, text, ntohs(dest->sin_port),
              static_cast<int>(sent));
}

int32_t UdpSocket::RecvFrom(uint8_t* buffer, sockaddr_in* from, int32_t capacity) {
  socklen_t length = sizeof *from;
  const ssize_t read = recvfrom(_socket, buffer, static_cast<size_t>(capacity), 0, reinterpret_cast<sockaddr*>(from),
                                &length);
  if (read == -1) {
    const int error = errno;
    errno = 0;
    // EAGAIN only says that nothing waits, which is how a normal drain ends, so it is not logged.
    if (error != EAGAIN) RollbackLog("recvfrom WSAGetLastError returned %d (%x).\n", error, error);
    return -1;
  }
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &from->sin_addr, text, sizeof text);
  RollbackLog("recvfrom returned (len:%d  from:%s:%d).\n", static_cast<int>(read), text, ntohs(from->sin_port));
  return static_cast<int32_t>(read);
}

void Udp::Init(uint16_t port, PollSinks* sinks, Callbacks* callbacks) {
  _socket = std::make_unique<UdpSocket>(port);
  _callbacks = callbacks;
  sinks->Append(this);
}

void Udp::SendTo(const uint8_t* bytes, int32_t length, int flags, const sockaddr* to, socklen_t toLength) {
  // Counts the attempt: the totals also rise when the send fails or there is no socket.
  _packets_sent++;
  _bytes_sent += length;
  if (_socket != nullptr) _socket->SendTo(bytes, length, flags, to, toLength);
}

uint16_t Udp::BoundPort() const {
  // A backend given to SetBackend that is not a UdpSocket has no port to tell and yields 0.
  const auto* socket = dynamic_cast<const UdpSocket*>(_socket.get());
  return socket != nullptr ? socket->BoundPort() : 0;
}

bool Udp::OnLoopPoll() {
  if (_socket == nullptr) return true;
  uint8_t buffer[kReceiveBufferBytes];
  sockaddr_in from{};
  // An empty datagram gives n = 0 and keeps the loop going. Any -1 ends it, so after a read error
  // the rest waits for the next poll.
  for (int32_t n = _socket->RecvFrom(buffer, &from, sizeof buffer); n >= 0;
       n = _socket->RecvFrom(buffer, &from, sizeof buffer)) {
    _packets_received++;
    _bytes_received += n;
    if (_callbacks == nullptr) continue;
    if (UdpRelayMsg_HasMarker(buffer, n)) {
      UdpRelayMsg msg;
      UdpRelayMsg_Read(buffer, n, &msg);
      _callbacks->OnRelayMsg(from, msg, n);
    } else if (n >= kUdpHeaderBytes) {
      // Nothing shorter than a peer header is a datagram anybody could read.
      _callbacks->OnMsg(from, buffer, n);
    }
  }
  return true;
}

}  // namespace Rollback
