// What the relay says: acknowledgements and pongs, records that become relay
// events, and the game-state slices reassembled into one state. Every record
// is acknowledged (again, when repeated) before it is looked at.
#include <algorithm>
#include <cstring>

#include "runtime/rollback/lib/network/udp_relay_protocol.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

namespace {

// Events waiting for their turn in the relay's order; more means the relay
// skipped a sequence number and what follows is not delivered anyway.
constexpr size_t kMaxOrderedEvents = 1024;
// Once this many wait for PopEvent, new ones are discarded. An ordered event lost that way still
// uses up its sequence number, so the ones behind it are not held back.
constexpr size_t kMaxEvents = 4096;
// A round trip above a minute is no measurement.
constexpr int32_t kMaxPingSample = 60000;

// The text comes straight from a datagram and may fill the whole array without a terminator, so
// the search for the end stops at N.
template <size_t N>
std::string BoundedText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

// With a simulated latency the record is copied and waits for its due time. Acknowledging happens
// in Handle, so a record refused by a full queue is not acknowledged either.
void UdpRelayProtocol::OnRelayMsg(const UdpRelayMsg& msg) {
  UdpRelayMsg_Log("relay-recv", msg);
  if (_latency < 1) {
    Handle(msg);
    return;
  }
  if (_receive_queue.size() >= kMaxDelayedReceives) return;
  _receive_queue.push_back(Delayed{Now() + LatencyDelay(), std::make_unique<UdpRelayMsg>(msg)});
}

// Acknowledgements, pongs and pings get no acknowledgement; answering an acknowledgement with
// another would never end. A record of unknown type is still acknowledged and then ignored in
// HandleReliable.
void UdpRelayProtocol::Handle(const UdpRelayMsg& msg) {
  switch (msg.hdr.type) {
    case UdpRelayMsg::MsgAck:
    case UdpRelayMsg::Pong:
    case UdpRelayMsg::Ping: HandleUnreliable(msg); return;
    default:
      SendAck(msg.hdr.message_id);
      HandleReliable(msg);
      return;
  }
}

void UdpRelayProtocol::HandleUnreliable(const UdpRelayMsg& msg) {
  if (msg.IsKind(UdpRelayMsg::MsgAck)) {
    CancelMessage(msg.u.msg_ack.acked_id);
    return;
  }
  if (!msg.IsKind(UdpRelayMsg::Pong)) return;
  // The unsigned subtraction survives a wrap of the millisecond clock: sent at 0xFFFFFFF0 and
  // answered at 5 gives 21 ms. A timestamp ahead of the clock turns negative and is clamped to 0.
  int32_t sample = static_cast<int32_t>(Now() - static_cast<uint32_t>(msg.u.ping.timestamp));
  sample = std::clamp(sample, 0, kMaxPingSample);
  const uint32_t slot = _sample_count % kPingSamples;
  // Replaces the oldest sample in a running sum instead of adding up the window again. Unused
  // slots hold 0, so the subtraction changes nothing while the window fills; samples of 40 and 60
  // average 100 / 2 = 50.
  _sample_sum = _sample_sum + sample - _samples[slot];
  _samples[slot] = sample;
  _sample_count++;
  _avg_ping = static_cast<float>(_sample_sum) / static_cast<float>(std::min<uint32_t>(_sample_count, kPingSamples));
  // Only the pong that a join ping waits for moves the join on. Other pongs, such as those of the
  // regular pings, just feed the average.
  if (_state == kAwaitingPong) {
    _pongs_received++;
    _state = kProbing;
  }
}

void UdpRelayProtocol::HandleReliable(const UdpRelayMsg& msg) {
  const auto& u = msg.u;
  RelayEvent event;
  switch (msg.hdr.type) {
    case UdpRelayMsg::ConnectionRejected:
      if (_state != kAwaitingRoom) return;
      // A refusal also ends in kJoined: Peer2PeerBackend::Poll takes relay events only in that
      // state, so the rejection would otherwise never reach the session. It also makes a repeated
      // refusal fail the test above.
      _state = kJoined;
      switch (u.connection_rejected.reason) {
        case 2:
        case 3:
        case 5: event.kind = RelayEvent::kConnectionRejected; break;
        case 4:
          event.kind = RelayEvent::kNotSupportedProtocolVersion;
          event.byte = 4;
          event.text = BoundedText(u.connection_rejected.message);
          break;
        case 6: event.kind = RelayEvent::kHighLatency; break;
        default: event.kind = RelayEvent::kGameFull; break;
      }
      break;
    case UdpRelayMsg::ResponseInfo: {
      if (_state != kAwaitingRoom) return;
      const auto& r = u.response_info;
      // The player index and the mask must fit the room. In a room of 2, mask 3 passes (3 >> 2 is
      // 0) and mask 4 is refused. The state stays kAwaitingRoom then, so a later valid answer
      // still counts.
      if (r.room_size < 1 || r.room_size > 4 || r.you >= r.room_size || (r.players_mask >> r.room_size) != 0) {
        RollbackLog("Ignoring response-info: room of %d, you %d, mask %u.\n", r.room_size, r.you, r.players_mask);
        return;
      }
      _state = kJoined;
      event.kind = RelayEvent::kConnected;
      event.room_size = r.room_size;
      event.you = r.you;
      event.join_frame = r.join_frame;
      event.players_mask = r.players_mask;
      break;
    }
    case UdpRelayMsg::StartGame:
      event.kind = RelayEvent::kStartGame;
      event.peers = static_cast<int32_t>(u.start_game.peers);
      event.sequence = u.start_game.sequence;
      break;
    case UdpRelayMsg::EndGame:
      event.kind = RelayEvent::kEndGame;
      event.text = BoundedText(u.end_game.message);
      break;
    case UdpRelayMsg::ChatMsg:
      event.kind = RelayEvent::kChatMsg;
      event.src = u.chat.src;
      event.dest = u.chat.dest;
      event.sequence = u.chat.sequence;
      event.text = BoundedText(u.chat.content);
      break;
    case UdpRelayMsg::PlayerPrefsMsg: {
      event.kind = RelayEvent::kPlayerPrefs;
      event.player = u.prefs.player;
      event.sequence = u.prefs.sequence;
      // The length is the sender's claim; the clamp keeps the copy inside the record's array.
      const uint32_t length = std::min<uint32_t>(u.prefs.length, kRelayPrefsBytes);
      event.data.assign(u.prefs.data, u.prefs.data + length);
      break;
    }
    case UdpRelayMsg::DropPlayer:
      event.kind = RelayEvent::kDropPlayer;
      event.player = u.player.player;
      break;
    case UdpRelayMsg::JoinPlayer:
      event.kind = RelayEvent::kJoinPlayer;
      event.player = u.join_player.player;
      event.frame = u.join_player.frame;
      break;
    case UdpRelayMsg::StateRequested:
      event.kind = RelayEvent::kStateRequest;
      event.frame = u.frame.frame;
      break;
    case UdpRelayMsg::StateResponse: OnStateSlice(msg); return;
    default: return;
  }
  DispatchEvent(std::move(event));
}

void UdpRelayProtocol::OnStateSlice(const UdpRelayMsg& msg) {
  const auto& s = msg.u.state;
  // A slice must name its place in a state of at most 255 slices, and every
  // slice but the last is full.
  const bool last = s.slice_index + 1 == s.num_slices;
  // Full slices are required because the position in the state is computed from the index alone. A
  // state of 2500 bytes comes as 1000, 1000 and 500.
  const bool sized = last ? (s.length >= 1 && s.length <= kMaxGameStateSliceSize) : s.length == kMaxGameStateSliceSize;
  if (s.num_slices == 0 || s.slice_index >= s.num_slices || !sized) {
    RollbackLog("Ignoring state slice %d of %d (length %u).\n", s.slice_index, s.num_slices, s.length);
    return;
  }
  // A newer state starts a new assembly; slices of older ones are late repeats.
  if (_waiting_game_state_frame == -1 || s.frame > _waiting_game_state_frame) {
    _waiting_game_state_frame = s.frame;
    _slices_received = 0;
    _received_slices.clear();
    _expected_slices.assign(s.num_slices, true);
  }
  if (s.frame != _waiting_game_state_frame || s.num_slices != _expected_slices.size()) return;
  // Repeats stop here, also after the state is complete: the frame stays current and its flags
  // stay cleared, so a late repeat cannot deliver the state twice.
  if (!_expected_slices[s.slice_index]) return;
  _expected_slices[s.slice_index] = false;
  _received_slices.push_back(std::make_unique<UdpRelayMsg>(msg));
  if (++_slices_received != s.num_slices) return;
  RelayEvent event;
  event.kind = RelayEvent::kGameState;
  event.is_compressed = s.is_compressed != 0;
  event.frame = s.frame;
  event.generation = s.generation;
  uint32_t total = 0;
  for (const auto& slice : _received_slices) total += slice->u.state.length;
  event.data.assign(total, 0);
  for (const auto& slice : _received_slices) {
    const auto& part = slice->u.state;
    // Slices may have arrived in any order; index 2 goes to offset 2000 even if it came first. As
    // the indices are distinct and only the last slice may be short, the parts fill the buffer
    // exactly.
    memcpy(event.data.data() + size_t(part.slice_index) * kMaxGameStateSliceSize, part.data, part.length);
  }
  _received_slices.clear();
  DispatchEvent(std::move(event));
}

void UdpRelayProtocol::DispatchEvent(RelayEvent event) {
  RollbackLog("%s (event: %s).\n", "relay-event", RelayEvent_Name(event.kind));
  const bool ordered = event.kind == RelayEvent::kStartGame || event.kind == RelayEvent::kChatMsg ||
                       event.kind == RelayEvent::kPlayerPrefs;
  if (ordered) {
    if (_ordered.size() >= kMaxOrderedEvents) {
      RollbackLog("Dropping relay event: %zu wait for an earlier one.\n", _ordered.size());
      return;
    }
    _ordered.push(std::move(event));
    ReleaseOrderedEvents();
    return;
  }
  if (_events.size() >= kMaxEvents) return;
  _events.push_back(std::move(event));
}

// Chat counts in its own sequence, while game starts and preferences share one. With 4 expected,
// an arriving 5 stays queued; when 4 comes, both are released and 6 is expected next. A number
// below the expected one is a repeat and is removed without delivery.
void UdpRelayProtocol::ReleaseOrderedEvents() {
  while (!_ordered.empty()) {
    const RelayEvent& top = _ordered.top();
    const int32_t key = top.kind == RelayEvent::kChatMsg ? 6 : 7;
    uint32_t& expected = _expected_sequence[key];
    if (top.sequence > expected) return;
    if (top.sequence == expected) {
      expected++;
      // Copies the event, since top refers into the queue and is gone after the pop below.
      if (_events.size() < kMaxEvents) _events.push_back(top);
    }
    _ordered.pop();
  }
}

}  // namespace Rollback
