// The endpoint's life: set-up, the synchronisation handshake, the poll pass
// with its timers, the header checks of received datagrams and the small
// handlers. Inputs are in udp_protocol_input.cpp, the send queue in
// udp_send_queue.cpp.
#include "runtime/rollback/lib/network/udp_protocol.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

// The simulated latency and reordering chance are read once per endpoint. ClearState leaves both
// alone, so they outlast a reset of the slot.
UdpProtocol::UdpProtocol() {
  _send_latency = SimulatedLatency(GetEnvInt("ggpo_network_delay"));
  _oop_percent = GetEnvInt("ggpo_oop_percent");
  // A negative chance would be a chance of none.
  if (_oop_percent < 0) _oop_percent = 0;
  ClearState();
}

// Cuts the clock to 32 bits, the width of the ping field that carries it to the peer and back. It
// wraps after about 49.7 days.
uint32_t UdpProtocol::Now() { return static_cast<uint32_t>(MonotonicMillis()); }

void UdpProtocol::Init(Udp* udp, PollSinks* poll, int32_t queue, uint32_t ip, uint16_t port,
                       ConnectStatus* connectStatus, const int32_t* joinFrames, uint32_t relayTag) {
  _queue = queue;
  _local_connect_status = connectStatus;
  _join_frames = joinFrames;
  _relay_tag = relayTag;
  _peer_addr = MakeSockAddr(ip, port);
  // Zero is drawn again because a _remote_magic_number of 0 means that the peer's number is not
  // known yet.
  do {
    _magic_number = static_cast<uint16_t>(rand());
  } while (_magic_number == 0);
  // Done before the address check, so a refused endpoint is in the poll list as well; its
  // OnLoopPoll returns at once because _udp is null.
  poll->Append(this);
  // Address 0 would reach this machine: such an endpoint stays closed.
  if (ip == 0) {
    RollbackLog("Refusing endpoint %d without a peer address.\n", queue);
    _udp = nullptr;
    return;
  }
  _udp = udp;
}

// Returns the slot to its unused state but leaves _current_state, the transport, the time-outs,
// _pending_output and the waiting events as they are. The caller goes on with SetUdp,
// SetStartFrame and Synchronize as it needs; SetStartFrame is what drops old pending inputs.
void UdpProtocol::ClearState() {
  _send_queue.clear();
  _receive_queue.clear();
  _oop_held.reset();
  _connected = false;
  _start_frame = -1;
  _local_frame_advantage = 0;
  _round_trip_time = 0;
  _packets_sent = 0;
  _bytes_sent = 0;
  _kbps_sent = 0;
  _stats_start_time = 0;
  _local_frame_rate = _remote_frame_rate = 60;
  _local_frame_delay = _remote_frame_delay = 0;
  _last_input_arrival_time = 0;
  _disconnect_notify_sent = false;
  _next_send_seq = _next_recv_seq = 0;
  _last_send_time = _last_recv_time = _sync_request_time = _shutdown_timeout = 0;
  _disconnect_event_sent = false;
  // A reset slot may be taken by another machine: its magic is learned anew.
  _remote_magic_number = 0;
  for (GameInput* input : {&_last_received_input, &_last_sent_input, &_last_acked_input}) {
    input->Init(nullptr, 1);
  }
  // Connected, generation 0, and no frame seen yet (-1).
  for (WireConnectStatus& status : _peer_connect_status) status = WireConnectStatus{0, -1};
}

// Does nothing on a closed endpoint. The state words serve other purposes while Running, so they
// are set afresh here along with the state.
void UdpProtocol::Synchronize() {
  if (_udp == nullptr) return;
  _current_state = Syncing;
  RoundTripsRemaining() = kSyncRoundTrips;
  SyncRequestReceived() = 0;
  SendSyncRequest();
}

// Each call replaces the awaited number, so a late reply to an earlier request no longer matches
// in OnSyncReply. The number lies in 0 to 65535, and the time noted here starts the retry timer of
// OnLoopPoll.
void UdpProtocol::SendSyncRequest() {
  AwaitedRandom() = static_cast<uint32_t>(rand() & 0xFFFF);
  _sync_request_time = Now();
  UdpMsg msg(UdpMsg::SyncRequest);
  msg.u.sync_request.random_request = AwaitedRandom();
  SendMsg(msg);
}

