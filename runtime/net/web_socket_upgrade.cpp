/*
 * Answers a client's HTTP upgrade request and moves the socket on to WebSocket frames.
 * Server_UpgradeWebSocket has ReadRequest check the headers and extract the key, hashes that key
 * into the accept value and sends the 101 answer. A raw server's client then counts as connected
 * at once; any other is sent the greeting and has to answer it first. A refused request frees the
 * client.
 */
#include "runtime/net/web_socket_upgrade.h"

#include <cstring>
#include <string_view>

#include "runtime/io/base64.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/network_events.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/platform/console.h"
#include "runtime/platform/sha1.h"

namespace {

constexpr char kKeyGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool Fail(qkSocket* client, const char* reason) {
  g_Console->Output("Socket(%d): WS handshake failed (%s).\n", client->m_index, reason);
  return false;
}

void PrintRequest(const uint8_t* bytes, int32_t count) {
  g_Console->Output("Request data:");
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] < 32 || bytes[i] > 127) {
      g_Console->Output(" %02x", bytes[i]);
    } else {
      g_Console->Output(" %c", bytes[i]);
    }
  }
  g_Console->Output("\n");
}

// Checks the request's headers; the key in *key. False (printed) when refused.
bool ReadRequest(qkSocket* client, std::string_view request, std::string* key) {
  if (request.size() < 4 || request.substr(0, 3) != "GET") {
    Fail(client, "first packet isn't a HTTP request");
    PrintRequest(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()));
    return false;
  }
  bool haveKey = false;
  bool connection = false;
  bool upgrade = false;
  size_t at = 0;
  while (at < request.size()) {
    // Ends a line at CR LF, a lone LF or a lone CR. Blank lines and a request line such as "GET
    // /chat HTTP/1.1" have no colon and are passed over below.
    size_t stop = request.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = request.size();
    const std::string_view line = request.substr(at, stop - at);
    at = stop;
    if (at < request.size() && request[at] == '\r') ++at;
    if (at < request.size() && request[at] == '\n') ++at;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    // Skips the colon and one space: in "Upgrade: websocket" the colon is at 7 and the value
    // starts at 9. The length test keeps substr from throwing when nothing follows the colon.
    const std::string_view value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string_view();
    if (name == "Sec-WebSocket-Key") {
      key->assign(value);
      haveKey = true;
    } else if (name == "Connection") {
      // Searched for anywhere in the value, because browsers may send a list such as "keep-alive,
      // Upgrade".
      if (value.find("Upgrade") == std::string_view::npos) return Fail(client, "'Connection' does not contain 'Upgrade'");
      connection = true;
    } else if (name == "Upgrade") {
      if (value.substr(0, 9) != "websocket") return Fail(client, "'Upgrade' is not 'websocket'");
      upgrade = true;
    }
  }
  if (!haveKey) return Fail(client, "'Sec-WebSocket-Key' was not sent");
  if (!connection) return Fail(client, "'Connection' was not sent");
  if (!upgrade) return Fail(client, "'Upgrade' was not sent");
  return true;
}

}  // namespace

std::string WebSocket_AcceptValue(const char* key, size_t length) {
  Sha1Context sha;
  Sha1_Init(&sha);
  Sha1_Update(&sha, key, length);
  // The terminating zero is left out; hashing it would give a value the client does not expect.
  Sha1_Update(&sha, kKeyGuid, sizeof kKeyGuid - 1);
  Sha1_Final(&sha);
  // A SHA-1 digest of 20 bytes becomes 28 base64 characters, which leaves room for the terminator.
  char text[32];
  base64_encode(sha.digest, sizeof sha.digest, text, sizeof text);
  return text;
}

bool Server_UpgradeWebSocket(qkServer& server, qkSocket* client, const uint8_t* bytes, int32_t count) {
  std::string key;
  // After false the client has been freed, so the caller must not touch it again.
  if (!ReadRequest(client, std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)), &key)) {
    SocketTable_FreeBySocket(client);
    return false;
  }
  const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " +
                             WebSocket_AcceptValue(key.data(), key.size()) + "\r\n\r\n";
  client->Send(answer.data(), int32_t(answer.size()));
  g_Console->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->m_index);
  // Both branches set a new state, so the decoder stops passing bytes through whole and parses
  // frames. The greeting follows the HTTP answer, as the client reads frames only after that.
  if (server.m_raw) {
    client->m_state = kClientConnected;
    Network_PostConnectEvent(server.m_index, client->m_index, client->m_port, client->m_otherPort, client->m_address,
                             true);
  } else {
    client->m_state = kClientAwaitingAnswer;
    Socket_SendWebSocket(*client, kKwsGreeting, kKwsGreetingSize, false, false);
  }
  return true;
}
