/*
 * Turns relay records into packed little-endian bytes and back, and prints them for the log. One
 * walk names the fields of each kind in wire order, and both directions run it, so the written and
 * the read layout cannot drift apart. The direction depends only on which buffer pointer the
 * walker was given. The header goes first because its type selects the body fields that follow.
 * The walk keeps just a position, and a field that does not fit is passed over without an error.
 */
#include "runtime/rollback/lib/network/udp_relay_msg.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

UdpRelayMsg::UdpRelayMsg(MsgType type) {
  memcpy(hdr.marker, kRelayMarker, sizeof hdr.marker);
  memcpy(hdr.version, kRelayVersion, sizeof hdr.version);
  hdr.type = type;
  hdr.message_id = 0;
  // The whole union is cleared, not one member, so whichever body the type selects starts as
  // zeros. A short datagram read into a new record therefore leaves zeros in the body fields it
  // does not reach.
  memset(&u, 0, sizeof u);
}

namespace {

// Walks the fields of a record in wire order, writing or reading each one
// whole or not at all.
class FieldWalk {
 public:
  // A non-null out selects writing, otherwise in is read. The capacity is the size of the output
  // buffer in one case and the length of the datagram in the other.
  FieldWalk(uint8_t* out, const uint8_t* in, int32_t capacity) : out_(out), in_(in), capacity_(capacity) {}

  template <typename T>
  void Field(T& value) {
    static_assert(std::is_integral_v<T>);
    // A field that does not fit leaves at_ where it is, so the next field is tried at the same
    // position.
    if (at_ + static_cast<int32_t>(sizeof(T)) > capacity_) return;
    using U = std::make_unsigned_t<T>;
    if (out_ != nullptr) {
      // Going through the unsigned type makes the shifts plain for negative values: an int32_t of
      // -1 gives four bytes FF. Shifting instead of copying memory fixes the byte order on any
      // host, so 0x01020304 goes out as 04 03 02 01.
      const U v = static_cast<U>(value);
      for (size_t i = 0; i < sizeof(T); i++) out_[at_ + i] = static_cast<uint8_t>(v >> (8 * i));
    } else {
      U v = 0;
      for (size_t i = 0; i < sizeof(T); i++) v = static_cast<U>(v | (static_cast<U>(in_[at_ + i]) << (8 * i)));
      value = static_cast<T>(v);
    }
    at_ += static_cast<int32_t>(sizeof(T));
  }
  void Block(void* bytes, int32_t n) {
    // All or nothing: if 1000 bytes are asked for and 300 are left, none are copied and the
    // position stays.
    if (n <= 0 || at_ + n > capacity_) return;
    if (out_ != nullptr) {
      memcpy(out_ + at_, bytes, static_cast<size_t>(n));
    } else {
      memcpy(bytes, in_ + at_, static_cast<size_t>(n));
    }
    at_ += n;
  }
  // After a write this is the length of the datagram, as at_ moves only past fields that were
  // really stored.
  int32_t Position() const { return at_; }

