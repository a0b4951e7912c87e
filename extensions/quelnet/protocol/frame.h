// The transport below game messages, shared by the extension and the match server.
//
// Stream (TCP): frames of [u16 LE N][u8 type][N-1 bytes of payload].
//   0x01 game message on the reliable channel        payload: the message (2..256 bytes)
//   0x02 game message on the unreliable channel      payload: the message; used until the
//        datagram path is associated, or always when the server offers none
//   0x10 welcome (server -> client)                   u32 version, u64 session token, u16 datagram port (0: none)
//   0x11 close with a reason (server -> client)       u32 reason
//   0x12 ping, 0x13 pong (either way)                 u64 nonce; a ping is answered with a pong of the same nonce
// Datagrams (UDP, the port from the welcome): [u64 session token][u8 type][payload]
//   0x02 game message on the unreliable channel, 0x20 hello (client -> server, repeated
//   until answered), 0x21 hello answer (server -> client).
#pragma once

#include <cstddef>
#include <cstdint>

#include "extensions/quelnet/protocol/wire.h"

namespace quelnet {

constexpr uint32_t kTransportVersion = 1;
constexpr size_t kMaxMessage = 256;       // the game's build and receive buffers
constexpr size_t kMinMessage = 2;         // flag and id
constexpr size_t kMaxFrameBody = 1024;    // N above this ends the connection
constexpr size_t kFrameHeader = 3;        // u16 N + type
constexpr size_t kDatagramHeader = 9;     // token + type
constexpr size_t kMaxDatagram = kDatagramHeader + kMaxMessage;

enum class FrameType : uint8_t {
  Reliable = 0x01,
  Unreliable = 0x02,
  Welcome = 0x10,
  Close = 0x11,
  Ping = 0x12,
  Pong = 0x13,
};

enum class DatagramType : uint8_t {
  Message = 0x02,
  Hello = 0x20,
  HelloAck = 0x21,
};

// Close reasons, reported to the game as its error code. 0 and 1 belong to the game
// (connect refused to start, server error text) and never travel.
namespace close_reason {
constexpr uint32_t kCouldNotConnect = 2;  // name, refusal, unreachable, connect time-out
constexpr uint32_t kConnectionLost = 3;   // peer closed, I/O error, protocol violation
constexpr uint32_t kTimedOut = 4;         // nothing heard from the peer for too long
constexpr uint32_t kKicked = 5;
constexpr uint32_t kBanned = 6;
constexpr uint32_t kServerFull = 7;
constexpr uint32_t kWrongVersion = 8;
constexpr uint32_t kShuttingDown = 9;
// The game has a message for each reason up to this one; a client reads any
// other reason a server sends as kConnectionLost.
constexpr uint32_t kLastKnown = kShuttingDown;
}  // namespace close_reason

constexpr size_t kWelcomePayload = 14;
constexpr size_t kClosePayload = 4;
constexpr size_t kPingPayload = 8;

struct Welcome {
  uint32_t version = 0;
  uint64_t token = 0;
  uint16_t datagram_port = 0;
};

// Appends one frame. The payload must fit kMaxFrameBody - 1 bytes.
void AppendFrame(Bytes& out, FrameType type, const uint8_t* payload, size_t size);
void AppendWelcome(Bytes& out, const Welcome& welcome);
void AppendClose(Bytes& out, uint32_t reason);
void AppendPing(Bytes& out, FrameType ping_or_pong, uint64_t nonce);

// Parses a control frame's payload; false when the size is wrong.
bool ParseWelcome(const uint8_t* payload, size_t size, Welcome* out);

// A frame as the reader hands it over; the payload points into the reader's input or
// its own buffer and is valid only during the callback.
struct Frame {
  FrameType type;
  const uint8_t* payload;
  size_t size;
};

// Cuts a byte stream into frames, whatever way the stream was split into reads.
class FrameReader {
 public:
  enum class Status { Ok, Violation };

  // Hands every whole frame in `data` (with what was left over from earlier feeds)
  // to on_frame(const Frame&). A zero or over-limit length is a violation: the
  // stream cannot be resynchronised and the reader stays failed. on_frame returns
  // false to stop early (the rest of the input is then ignored).
  template <class OnFrame>
  Status Feed(const uint8_t* data, size_t size, OnFrame&& on_frame);

  bool failed() const { return m_failed; }
  size_t buffered() const { return m_have; }

 private:
  uint8_t m_partial[2 + kMaxFrameBody];
  size_t m_have = 0;
  bool m_failed = false;
};

template <class OnFrame>
FrameReader::Status FrameReader::Feed(const uint8_t* data, size_t size, OnFrame&& on_frame) {
  if (m_failed) return Status::Violation;
  auto body_length = [this](const uint8_t* p) -> size_t {
    size_t n = GetU16(p);
    if (n == 0 || n > kMaxFrameBody) m_failed = true;
    return n;
  };
  // Finish a frame begun in an earlier feed.
  while (m_have > 0 && size > 0) {
    size_t need = m_have < 2 ? 2 : 2 + GetU16(m_partial);
    size_t take = need - m_have < size ? need - m_have : size;
    std::memcpy(m_partial + m_have, data, take);
    m_have += take;
    data += take;
    size -= take;
    if (m_have == 2) {
      body_length(m_partial);
      if (m_failed) return Status::Violation;
      continue;
    }
    if (m_have == need) {
      m_have = 0;
      if (!on_frame(Frame{FrameType(m_partial[2]), m_partial + 3, need - 3})) return Status::Ok;
    }
  }
  if (m_have > 0) return Status::Ok;  // the input ended inside that frame
  // Whole frames straight from the input.
  while (size >= 2) {
    size_t n = body_length(data);
    if (m_failed) return Status::Violation;
    if (size < 2 + n) break;
    if (!on_frame(Frame{FrameType(data[2]), data + 3, n - 1})) return Status::Ok;
    data += 2 + n;
    size -= 2 + n;
  }
  std::memcpy(m_partial, data, size);
  m_have = size;
  return Status::Ok;
}

// Datagram layout.
void AppendDatagram(Bytes& out, uint64_t token, DatagramType type, const uint8_t* payload, size_t size);
struct Datagram {
  uint64_t token;
  DatagramType type;
  const uint8_t* payload;
  size_t size;
};
// False for a datagram too short to carry the header or longer than kMaxDatagram.
bool ParseDatagram(const uint8_t* data, size_t size, Datagram* out);

}  // namespace quelnet
