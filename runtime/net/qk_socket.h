// The engine's one socket object: script sockets, a server's listening socket
// and every client a server accepts. Descriptors are IPv6 with IPv4 mapping on,
// so IPv4 peers appear as ::ffff:a.b.c.d. Failures are printed on the engine
// console and answered as negative numbers; nothing here raises a script error.
// Main thread only, under "SocketMutex" when reached through the socket table.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "runtime/net/send_queue.h"
#include "runtime/platform/network_status.h"

class IBuffer;
class qkServer;
class tagIConsole;
class RawWebSocketClient;
struct WebSocketURL;

enum SocketKind : int32_t {
  eSocketType_tcp = 0,
  eSocketType_udp = 1,
  eSocketType_bluetooth = 2,
  eSocketType_ws = 6,
  eSocketType_wss = 7,
};

// Kinds 3 is classed with the streams and 4, 5 with the datagrams, though
// neither ever gets a descriptor.
inline bool SocketKind_IsStream(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }
inline bool SocketKind_IsDatagram(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }

enum SocketClientState : int32_t {
  kClientNone = 0,
  kClientAwaitingAnswer = 1,
  kClientConnected = 2,
  kClientFreed = 3,
  kClientAwaitingUpgrade = 4,
};

constexpr int32_t kSocketLimitScript = 0x4000000;  // sockets made by the builtins
constexpr int32_t kSocketLimitServer = 0x400000;   // listening sockets and accepted clients
constexpr int32_t kSocketLimitLink = 0x7FFFFFFF;
// A stream is read and unpacked a piece at a time, so what it holds before a
// message is whole is one piece and the message so far (within its limit):
// bytes of a message beyond the limit are skipped as they come. One service
// of a socket reads at most kStreamReadPerService; the rest waits for the
// next step.
constexpr int32_t kStreamReadPiece = 0x40000;
constexpr int32_t kStreamReadPerService = 0x400000;
// A send from a script never waits for its peer: what the system does not take
// at once waits in the socket's send queue. A send finding this much waiting
// already is refused (-1); a peer that takes nothing of what waits for the
// socket's write time-out (seconds; kSendStallSecondsDefault when it has none)
// is let go.
constexpr int32_t kSendQueueLimit = 0x400000;
constexpr int32_t kSendStallSecondsDefault = 120;

class qkSocket {
 public:
  qkSocket(int32_t kind, int32_t limit);
  // Adopts an accepted descriptor; a 4096-byte receive buffer when asked.
  qkSocket(int descriptor, int32_t kind, int32_t limit, bool makeBuffer);
  ~qkSocket();
  qkSocket(const qkSocket&) = delete;
  qkSocket& operator=(const qkSocket&) = delete;

  bool AllocateBuffer(int32_t size);
  int CreateDescriptor();
  int Bind(const sockaddr* address, socklen_t length);
  int Listen(int backlog);
  int Accept();
  int Recv(void* bytes, int32_t size, int flags);
  // All or nothing: count, or -1 (a failed socket, or a full send queue).
  int Send(const void* bytes, int32_t count);
  // Sends what waits as far as the peer takes it; false when the socket failed.
  bool FlushSendQueue();
  // Something waits and the peer has taken none of it for the stall time.
  bool SendStalled(int64_t nowMicroseconds) const;
  int32_t SendStallSeconds() const;
  int32_t BytesAvailable();
  // The peer has closed its side (nothing more will arrive after what waits).
  bool PeerClosed();
  // The sender's text goes to a shared 256-byte area (*text), its port to *port.
  int RecvFrom(void* bytes, int32_t size, int flags, const char** text, int32_t* port);
  void Close();
  int Connect(const char* host, int32_t port);
  int CheckConnected();
  int SendTo(const char* host, int32_t port, const void* bytes, int32_t count);
  int SendUdp(const char* host, int32_t port, const void* bytes, int32_t count, bool framed);
  int SendPacket(const void* bytes, int32_t count);
  int Broadcast(int32_t port, const void* bytes, int32_t count);
  // Multicast on joins FF02::1 on every scope of the set (UDP sockets); off leaves them all.
  void SetMulticast(bool on);
  // Leaves the joined scopes not in the set and joins the ones not yet joined.
  void UpdateMulticast(const std::set<uint32_t>& scopes);
  void UpdatePeerName();
  int SetTimeouts(int32_t read, int32_t write);
  int DisableLinger();
  // Reads what is waiting into the receive buffer, at most count bytes; the
  // bytes now held.
  int32_t ReadStream(int32_t count);
  // One received message as a data event.
  void PostData(int32_t count, const uint8_t* bytes, const int32_t* messageType);
  // Send on a socket whose sends go through the send queue.
  int SendQueued(const void* bytes, int32_t count);
  // Grows the send scratch buffer to hold count bytes; false when memory is refused.
  bool GrowScratch(int32_t count);
  // Keeps count bytes at the start of the framing carry buffer; false when memory is refused.
  bool GrowCarry(int32_t count);