 private:
  uint8_t* out_;
  const uint8_t* in_;
  int32_t capacity_;
  int32_t at_ = 0;
};

// The one description of every kind's fields, used both ways.
void WalkRecord(FieldWalk& f, UdpRelayMsg& m) {
  // The four header fields take 8 + 3 + 1 + 4 = 16 bytes. A new field must be added here in its
  // wire position, for both directions at once.
  f.Block(m.hdr.marker, kRelayMarkerBytes);
  f.Block(m.hdr.version, 3);
  f.Field(m.hdr.type);
  f.Field(m.hdr.message_id);
  auto& u = m.u;
  // When reading, this is the type just taken from the datagram. If fewer than 12 bytes came, it
  // is still the type the record held before.
  switch (m.hdr.type) {
    case UdpRelayMsg::RequestInfo:
      f.Field(u.request_info.relay_tag);
      f.Field(u.request_info.join_value);
      f.Block(u.request_info.user_token, kUserTokenBytes);
      f.Field(u.request_info.join_byte);
      f.Field(u.request_info.avg_ping);
      break;
    case UdpRelayMsg::ConnectionRejected:
      f.Field(u.connection_rejected.reason);
      f.Block(u.connection_rejected.message, kRelayMessageBytes);
      break;
    case UdpRelayMsg::ResponseInfo:
      f.Field(u.response_info.room_size);
      f.Field(u.response_info.you);
      f.Field(u.response_info.join_frame);
      f.Field(u.response_info.players_mask);
      break;
    case UdpRelayMsg::Ping:
    case UdpRelayMsg::Pong: f.Field(u.ping.timestamp); break;
    case UdpRelayMsg::MsgAck: f.Field(u.msg_ack.acked_id); break;
    case UdpRelayMsg::StartGameRequest:
    case UdpRelayMsg::StartGame:
      f.Field(u.start_game.peers);
      f.Field(u.start_game.sequence);
      break;
    case UdpRelayMsg::EndGame: f.Block(u.end_game.message, kRelayMessageBytes); break;
    case UdpRelayMsg::ChecksumReport:
      f.Field(u.checksum_report.frame);
      f.Field(u.checksum_report.checksum);
      break;
    case UdpRelayMsg::ChatMsg:
      f.Field(u.chat.src);
      f.Field(u.chat.dest);
      f.Field(u.chat.sequence);
      f.Block(u.chat.content, kRelayChatBytes);
      break;
    case UdpRelayMsg::PlayerPrefsMsg:
      f.Field(u.prefs.player);
      f.Field(u.prefs.sequence);
      f.Field(u.prefs.length);
      // The length is walked first, so a read clamps by the value just received: 5000 copies at
      // most 800 bytes. Only the copy is clamped; the length field itself keeps 5000.
      f.Block(u.prefs.data, static_cast<int32_t>(std::min<uint32_t>(u.prefs.length, kRelayPrefsBytes)));
      break;
    case UdpRelayMsg::DropPlayer:
    case UdpRelayMsg::PlayerDropped: f.Field(u.player.player); break;
    case UdpRelayMsg::JoinPlayer:
      f.Field(u.join_player.player);
      f.Field(u.join_player.frame);
      break;
    case UdpRelayMsg::FrameReport:
    case UdpRelayMsg::StateRequested: f.Field(u.frame.frame); break;
    case UdpRelayMsg::StateResponse:
      f.Field(u.state.is_compressed);
      f.Field(u.state.num_slices);
      f.Field(u.state.slice_index);
      f.Field(u.state.length);
      f.Field(u.state.frame);
      f.Field(u.state.generation);
      // The data goes last because its size varies. A full slice makes a datagram of 16 + 15 +
      // 1000 = 1031 bytes.
      f.Block(u.state.data, static_cast<int32_t>(std::min<uint32_t>(u.state.length, kMaxGameStateSliceSize)));
      break;
    // For any other type only the header is walked: a write yields 16 bytes and a read leaves the
    // body alone.
    default: break;
  }
}

}  // namespace

// A buffer too small for the record shows only in a shorter returned length.
int32_t UdpRelayMsg_Write(const UdpRelayMsg& msg, uint8_t* out, int32_t capacity) {
  FieldWalk walk(out, nullptr, capacity);
  WalkRecord(walk, const_cast<UdpRelayMsg&>(msg));  // writing only reads the record
  return walk.Position();
}

// The marker and version are copied into the record without being compared; UdpRelayMsg_HasMarker
// is the separate test for the marker.
void UdpRelayMsg_Read(const uint8_t* data, int32_t length, UdpRelayMsg* out) {
  FieldWalk walk(nullptr, data, length);
  WalkRecord(walk, *out);
}

bool UdpRelayMsg_HasMarker(const uint8_t* data, int32_t length) {
  // The length is tested first so that memcmp does not read past a datagram shorter than the
  // marker.
  return length >= kRelayMarkerBytes && memcmp(data, kRelayMarker, kRelayMarkerBytes) == 0;
}

