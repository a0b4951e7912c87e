/*
 * Turns bytes read from a socket into messages and wraps outgoing payloads in the 12-byte header.
 * Socket_ProcessStream and Socket_ProcessDatagrams read into the receive buffer and pass a cursor
 * and end to UnpackKWS, whose messages go to the owner server or through PostData to a script
 * event. Between calls the stream state lives in the socket: m_carry and m_carryHeld hold an
 * unfinished message, m_discard counts bytes of an oversized one still to skip. A returned message
 * points into the receive or carry buffer, so it must be used before the next read.
 */
#include "runtime/net/kws_framing.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/data/buffer_table.h"
#include "runtime/net/network_events.h"
#include "runtime/net/network_settings.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/reliable_udp.h"
#include "runtime/net/web_socket_frame.h"
#include "runtime/platform/console.h"

// The bytes are placed by shifts, so the layout doesn't depend on the host's byte order. A count
// of 5 gives DE C0 AD DE, 0C 00 00 00, 05 00 00 00.
void KwsHeader_Write(uint8_t* out, int32_t count) {
  const uint32_t words[3] = {kKwsMagic, uint32_t(kKwsHeaderSize), uint32_t(count)};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) out[w * 4 + b] = uint8_t(words[w] >> (8 * b));
}

uint32_t Kws_ReadU32(const uint8_t* bytes) {
  // Widening to uint32_t before the shift matters: a plain byte promotes to int, and 0xDE << 24
  // doesn't fit a signed 32-bit value.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

namespace {

// Keeps [cursor, end) at the start of the carry buffer for the next read.
bool Keep(qkSocket& s, const uint8_t** cursor, const uint8_t** end) {
  const int32_t count = int32_t(*end - *cursor);
  if (*cursor != s.m_carry) {
    // Bytes already inside the carry buffer never need it to grow.
    const bool inside = s.m_carry != nullptr && *cursor >= s.m_carry && *cursor < s.m_carry + s.m_carryCapacity;
    if (!inside && !s.GrowCarry(count)) {
      s.m_carryHeld = 0;
      *cursor = *end;
      return false;
    }
    // After a delivery the rest may already lie further along in the carry buffer, so source and
    // target can overlap; memcpy would not do.
    if (count > 0) std::memmove(s.m_carry, *cursor, size_t(count));
  }
  s.m_carryHeld = count;
  *cursor = *end;
  return false;
}

// Delivers [message, message + length) and moves the cursor to `next`.
bool Deliver(const uint8_t** cursor, const uint8_t* message, int32_t length, const uint8_t* next,
             const uint8_t** start, int32_t* outLength) {
  *start = message;
  *outLength = length;
  *cursor = next;
  return true;
}

}  // namespace

bool UnpackKWS(qkSocket& s, const uint8_t** cursor, const uint8_t** end, const uint8_t** start, int32_t* length) {
  // The tail of an oversized message goes first, before anything is read as a header, or its
  // payload bytes would be taken for one.
  if (s.m_discard > 0) {
    const int32_t available = int32_t(*end - *cursor);
    const int32_t skip = available < s.m_discard ? available : s.m_discard;
    *cursor += skip;
    s.m_discard -= skip;
  }
  if (s.m_carryHeld > 0) {
    const int32_t fresh = int32_t(*end - *cursor);
    const int32_t held = s.m_carryHeld;
    // The sum is checked before it is formed, since held + fresh could overflow. On failure both
    // the held and the fresh bytes are dropped.
    if (fresh > INT32_MAX - held || !s.GrowCarry(held + fresh)) {
      s.m_carryHeld = 0;
      *cursor = *end;
      return false;
    }
    if (fresh > 0) std::memcpy(s.m_carry + held, *cursor, size_t(fresh));
    // From here the cursor walks the carry buffer itself. Were the count left standing, the next
    // call of the caller's loop would append the same bytes again; Keep sets it anew for what
    // remains.
    s.m_carryHeld = 0;
    *cursor = s.m_carry;
    *end = s.m_carry + held + fresh;
  }
  const bool stream = SocketKind_IsStream(s.m_kind);
  const bool datagram = SocketKind_IsDatagram(s.m_kind);
  // A client's log-in proof comes without a header: exactly the 16 bytes
  // KwsHandshake_WriteClientProof fills. Bytes behind them stay at the cursor for the next call,
  // which looks at the client's state afresh.
  if (s.m_owner != nullptr && s.m_state == kClientAwaitingAnswer) {
    if (*end - *cursor >= 16) return Deliver(cursor, *cursor, 16, *cursor + 16, start, length);
    return Keep(s, cursor, end);
  }
  if (s.m_owner != nullptr && s.m_state == kClientAwaitingUpgrade) {
    const int32_t all = int32_t(*end - *cursor);
    return Deliver(cursor, *cursor, all, *end, start, length);
  }
  // A raw stream has no message boundaries, so whatever one read returned is delivered as one
  // message.
  if (stream && s.m_raw) {
    const int32_t all = int32_t(*end - *cursor);
    if (all > 0) return Deliver(cursor, *cursor, all, *end, start, length);
    return false;
  }
  while (*end - *cursor >= kKwsHeaderSize) {
    const uint8_t* at = *cursor;
    const int64_t available = *end - at;
    const uint32_t magic = Kws_ReadU32(at);
    const uint32_t second = Kws_ReadU32(at + 4);
    const int32_t size = int32_t(Kws_ReadU32(at + 8));
    // 64 bits wide, because a size near INT32_MAX plus the header would overflow 32. It stays -1
    // when the header is not recognised.
    int64_t whole = -1;  // header and payload
    int32_t checked = size;  // what the limit applies to
    if (magic == kDebugPacketMagic && second == kDebugPacketWord && size >= 0) {
      // A debugger packet's size includes its header. Raising it to at least 12 keeps the cursor
      // moving: a size of 0 would otherwise be delivered endlessly from the same place.
      whole = size < kKwsHeaderSize ? kKwsHeaderSize : size;
    } else if (magic == kKwsMagic && second == uint32_t(kKwsHeaderSize) && size >= 0) {
      whole = int64_t(size) + kKwsHeaderSize;
    }
    if (whole < 0) {
      // Without a valid header there is no telling where the next message starts in a stream, so
      // everything buffered is thrown away.
      if (stream) {
        g_Console->Output(
            "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n",
            s.m_index);
        s.m_carryHeld = 0;
        *cursor = *end;
        return false;
      }
      // A datagram has its own boundaries, so one without the header is still delivered whole.
      if (datagram) {
        const int32_t all = int32_t(available);
        return Deliver(cursor, at, all, *end, start, length);
      }
      return Keep(s, cursor, end);
    }
    // Tested before the payload is complete, so an oversized message is never gathered in the
    // carry buffer.
    if (checked > s.m_limit) {
      g_Console->Output(
          "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase message size limit\n",
          checked, s.m_index);
      // With a limit of 1000, a size of 5000 makes whole 5012. If 2048 bytes are here, m_discard
      // becomes 2964 and later calls skip that many; if all are here, the loop goes on behind
      // them.
      if (whole > available) {
        s.m_discard = int32_t(whole - available);
        s.m_carryHeld = 0;
        *cursor = *end;
        return false;
      }
      *cursor = at + whole;
      continue;
    }
    if (whole <= available) {
      // Debugger packets are handed over with their header, ordinary messages without it.
      if (magic == kDebugPacketMagic) return Deliver(cursor, at, int32_t(whole), at + whole, start, length);
      return Deliver(cursor, at + kKwsHeaderSize, size, at + whole, start, length);
    }
    break;
  }
  // No later datagram completes a short or cut one, so it is delivered as it stands, header bytes
  // included. An empty one yields false.
  if (datagram) {
    const int32_t all = int32_t(*end - *cursor);
    if (all > 0) return Deliver(cursor, *cursor, all, *end, start, length);
    return false;
  }
  return Keep(s, cursor, end);
}

int qkSocket::SendPacket(const void* bytes, int32_t count) {
  if (g_NetworkDebug) {
    g_Console->Output("WRI : ");
    Network_HexDump(g_Console, static_cast<const uint8_t*>(bytes), count);
  }
  // The bound on count keeps count + 12 from overflowing. Header and payload then leave in a
  // single Send.
  if (count < 0 || count > INT32_MAX - kKwsHeaderSize || !GrowScratch(count + kKwsHeaderSize)) return -1;
  KwsHeader_Write(m_scratch, count);
  if (count > 0) std::memcpy(m_scratch + kKwsHeaderSize, bytes, size_t(count));
  return Send(m_scratch, count + kKwsHeaderSize);
}

// The bytes end up in a new script buffer whose index the event carries. If memory or the buffer
// is lacking, the message is dropped without an event.
void qkSocket::PostData(int32_t count, const uint8_t* bytes, const int32_t* messageType) {
  if (g_NetworkDebug) {
    g_Console->Output("RCV : ");
    Network_HexDump(g_Console, bytes, count);
  }
  if (count > m_copySize) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_copyBuffer, size_t(count)));
    // A failed realloc leaves the old block valid, and m_copySize still describes it.
    if (grown == nullptr) return;
    m_copyBuffer = grown;
    m_copySize = count;
  }
  if (count > 0) std::memcpy(m_copyBuffer, bytes, size_t(count));
  const int32_t buffer = Buffer_Create(count, 0, 1);
  IBuffer* b = Buffer_Get(buffer);
  if (b == nullptr) return;
  const int32_t fits = count < int32_t(b->size) ? count : int32_t(b->size);
  if (fits > 0) std::memcpy(b->data, m_copyBuffer, size_t(fits));
  b->usedSize = fits;
  Network_PostDataEvent(m_index, buffer, count, messageType);
}

