/*
 * Turns bytes into WebSocket frames and back. For a server's client, Socket_ProcessWebSocketStream
 * reads a piece into the receive buffer, Socket_DecodeWebSocketFrame cuts it into messages, and
 * UnpackKWS opens each one for the server. What a read leaves unfinished stays in the socket
 * between calls: an incomplete frame in m_wsCarry, a partly assembled message in m_wsFragment, a
 * count of bytes still to skip in m_wsDiscard. Sending runs through Socket_SendWebSocket, which
 * encodes the frame itself for a server's client and otherwise leaves that to m_wsClient.
 */
#include "runtime/net/web_socket_frame.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/net/kws_framing.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_client.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"

// The header grows with the payload: 125 bytes need 2, 126 need 4, 65536 need 10. Masking adds a
// 4-byte key, so 200 masked bytes make 4 + 4 + 200 = 208.
int64_t WebSocket_FrameSize(int64_t count, bool masked) {
  const int64_t header = count < 126 ? 2 : count < 65536 ? 4 : 10;
  return header + (masked ? 4 : 0) + count;
}

namespace {

bool EncodeFrame(uint8_t* out, int32_t* size, uint8_t first, const uint8_t* payload, int32_t count, bool masked) {
  const int64_t whole = WebSocket_FrameSize(count, masked);
  // The size is worked out in 64 bits, so a count near INT32_MAX is refused here instead of
  // wrapping. *size then stays as the caller set it.
  if (count < 0 || whole > INT32_MAX) return false;
  if (*size < whole) {
    *size = int32_t(whole);
    return false;
  }
  uint8_t* at = out;
  *at++ = first;
  const uint8_t maskBit = masked ? 0x80 : 0;
  if (count <= 125) {
    *at++ = uint8_t(maskBit | count);
  } else if (count < 65536) {
    *at++ = uint8_t(maskBit | 126);
    *at++ = uint8_t(count >> 8);
    *at++ = uint8_t(count);
  } else {
    *at++ = uint8_t(maskBit | 127);
    // Widened to 64 bits first, because shifting a 32-bit count by 56 is undefined.
    for (int shift = 56; shift >= 0; shift -= 8) *at++ = uint8_t(uint64_t(count) >> shift);
  }
  if (masked) {
    const uint32_t key = uint32_t(Timing_GetMicroseconds());
    uint8_t keyBytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    std::memcpy(at, keyBytes, 4);
    at += 4;
    // The masked bytes go to out; the caller's payload is left as it was.
    for (int32_t i = 0; i < count; ++i) at[i] = uint8_t(payload[i] ^ keyBytes[i & 3]);
  } else if (count > 0) {
    std::memcpy(at, payload, size_t(count));
  }
  *size = int32_t(whole);
  return true;
}

}  // namespace

bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const uint8_t* payload, int32_t count, bool masked,
                           bool text) {
  return EncodeFrame(out, size, text ? 0x81 : 0x82, payload, count, masked);
}

int32_t WebSocket_EncodeControl(uint8_t* out, WebSocketOpcode opcode, const uint8_t* payload, int32_t count,
                                bool masked) {
  // An oversized payload is dropped whole rather than cut short, so the frame fits
  // kWsControlFrameMax in every case.
  if (count < 0 || count > kWsControlPayloadMax) count = 0;
  int32_t size = kWsControlFrameMax;
  EncodeFrame(out, &size, uint8_t(0x80 | opcode), payload, count, masked);
  return size;
}

