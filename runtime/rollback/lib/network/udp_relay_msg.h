// The datagram of the relay conversation: a 16-byte header that begins with
// the ASCII marker "kvtrelay" (which is how the transport tells it from a peer
// datagram), then the fields of one of eighteen kinds, little-endian and packed.
//
//   0 "kvtrelay"   8 version 1.8.0   11 u8 type   12 u32 message_id
//
// Writing and reading go field by field: a field that does not fit in what is
// left of the buffer is neither written nor read, so a short datagram yields a
// record whose later fields keep what they held (read starts from a cleared
// record). Variable data is clamped to 800 (preferences) and 1000 (a state
// slice) bytes both ways.
#pragma once

#include <cstdint>

namespace Rollback {

constexpr char kRelayMarker[8] = {'k', 'v', 't', 'r', 'e', 'l', 'a', 'y'};
constexpr int32_t kRelayMarkerBytes = 8;
constexpr int32_t kRelayHeaderBytes = 16;
constexpr uint8_t kRelayVersion[3] = {1, 8, 0};
constexpr int32_t kMaxGameStateSliceSize = 1000;
constexpr int32_t kMaxSlices = 256;
constexpr int32_t kMaxGameStateBytes = kMaxGameStateSliceSize * (kMaxSlices - 1);
constexpr int32_t kRelayPrefsBytes = 800;
constexpr int32_t kRelayChatBytes = 128;
constexpr int32_t kRelayMessageBytes = 256;
constexpr int32_t kUserTokenBytes = 16;

struct UdpRelayMsg {
  enum MsgType : uint8_t {
    Invalid = 0,
    RequestInfo = 1,
    ConnectionRejected = 2,
    ResponseInfo = 3,
    Ping = 4,
    Pong = 5,
    MsgAck = 6,
    StartGameRequest = 7,
    StartGame = 8,
    EndGame = 9,
    ChecksumReport = 10,
    ChatMsg = 11,
    PlayerPrefsMsg = 12,
    DropPlayer = 13,
    PlayerDropped = 14,
    JoinPlayer = 15,
    FrameReport = 16,
    StateRequested = 17,
    StateResponse = 18,
  };

  struct Header {
    char marker[kRelayMarkerBytes];
    uint8_t version[3];
    uint8_t type;
    uint32_t message_id;
  } hdr;

  union Body {
    struct {
      uint32_t relay_tag;
      uint64_t join_value;
      uint8_t user_token[kUserTokenBytes];
      uint8_t join_byte;
      int32_t avg_ping;
    } request_info;
    struct {
      uint8_t reason;
      char message[kRelayMessageBytes];
    } connection_rejected;
    struct {
      uint8_t room_size;
      uint8_t you;
      int32_t join_frame;
      uint32_t players_mask;
    } response_info;
    struct {
      uint64_t timestamp;
    } ping;  // Ping and Pong
    struct {
      uint32_t acked_id;
    } msg_ack;
    struct {
      uint32_t peers;
      uint32_t sequence;
    } start_game;  // StartGameRequest and StartGame
    struct {
      char message[kRelayMessageBytes];
    } end_game;
    struct {
      int32_t frame;
      uint32_t checksum;
    } checksum_report;
    struct {
      int32_t src;
      int32_t dest;
      uint32_t sequence;
      char content[kRelayChatBytes];
    } chat;
    struct {
      int32_t player;
      uint32_t sequence;
      uint32_t length;
      uint8_t data[kRelayPrefsBytes];
    } prefs;
    struct {
      int32_t player;
    } player;  // DropPlayer and PlayerDropped
    struct {
      uint8_t player;
      int32_t frame;
    } join_player;
    struct {
      int32_t frame;
    } frame;  // FrameReport and StateRequested
    struct {
      uint8_t is_compressed;
      uint8_t num_slices;
      uint8_t slice_index;
      uint32_t length;
      int32_t frame;
      int32_t generation;
      uint8_t data[kMaxGameStateSliceSize];
    } state;
  } u;

  // The marker, version 1.8.0, the type, message id 0 and a cleared body.
  explicit UdpRelayMsg(MsgType type = Invalid);
  bool IsKind(MsgType kind) const { return hdr.type == kind; }
};

// The bytes of a record into a buffer of capacity bytes; the length written.
int32_t UdpRelayMsg_Write(const UdpRelayMsg& msg, uint8_t* out, int32_t capacity);
// A datagram into *out, field by field as far as the bytes go; out's header
// and fields not reached keep what they held.
void UdpRelayMsg_Read(const uint8_t* data, int32_t length, UdpRelayMsg* out);
// The log line of a record (prefix "relay-send", "relay-recv", ...).
void UdpRelayMsg_Log(const char* prefix, const UdpRelayMsg& msg);
// Whether a datagram begins with the relay marker.
bool UdpRelayMsg_HasMarker(const uint8_t* data, int32_t length);

}  // namespace Rollback
