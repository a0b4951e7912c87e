// The peer-to-peer back end's client of the relay server. It joins a room
// (three ping round trips to measure the latency, then a request with the user
// token), pings every second, sends the back end's room traffic reliably
// (message ids, resent on every poll until acknowledged), sends game states in
// slices of 1000 bytes and reassembles received ones, and turns what the relay
// says into relay events. Chat, preferences and game starts are delivered in
// the relay's sequence order.
//
// Only records from the relay's address are taken; their fields are checked
// before they become events (player indices, slice numbers, lengths).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_relay_msg.h"
#include "runtime/rollback/lib/poll_sinks.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

struct RelayEvent {
  enum Kind : int32_t {
    kConnected = 0,
    kConnectionRejected = 1,
    kGameFull = 2,
    kStartGame = 3,
    kEndGame = 4,
    kNotSupportedProtocolVersion = 5,
    kChatMsg = 6,
    kPlayerPrefs = 7,
    kHighLatency = 8,
    kDropPlayer = 9,
    kJoinPlayer = 10,
    kStateRequest = 11,
    kGameState = 12,
  };
  Kind kind = kConnected;
  // kConnected
  int32_t room_size = 0, you = 0, join_frame = -1;
  uint32_t players_mask = 0;
  // kStartGame; the sequence of the ordered kinds
  int32_t peers = 0;
  uint32_t sequence = 0;
  // kEndGame, kNotSupportedProtocolVersion (byte 4), kChatMsg (content)
  uint8_t byte = 0;
  std::string text;
  int32_t src = 0, dest = 0;
  // kPlayerPrefs, kDropPlayer, kJoinPlayer
  int32_t player = 0;
  std::vector<uint8_t> data;  // preferences (at most 800 bytes) or a game state
  // kJoinPlayer, kStateRequest, kGameState
  int32_t frame = 0;
  int32_t generation = 0;
  bool is_compressed = false;
};

const char* RelayEvent_Name(int32_t kind);

class UdpRelayProtocol : public IPollSink {
 public:
  enum JoinState : int32_t { kStart = 0, kProbing = 1, kAwaitingPong = 2, kAwaitingRoom = 3, kJoined = 4 };
  static constexpr uint32_t kPingMs = 1000;
  static constexpr uint32_t kPongTimeoutMs = 2000;
  static constexpr uint32_t kChatSpacingMs = 100;
  static constexpr int32_t kJoinPings = 3;
  static constexpr int32_t kPingSamples = 10;
  // Reliable records waiting for their acknowledgement; beyond this the relay
  // is not answering and the oldest are given up.
  static constexpr size_t kMaxWaiting = 4096;
  static constexpr size_t kMaxDelayedReceives = 4096;

  // address in network order, port in host order. A relay address of 0 is
  // refused: the client then stays without a transport.
  UdpRelayProtocol(Udp* udp, uint32_t relayTag, uint32_t address, uint16_t port, uint64_t joinValue,
                   uint8_t joinByte);
  ~UdpRelayProtocol() override = default;
  UdpRelayProtocol(const UdpRelayProtocol&) = delete;
  UdpRelayProtocol& operator=(const UdpRelayProtocol&) = delete;

  // 0, or kResultBadToken when the text is no valid token (the old one stays).
  int32_t SetUserToken(const std::string& text);
  bool OnLoopPoll() override;
  void OnRelayMsg(const UdpRelayMsg& msg);
  bool PopEvent(RelayEvent* out);

  void SendChat(const char* text, int32_t dest);
  void SendPlayerPrefs(const uint8_t* data, int32_t length);
  void SendStartGameRequest(uint32_t peers);
  void SendChecksumReport(int32_t frame, uint32_t checksum);
  void SendPlayerDropped(int32_t player);
  void SendFrameReport(int32_t frame);
  // Asks the relay again for the game state of a frame (the last one arrived
  // damaged); the slices that come next are assembled anew.
  void SendStateRequest(int32_t frame);
  // False (nothing sent) for a state of more than 255 slices.
  bool SendGameState(int32_t frame, int32_t generation, const uint8_t* data, int32_t length, bool compressed);

  bool HandlesMsg(const sockaddr_in& from) const;
  bool CancelMessage(uint32_t messageId);
  // Records waiting for acknowledgement; round trip -1, rate 0, advantage -1.
  void GetNetworkStats(NetworkStats* stats) const;

  JoinState State() const { return _state; }
  float AveragePing() const { return _avg_ping; }
  void SetSimulatedLatency(int32_t ms) { _latency = SimulatedLatency(ms); }
  size_t WaitingCount() const { return _msg_by_id.size(); }

 private:
  struct Waiting {
    uint32_t due = 0;
    std::unique_ptr<UdpRelayMsg> msg;
  };
  struct Delayed {
    uint32_t due = 0;
    std::unique_ptr<UdpRelayMsg> msg;
  };
  struct LaterSequence {
    bool operator()(const RelayEvent& a, const RelayEvent& b) const { return a.sequence > b.sequence; }
  };

  static uint32_t Now();
  uint32_t LatencyDelay() const;
  void SendPing();
  void SendRequestInfo();
  // The id it numbered the record with.
  uint32_t SendReliable(std::unique_ptr<UdpRelayMsg> msg);
  void SendUnreliable(std::unique_ptr<UdpRelayMsg> msg);
  void SendAck(uint32_t messageId);
  void SendBytes(const UdpRelayMsg& msg);
  void AssertNewId(const UdpRelayMsg::Header* msg) const;
  void ResendPending();
  void Handle(const UdpRelayMsg& msg);
  void HandleUnreliable(const UdpRelayMsg& msg);
  void HandleReliable(const UdpRelayMsg& msg);
  void OnStateSlice(const UdpRelayMsg& msg);
  void DispatchEvent(RelayEvent event);
  void ReleaseOrderedEvents();

  Udp* _udp;
  uint32_t _relay_tag;
  sockaddr_in _relay_addr{};
  uint64_t _join_value;
  uint8_t _join_byte;
  uint8_t _user_token[kUserTokenBytes] = {};
  uint32_t _next_message_id = 0;
  std::map<int32_t, uint32_t> _expected_sequence = {{6, 0}, {7, 0}};
  std::map<int32_t, uint32_t> _next_sequence = {{11, 0}, {12, 0}};
  uint32_t _last_chat_send_time = 0;
  JoinState _state = kStart;
  std::map<uint32_t, Waiting> _msg_by_id;
  std::deque<Delayed> _receive_queue;
  std::deque<RelayEvent> _events;
  std::priority_queue<RelayEvent, std::vector<RelayEvent>, LaterSequence> _ordered;
  uint32_t _last_ping_time = 0;
  uint32_t _pings_sent = 0, _pongs_received = 0;
  uint32_t _sample_count = 0;
  int32_t _sample_sum = 0;
  float _avg_ping = 0;
  int32_t _samples[kPingSamples] = {};
  int32_t _latency = 0;
  int32_t _waiting_game_state_frame = -1;
  std::vector<std::unique_ptr<UdpRelayMsg>> _received_slices;
  std::vector<bool> _expected_slices;
  uint32_t _slices_received = 0;
};

}  // namespace Rollback
