// Network builtins: every one holds "SocketMutex" while it touches the table.
#include "runtime/net/builtins/network_builtins.h"

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/net/address_monitor.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/reliable_udp.h"
#include "runtime/net/socket_table.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

// Gives each builtin the signature the table expects. Bodies use the names result, argc and args
// from here, and maybe_unused keeps the ones they ignore from raising warnings.
#define NET_BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// The two are separate bits of the options argument of network_send_raw, so a script can combine
// them; the builtin refuses that.
constexpr int32_t kSendBinary = 1;
constexpr int32_t kSendText = 2;

// Sets a (possibly stale) flag for the duration of one connect builtin.
struct AsyncConnectScope {
  // The initialiser reads the flag before the constructor body sets it. The destructor restores
  // that value on every way out of the builtin.
  bool previous = g_network_async_connect;
  AsyncConnectScope() { g_network_async_connect = true; }
  ~AsyncConnectScope() { g_network_async_connect = previous; }
};

// Returns the table index, or -1 after reporting an error. The kind is checked before a slot is
// taken, so a refused kind uses none up. Callers hold the table lock, because the slot is filled
// only at the end.
int32_t NewSocket(int32_t kind) {
  if (kind == eSocketType_bluetooth) {
    Code_Error("Error: Bluetooth not yet implemented");
    return -1;
  }
  const int32_t index = SocketTable_Alloc();
  if (index < 0) {
    Code_Error("Cannot allocate any more sockets");
    return -1;
  }
  Network_InitAddressMonitor();
  auto* socket = new qkSocket(kind, kSocketLimitScript);
  // The socket carries its own index because the async connect builtins return it to the script.
  socket->m_index = index;
  socket->m_queueSends = true;  // a peer that reads slowly never holds the game
  socket->AllocateBuffer(0x10000);
  SocketTable_Entry(index)->socket = socket;
  return index;
}

NET_BUILTIN(F_NetworkCreateSocket) {
  SocketTableLock lock;
  // The failure answer is set first, so each early return below already leaves -1 behind. The
  // other builtins use the same pattern with their own default.
  Result_SetReal(result, -1);
  const int32_t index = NewSocket(QkGetInt32(args, 0));
  if (index < 0) return;
  qkSocket* socket = SocketTable_Entry(index)->socket;
  // Only datagram kinds get a descriptor at this point; a stream socket leaves this builtin
  // without one.
  if (SocketKind_IsDatagram(socket->m_kind)) socket->CreateDescriptor();
  Result_SetReal(result, index);
}

NET_BUILTIN(F_NetworkCreateSocketExt) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  const int32_t port = QkGetInt32(args, 1);
  const int32_t index = NewSocket(QkGetInt32(args, 0));
  if (index < 0) return;
  qkSocket* socket = SocketTable_Entry(index)->socket;
  socket->CreateDescriptor();
  // Kind 3 skips the bind: it returns its index at once, and its m_port is not set here.
  if (socket->m_kind != 3) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(uint16_t(port));
    // Kinds 4 and 5 have no descriptor: their bind fails as any other, with its line.
    if (socket->Bind(reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      // A failed bind gives the new socket and its slot back, and the script receives -1.
      FreeSocket(index);
      return;
    }
    socket->m_port = port;
  }
  Result_SetReal(result, index);
}