void UdpProtocol::SendInputAck() {
  UdpMsg msg(UdpMsg::InputAck);
  msg.u.input_ack.ack_generation = _last_received_input.generation;
  msg.u.input_ack.ack_frame = _last_received_input.frame;
  SendMsg(msg);
}

bool UdpProtocol::HandlesMsg(const sockaddr_in& from, const uint8_t* data, int32_t length) const {
  // The length test also protects the look at data[0] below. Address and port are then compared in
  // network order on both sides, so neither is converted.
  if (_udp == nullptr || length < 1) return false;
  const bool fromPeer =
      from.sin_addr.s_addr == _peer_addr.sin_addr.s_addr && from.sin_port == _peer_addr.sin_port;
  if (!fromPeer) return false;
  // Behind the relay byte 0 names the queue a datagram is meant for; spectators
  // of a relayed game talk to this machine directly.
  if (_relay_tag != 0 && _queue < 1000) return data[0] == _queue;
  return true;
}

// Hands out events oldest first; on false, out is left untouched.
bool UdpProtocol::GetEvent(Event* out) {
  if (_event_queue.empty()) return false;
  *out = _event_queue.front();
  _event_queue.pop_front();
  return true;
}

void UdpProtocol::QueueEvent(const Event& event) {
  // At the limit the new event is the one lost, which keeps the waiting ones complete and in
  // order.
  if (_event_queue.size() >= kMaxQueuedEvents) {
    RollbackLog("Dropping endpoint event %d: %zu events wait.\n", event.type, _event_queue.size());
    return;
  }
  _event_queue.push_back(event);
}

// The transport is kept for another kShutdownMs: OnLoopPoll pumps the send queue before it looks
// at the state, so datagrams already queued can still leave. Only after that time does it let go
// of _udp.
void UdpProtocol::Disconnect() {
  _connected = false;
  _current_state = Disconnected;
  _shutdown_timeout = Now() + kShutdownMs;
}

void UdpProtocol::GetNetworkStats(NetworkStats* stats) const {
  stats->pendingOutput = static_cast<int32_t>(_pending_output.size());
  stats->roundTripMs = _round_trip_time;
  stats->kbpsSent = _kbps_sent;
  stats->localFrameAdvantage = _local_frame_advantage;
}

void UdpProtocol::SetLocalFrameNumber(int32_t localFrame, int32_t localFrameDelay) {
  _local_frame_delay = localFrameDelay;
  // Until an input has arrived there is no remote frame to compare with, so the advantage keeps
  // its old value; the delay above is stored all the same.
  if (_last_input_arrival_time == 0) return;
  const int32_t half = _round_trip_time / 2;
  const int32_t elapsed = static_cast<int32_t>(Now() - _last_input_arrival_time);
  // Estimates how many frames this machine is ahead. With local frame 110, last received frame
  // 100, a round trip of 100 ms, 50 ms since that input and a remote rate of 60, it is 110 - 100 +
  // 3 - 6 = 7. The products are formed in 64 bits so that a long silence cannot overflow them.
  const int64_t ahead = int64_t(localFrame) - _last_received_input.frame + (int64_t(half) * 60) / 1000 -
                        ((int64_t(elapsed) + half) * _remote_frame_rate) / 1000;
  _local_frame_advantage = static_cast<int32_t>(ahead);
}

int32_t UdpProtocol::RecommendFrameDelay() { return _timesync.RecommendFrameWait(false); }

void UdpProtocol::SetStartFrame(int32_t frame) {
  _start_frame = frame;
  // Makes all three streams look as if they had just reached the frame before the start: for start
  // frame 100 they stand at 99, and 100 is the next one.
  _last_received_input.frame = _last_sent_input.frame = _last_acked_input.frame = frame - 1;
  // Inputs before the start frame never reach this peer: left over from the
  // slot's previous owner, they would hold back every later input.
  while (!_pending_output.empty() && _pending_output.front().frame < frame) _pending_output.pop_front();
}

