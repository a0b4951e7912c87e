// The relay client's conversation: joining, pings, reliable delivery and the
// order of delivered events. Received records and game-state slices are in
// udp_relay_receive.cpp.
#include "runtime/rollback/lib/network/udp_relay_protocol.h"

#include <cstdlib>
#include <cstring>

#include "runtime/rollback/lib/network/address.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

// The names are indexed by the event kind, so their order must follow the numbers 0 to 12. A new
// kind needs both a name here and a higher upper bound in the test.
const char* RelayEvent_Name(int32_t kind) {
  static const char* const kNames[] = {"kConnected",    "kConnectionRejected", "kGameFull",
                                       "kStartGame",    "kEndGame",            "kNotSupportedProtocolVersion",
                                       "kChatMsg",      "kPlayerPrefs",        "kHighLatency",
                                       "kDropPlayer",   "kJoinPlayer",         "kStateRequest",
                                       "kGameState"};
  return kind >= 0 && kind <= 12 ? kNames[kind] : "unknown event";
}

UdpRelayProtocol::UdpRelayProtocol(Udp* udp, uint32_t relayTag, uint32_t address, uint16_t port, uint64_t joinValue,
                                   uint8_t joinByte)
    : _udp(address != 0 ? udp : nullptr),
      _relay_tag(relayTag),
      _relay_addr(MakeSockAddr(address, port)),
      _join_value(joinValue),
      _join_byte(joinByte) {
  // Address 0 would reach this machine itself.
  if (address == 0) RollbackLog("Relay client without a relay address: nothing is sent.\n");
}

// Milliseconds cut to 32 bits, which wrap after about 49.7 days.
uint32_t UdpRelayProtocol::Now() { return static_cast<uint32_t>(MonotonicMillis()); }

// Callers must first check that _latency is above 0, since it is the divisor of the remainder. The
// delay spreads from two thirds to just under four thirds of the setting: 90 gives 60 to 119 ms.
uint32_t UdpRelayProtocol::LatencyDelay() const {
  return static_cast<uint32_t>((_latency + rand() % _latency) * 2 / 3);
}

// A text that does not parse leaves the earlier token in place. The token is copied when the join
// request is built, so a later change does not reach a request already waiting.
int32_t UdpRelayProtocol::SetUserToken(const std::string& text) {
  const UserToken token = ParseUserToken(text);
  if (!token.valid) return kResultBadToken;
  memcpy(_user_token, token.bytes.data(), sizeof _user_token);
  return kResultOk;
}

// Both sides are compared in network byte order, without conversion. With no socket, no sender
// matches.
bool UdpRelayProtocol::HandlesMsg(const sockaddr_in& from) const {
  return _udp != nullptr && from.sin_addr.s_addr == _relay_addr.sin_addr.s_addr &&
         from.sin_port == _relay_addr.sin_port;
}

bool UdpRelayProtocol::OnLoopPoll() {
  if (_udp == nullptr) return true;
  while (!_receive_queue.empty()) {
    // The queue is handled strictly in order, so a record that is not yet due also holds back
    // those behind it.
    if (_latency > 0 && Now() < _receive_queue.front().due) break;
    // The record is taken out of the queue before it is handled, so handling may change the queue
    // without touching the record in use.
    std::unique_ptr<UdpRelayMsg> msg = std::move(_receive_queue.front().msg);
    _receive_queue.pop_front();
    Handle(*msg);
  }
  ResendPending();
  if (_state == kStart) {
    _pings_sent = 0;
    _pongs_received = 0;
    // The state must be kProbing before SendPing, which counts a ping and moves on to
    // kAwaitingPong only in that state.
    _state = kProbing;
    SendPing();
  } else if (_state == kProbing) {
    // The join request goes out only once kJoinPings probes have been counted since the last
    // start.
    if (_pings_sent >= kJoinPings) {
      SendRequestInfo();
      _state = kAwaitingRoom;
    } else {
      SendPing();
    }
  }
  // The clock is read after the sends above, so a ping just sent is not later than now.
  const uint32_t now = Now();
  if (_state == kJoined && _last_ping_time + kPingMs < now) SendPing();
  // A probe left unanswered too long starts the probing over, and the next poll clears both
  // counters.
  if (_state == kAwaitingPong && _last_ping_time + kPongTimeoutMs < now) _state = kStart;
  return true;
}

void UdpRelayProtocol::SendPing() {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::Ping);
  const uint32_t now = Now();
  msg->u.ping.timestamp = now;
  _last_ping_time = now;
  SendUnreliable(std::move(msg));
  // Pings sent in kJoined leave the state and the probe count alone.
  if (_state == kProbing) {
    _pings_sent++;
    _state = kAwaitingPong;
  }
}