// The limit and the kind are checked before a slot is allocated, so a refused call leaves the
// table as it was. The accepted client count runs from 1 to kServerMaxClients inclusive.
void CreateServer(RValue& result, RValue* args, bool raw) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  const int32_t kind = QkGetInt32(args, 0);
  const int32_t port = QkGetInt32(args, 1);
  const int32_t maximum = QkGetInt32(args, 2);
  if (maximum > kServerMaxClients) {
    Code_Error("Maximum number of clients for server must be less than %d on this platform", kServerMaxClients);
    return;
  }
  if (maximum < 1) {
    Code_Error("Maximum number of clients for server cannot be less than 1");
    return;
  }
  if (kind == eSocketType_wss) {
    Code_Error("Error: WSS not yet implemented");
    return;
  }
  if (kind == eSocketType_bluetooth) {
    Code_Error("Error: Bluetooth not yet implemented");
    return;
  }
  const int32_t index = SocketTable_Alloc();
  if (index < 0) {
    Code_Error("Cannot allocate anymore sockets");
    return;
  }
  auto* server = new qkServer(raw);
  SocketEntry* entry = SocketTable_Entry(index);
  // The entry already points to the server while Start runs. The lock held since the top keeps
  // other lock holders from seeing an entry whose start may yet fail.
  entry->server = server;
  if (server->Start(kind, port, maximum, false) < 0) {
    // The entry is reset along with the delete, so that no dangling server pointer stays in the
    // table.
    delete server;
    *entry = SocketEntry{};
    return;
  }
  server->SetIndex(index);
  Result_SetReal(result, index);
}

NET_BUILTIN(F_NetworkCreateServer) { CreateServer(result, args, false); }
NET_BUILTIN(F_NetworkCreateServerRaw) { CreateServer(result, args, true); }

// The script socket of a connect call; null (and a console line) for an index
// that names no socket: a server or a free index has nothing to connect.
qkSocket* ConnectTarget(const RValue* args, const char* name) {
  // Runs before the index is checked, so the monitor is set up even when the call is then refused.
  Network_InitAddressMonitor();
  const int32_t index = QkGetInt32(args, 0);
  if (index < 0) {
    Code_Error("Illegal socket index");
    return nullptr;
  }
  SocketEntry* entry = SocketTable_Entry(index);
  // An entry whose owner is set is refused as well, even though it has a socket. This case only
  // prints a line, whereas a negative index raises a script error.
  if (entry == nullptr || entry->socket == nullptr || entry->owner != nullptr) {
    g_Console->Output("%s() - socket %d is not a script socket\n", name, index);
    return nullptr;
  }
  return entry->socket;
}

NET_BUILTIN(F_NetworkConnect) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  if (argc != 3) {
    Code_Error("Illegal argument count");
    return;
  }
  qkSocket* socket = ConnectTarget(args, "network_connect");
  if (socket == nullptr) return;
  // Remembered for later sends: network_send_packet and network_send_raw compare it with their own
  // mode and warn on a mismatch.
  socket->m_raw = false;
  // The script gets ConnectWrap's own answer here, while the async variant turns a success into
  // the socket's index. The last argument is true for the plain connects and false for the raw
  // ones.
  Result_SetReal(result, ConnectWrap(*socket, QkGetString(args, 1), QkGetInt32(args, 2), true));
}

NET_BUILTIN(F_NetworkConnectAsync) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  if (argc != 3) {
    Code_Error("Illegal argument count");
    return;
  }
  qkSocket* socket = ConnectTarget(args, "network_connect_async");
  if (socket == nullptr) return;
  // Constructed after the target check and alive until the function returns, so the flag covers
  // the whole of ConnectWrap.
  AsyncConnectScope async;
  socket->m_raw = false;
  if (ConnectWrap(*socket, QkGetString(args, 1), QkGetInt32(args, 2), true) >= 0)
    Result_SetReal(result, socket->m_index);
}

NET_BUILTIN(F_NetworkConnectRaw) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  qkSocket* socket = ConnectTarget(args, "network_connect_raw");
  if (socket == nullptr) return;
  socket->m_raw = true;
  const char* host = QkGetString(args, 1);
  const int32_t port = QkGetInt32(args, 2);
  // Only the WebSocket kinds go through ConnectWrap here; the others call Connect directly. The
  // async variant below sends every kind through ConnectWrap.
  if (socket->m_kind == eSocketType_ws || socket->m_kind == eSocketType_wss) {
    Result_SetReal(result, ConnectWrap(*socket, host, port, false));
  } else {
    Result_SetReal(result, socket->Connect(host, port));
  }
}