void UdpProtocol::ResetPeerConnectStatus(int32_t player) {
  if (player < 0 || player >= UDP_MSG_MAX_PLAYERS) return;
  _peer_connect_status[player] = WireConnectStatus{0, -1};
}

// True while the peer reports the player as connected; lastFrame is written either way. The index
// is not checked here, unlike in ResetPeerConnectStatus, so player must be 0 to 3.
bool UdpProtocol::GetPeerConnectStatus(int32_t player, int32_t* lastFrame) const {
  const WireConnectStatus& status = _peer_connect_status[player];
  *lastFrame = status.last_frame;
  return (status.word & 1u) == 0;
}

// Handles delayed datagrams that have come due, then pumps the send queue, then runs the timers of
// the current state. The timers add the interval to the old time instead of subtracting, because
// HandleMsg reads the clock again and may leave _last_recv_time slightly later than now; a
// difference would then wrap to a huge value.
bool UdpProtocol::OnLoopPoll() {
  if (_udp == nullptr) return true;
  const uint32_t now = Now();
  while (!_receive_queue.empty() && now >= _receive_queue.front().due) {
    DelayedReceive entry = std::move(_receive_queue.front());
    // Taken off the queue before it is handled, so the queue is consistent whatever the handler
    // does.
    _receive_queue.pop_front();
    HandleMsg(entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()));
    if (_udp == nullptr) return true;
  }
  PumpSendQueue();
  switch (_current_state) {
    case Syncing:
      // Also fires early after the peer's first request, since OnSyncRequest sets
      // _sync_request_time to 0.
      if (_sync_request_time + kSyncRetryMs < now) {
        RollbackLog("No luck syncing after %d ms... Re-queueing sync packet.\n", kSyncRetryMs);
        SendSyncRequest();
      }
      // A peer that answered and then fell silent goes as a running one does:
      // a peer that let this machine go before the start answers no sync
      // request again, and the handshake would wait for good. Requests are
      // retried only every kSyncRetryMs, so one lost on the way costs that
      // much silence: the time-out has three retries on top. A peer never
      // heard from (a seat nobody has taken yet) is waited for.
      if (_disconnect_timeout != 0 && _last_recv_time != 0 &&
          _last_recv_time + _disconnect_timeout + 3 * kSyncRetryMs < now && !_disconnect_event_sent) {
        // With a time-out of 5000 ms this needs more than 5000 + 3 * 2000 = 11000 ms of silence.
        // Only an event is queued; the state stays Syncing until the owner acts.
        RollbackLog("Endpoint has stopped receiving packets for %d ms.  Disconnecting.\n",
                    static_cast<int>(now - _last_recv_time));
        Event event;
        event.type = Event::Disconnected;
        QueueEvent(event);
        _disconnect_event_sent = true;
      }
      break;
    case Running:
      // On entering Running this word still holds the request flag, 0 or 1, so the first pass
      // normally resends without waiting.
      if (LastNewInputTime() == 0 || LastNewInputTime() + kResendMs < now) {
        RollbackLog("Haven't exchanged packets in a while (last received:%d  last sent:%d).  Resending.\n",
                    _last_received_input.frame, _last_sent_input.frame);
        SendPendingOutput();
        LastNewInputTime() = now;
      }
      // The word counted the round trips down to 0 before Running began, so the first report goes
      // out in the first pass.
      if (LastQualityReportTime() == 0 || LastQualityReportTime() + kQualityReportMs < now) {
        UdpMsg msg(UdpMsg::QualityReport);
        // Rate and delay travel as signed bytes, so both must fit in -128 to 127.
        msg.u.quality_report.frame_rate = static_cast<int8_t>(_local_frame_rate);
        msg.u.quality_report.frame_delay = static_cast<int8_t>(_local_frame_delay);
        // The ping is this machine's own clock; the peer echoes it and OnQualityReply subtracts
        // it.
        msg.u.quality_report.ping = Now();
        SendMsg(msg);
        LastQualityReportTime() = now;
      }
      if (LastNetworkStatsTime() == 0 || LastNetworkStatsTime() + kStatsMs < now) {
        UpdateNetworkStats();
        LastNetworkStatsTime() = now;
      }
      if (_last_send_time != 0 && _last_send_time + kKeepAliveMs < now) {
        RollbackLog("Sending keep alive packet\n");
        SendMsg(UdpMsg(UdpMsg::KeepAlive));
      }
      if (_disconnect_timeout != 0) {
        if (_disconnect_notify_start != 0 && !_disconnect_notify_sent &&
            _last_recv_time + _disconnect_notify_start < now) {
          RollbackLog("Endpoint has stopped receiving packets for %d ms.  Sending notification.\n",
                      _disconnect_notify_start);
          Event event;
          event.type = Event::NetworkInterrupted;
          // With a disconnect after 5000 ms and a notice after 750 ms the event says 4250. The
          // flag set below holds back further notices until HandleMsg reports that the peer is
          // back.
          event.disconnect_timeout = static_cast<int32_t>(_disconnect_timeout - _disconnect_notify_start);
          QueueEvent(event);
          _disconnect_notify_sent = true;
        }
        if (_last_recv_time + _disconnect_timeout < now && !_disconnect_event_sent) {
          RollbackLog("Endpoint has stopped receiving packets for %d ms.  Disconnecting.\n", _disconnect_timeout);
          Event event;
          event.type = Event::Disconnected;
          QueueEvent(event);
          // The state stays Running and the silence goes on, so without this flag each later poll
          // would queue the event again.
          _disconnect_event_sent = true;
        }
      }
      break;
    case Disconnected:
      if (_shutdown_timeout < now) {
        RollbackLog("Shutting down udp connection.\n");
        // Closes the endpoint: later polls return at once and HandlesMsg claims no more datagrams.
        _udp = nullptr;
        _shutdown_timeout = 0;
      }
      break;
    default: break;
  }
  return true;
}