namespace {

// Keeps [cursor, end) at the start of the carry buffer for the next read.
bool Keep(qkSocket& s, uint8_t** cursor, uint8_t** end) {
  const size_t count = size_t(*end - *cursor);
  uint8_t* carry = s.m_wsCarry.data();
  if (*cursor != carry) {
    // A remainder that already lies in the carry buffer needs no growth, only a shift to the
    // front, and memmove allows for the overlap. Bytes from the receive buffer may need a larger
    // vector.
    const bool inside = !s.m_wsCarry.empty() && *cursor >= carry && *cursor < carry + s.m_wsCarry.size();
    if (!inside && count > s.m_wsCarry.size()) s.m_wsCarry.resize(count);
    if (count > 0) std::memmove(s.m_wsCarry.data(), *cursor, count);
  }
  s.m_wsCarryHeld = int32_t(count);
  *cursor = *end;
  return false;
}

// Nothing after a close frame or an unknown opcode is examined.
bool Stop(qkSocket& s, uint8_t** cursor, uint8_t** end) {
  s.m_wsCarryHeld = 0;
  *cursor = *end;
  return false;
}

// Most significant byte first: 0x01 0x2C gives 1 * 256 + 44 = 300.
uint64_t ReadBigEndian(const uint8_t* bytes, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return value;
}

void Warn(const qkSocket& s, uint64_t length) {
  g_Console->Output(
      "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase message size limit\n",
      int32_t(length), s.m_index);
}

// Adds to the message being assembled, or answers false and changes nothing when the sum would
// pass m_limit. The vector may be longer than the message; m_wsFragmentLength tells how much of it
// is in use.
bool AppendFragment(qkSocket& s, const uint8_t* payload, int32_t count) {
  const int64_t total = int64_t(s.m_wsFragmentLength) + count;
  if (total > s.m_limit) return false;
  if (size_t(total) > s.m_wsFragment.size()) s.m_wsFragment.resize(size_t(total));
  if (count > 0) std::memcpy(s.m_wsFragment.data() + s.m_wsFragmentLength, payload, size_t(count));
  s.m_wsFragmentLength = int32_t(total);
  return true;
}

}  // namespace

