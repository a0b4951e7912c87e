/*
 * Turns UdpMsg records into datagram bytes and back, field by field, so that struct padding never
 * reaches the wire. UdpMsg_Write and UdpMsg_Read must name the same fields in the same order, and
 * PayloadSize must agree with both: the writer is given exactly that many bytes, and the reader
 * compares the received length with the same sums before it touches a payload. Where a flag shares
 * a word with a frame or a generation it takes bit 0, which leaves 31 signed bits for the number.
 */
#include "runtime/rollback/lib/network/udp_msg.h"

#include <cstring>

#include "runtime/rollback/lib/network/wire.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

WireConnectStatus ConnectStatus_ToWire(const ConnectStatus& status) {
  WireConnectStatus wire{};
  // Generation 3 of a disconnected player becomes 3 * 2 + 1 = 7. Generation -1 of a connected one
  // becomes 0xFFFFFFFE, which the signed shift on reading turns back into -1.
  wire.word = (static_cast<uint32_t>(status.generation) << 1) | (status.disconnected ? 1u : 0u);
  wire.last_frame = status.last_frame;
  return wire;
}

ConnectStatus ConnectStatus_FromWire(const WireConnectStatus& wire) {
  ConnectStatus status;
  status.disconnected = (wire.word & 1u) != 0;
  status.generation = ConnectStatus_WordGeneration(wire.word);
  status.last_frame = wire.last_frame;
  return status;
}

UdpMsg::UdpMsg(MsgType type) {
  // Zeroes the whole union, so a body field the sender leaves unset goes out as 0 and not as stray
  // memory.
  memset(&u, 0, sizeof u);
  hdr.type = type;
}

int32_t UdpMsg::PayloadSize() const {
  switch (hdr.type) {
    case SyncRequest: return 7;
    case SyncReply: return 4;
    // The fixed part is 63 - 12 = 51 bytes: four statuses of 8, four words of 4, 2 for num_bits
    // and 1 for input_size. The coded bits round up to whole bytes, so 9 bits add 2.
    case Input: return kUdpInputFixedBytes - kUdpHeaderBytes + (u.input.num_bits + 7) / 8;
    case QualityReport: return 6;
    case QualityReply: return 4;
    case KeepAlive: return 0;
    case InputAck: return 8;
    default: break;
  }
  AssertionFailed("false && \"invalid msg type\"", __FILE__, __LINE__);
}

namespace {

// The ack word of an input datagram: bit 0 the disconnect request, bits 1-31 the frame.
uint32_t InputAckWord(int32_t frame, bool disconnect) {
  // Frame 10 with a disconnect request gives 21; frame -1 without one gives 0xFFFFFFFE.
  return (static_cast<uint32_t>(frame) << 1) | (disconnect ? 1u : 0u);
}
// The InputAck word: bits 0-30 the frame, bit 31 zero.
uint32_t AckWord(int32_t frame) { return static_cast<uint32_t>(frame) & 0x7FFFFFFFu; }
// The left shift moves bit 30, the sign of the 31-bit frame, into bit 31, and the signed right
// shift copies it down again: 0x7FFFFFFF becomes 0xFFFFFFFE and then -1.
int32_t AckWordFrame(uint32_t word) { return static_cast<int32_t>(word << 1) >> 1; }

}  // namespace

int32_t UdpMsg_Write(const UdpMsg& msg, uint8_t* out, int32_t capacity) {
  const int32_t size = msg.Size();
  // Compared before the first byte is written, because the writer is told size and not capacity.
  ROLLBACK_ASSERT(size <= capacity);
  WireWriter w{out, size};
  w.U32(msg.hdr.relay_tag);
  w.U8(msg.hdr.queue);
  w.U16(msg.hdr.magic);
  w.U16(msg.hdr.sequence_number);
  w.U8(msg.hdr.type);
  // Bytes 10 and 11 are constant; the reader skips them without a check.
  w.U8(1);
  w.U8(0);
  const auto& u = msg.u;
  switch (msg.hdr.type) {
    case UdpMsg::SyncRequest:
      w.U32(u.sync_request.random_request);
      w.U16(u.sync_request.remote_magic);
      w.U8(u.sync_request.remote_endpoint);
      break;
    case UdpMsg::SyncReply: w.U32(u.sync_reply.random_reply); break;
    case UdpMsg::Input:
      for (const WireConnectStatus& s : u.input.peer_connect_status) {
        w.U32(s.word);
        w.U32(static_cast<uint32_t>(s.last_frame));
      }
      w.U32(static_cast<uint32_t>(u.input.generation));
      w.U32(static_cast<uint32_t>(u.input.start_frame));
      w.U32(static_cast<uint32_t>(u.input.ack_generation));
      w.U32(InputAckWord(u.input.ack_frame, u.input.disconnect_requested));
      w.U16(u.input.num_bits);
      w.U8(u.input.input_size);
      w.Bytes(u.input.bits, (u.input.num_bits + 7) / 8);
      break;
    case UdpMsg::QualityReport:
      w.U8(static_cast<uint8_t>(u.quality_report.frame_rate));
      w.U8(static_cast<uint8_t>(u.quality_report.frame_delay));
      w.U32(u.quality_report.ping);
      break;
    case UdpMsg::QualityReply: w.U32(u.quality_reply.pong); break;
    case UdpMsg::InputAck:
      w.U32(static_cast<uint32_t>(u.input_ack.ack_generation));
      w.U32(AckWord(u.input_ack.ack_frame));
      break;
    default: break;
  }
  return size;
}

