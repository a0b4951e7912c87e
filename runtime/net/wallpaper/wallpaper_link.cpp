/*
 * Keeps one TCP connection to the companion alive and moves packets over it from a hook at the end
 * of each step. The connection passes through three states: no socket, a socket still connecting
 * or unchecked, and a verified one; packets are sent and read only in the last. The check compares
 * the peer's address and then looks up the owner of its socket in the kernel's tables. Drop leads
 * back to the first state from anywhere, and the ping tick in Process starts the next attempt.
 */
#include "runtime/net/wallpaper/wallpaper_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "runtime/net/address_monitor.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/run/step.h"

namespace {

std::unique_ptr<NetworkManager> s_manager;
// Stays set when the link is dropped or stopped, so reconnecting does not start the monitor again.
bool s_addressMonitorStarted = false;

bool IsLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family != AF_INET6) return false;
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
  if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
}

int32_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
}

// A file that cannot be opened gives an empty text, in which the owner search then finds nothing.
std::string ReadWhole(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// ---- The companion check ------------------------------------------------------------------

int64_t LiveWallpaper_SocketOwner(const std::string& table, int32_t localPort, int32_t remotePort) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    long long uid = -1;
    // The uid is the eighth column; a row that is too short or has no number there is skipped.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    const size_t lc = local.rfind(':'), rc = remote.rfind(':');
    if (lc == std::string::npos || rc == std::string::npos) continue;
    // The table writes ports in hexadecimal after the last colon: "0100007F:9527" has port 0x9527,
    // which is 38183.
    const long lport = std::strtol(local.c_str() + lc + 1, nullptr, 16);
    const long rport = std::strtol(remote.c_str() + rc + 1, nullptr, 16);
    if (lport == localPort && rport == remotePort) return uid;
  }
  return -1;
}

bool LiveWallpaper_PeerIsCompanion(int descriptor, std::string* why) {
  sockaddr_storage peer{}, self{};
  socklen_t peerLength = sizeof peer, selfLength = sizeof self;
  if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      getsockname(descriptor, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0) {
    *why = "the connection has no peer";
    return false;
  }
  if (!IsLoopback(peer)) {
    *why = "the peer is not on this machine's loopback";
    return false;
  }
  // The companion's end of the connection: its local port is ours' remote one.
  const int32_t peerPort = PortOf(peer), ownPort = PortOf(self);
  // The arguments are seen from the peer's side. If the game's end is port 50000, the row wanted
  // has local port 38183 and remote port 50000. The IPv4 table is read only when the IPv6 one has
  // no such row.
  int64_t owner = LiveWallpaper_SocketOwner(ReadWhole("/proc/net/tcp6"), peerPort, ownPort);
  if (owner < 0) owner = LiveWallpaper_SocketOwner(ReadWhole("/proc/net/tcp"), peerPort, ownPort);
  if (owner < 0) {
    *why = "the peer's socket cannot be found";
    return false;
  }
  if (owner != int64_t(getuid())) {
    *why = "the peer belongs to another user";
    return false;
  }
  return true;
}

// ---- The link -------------------------------------------------------------------------------

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() { Drop(); }

// Unread bytes go along with the socket, as the tail of a broken packet would otherwise be taken
// for the length of the next connection's first packet. Clearing m_verified makes a new socket
// pass the check again. It may be called with no socket.
void NetworkManager::Drop() {
  delete m_socket;
  m_socket = nullptr;
  m_verified = false;
  m_reader.Clear();
}

void NetworkManager::Connect() {
  if (m_socket != nullptr) return;
  m_socket = new qkSocket(eSocketType_tcp, kSocketLimitLink);
  if (!s_addressMonitorStarted) {
    s_addressMonitorStarted = true;
    Network_InitAddressMonitor();
  }
  m_socket->AllocateBuffer(int32_t(bufferSize));
  m_socket->CreateDescriptor();
  g_Console->Output("Connecting to %s:%i...\n", host.c_str(), port);
  // The flag is global to the networking code, so it is put back after this one call. The connect
  // finishes later and CheckPeer picks up its outcome.
  const bool wasAsync = g_network_async_connect;
  g_network_async_connect = true;
  const int code = m_socket->Connect(host.c_str(), port);
  g_network_async_connect = wasAsync;
  if (code < 0) {
    g_Console->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host.c_str(), port, code,
                      errno);
    Drop();
  }
}