void UdpProtocol::HandleMsg(const uint8_t* data, int32_t length) {
  UdpMsg msg;
  if (!UdpMsg_Read(data, length, &msg)) {
    RollbackLog("dropping malformed packet (length: %d).\n", length);
    return;
  }
  // Sync datagrams skip both checks because the handshake is what teaches the peer's magic number.
  // Until it completes, the number of a reset endpoint is 0, which no peer running this code
  // picks, so other kinds are turned away.
  if (msg.hdr.type != UdpMsg::SyncRequest && msg.hdr.type != UdpMsg::SyncReply) {
    if (msg.hdr.magic != _remote_magic_number) {
      UdpMsg_Log("recv rejecting", msg);
      return;
    }
    // Unsigned 16-bit distance from the last number accepted, which stays right across the wrap: 2
    // after 65534 gives 4 and passes, while 9 after 10 gives 65535 and is dropped. An equal number
    // gives 0 and passes.
    const uint16_t skipped = static_cast<uint16_t>(msg.hdr.sequence_number - _next_recv_seq);
    if (skipped > 32768) {
      RollbackLog("dropping out of order packet (seq: %d, last seq:%d)\n", msg.hdr.sequence_number, _next_recv_seq);
      return;
    }
  }
  _next_recv_seq = msg.hdr.sequence_number;
  UdpMsg_Log("recv", msg);
  bool handled = false;
  switch (msg.hdr.type) {
    case UdpMsg::SyncRequest: handled = OnSyncRequest(msg); break;
    case UdpMsg::SyncReply: handled = OnSyncReply(msg); break;
    case UdpMsg::Input: handled = OnInput(msg); break;
    case UdpMsg::QualityReport: handled = OnQualityReport(msg); break;
    case UdpMsg::QualityReply: handled = OnQualityReply(msg); break;
    case UdpMsg::KeepAlive: handled = true; break;
    case UdpMsg::InputAck:
      ProcessAck(msg.u.input_ack.ack_generation, msg.u.input_ack.ack_frame);
      handled = true;
      break;
    default: return;  // type 0 and unknown kinds
  }
  // A datagram its handler refused is no sign of life, so it neither postpones the disconnect nor
  // ends an interruption.
  if (!handled) return;
  _last_recv_time = Now();
  if (_disconnect_notify_sent && _current_state == Running) {
    Event event;
    event.type = Event::NetworkResumed;
    QueueEvent(event);
    _disconnect_notify_sent = false;
  }
}

