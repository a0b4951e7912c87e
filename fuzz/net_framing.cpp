// Fuzz target: what a peer sends a socket is outside input. The bytes are cut
// into reads as the network would hand them over and fed to the framing reader
// of a stream socket, a raw one, a datagram socket or a server's client still
// in the handshake; the handshake messages are checked as they arrive.
// Byte 0 picks the socket, byte 1 the size limit, then each read is a length
// byte followed by that many bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/net/kws_framing.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  g_Console = &quiet;
  if (size < 2) return 0;
  static qkServer owner(false);
  const uint8_t mode = data[0];
  const int32_t limits[4] = {0, 16, 4096, 0x4000000};
  qkSocket socket((mode & 1) != 0 ? 1 : 0, limits[data[1] & 3]);
  socket.m_raw = (mode & 2) != 0;
  if ((mode & 4) != 0) {
    socket.m_owner = &owner;
    socket.m_state = kClientAwaitingAnswer;
  }
  size_t at = 2;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    // A copy of its own, as a receive buffer would be, so reads past it are caught.
    auto* read = static_cast<uint8_t*>(std::malloc(take > 0 ? take : 1));
    if (take > 0) std::memcpy(read, data + at, take);
    at += take;
    const uint8_t* cursor = read;
    const uint8_t* end = read + take;
    const uint8_t* message = nullptr;
    int32_t length = 0;
    int delivered = 0;
    while (UnpackKWS(socket, &cursor, &end, &message, &length)) {
      if (length < 0 || cursor > end) std::abort();
      volatile uint8_t sum = 0;
      for (int32_t i = 0; i < length; ++i) sum = uint8_t(sum + message[i]);
      if (socket.m_state == kClientAwaitingAnswer && KwsHandshake_CheckClientProof(message, length))
        socket.m_state = kClientConnected;
      KwsHandshake_CheckGreeting(message, length);
      KwsHandshake_CheckServerAnswer(message, length);
      // Every delivery consumes bytes, so a read can give at most one per byte.
      if (++delivered > int(take) + 1) std::abort();
    }
    std::free(read);
    // What waits for the next read is what arrived, never what a header announced.
    if (socket.m_carryHeld > int32_t(size)) std::abort();
  }
  return 0;
}