int32_t NetworkManager::SendPacket(const char* text, uint32_t length) {
  if (m_socket == nullptr || !m_verified) return -1;
  // The scratch holds the buffer size and one byte: a longer packet is refused.
  if (uint64_t(length) + 4 > uint64_t(bufferSize) + 1) {
    // With the default buffer size of 65536 the longest text that passes is 65533 bytes. The sum
    // is made in 64 bits, so a length near the 32-bit maximum cannot wrap around and pass.
    g_Console->Output("Error sending packet. Error code: %i!\n", -2);
    return -2;
  }
  const std::vector<uint8_t> block = LiveWallpaper_Frame(text, length);
  const int result = m_socket->Send(block.data(), int32_t(block.size()));
  if (result < 0) g_Console->Output("Error sending packet. Error code: %i!\n", result);
  return result;
}

// Needs a socket. It runs on each Process call until the link is either verified or dropped.
void NetworkManager::CheckPeer() {
  const int connected = m_socket->CheckConnected();
  if (connected == 0) return;  // still connecting
  if (connected < 0) {
    Drop();
    return;
  }
  std::string why;
  if (!LiveWallpaper_PeerIsCompanion(m_socket->m_descriptor, &why)) {
    g_Console->Output("Refusing the live-wallpaper link on %s:%i: %s\n", host.c_str(), port, why.c_str());
    Drop();
    return;
  }
  m_verified = true;
}

void NetworkManager::Process() {
  const int64_t now = Timing_GetMicroseconds();
  if (now - lastPingTime >= pingInterval) {
    // Set before the attempt, so a failed connect also waits a whole interval for the next one.
    lastPingTime = now;
    // A connect that has not finished in a whole interval starts again.
    if (m_socket != nullptr && !m_verified) Drop();
    Connect();
    static constexpr char kPing[] = "{\"type\": \"ping\"}";
    // The size leaves out the literal's terminating zero. A socket made just above is not verified
    // yet, so its first ping waits for a later tick.
    if (m_socket != nullptr && m_verified && SendPacket(kPing, sizeof kPing - 1) < 0) Drop();
  }
  if (m_socket != nullptr && !m_verified) CheckPeer();
  if (m_socket == nullptr || !m_verified || m_socket->BytesAvailable() <= 0) return;
  std::vector<uint8_t> chunk(bufferSize);
  for (;;) {
    const int count = m_socket->Recv(chunk.data(), int32_t(chunk.size()), 0);
    g_Console->Output("NetworkManager::Process, read %i bytes.\n", count);
    if (count <= 0) break;
    if (!m_reader.Append(chunk.data(), size_t(count))) {
      g_Console->Output("NetworkManager::Process, a packet longer than %u bytes; closing the link.\n",
                        kWallpaperPacketMax);
      Drop();
      return;
    }
    std::string text, error;
    // One read can complete several packets, or none; whatever is left stays in the reader for a
    // later read.
    while (m_reader.Next(&text)) {
      g_Console->Output("NetworkManager::Process, processing message of %i bytes: %s.\n", int(text.size()),
                        text.c_str());
      // A packet the game cannot use is reported and left; the link stays.
      if (!LiveWallpaper_HandlePacket(text.c_str(), &error)) g_Console->Output("%s\n", error.c_str());
      if (m_socket == nullptr) return;  // a handler's send failed and closed it
    }
  }
}

void LiveWallpaper_Start() {
  if (s_manager != nullptr) return;
  s_manager = std::make_unique<NetworkManager>();
  s_manager->Connect();
  g_RunStepEndHook = LiveWallpaper_Process;
}

NetworkManager* LiveWallpaper_GetNetworkManager() { return s_manager.get(); }

void LiveWallpaper_Process() {
  if (s_manager != nullptr) s_manager->Process();
}

void LiveWallpaper_Stop() {
  // The hook is cleared only while it is still this one, so a hook set by other code survives.
  // Resetting the manager then closes the socket through its destructor.
  if (g_RunStepEndHook == LiveWallpaper_Process) g_RunStepEndHook = nullptr;
  s_manager.reset();
}