bool Socket_ProcessStream(qkSocket& s, qkServer* owner) {
  if (owner != nullptr && s.m_kind == eSocketType_ws) return Socket_ProcessWebSocketStream(s, owner);
  if (owner == nullptr && s.m_wsClient != nullptr) return Socket_ProcessWebSocketClient(s);
  if (s.BytesAvailable() <= 0) return false;
  int32_t total = 0;
  do {
    const int32_t got = s.ReadStream(kStreamReadPiece);
    // A failed read after earlier pieces still reports progress.
    if (got <= 0) return total > 0;
    total += got;
    const uint8_t* cursor = s.m_recvBuffer;
    const uint8_t* end = s.m_recvBuffer + got;
    const uint8_t* message = nullptr;
    int32_t length = 0;
    while (UnpackKWS(s, &cursor, &end, &message, &length)) {
      if (owner != nullptr) {
        // The server may free the client (a failed login): stop reading it then.
        if (!owner->OnClientData(&s, message, length, nullptr)) return true;
      } else {
        s.PostData(length, message, nullptr);
      }
    }
  } while (total < kStreamReadPerService && s.BytesAvailable() > 0);
  // The byte bound above ends a pass even if more is waiting, so one busy peer can't hold up the
  // caller; the rest is read on the next call.
  return true;
}