// Bytes beyond what the kind needs are ignored. The record is reset first and may be partly filled
// after a false, so its contents count only when the result is true.
bool UdpMsg_Read(const uint8_t* data, int32_t length, UdpMsg* out) {
  WireReader r{data, length};
  *out = UdpMsg();
  if (length < kUdpHeaderBytes) return false;
  out->hdr.relay_tag = r.U32();
  out->hdr.queue = r.U8();
  out->hdr.magic = r.U16();
  out->hdr.sequence_number = r.U16();
  out->hdr.type = r.U8();
  r.Skip(2);
  auto& u = out->u;
  switch (out->hdr.type) {
    case UdpMsg::SyncRequest:
      if (length < kUdpHeaderBytes + 7) return false;
      u.sync_request.random_request = r.U32();
      u.sync_request.remote_magic = r.U16();
      u.sync_request.remote_endpoint = r.U8();
      return true;
    case UdpMsg::SyncReply:
      if (length < kUdpHeaderBytes + 4) return false;
      u.sync_reply.random_reply = r.U32();
      return true;
    case UdpMsg::QualityReply:
      if (length < kUdpHeaderBytes + 4) return false;
      u.quality_reply.pong = r.U32();
      return true;
    case UdpMsg::Input: {
      if (length < kUdpInputFixedBytes) return false;
      for (WireConnectStatus& s : u.input.peer_connect_status) {
        s.word = r.U32();
        s.last_frame = static_cast<int32_t>(r.U32());
      }
      u.input.generation = static_cast<int32_t>(r.U32());
      u.input.start_frame = static_cast<int32_t>(r.U32());
      u.input.ack_generation = static_cast<int32_t>(r.U32());
      const uint32_t ack = r.U32();
      u.input.disconnect_requested = (ack & 1u) != 0;
      u.input.ack_frame = static_cast<int32_t>(ack) >> 1;
      u.input.num_bits = r.U16();
      u.input.input_size = r.U8();
      const int32_t bytes = (u.input.num_bits + 7) / 8;
      // num_bits can say up to 65535, which would be 8192 bytes, while bits holds 4096. The limit
      // is tested before the copy and leaves at most (4095 + 7) / 8 = 512 bytes; the length test
      // makes sure they all arrived.
      if (u.input.num_bits >= MAX_COMPRESSED_BITS || length < kUdpInputFixedBytes + bytes) return false;
      r.Bytes(u.input.bits, bytes);
      return true;
    }
    case UdpMsg::QualityReport:
      if (length < kUdpHeaderBytes + 6) return false;
      u.quality_report.frame_rate = static_cast<int8_t>(r.U8());
      u.quality_report.frame_delay = static_cast<int8_t>(r.U8());
      u.quality_report.ping = r.U32();
      return true;
    case UdpMsg::KeepAlive: return true;
    case UdpMsg::InputAck:
      if (length < kUdpHeaderBytes + 8) return false;
      u.input_ack.ack_generation = static_cast<int32_t>(r.U32());
      u.input_ack.ack_frame = AckWordFrame(r.U32());
      return true;
    default: return true;
  }
}

// The random numbers are unsigned but are printed as signed; a kind outside 1-7 prints nothing.
void UdpMsg_Log(const char* prefix, const UdpMsg& msg) {
  switch (msg.hdr.type) {
    case UdpMsg::SyncRequest:
      RollbackLog("%s sync-request (%d).\n", prefix, static_cast<int>(msg.u.sync_request.random_request));
      break;
    case UdpMsg::SyncReply:
      RollbackLog("%s sync-reply (%d).\n", prefix, static_cast<int>(msg.u.sync_reply.random_reply));
      break;
    case UdpMsg::Input:
      RollbackLog("%s game-compressed-input (%d, %d) (+ %d bits).\n", prefix, msg.u.input.generation,
                  msg.u.input.start_frame, msg.u.input.num_bits);
      break;
    case UdpMsg::QualityReport: RollbackLog("%s quality report.\n", prefix); break;
    case UdpMsg::QualityReply: RollbackLog("%s quality reply.\n", prefix); break;
    case UdpMsg::KeepAlive: RollbackLog("%s keep alive.\n", prefix); break;
    case UdpMsg::InputAck: RollbackLog("%s input ack.\n", prefix); break;
    default: break;
  }
}

}  // namespace Rollback