// Answers while Running too: a peer that lost the last reply is still syncing and could not finish
// otherwise. As long as no magic number is known, a request with any number is answered.
bool UdpProtocol::OnSyncRequest(const UdpMsg& msg) {
  if (_current_state == Disconnected) {
    RollbackLog("Ignoring sync request as current_state is Disconnected.\n");
    return false;
  }
  if (_remote_magic_number != 0 && msg.hdr.magic != _remote_magic_number) {
    RollbackLog("Ignoring sync request from unknown endpoint (%d != %d).\n", msg.hdr.magic, _remote_magic_number);
    return false;
  }
  UdpMsg reply(UdpMsg::SyncReply);
  reply.u.sync_reply.random_reply = msg.u.sync_request.random_request;
  SendMsg(reply);
  // The first request of a synchronisation makes this side ask at once too.
  if (_current_state == Syncing && SyncRequestReceived() == 0) {
    SyncRequestReceived() = 1;
    // A zero time makes the retry test in OnLoopPoll see the request as overdue;
    // SyncRequestReceived limits this to once per Synchronize.
    _sync_request_time = 0;
  }
  return true;
}

bool UdpProtocol::OnSyncReply(const UdpMsg& msg) {
  if (_current_state != Syncing) {
    RollbackLog("Ignoring SyncReply while not synching.\n");
    // A late reply changes nothing, but from the known peer it still counts as a sign of life.
    return msg.hdr.magic == _remote_magic_number;
  }
  // A repeated or outdated reply fails here, so one request cannot count for two round trips.
  if (msg.u.sync_reply.random_reply != AwaitedRandom()) {
    RollbackLog("sync reply %d != %d.  Keep looking...\n", static_cast<int>(msg.u.sync_reply.random_reply),
                static_cast<int>(AwaitedRandom()));
    return false;
  }
  if (!_connected) {
    Event event;
    event.type = Event::Connected;
    QueueEvent(event);
    _connected = true;
  }
  RollbackLog("Checking sync state (%d round trips remaining).\n", static_cast<int>(RoundTripsRemaining()));
  // The owner sees Connected, then Synchronizing with counts 1 to 4 of 5, and Synchronized in
  // place of the fifth.
  if (--RoundTripsRemaining() == 0) {
    RollbackLog("Synchronized!\n");
    Event event;
    event.type = Event::Synchronized;
    QueueEvent(event);
    _current_state = Running;
    _last_received_input.frame = -1;
    // Learned only from the reply that completes the handshake; from here on HandleMsg lets the
    // peer's other kinds through.
    _remote_magic_number = msg.hdr.magic;
  } else {
    Event event;
    event.type = Event::Synchronizing;
    event.total = kSyncRoundTrips;
    event.count = kSyncRoundTrips - static_cast<int32_t>(RoundTripsRemaining());
    QueueEvent(event);
    SendSyncRequest();
  }
  return true;
}

bool UdpProtocol::OnQualityReport(const UdpMsg& msg) {
  UdpMsg reply(UdpMsg::QualityReply);
  // Echoed unchanged, because the value means something only on the clock of the peer that sent
  // it.
  reply.u.quality_reply.pong = msg.u.quality_report.ping;
  SendMsg(reply);
  _remote_frame_rate = msg.u.quality_report.frame_rate;
  _remote_frame_delay = msg.u.quality_report.frame_delay;
  return true;
}

bool UdpProtocol::OnQualityReply(const UdpMsg& msg) {
  // Both times come from this machine's clock, so the two clocks need not agree: a ping sent at
  // 1000 and answered at 1080 gives 80 ms. The unsigned subtraction also holds across a wrap of
  // the clock.
  _round_trip_time = static_cast<int32_t>(Now() - msg.u.quality_reply.pong);
  return true;
}

}  // namespace Rollback