bool Socket_DatagramWaiting(qkSocket& s, int32_t* waiting) {
  *waiting = s.BytesAvailable();
  if (*waiting > 0) return true;
  // An empty datagram reads as 0 waiting bytes but still blocks the queue behind it.
  pollfd entry{s.m_descriptor, POLLIN, 0};
  return s.m_descriptor >= 0 && poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

void Socket_ProcessDatagrams(qkSocket& s) {
  int32_t waiting = 0;
  while (Socket_DatagramWaiting(s, &waiting)) {
    // The spare 32768 bytes save regrowing for slightly larger datagrams: 1000 waiting bytes give
    // a buffer of 33768. The null test covers an empty datagram arriving first, when 0 waiting
    // exceeds nothing.
    if ((waiting > s.m_recvSize || s.m_recvBuffer == nullptr) && !s.AllocateBuffer(waiting + 0x8000)) return;
    const char* text = nullptr;
    int32_t port = 0;
    const int got = s.RecvFrom(s.m_recvBuffer, s.m_recvSize, MSG_DONTWAIT, &text, &port);
    // Only a negative result ends the loop. Zero is an empty datagram, now taken off the queue.
    if (got < 0) return;
    std::snprintf(s.m_address, sizeof s.m_address, "%s", text);
    s.m_port = port;
    const uint8_t* cursor = s.m_recvBuffer;
    const uint8_t* end = s.m_recvBuffer + got;
    if (s.m_reliableUdp) {
      // The reliable layer's payload is the datagram from here on.
      int32_t length = 0;
      if (!ReliableUdp_Receive(s.m_index, s.m_recvBuffer, got, s.m_address, port, &cursor, &length)) continue;
      end = cursor + length;
    }
    const uint8_t* message = nullptr;
    int32_t length = 0;
    if (UnpackKWS(s, &cursor, &end, &message, &length)) {
      s.PostData(length, message, nullptr);
    } else {
      g_Console->Output("Got a UDP packet, but UnpackKWS() didn't like it, dropping!\n");
    }
  }
}