NET_BUILTIN(F_NetworkConnectRawAsync) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  qkSocket* socket = ConnectTarget(args, "network_connect_raw_async");
  if (socket == nullptr) return;
  AsyncConnectScope async;
  socket->m_raw = true;
  if (ConnectWrap(*socket, QkGetString(args, 1), QkGetInt32(args, 2), false) >= 0)
    Result_SetReal(result, socket->m_index);
}

// The first `size` bytes of a buffer argument, never past its end; null when
// the buffer does not exist or the size is negative.
const uint8_t* BufferBytes(const RValue* args, int argument, int32_t size, int32_t* count) {
  IBuffer* buffer = Buffer_Get(QkGetRefValue(args, argument, kRefTagBuffer, true));
  // On null, count is left unwritten. Otherwise it is clamped to the buffer's size, not its used
  // size: asking for 100 bytes of a 64-byte buffer gives 64. The pointer refers to the buffer's
  // own memory, so it must be used before the buffer can be resized or deleted.
  if (buffer == nullptr || size < 0) return nullptr;
  *count = size < int32_t(buffer->size) ? size : int32_t(buffer->size);
  return buffer->data;
}

// The socket a stream send goes out on, or null after the checks' messages.
qkSocket* StreamSendTarget(int32_t index, const char* name) {
  SocketEntry* entry = SocketTable_Entry(index);
  // An index without an entry ends silently. Servers and sockets of the wrong kind each get their
  // own console line.
  if (entry == nullptr) return nullptr;
  if (entry->server != nullptr) {
    g_Console->Output("%s() - can only be used on TCP sockets (not servers)\n", name);
    return nullptr;
  }
  if (entry->socket == nullptr || !SocketKind_IsStream(entry->socket->m_kind)) {
    g_Console->Output("%s() - can only be used on TCP sockets\n", name);
    return nullptr;
  }
  return entry->socket;
}

NET_BUILTIN(F_NetworkSendPacket) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  int32_t count = 0;
  // The buffer is looked up before the socket, so a missing buffer or a negative size returns -1
  // without a message.
  const uint8_t* bytes = BufferBytes(args, 1, QkGetInt32(args, 2), &count);
  if (bytes == nullptr) return;
  qkSocket* socket = StreamSendTarget(QkGetInt32(args, 0), "network_send_packet");
  if (socket == nullptr) return;
  // Only a warning: the packet is still sent.
  if (socket->m_raw)
    g_Console->Output("WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  if (socket->m_kind == eSocketType_ws || socket->m_kind == eSocketType_wss) {
    // The last argument selects text, which a packet never uses; the one before it is true here
    // and false for raw sends.
    Result_SetReal(result, Socket_SendWebSocket(*socket, bytes, count, true, false));
    return;
  }
  Result_SetReal(result, socket->SendPacket(bytes, count));
}