void UdpRelayProtocol::SendRequestInfo() {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::RequestInfo);
  msg->u.request_info.relay_tag = _relay_tag;
  msg->u.request_info.join_value = _join_value;
  memcpy(msg->u.request_info.user_token, _user_token, sizeof _user_token);
  msg->u.request_info.join_byte = _join_byte;
  // The average is fixed at this moment; repeats of the request carry the same value.
  msg->u.request_info.avg_ping = static_cast<int32_t>(_avg_ping);
  SendReliable(std::move(msg));
}

uint32_t UdpRelayProtocol::SendReliable(std::unique_ptr<UdpRelayMsg> msg) {
  UdpRelayMsg_Log("relay-send", *msg);
  const uint32_t id = _next_message_id++;
  msg->hdr.message_id = id;
  // This check must come before the insertion below, after which the id would always be found.
  AssertNewId(&msg->hdr);
  uint32_t due = Now();
  if (_latency > 0) due += LatencyDelay();
  _msg_by_id[id] = Waiting{due, std::move(msg)};
  RollbackLog("Added msg: %u to _msg_by_id. size: %u.\n", id, static_cast<unsigned>(_msg_by_id.size()));
  // Bounds the table when nothing is acknowledged: one entry is given up for each one added beyond
  // kMaxWaiting.
  if (_msg_by_id.size() > kMaxWaiting) {
    RollbackLog("Giving up relay msg %u: the relay acknowledges nothing.\n", _msg_by_id.begin()->first);
    _msg_by_id.erase(_msg_by_id.begin());
  }
  // With no simulated latency the new record is already due, so it leaves within this call, along
  // with the other due records.
  ResendPending();
  return id;
}

// Ids are not reused before they wrap: one still waiting is a fault of this side.
void UdpRelayProtocol::AssertNewId(const UdpRelayMsg::Header* msg) const {
  ROLLBACK_ASSERT(_msg_by_id.find(msg->message_id) == _msg_by_id.end());
}

void UdpRelayProtocol::SendBytes(const UdpRelayMsg& msg) {
  if (_udp == nullptr) return;
  uint8_t buffer[Udp::kReceiveBufferBytes];
  const int32_t length = UdpRelayMsg_Write(msg, buffer, sizeof buffer);
  _udp->SendTo(buffer, length, 0, reinterpret_cast<const sockaddr*>(&_relay_addr), sizeof _relay_addr);
}

// Sends what is due in the table. The due time is not moved after a send, so a reliable record
// goes out again on each pass until it is erased, chat being spaced further.
void UdpRelayProtocol::ResendPending() {
  const uint32_t now = Now();
  for (auto it = _msg_by_id.begin(); it != _msg_by_id.end();) {
    const UdpRelayMsg& msg = *it->second.msg;
    if (it->second.due > now) {
      ++it;
      continue;
    }
    if (msg.IsKind(UdpRelayMsg::ChatMsg)) {
      // At most one chat record leaves per 100 ms.
      if (_last_chat_send_time != 0 && now - _last_chat_send_time < kChatSpacingMs) {
        ++it;
        continue;
      }
      _last_chat_send_time = now;
    }
    SendBytes(msg);
    // This is worked out before the erase, which destroys the record that msg refers to. These
    // kinds enter the table only through the simulated latency of SendUnreliable.
    const bool once = msg.IsKind(UdpRelayMsg::Ping) || msg.IsKind(UdpRelayMsg::Pong) ||
                      msg.IsKind(UdpRelayMsg::MsgAck);
    it = once ? _msg_by_id.erase(it) : std::next(it);
  }
}

void UdpRelayProtocol::SendUnreliable(std::unique_ptr<UdpRelayMsg> msg) {
  // Without a socket nothing enters the table either, whereas SendReliable stores its record
  // regardless.
  if (_udp == nullptr) return;
  // The simulated latency sends it once more, delayed, through the table, and
  // both go under the id the table gave it. The table holds a copy: with a
  // delay of 0 it sends a ping and lets it go before this send.
  if (_latency > 0) msg->hdr.message_id = SendReliable(std::make_unique<UdpRelayMsg>(*msg));
  UdpRelayMsg_Log("relay-send-unreliable-msg", *msg);
  SendBytes(*msg);
}

void UdpRelayProtocol::SendAck(uint32_t messageId) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::MsgAck);
  // The acknowledged id travels in the body; the header id is that of this record itself, 0 when
  // no latency is simulated.
  msg->u.msg_ack.acked_id = messageId;
  UdpRelayMsg_Log("relay-send-msg-ack", *msg);
  SendUnreliable(std::move(msg));
}

void UdpRelayProtocol::SendChat(const char* text, int32_t dest) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::ChatMsg);
  msg->u.chat.src = -1;
  msg->u.chat.dest = dest;
  msg->u.chat.sequence = _next_sequence[11]++;
  // strncpy fills the rest of the field with zeros, but a text of 128 bytes or more is cut and has
  // no closing zero, so readers must bound it.
  strncpy(msg->u.chat.content, text != nullptr ? text : "", kRelayChatBytes);
  SendReliable(std::move(msg));
}