  int m_descriptor = -1;
  int32_t m_kind = 0;
  int m_sendFlags = 0;
  int m_recvFlags = 0;
  socklen_t m_peerLength = 0;
  sockaddr_storage m_peer{};
  int32_t m_state = kClientNone;
  bool m_debugger = false;
  // A debugger client the link has let in (its log-in checked).
  bool m_debuggerAdmitted = false;
  // When a debugger client last took a whole step of its log-in (its
  // handshake answer, a log-in packet), or was let in, in microseconds.
  int64_t m_lastStep = 0;
  // Sends go through the send queue (script sockets and a script server's
  // clients); the engine's own links send as they always did.
  bool m_queueSends = false;
  SendQueue m_sendQueue;
  int64_t m_sendProgress = 0;      // when the peer last took some of what waits
  bool m_sendRefusedSaid = false;  // the console was told of a refusal since the queue last emptied
  bool m_connectPending = false;
  bool m_upgradePending = false;
  bool m_handshakeWanted = false;
  bool m_handshakeWanted2 = false;
  bool m_handshakePending = false;
  bool m_reliableUdp = false;
  bool m_raw = false;
  bool m_multicast = false;
  bool m_broadcastEnabled = false;
  int32_t m_handshakeStep = 0;
  int64_t m_handshakeStart = 0;
  int64_t m_connectStart = 0;
  IBuffer* m_datagramBuffer = nullptr;
  uint8_t* m_recvBuffer = nullptr;
  int32_t m_recvSize = 0;
  uint8_t* m_copyBuffer = nullptr;
  int32_t m_copySize = 0;
  uint8_t* m_scratch = nullptr;
  int32_t m_scratchSize = 0;
  uint8_t* m_carry = nullptr;
  int32_t m_carryHeld = 0;
  int32_t m_carryCapacity = 0;
  int32_t m_discard = 0;
  int32_t m_index = -1;
  char m_address[64] = {};
  int32_t m_port = 0;
  int32_t m_otherPort = 0;
  int32_t m_readTimeout = 120;
  int32_t m_writeTimeout = 120;
  char* m_wsProtocol = nullptr;
  int32_t m_limit = 0;
  qkServer* m_owner = nullptr;
  std::set<uint32_t> m_scopes;
  // WebSocket reader of a server's client: an incomplete frame kept for the
  // next read (storage and bytes held), bytes of a refused frame still to
  // skip, the message being assembled from fragments and its text flag.
  std::vector<uint8_t> m_wsCarry;
  int32_t m_wsCarryHeld = 0;
  int64_t m_wsDiscard = 0;
  std::vector<uint8_t> m_wsFragment;
  int32_t m_wsFragmentLength = 0;
  bool m_wsText = false;
  bool m_wsDroppingMessage = false;  // the rest of an oversized fragmented message
  // Kinds 6 and 7 as clients: the address connected to and the client over it.
  std::unique_ptr<WebSocketURL> m_wsUrl;
  std::unique_ptr<RawWebSocketClient> m_wsClient;
};

// Whether the peer of the descriptor has closed its side (or it failed); gone
// when besides nothing is left to read.
bool Socket_PeerClosed(int descriptor);
bool Socket_Gone(int descriptor);

// A new socket address for the host (localhost is 127.0.0.1), IPv4 results
// mapped into IPv6; null when it does not resolve (the code kept as the last error).
sockaddr_in6* Network_ResolveAddress(const char* host);
// A new 64-byte numeric text of the host, or null.
char* Network_ResolveToText(const char* host);
// IPv4-mapped addresses as dotted text, other IPv6 by inet_ntop (link-local with
// its scope); false for other families.
bool Network_AddressToText(const sockaddr* address, char* text, size_t size);
// The resolver's last failure code (0 when none).
int Network_LastError();
// 16 bytes a line to the console: offset, hex bytes, a tab and the printable bytes.
void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int32_t count);

// Connect time-out in milliseconds (network_set_config option 0).
extern int32_t g_network_connect_timeout;
// Connects return at once and finish in the per-step poll (option 1).
extern bool g_network_async_connect;