NET_BUILTIN(F_NetworkSendRaw) {
  const int32_t options = argc >= 4 ? QkGetInt32(args, 3) : 0;
  Result_SetReal(result, -1);
  // Tested before the range, so 3 reports the invalid combination, while 4 passes this test and is
  // caught by the next one.
  if ((options & kSendBinary) != 0 && (options & kSendText) != 0) {
    Code_Error("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    return;
  }
  if (options > 3) {
    Code_Error("network_send_raw() - Invalid 'options' parameter");
    return;
  }
  // Taken only now because the option checks above do not touch the socket table.
  SocketTableLock lock;
  int32_t count = 0;
  const uint8_t* bytes = BufferBytes(args, 1, QkGetInt32(args, 2), &count);
  if (bytes == nullptr) return;
  qkSocket* socket = StreamSendTarget(QkGetInt32(args, 0), "network_send_raw");
  if (socket == nullptr) return;
  if (!socket->m_raw)
    g_Console->Output("WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  if (socket->m_kind == eSocketType_ws || socket->m_kind == eSocketType_wss) {
    // Options 0 and 1 have the same effect on a WebSocket: the text argument is true only for 2.
    Result_SetReal(result, Socket_SendWebSocket(*socket, bytes, count, false, options == kSendText));
    return;
  }
  // Outside WebSockets the binary and text choices have no meaning and are refused, so a plain
  // send needs options 0.
  if (options == kSendBinary) {
    Code_Error("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    return;
  }
  if (options == kSendText) {
    Code_Error("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    return;
  }
  Result_SetReal(result, socket->Send(bytes, count));
}

NET_BUILTIN(F_NetworkSendBroadcast) {
  SocketTableLock lock;
  Network_InitAddressMonitor();
  Result_SetReal(result, -1);
  const int32_t index = QkGetInt32(args, 0);
  const int32_t port = QkGetInt32(args, 1);
  IBuffer* buffer = Buffer_Get(QkGetRefValue(args, 2, kRefTagBuffer, true));
  if (buffer == nullptr) {
    Code_Error("Illegal Buffer ID");
    return;
  }
  SocketEntry* entry = SocketTable_Entry(index);
  if (entry == nullptr) {
    g_Console->Output("network_send_broadcast - invalid socket ID specified (%d)\n", index);
    return;
  }
  // For a server the broadcast leaves through its listening socket. An entry with neither yields
  // null and gets the same message as a stream socket.
  qkSocket* socket = entry->socket != nullptr ? entry->socket : entry->server ? entry->server->m_listener : nullptr;
  if (socket == nullptr || SocketKind_IsStream(socket->m_kind)) {
    g_Console->Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
    return;
  }
  const int32_t size = QkGetInt32(args, 3);
  if (size < 0) return;
  // Clamped as in BufferBytes: a size of 500 on a 128-byte buffer sends 128.
  const int32_t count = size < int32_t(buffer->size) ? size : int32_t(buffer->size);
  const int answer = socket->Broadcast(port, buffer->data, count);
  // A negative answer is passed on unchanged. On success the script gets the clamped byte count,
  // not the number Broadcast returned.
  Result_SetReal(result, answer < 0 ? answer : count);
}

// Serves both UDP send builtins, which differ in framed and in the name used for messages. A
// missing entry, buffer or socket returns -1 silently; only a stream socket gets a line.
void SendUdp(RValue& result, RValue* args, bool framed, const char* name) {
  SocketTableLock lock;
  Result_SetReal(result, -1);
  SocketEntry* entry = SocketTable_Entry(QkGetInt32(args, 0));
  int32_t count = 0;
  const uint8_t* bytes = BufferBytes(args, 3, QkGetInt32(args, 4), &count);
  if (entry == nullptr || bytes == nullptr) return;
  qkSocket* socket = entry->socket != nullptr ? entry->socket : entry->server ? entry->server->m_listener : nullptr;
  if (socket == nullptr) return;
  if (SocketKind_IsStream(socket->m_kind)) {
    g_Console->Output("%s() - can only send UDP on UDP sockets\n", name);
    return;
  }
  // The reliable path needs a framed send on an entry's own socket. Raw sends and sends through a
  // server's listener take the ordinary path below, even if the flag is set on that socket.
  if (framed && entry->socket != nullptr && socket->m_reliableUdp) {
    Result_SetReal(result, ReliableUdp_Send(QkGetInt32(args, 0), QkGetString(args, 1), QkGetInt32(args, 2), bytes, count));
    return;
  }
  Result_SetReal(result, socket->SendUdp(QkGetString(args, 1), QkGetInt32(args, 2), bytes, count, framed));
}

NET_BUILTIN(F_NetworkSendUdp) { SendUdp(result, args, true, "network_send_udp"); }
NET_BUILTIN(F_NetworkSendUdpRaw) { SendUdp(result, args, false, "network_send_udp_raw"); }

NET_BUILTIN(F_NetworkResolve) {
  SocketTableLock lock;
  Network_InitAddressMonitor();
  char* text = Network_ResolveToText(QkGetString(args, 0));
  // A failed lookup gives the script an empty string. The text is freed only after the result has
  // been set from it, and freeing null does nothing.
  Result_SetText(result, text != nullptr ? text : "");
  std::free(text);
}

NET_BUILTIN(F_NetworkDestroy) { FreeSocket(QkGetInt32(args, 0)); }

// The socket an option applies to: the entry's socket or a server's listening socket.
qkSocket* OptionTarget(int32_t index) {
  // Returns null both for an index without an entry and for an entry with neither socket nor
  // server. Callers then leave their default result of 0.
  SocketEntry* entry = SocketTable_Entry(index);
  if (entry == nullptr) return nullptr;
  if (entry->socket != nullptr) return entry->socket;
  return entry->server != nullptr ? entry->server->m_listener : nullptr;
}

NET_BUILTIN(F_NetworkSetTimeout) {
  SocketTableLock lock;
  Result_SetReal(result, 0);
  qkSocket* socket = OptionTarget(QkGetInt32(args, 0));
  if (socket == nullptr) return;
  Result_SetReal(result, socket->SetTimeouts(QkGetInt32(args, 1), QkGetInt32(args, 2)));
}

NET_BUILTIN(F_NetworkSetConfig) {
  SocketTableLock lock;
  Result_SetReal(result, 0);
  // Without arguments the option becomes -1, which falls through to the unknown-parameter error.
  const int32_t option = argc >= 1 ? QkGetInt32(args, 0) : -1;
  // Options 0 and 1 change process-wide settings, so their second argument is the value itself.
  // For options 2 to 8 it is a socket index.
  if (option == 0 || option == 1) {
    if (argc < 2) return;
    if (option == 0) g_network_connect_timeout = QkGetInt32(args, 1);
    if (option == 1) g_network_async_connect = QkGetBool(args, 1);
    return;
  }
  if (option < 2 || option > 8) {
    Result_SetReal(result, -1);
    Code_Error("network_set_config : unknown parameter");
    return;
  }
  if (argc < 2) return;
  const int32_t index = QkGetInt32(args, 1);
  SocketEntry* entry = SocketTable_Entry(index);
  if (entry == nullptr) return;
  // Options 2, 3 and 5 are refused on a server with an error. The remaining ones, 4 and 6 to 8,
  // apply to its listening socket through OptionTarget.
  if (entry->server != nullptr && (option == 2 || option == 3 || option == 5)) {
    Code_Error(option == 2   ? "unable to enable reliable UDP on a server it must be a socket"
               : option == 3 ? "unable to disable reliable UDP on a server it must be a socket"
                             : "unable to set WS Protocol on a server it must be a socket");
    return;
  }
  qkSocket* socket = OptionTarget(index);
  if (socket == nullptr) return;
  switch (option) {
    case 2:
    case 3:
      // Both cases share this line: 2 turns reliable UDP on and 3 turns it off. Cases 6 and 7 do
      // the same for multicast.
      socket->m_reliableUdp = option == 2;
      break;
    case 4:
      Result_SetReal(result, socket->DisableLinger());
      break;
    case 5:
      if (argc >= 3) {
        // The text first: its text form may raise, and the old one must stay then.
        char* protocol = strdup(QkGetString(args, 2));
        // The socket owns this string and it comes from strdup, so the old one is released with
        // free before the pointer is replaced.
        std::free(socket->m_wsProtocol);
        socket->m_wsProtocol = protocol;
      }
      break;
    case 6:
    case 7:
      socket->SetMulticast(option == 6);
      break;
    case 8:
      if (argc >= 3) socket->m_limit = QkGetInt32(args, 2);
      break;
    default:
      break;
  }
}

// The last column is the argument count. It is -1 for network_set_config, whose count depends on
// the option and which therefore checks argc itself.
const BuiltinRow kNetworkRows[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_connect_async", F_NetworkConnectAsync, 3},
    {"network_connect_raw_async", F_NetworkConnectRawAsync, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, -1},
};

}  // namespace

void Network_RegisterFunctions() {
  // The table is cleared before the rows are registered, so the builtins start from an empty one.
  SocketTable_Clear();
  const BuiltinGroup groups[] = {BuiltinGroup_Of(kNetworkRows)};
  Builtin_RegisterFamily("Networking", groups);
}