bool Socket_DecodeWebSocketFrame(qkSocket& s, uint8_t** cursor, uint8_t** end, const uint8_t** message,
                                 int32_t* length, bool* text) {
  // The rest of an oversized frame comes off the front before anything is parsed. With 4000 bytes
  // to skip and 1500 read, all 1500 go and 2500 remain.
  if (s.m_wsDiscard > 0) {
    const int64_t available = *end - *cursor;
    const int64_t skip = available < s.m_wsDiscard ? available : s.m_wsDiscard;
    *cursor += skip;
    s.m_wsDiscard -= skip;
  }
  // Joins the new bytes to the kept start of a frame, so the parser sees one unbroken run. The
  // held count must be cleared: later calls for the same read pass a cursor already inside the
  // carry buffer, which must not be appended again.
  if (s.m_wsCarryHeld > 0) {
    const size_t held = size_t(s.m_wsCarryHeld);
    const size_t fresh = size_t(*end - *cursor);
    if (s.m_wsCarry.size() < held + fresh) s.m_wsCarry.resize(held + fresh);
    if (fresh > 0) std::memcpy(s.m_wsCarry.data() + held, *cursor, fresh);
    s.m_wsCarryHeld = 0;
    *cursor = s.m_wsCarry.data();
    *end = s.m_wsCarry.data() + held + fresh;
  }
  if (s.m_owner != nullptr && s.m_state == kClientAwaitingUpgrade) {
    if (*cursor == *end) return false;
    *message = *cursor;
    *length = int32_t(*end - *cursor);
    *text = false;
    *cursor = *end;
    return true;
  }
  // One frame per turn. For a frame within the limit the cursor moves only once all of it is
  // present, so Keep saves it from its first header byte and the next read parses it afresh.
  for (;;) {
    uint8_t* at = *cursor;
    const int64_t available = *end - at;
    if (available < 2) return Keep(s, cursor, end);
    const uint8_t first = at[0];
    const bool masked = (at[1] & 0x80) != 0;
    const int sizeField = at[1] & 0x7F;
    const int lengthBytes = sizeField == 126 ? 2 : sizeField == 127 ? 8 : 0;
    if (available < 2 + lengthBytes) return Keep(s, cursor, end);
    const uint64_t payloadLength = lengthBytes == 0 ? uint64_t(sizeField) : ReadBigEndian(at + 2, lengthBytes);
    const int64_t header = 2 + lengthBytes + (masked ? 4 : 0);
    if (available < header) return Keep(s, cursor, end);
    const uint64_t present = uint64_t(available - header);
    // Compared unsigned, so a 64-bit length with its top bit set counts as huge, not negative. The
    // test comes before any Keep for a missing payload, so an oversized frame is never gathered in
    // the carry buffer.
    if (payloadLength > uint64_t(s.m_limit)) {
      Warn(s, payloadLength);
      // If 5000 bytes are announced and 1000 are here, those are dropped and 4000 go into
      // m_wsDiscard. A frame that is wholly present is stepped over instead, and parsing goes on
      // behind it.
      if (present < payloadLength) {
        // A 64-bit length can announce more than the counter holds; the
        // connection is lost to its sender's framing then anyway.
        const uint64_t missing = payloadLength - present;
        s.m_wsDiscard = missing > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(missing);
        return Stop(s, cursor, end);
      }
      *cursor = at + header + int64_t(payloadLength);
      continue;
    }
    const int32_t count = int32_t(payloadLength);
    if (available - header < count) return Keep(s, cursor, end);
    uint8_t* payload = at + header;
    // Unmasking works in place, so it has to wait until the frame is complete: bytes unmasked and
    // then kept for the next read would be XORed a second time.
    if (masked) {
      const uint8_t* key = at + header - 4;
      for (int32_t i = 0; i < count; ++i) payload[i] ^= key[i & 3];
    }
    uint8_t* const next = payload + count;
    const int opcode = first & 0x0F;
    const bool fin = (first & 0x80) != 0;
    // Only the first frame of a message names its type. Continuations and control frames leave
    // m_wsText alone, so it still holds when the last fragment arrives.
    if (opcode == kWsText) s.m_wsText = true;
    if (opcode == kWsBinary) s.m_wsText = false;
    switch (opcode) {
      case kWsText:
      case kWsBinary:
        // A new text or binary frame abandons any fragments still pending.
        s.m_wsDroppingMessage = false;
        s.m_wsFragmentLength = 0;
        *cursor = next;
        // An unfragmented message is handed out where it lies in the buffer, without a copy.
        if (fin) {
          *message = payload;
          *length = count;
          *text = s.m_wsText;
          return true;
        }
        // The result can be ignored: the assembled length was just set to 0, and count has already
        // passed the limit check.
        AppendFragment(s, payload, count);
        continue;
      case kWsContinuation:
        *cursor = next;
        // With a limit of 1000, fragments of 600 and 600 fail at 1200. The flag then swallows the
        // remaining fragments up to the final one, which would otherwise be delivered as a message
        // of their own.
        if (!s.m_wsDroppingMessage && !AppendFragment(s, payload, count)) {
          // Fragments may not add up to more than one frame may hold.
          Warn(s, uint64_t(s.m_wsFragmentLength) + uint64_t(count));
          s.m_wsFragmentLength = 0;
          s.m_wsDroppingMessage = true;
        }
        if (!fin) continue;
        if (s.m_wsDroppingMessage) {
          s.m_wsDroppingMessage = false;
          continue;
        }
        *message = s.m_wsFragment.data();
        *length = s.m_wsFragmentLength;
        *text = s.m_wsText;
        // Only the length is reset; the bytes that message points to stay in place until another
        // fragment is appended.
        s.m_wsFragmentLength = 0;
        return true;
      case kWsClose: {
        if (count >= 2) {
          g_Console->Output("Socket(%d): Connection closed, error code %d.\n", s.m_index,
                            int32_t(ReadBigEndian(payload, 2)));
        } else {
          g_Console->Output("Socket(%d): Connection closed, no error.\n", s.m_index);
        }
        // The closing handshake: a peer waits for its close to be answered
        // with the same status before it takes the connection as cleanly shut.
        uint8_t answer[kWsControlFrameMax];
        s.Send(answer, WebSocket_EncodeControl(answer, kWsClose, payload, count >= 2 ? 2 : 0, false));
        return Stop(s, cursor, end);
      }
      case kWsPing: {
        // A pong carries the ping's own payload: peers match the two to
        // measure the connection and drop it when no matching pong comes.
        uint8_t pong[kWsControlFrameMax];
        s.Send(pong, WebSocket_EncodeControl(pong, kWsPong, payload, count, false));
        *cursor = next;
        continue;
      }
      case kWsPong:
        *cursor = next;
        continue;
      default:
        g_Console->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", s.m_index,
                          opcode, first, int32_t(available));
        return Stop(s, cursor, end);
    }
  }
}

