// The datagram two rollback peers (or a peer and a spectator) exchange: a
// 12-byte header and one of seven kinds. Every field is little-endian and the
// datagram is exactly header + payload, nothing padded.
//
//   0 u32 relay_tag   4 u8 queue   5 u16 magic   7 u16 sequence_number
//   9 u8 type        10 u8 1      11 u8 0
//
// Received datagrams come from anybody: UdpMsg_Read refuses one shorter than
// its kind (or with more coded bits than a datagram may carry) instead of
// reading past its end.
#pragma once

#include <cstdint>

#include "runtime/rollback/lib/sync.h"

namespace Rollback {

constexpr int32_t UDP_MSG_MAX_PLAYERS = 4;
constexpr int32_t MAX_COMPRESSED_BITS = 4096;
constexpr int32_t kUdpHeaderBytes = 12;
// Offset of the coded bits in an input datagram (its fixed part).
constexpr int32_t kUdpInputFixedBytes = 63;
// The transport's receive buffer: nothing longer arrives.
constexpr int32_t kUdpMaxDatagram = 1200;

// connect_status on the wire: bit 0 disconnected, bits 1-31 the generation
// (signed), then last_frame.
struct WireConnectStatus {
  uint32_t word;
  int32_t last_frame;
};
static_assert(sizeof(WireConnectStatus) == 8);

WireConnectStatus ConnectStatus_ToWire(const ConnectStatus& status);
ConnectStatus ConnectStatus_FromWire(const WireConnectStatus& wire);
// The generation held in a word (arithmetic shift of the signed 31 bits).
inline int32_t ConnectStatus_WordGeneration(uint32_t word) { return static_cast<int32_t>(word) >> 1; }

struct UdpMsg {
  enum MsgType : uint8_t {
    Invalid = 0,
    SyncRequest = 1,
    SyncReply = 2,
    Input = 3,
    QualityReport = 4,
    QualityReply = 5,
    KeepAlive = 6,
    InputAck = 7,
  };

  struct Header {
    uint32_t relay_tag = 0;
    uint8_t queue = 0;
    uint16_t magic = 0;
    uint16_t sequence_number = 0;
    uint8_t type = Invalid;
  } hdr;

  union Body {
    struct {
      uint32_t random_request;
      uint16_t remote_magic;
      uint8_t remote_endpoint;
    } sync_request;
    struct {
      uint32_t random_reply;
    } sync_reply;
    struct {
      WireConnectStatus peer_connect_status[UDP_MSG_MAX_PLAYERS];
      int32_t generation;
      int32_t start_frame;
      int32_t ack_generation;
      bool disconnect_requested;
      int32_t ack_frame;  // signed 31 bits on the wire
      uint16_t num_bits;
      uint8_t input_size;
      uint8_t bits[MAX_COMPRESSED_BITS];
    } input;
    struct {
      int8_t frame_rate;
      int8_t frame_delay;
      uint32_t ping;
    } quality_report;
    struct {
      uint32_t pong;
    } quality_reply;
    struct {
      int32_t ack_generation;
      int32_t ack_frame;  // signed 31 bits on the wire
    } input_ack;
  } u;

  explicit UdpMsg(MsgType type = Invalid);

  // Payload bytes of the kind (input: by num_bits); a kind outside 1-7 is a
  // programming error of the builder and ends the process.
  int32_t PayloadSize() const;
  int32_t Size() const { return kUdpHeaderBytes + PayloadSize(); }
};

// The datagram bytes of a record (Size() bytes, at most capacity); its length.
int32_t UdpMsg_Write(const UdpMsg& msg, uint8_t* out, int32_t capacity);
// A received datagram into a record. False when it is shorter than its header
// or its kind, or codes MAX_COMPRESSED_BITS or more bits. A type outside 1-7
// reads the header only (the endpoint drops it after its header checks).
bool UdpMsg_Read(const uint8_t* data, int32_t length, UdpMsg* out);
// One library-log line naming the datagram ("send", "recv", "recv rejecting").
void UdpMsg_Log(const char* prefix, const UdpMsg& msg);

}  // namespace Rollback