namespace {

// Texts of a record are fixed fields that need not end in a zero byte.
template <size_t N>
const char* Bounded(const char (&field)[N], char (&buffer)[N + 1]) {
  // N is deduced from both arguments, so a buffer that is not exactly one byte longer than the
  // field does not compile.
  memcpy(buffer, field, N);
  buffer[N] = '\0';
  return buffer;
}

}  // namespace

void UdpRelayMsg_Log(const char* prefix, const UdpRelayMsg& msg) {
  const auto& u = msg.u;
  // Bounded returns a pointer into these buffers, so they must live until the log call is done.
  char text[kRelayMessageBytes + 1];
  char chat[kRelayChatBytes + 1];
  switch (msg.hdr.type) {
    case UdpRelayMsg::RequestInfo:
      RollbackLog("%s request-info (%d).\n", prefix, static_cast<int>(u.request_info.relay_tag));
      break;
    case UdpRelayMsg::ConnectionRejected: RollbackLog("%s connection-rejected.\n", prefix); break;
    case UdpRelayMsg::ResponseInfo:
      RollbackLog("%s response-info room_size: %d, you: %d.\n", prefix, u.response_info.room_size,
                  u.response_info.you);
      break;
    case UdpRelayMsg::Ping: RollbackLog("%s ping (%d).\n", prefix, static_cast<int>(u.ping.timestamp)); break;
    case UdpRelayMsg::Pong: RollbackLog("%s pong (%d).\n", prefix, static_cast<int>(u.ping.timestamp)); break;
    case UdpRelayMsg::MsgAck: RollbackLog("%s msg-ack (%d).\n", prefix, static_cast<int>(u.msg_ack.acked_id)); break;
    case UdpRelayMsg::StartGameRequest:
      RollbackLog("%s start-game-request (peers: %d).\n", prefix, static_cast<int>(u.start_game.peers));
      break;
    case UdpRelayMsg::StartGame:
      RollbackLog("%s start-game (peers: %d).\n", prefix, static_cast<int>(u.start_game.peers));
      break;
    case UdpRelayMsg::EndGame:
      RollbackLog("%s end-game (message: %s).\n", prefix, Bounded(u.end_game.message, text));
      break;
    case UdpRelayMsg::ChatMsg:
      RollbackLog("%s chat-msg (content: %s, src: %d, dest: %d).\n", prefix, Bounded(u.chat.content, chat), u.chat.src,
                  u.chat.dest);
      break;
    case UdpRelayMsg::PlayerPrefsMsg:
      RollbackLog("%s player-prefs (player: %d, length: %d).\n", prefix, u.prefs.player,
                  static_cast<int>(u.prefs.length));
      break;
    case UdpRelayMsg::DropPlayer: RollbackLog("%s drop-player (player: %d).\n", prefix, u.player.player); break;
    case UdpRelayMsg::PlayerDropped: RollbackLog("%s player-dropped (player: %d).\n", prefix, u.player.player); break;
    case UdpRelayMsg::JoinPlayer:
      RollbackLog("%s join-player (player: %d, frame: %d).\n", prefix, u.join_player.player, u.join_player.frame);
      break;
    case UdpRelayMsg::FrameReport: RollbackLog("%s frame-report (frame: %d).\n", prefix, u.frame.frame); break;
    case UdpRelayMsg::StateRequested: RollbackLog("%s state-requested (frame: %d).\n", prefix, u.frame.frame); break;
    case UdpRelayMsg::StateResponse:
      RollbackLog("%s state-response (frame: %d, generation: %d, is_compressed: %d, length: %d).\n", prefix,
                  u.state.frame, u.state.generation, u.state.is_compressed, static_cast<int>(u.state.length));
      break;
    default: RollbackLog("Unknown UdpRelayMsg type: %u.\n", msg.hdr.type); break;
  }
}

}  // namespace Rollback