void UdpRelayProtocol::SendPlayerPrefs(const uint8_t* data, int32_t length) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::PlayerPrefsMsg);
  msg->u.prefs.player = -1;
  msg->u.prefs.sequence = _next_sequence[12]++;
  // A negative length counts as 0 and 1200 becomes 800. With nothing to keep, data is not touched
  // and may be null.
  const int32_t kept = length < 0 ? 0 : (length > kRelayPrefsBytes ? kRelayPrefsBytes : length);
  msg->u.prefs.length = static_cast<uint32_t>(kept);
  if (kept > 0) memcpy(msg->u.prefs.data, data, static_cast<size_t>(kept));
  SendReliable(std::move(msg));
}

void UdpRelayProtocol::SendStartGameRequest(uint32_t peers) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::StartGameRequest);
  msg->u.start_game.peers = peers;
  // This draws on the same counter as SendPlayerPrefs, so the two kinds share one run of numbers.
  msg->u.start_game.sequence = _next_sequence[12]++;
  SendReliable(std::move(msg));
}

void UdpRelayProtocol::SendChecksumReport(int32_t frame, uint32_t checksum) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::ChecksumReport);
  msg->u.checksum_report.frame = frame;
  msg->u.checksum_report.checksum = checksum;
  SendReliable(std::move(msg));
}

void UdpRelayProtocol::SendPlayerDropped(int32_t player) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::PlayerDropped);
  msg->u.player.player = player;
  SendReliable(std::move(msg));
}

void UdpRelayProtocol::SendFrameReport(int32_t frame) {
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::FrameReport);
  msg->u.frame.frame = frame;
  SendUnreliable(std::move(msg));
}

void UdpRelayProtocol::SendStateRequest(int32_t frame) {
  // Slices collected for an earlier request are dropped before the new one leaves, so that parts
  // of two states are not mixed.
  _waiting_game_state_frame = -1;
  _slices_received = 0;
  _received_slices.clear();
  _expected_slices.clear();
  auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::StateRequested);
  msg->u.frame.frame = frame;
  SendReliable(std::move(msg));
}

bool UdpRelayProtocol::SendGameState(int32_t frame, int32_t generation, const uint8_t* data, int32_t length,
                                     bool compressed) {
  if (length <= 0) return true;
  // Rounds up: 2500 bytes make 3 slices of 1000, 1000 and 500.
  const int32_t slices = (length + kMaxGameStateSliceSize - 1) / kMaxGameStateSliceSize;
  // The slice count travels in one byte, so 255 slices, or 255000 bytes, is the limit; 256 would
  // be stored as 0. Testing before the loop means a state that is too large sends no slice at all.
  if (slices >= kMaxSlices) {
    RollbackLog("Game state of %d bytes does not fit %d slices: not sent.\n", length, kMaxSlices - 1);
    return false;
  }
  for (int32_t i = 0; i < slices; i++) {
    auto msg = std::make_unique<UdpRelayMsg>(UdpRelayMsg::StateResponse);
    auto& s = msg->u.state;
    s.is_compressed = compressed ? 1 : 0;
    s.num_slices = static_cast<uint8_t>(slices);
    s.slice_index = static_cast<uint8_t>(i);
    const int32_t offset = i * kMaxGameStateSliceSize;
    const int32_t take = i + 1 < slices ? kMaxGameStateSliceSize : length - offset;
    s.length = static_cast<uint32_t>(take);
    s.frame = frame;
    s.generation = generation;
    memcpy(s.data, data + offset, static_cast<size_t>(take));
    // Each slice has its own id and its own copy of the bytes, so the caller may release data once
    // this returns.
    SendReliable(std::move(msg));
  }
  return true;
}

// False means the record was no longer waiting. A true result does not mean it was never sent, as
// reliable records stay in the table after sending.
bool UdpRelayProtocol::CancelMessage(uint32_t messageId) { return _msg_by_id.erase(messageId) != 0; }

void UdpRelayProtocol::GetNetworkStats(NetworkStats* stats) const {
  // Only this figure is measured: the number of records still in the table. The others are
  // constants.
  stats->pendingOutput = static_cast<int32_t>(_msg_by_id.size());
  stats->roundTripMs = -1;
  stats->kbpsSent = 0;
  stats->localFrameAdvantage = -1;
}

// When there is no event, *out is left as it was. Events leave in the order they were queued.
bool UdpRelayProtocol::PopEvent(RelayEvent* out) {
  if (_events.empty()) return false;
  *out = std::move(_events.front());
  _events.pop_front();
  return true;
}

}  // namespace Rollback
