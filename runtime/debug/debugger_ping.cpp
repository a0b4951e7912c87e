/*
 * Announces the game to a named address over UDP. One static state holds the target, the socket's
 * table index and the time of the last ping. The target must be set before the socket is created,
 * and creating the socket clears the time, so the first ping goes out without a wait. Creation and
 * sending each hold SocketTableLock while they use the table.
 */
#include "runtime/debug/debugger_ping.h"

#include <string>

#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

namespace {

constexpr int64_t kPingInterval = 500000;  // microseconds

struct PingState {
  std::string address;
  int32_t port = 0;
  int32_t socket = -1;
  bool enabled = false;
  int64_t lastPing = 0;
};

PingState s_ping;

}  // namespace

void Debug_SetPingTarget(const char* address, int32_t port) {
  s_ping.address = address != nullptr ? address : "";
  s_ping.port = port;
}

void DebuggerCreateIPSocket() {
  if (s_ping.address.empty() || s_ping.socket >= 0) return;
  g_Console->Output("DebuggerCreateIPSocket\n");
  SocketTableLock lock;
  const int32_t index = SocketTable_Alloc();
  if (index >= 0) {
    auto* socket = new qkSocket(eSocketType_udp, kSocketLimitScript);
    socket->m_index = index;
    socket->AllocateBuffer(0x10000);
    socket->CreateDescriptor();
    SocketTable_Entry(index)->socket = socket;
  }
  // A negative index leaves pinging disabled, and the test at the top then lets a later call try
  // again.
  s_ping.socket = index;
  s_ping.enabled = index >= 0;
  s_ping.lastPing = 0;
}

void DebuggerDestroyIPSocket() {
  if (s_ping.socket >= 0) {
    g_Console->Output("DebuggerDestroyIPSocket %d\n", int(s_ping.socket));
    FreeSocket(s_ping.socket);
  }
  s_ping.socket = -1;
  s_ping.enabled = false;
}

bool Debug_PingEnabled() { return s_ping.enabled; }

void Debug_PingIP() {
  const int64_t now = Timing_GetMicroseconds();
  // Zero means nothing was sent yet. After a ping at 2,000,000 a call at 2,400,000 returns here
  // and one at 2,500,000 sends.
  if (s_ping.lastPing != 0 && now - s_ping.lastPing < kPingInterval) return;
  // Taken before the lookup and the send, so a failed attempt also waits out the interval.
  s_ping.lastPing = now;
  SocketTableLock lock;
  g_Console->Output("PingIP %s Port:%d\n", s_ping.address.c_str(), int(s_ping.port));
  // The script side may have freed the index meanwhile.
  const SocketEntry* entry = SocketTable_Entry(s_ping.socket);
  if (entry == nullptr || entry->socket == nullptr) return;
  static const char kPing[8] = {'K', 'W', 'S', ':', 'P', 'i', 'n', 'g'};
  const int sent = entry->socket->SendUdp(s_ping.address.c_str(), s_ping.port, kPing, sizeof kPing, true);
  g_Console->Output("---sent= %d\n", sent);
}