bool Socket_ProcessWebSocketStream(qkSocket& s, qkServer* owner) {
  if (s.BytesAvailable() <= 0) return false;
  // A piece at a time, as plain streams are read (kStreamReadPiece).
  int32_t total = 0;
  // Stops once kStreamReadPerService bytes are read even if more wait, so one busy client cannot
  // keep this loop running.
  do {
    const int32_t got = s.ReadStream(kStreamReadPiece);
    if (got <= 0) return total > 0;
    total += got;
    uint8_t* cursor = s.m_recvBuffer;
    uint8_t* end = s.m_recvBuffer + got;
    const uint8_t* message = nullptr;
    int32_t length = 0;
    bool text = false;
    while (Socket_DecodeWebSocketFrame(s, &cursor, &end, &message, &length, &text)) {
      const int32_t messageType = text ? 2 : 1;
      const uint8_t* inner = message;
      const uint8_t* innerEnd = message + length;
      const uint8_t* start = nullptr;
      int32_t innerLength = 0;
      // One WebSocket message may hold several packed messages, so unpacking repeats until
      // UnpackKWS finds no more.
      while (UnpackKWS(s, &inner, &innerEnd, &start, &innerLength)) {
        // The server may free the client (a failed upgrade or login): stop reading it then.
        if (!owner->OnClientData(&s, start, innerLength, &messageType)) return true;
      }
    }
  } while (total < kStreamReadPerService && s.BytesAvailable() > 0);
  return true;
}

// Success answers the caller's own count, without the added message header; a send that takes only
// part of the frame answers -1.
int Socket_SendWebSocket(qkSocket& s, const void* bytes, int32_t count, bool framed, bool text) {
  if ((s.m_owner == nullptr && s.m_wsClient == nullptr) || count < 0) return -1;
  std::vector<uint8_t> block;
  const uint8_t* payload = static_cast<const uint8_t*>(bytes);
  int32_t payloadCount = count;
  if (framed) {
    if (count > INT32_MAX - kKwsHeaderSize) return -1;
    block.resize(size_t(count) + kKwsHeaderSize);
    KwsHeader_Write(block.data(), count);
    if (count > 0) std::memcpy(block.data() + kKwsHeaderSize, bytes, size_t(count));
    payload = block.data();
    payloadCount = count + kKwsHeaderSize;
  }
  if (s.m_owner == nullptr) return s.m_wsClient->SendMessage(payload, payloadCount, text) ? count : -1;
  int32_t size = 0;
  // With size 0 this call only measures, since even an empty frame takes 2 bytes. If the encoder
  // refuses the count, size stays 0 and the next line catches it.
  WebSocket_EncodeFrame(nullptr, &size, payload, payloadCount, false, text);
  if (size <= 0 || !s.GrowScratch(size)) return -1;
  if (!WebSocket_EncodeFrame(s.m_scratch, &size, payload, payloadCount, false, text)) return -1;
  return s.Send(s.m_scratch, size) == size ? count : -1;
}

bool Socket_ProcessWebSocketClient(qkSocket& s) {
  RawWebSocketClient& client = *s.m_wsClient;
  if (client.IsClosed()) return false;
  const uint8_t* message = nullptr;
  int32_t length = 0;
  bool text = false;
  bool any = false;
  // Each message is valid only until the next ReceiveMessage, so it is unpacked and posted before
  // the loop comes round.
  while (client.ReceiveMessage(&message, &length, &text)) {
    any = true;
    const int32_t messageType = text ? 2 : 1;
    const uint8_t* inner = message;
    const uint8_t* innerEnd = message + length;
    const uint8_t* start = nullptr;
    int32_t innerLength = 0;
    // One framed message per WebSocket message, as peers send them.
    if (UnpackKWS(s, &inner, &innerEnd, &start, &innerLength)) {
      s.PostData(innerLength, start, &messageType);
    } else {
      g_Console->Output("Got a WebSocket message, but UnpackKWS() didn't like it, dropping!\n");
    }
  }
  return any;
}
