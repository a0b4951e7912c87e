// Fuzz target: the WebSocket frames a peer sends a server's client are outside
// input. The bytes are cut into reads as the network would hand them over and
// fed to the frame reader, and each message it delivers to the engine's
// message reader, as the server does.
// Byte 0 picks the size limit, then each read is a length byte followed by
// that many bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/net/kws_framing.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  g_Console = &quiet;
  if (size < 1) return 0;
  const int32_t limits[4] = {0, 16, 4096, 0x400000};
  qkSocket socket(6, limits[data[0] & 3]);
  socket.m_raw = (data[0] & 4) != 0;
  size_t at = 1;
  size_t total = 0;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    // A copy of its own, as a receive buffer would be, so reads past it are caught.
    auto* read = static_cast<uint8_t*>(std::malloc(take > 0 ? take : 1));
    if (take > 0) std::memcpy(read, data + at, take);
    at += take;
    total += take;
    uint8_t* cursor = read;
    uint8_t* end = read + take;
    const uint8_t* message = nullptr;
    int32_t length = 0;
    bool text = false;
    int delivered = 0;
    const size_t carried = size_t(socket.m_wsCarryHeld);
    while (Socket_DecodeWebSocketFrame(socket, &cursor, &end, &message, &length, &text)) {
      if (length < 0 || length > socket.m_limit || cursor > end) std::abort();
      const uint8_t* inner = message;
      const uint8_t* innerEnd = message + length;
      const uint8_t* start = nullptr;
      int32_t innerLength = 0;
      while (UnpackKWS(socket, &inner, &innerEnd, &start, &innerLength)) {
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < innerLength; ++i) sum = uint8_t(sum + start[i]);
      }
      // Every message takes at least a two-byte frame header.
      if (++delivered > int((take + carried) / 2) + 1) std::abort();
    }
    std::free(read);
    // What waits for the next read is what arrived, never what a header announced.
    if (size_t(socket.m_wsCarryHeld) > total || size_t(socket.m_wsFragmentLength) > total) std::abort();
  }
  return 0;
}
