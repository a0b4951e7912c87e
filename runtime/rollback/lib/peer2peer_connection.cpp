// The peer-to-peer back end's second half: how far every player is confirmed,
// when a player counts as disconnected and from which frame, when the session
// may run, what the relay's events do, and how a player joins a running game
// at a later frame with the game state sent through the relay.
//
// Relay events and peer inputs come from the network: player indices, frames
// and states are checked before they touch Sync or an endpoint.
#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/rollback/lib/peer2peer_backend.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

namespace {

// The library clock wraps: times are compared by their difference.
int32_t ClockPlus(uint32_t time, int32_t ms) { return static_cast<int32_t>(time + static_cast<uint32_t>(ms)); }
bool ClockAfter(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
}

}  // namespace

void Peer2PeerBackend::OnProtocolEvent(const UdpProtocol::Event& event, int32_t handle) {
  SessionEvent out;
  switch (event.type) {
    case UdpProtocol::Event::Connected:
      out = MakeEvent(kEventConnected);
      out.u.connected.player = handle;
      SendEvent(out);
      break;
    case UdpProtocol::Event::Synchronizing:
      out = MakeEvent(kEventSynchronizing);
      out.u.synchronizing.player = handle;
      out.u.synchronizing.count = event.count;
      out.u.synchronizing.total = event.total;
      SendEvent(out);
      break;
    case UdpProtocol::Event::Synchronized:
      out = MakeEvent(kEventSynchronized);
      out.u.synchronized.player = handle;
      SendEvent(out);
      CheckInitialSync();
      break;
    case UdpProtocol::Event::NetworkInterrupted:
      out = MakeEvent(kEventInterrupted);
      out.u.interrupted.player = handle;
      out.u.interrupted.msLeft = event.disconnect_timeout;
      SendEvent(out);
      break;
    case UdpProtocol::Event::NetworkResumed:
      out = MakeEvent(kEventResumed);
      out.u.resumed.player = handle;
      SendEvent(out);
      break;
    default: break;
  }
}

void Peer2PeerBackend::OnPeerEvent(const UdpProtocol::Event& event, int32_t player) {
  OnProtocolEvent(event, player);
  if (event.type == UdpProtocol::Event::Disconnected) {
    // Before the start too: the seat leaves this machine's start request, and
    // the relay starts the room with the seats every request names, so all
    // who play treat it alike, silent from its last frame (-1).
    if (JoinUnfinished(player)) {
      RollbackLog("Player %d left before it joined: disconnecting it.\n", player);
      GiveUpJoiner(player);
      return;
    }
    DisconnectPlayer(player);
    return;
  }
  if (event.type != UdpProtocol::Event::Input) return;
  ConnectStatus& status = _local_connect_status[player];
  if (status.disconnected) return;
  const GameInput& input = event.input;
  const bool inOrder = input.generation >= status.generation || input.frame == status.last_frame + 1;
  if (!inOrder || !_sync.AcceptsRemoteInput(player, input)) {
    RollbackLog("Rejecting input (%d, %d) of size %d from queue %d.\n", input.generation, input.frame, input.size,
                player);
    return;
  }
  _sync.AddRemoteInput(player, input);
  RollbackLog("setting remote connect status for queue %d to %d\n", player, input.frame);
  status.generation = input.generation;
  status.last_frame = input.frame;
}

void Peer2PeerBackend::OnSpectatorEvent(const UdpProtocol::Event& event, int32_t index) {
  OnProtocolEvent(event, kSpectatorQueueBase + index);
  if (event.type != UdpProtocol::Event::Disconnected) return;
  _spectators[size_t(index)].Disconnect();
  SessionEvent out = MakeEvent(kEventDisconnected);
  out.u.disconnected.player = kSpectatorQueueBase + index;
  SendEvent(out);
}

int32_t Peer2PeerBackend::DisconnectPlayer(int32_t handle) {
  if (!ValidPlayer(handle)) return kResultBadPlayer;
  if (_local_connect_status[handle].disconnected) return kResultPlayerDisconnected;
  if (handle == _local_player) {
    RollbackLog("Disconnecting local player %d at frame %d by user request.\n", handle,
                _local_connect_status[handle].last_frame);
    // This machine leaves everybody.
    for (int32_t i = 0; i < _num_players; i++) {
      if (_endpoints[size_t(i)]->HasUdp()) DisconnectQueueAt(i, _sync._framecount);
    }
    return kResultOk;
  }
  RollbackLog("Disconnecting queue %d at frame %d by user request.\n", handle,
              _local_connect_status[handle].last_frame);
  DisconnectQueueAt(handle, _local_connect_status[handle].last_frame);
  return kResultOk;
}

void Peer2PeerBackend::DisconnectQueueAt(int32_t player, int32_t frame) {
  const int32_t current = _sync._framecount;
  _endpoints[size_t(player)]->Disconnect();
  ConnectStatus& status = _local_connect_status[player];
  RollbackLog("Changing queue %d local connect status for last frame from %d to %d on disconnect request (current: "
              "%d).\n",
              player, status.last_frame, frame, current);
  status.disconnected = true;
  status.last_frame = frame;
  if (frame >= 0 && frame < current) {
    // The state to re-run from must still be held (a peer's report may name
    // any frame).
    if (_sync.HasSavedState(frame)) {
      RollbackLog("adjusting simulation to account for the fact that %d disconnected @ %d.\n", player, frame);
      _sync.AdjustSimulation(frame);
      RollbackLog("finished adjusting simulation.\n");
    } else {
      RollbackLog("cannot re-simulate from frame %d for player %d: its state is no longer held.\n", frame, player);
    }
  }
  SessionEvent out = MakeEvent(kEventDisconnected);
  out.u.disconnected.player = player;
  SendEvent(out);
  CheckInitialSync();
}

void Peer2PeerBackend::DisconnectEndpointsNotIn(uint32_t mask) {
  for (int32_t i = 0; i < _num_players; i++) {
    if ((mask & (1u << i)) != 0 || i == _local_player) continue;
    ConnectStatus& status = _local_connect_status[i];
    // Only players that never sent an input leave this way.
    if (status.last_frame != -1) {
      RollbackLog("Not disconnecting endpoint %u: it has frames up to %d.\n", static_cast<unsigned>(i),
                  status.last_frame);
      continue;
    }
    RollbackLog("Disconnecting endpoint: %u.\n", static_cast<unsigned>(i));
    _endpoints[size_t(i)]->Disconnect();
    status.disconnected = true;
  }
}

int32_t Peer2PeerBackend::Poll2Players() {
  int32_t total = kNoConfirmedFrame;
  for (int32_t i = 0; i < _num_players; i++) {
    UdpProtocol& endpoint = *_endpoints[size_t(i)];
    bool peerOk = true;
    int32_t ignored = 0;
    if (endpoint.IsRunning()) peerOk = endpoint.GetPeerConnectStatus(i, &ignored);
    const ConnectStatus& status = _local_connect_status[i];
    if (!status.disconnected) total = std::min(total, status.last_frame);
    RollbackLog("  local endp: connected = %d, last_received = %d, total_min_confirmed = %d.\n",
                status.disconnected ? 0 : 1, status.last_frame, total);
    if (!peerOk && !status.disconnected) {
      RollbackLog("disconnecting i %d by remote request.\n", i);
      DisconnectQueueAt(i, total);
    }
    RollbackLog("  total_min_confirmed = %d.\n", total);
  }
  return total;
}

int32_t Peer2PeerBackend::PollNPlayers() {
  int32_t total = kNoConfirmedFrame;
  for (int32_t i = 0; i < _num_players; i++) {
    RollbackLog("considering queue %d.\n", i);
    int32_t queueMin = kNoConfirmedFrame;
    bool allOk = true;
    for (int32_t j = 0; j < _num_players; j++) {
      UdpProtocol& endpoint = *_endpoints[size_t(j)];
      if (!endpoint.IsRunning()) {
        RollbackLog("  endpoint %d: ignoring... not running.\n", j);
        continue;
      }
      int32_t lastFrame = 0;
      const bool connected = endpoint.GetPeerConnectStatus(i, &lastFrame);
      queueMin = std::min(queueMin, lastFrame);
      allOk = allOk && connected;
      RollbackLog("  endpoint %d: connected = %d, last_received = %d, queue_min_confirmed = %d.\n", j,
                  connected ? 1 : 0, lastFrame, queueMin);
    }
    const ConnectStatus& status = _local_connect_status[i];
    if (!status.disconnected) queueMin = std::min(queueMin, status.last_frame);
    RollbackLog("  local endp: connected = %d, last_received = %d, queue_min_confirmed = %d.\n",
                status.disconnected ? 0 : 1, status.last_frame, queueMin);
    if (allOk) {
      total = std::min(total, queueMin);
    } else if (!status.disconnected || queueMin < status.last_frame) {
      RollbackLog("disconnecting queue %d by remote request.\n", i);
      DisconnectQueueAt(i, queueMin);
    }
    RollbackLog("  total_min_confirmed = %d.\n", total);
  }
  return total;
}

void Peer2PeerBackend::CheckInitialSync() {
  if (!_players_known || !_synchronizing) return;
  if ((_manual_start || _player_prefs) && !_started) return;
  if (!_state_ready) return;
  for (int32_t i = 0; i < _num_players; i++) {
    const UdpProtocol& endpoint = *_endpoints[size_t(i)];
    if (endpoint.HasUdp() && !endpoint.IsRunning() && !_local_connect_status[i].disconnected) return;
  }
  for (int32_t s = 0; s < _num_spectators; s++) {
    const UdpProtocol& spectator = _spectators[size_t(s)];
    // A spectator that left holds nobody up.
    if (spectator.CurrentState() == UdpProtocol::Disconnected) continue;
    if (!spectator.IsRunning()) return;
  }
  if (!_listener->CheckPlayersReady()) return;
  if (_started) {
    if (!_running_sent) {
      _running_sent = true;
      // A late joiner applied its state when it arrived, possibly before its
      // peers answered; while it waited its game kept stepping (a waiting room
      // still animates), so its first frame starts from that state again.
      if (_joined_late && _sync.HasSavedState(_sync._framecount)) _sync.LoadFrame(_sync._framecount);
      SendEvent(MakeEvent(kEventRunning));
    }
    _synchronizing = false;
    return;
  }
  _relay->SendStartGameRequest(ConnectedMask());
}

int32_t Peer2PeerBackend::SyncOnFrame(bool apply) {
  if (!_players_known) return kResultSyncOnFrameFailed;
  if (!_sync.SyncOnFrame(apply, BuildActivePlayers(_sync._framecount))) return kResultSyncOnFrameFailed;
  if (!apply) return kResultOk;
  const int32_t generation = _sync._generation;
  for (int32_t i = 0; i < _num_players; i++) {
    UdpProtocol& endpoint = *_endpoints[size_t(i)];
    if (!endpoint.IsRunning()) continue;
    if (_local_connect_status[i].generation != generation) _local_connect_status[i].last_frame = _sync._framecount;
    endpoint.OnNewGeneration(generation);
  }
  _next_checksum_frame = generation;
  return kResultOk;
}

void Peer2PeerBackend::OnConnected(const RelayEvent& event) {
  if (_players_known) return;  // one room per session
  DelayedInit(event.room_size, event.you, event.players_mask);
  const int32_t join = event.join_frame;
  if (join >= 0) {
    // A running game: this machine joins at that frame once its state arrives.
    _started = true;
    _state_ready = false;
    _joined_late = true;
    _sync.SetFrameCount(join);
    _join_frames[_local_player] = join;
    _join_frame_set.insert(join);
    for (int32_t i = 0; i < _num_players; i++) {
      if ((event.players_mask & (1u << i)) == 0) continue;
      _local_connect_status[i].last_frame = join - 1;
      _sync.SetStartFrame(i, join - 1);
      _endpoints[size_t(i)]->SetStartFrame(join);
    }
    _next_checksum_frame = join + 1;
  }
  SessionEvent out = MakeEvent(kEventPlayerAssigned);
  out.u.assigned.localPlayer = _local_player;
  out.u.assigned.numPlayers = _num_players;
  out.u.assigned.joinFrame = join >= 0 ? join : -1;
  SendEvent(out);
}

void Peer2PeerBackend::OnRelayEvent(const RelayEvent& event) {
  SessionEvent out;
  switch (event.kind) {
    case RelayEvent::kConnected:
      // A join frame so late that frame numbers would overflow is no frame.
      if (event.join_frame > INT32_MAX / 2) return;
      OnConnected(event);
      return;
    case RelayEvent::kConnectionRejected: SendEvent(MakeEvent(kEventVersionUnsupported)); return;
    case RelayEvent::kGameFull: SendEvent(MakeEvent(kEventGameFull)); return;
    case RelayEvent::kHighLatency: SendEvent(MakeEvent(kEventLatencyTooHigh)); return;
    case RelayEvent::kStartGame:
      if (!_synchronizing || !_players_known) return;
      _started = true;
      DisconnectEndpointsNotIn(static_cast<uint32_t>(event.peers));
      CheckInitialSync();
      return;
    case RelayEvent::kEndGame:
      out = MakeEvent(kEventGameEnded);
      strncpy(out.u.ended.text, event.text.c_str(), kEventTextBytes - 1);
      SendEvent(out);
      return;
    case RelayEvent::kNotSupportedProtocolVersion:
      out = MakeEvent(kEventProtocolUnsupported);
      out.u.protocol.byte = event.byte;
      strncpy(out.u.protocol.text, event.text.c_str(), kEventTextBytes - 1);
      SendEvent(out);
      return;
    case RelayEvent::kChatMsg: SendEvent(MakeChatEvent(event.src, event.dest, event.text.c_str())); return;
    case RelayEvent::kPlayerPrefs:
      // Stored under the player's number: only a seat of this room has one.
      if (!ValidPlayer(event.player)) {
        RollbackLog("Ignoring preferences of player %d.\n", event.player);
        return;
      }
      SendEvent(MakePrefsEvent(event.player, event.data.data(),
                               static_cast<int32_t>(std::min<size_t>(event.data.size(), kMaxPrefsBytes))));
      return;
    case RelayEvent::kDropPlayer:
      // A late joiner that gave up, or that the relay let go, before it played:
      // the wait for it ends now.
      if (ValidPlayer(event.player) && event.player != _local_player && JoinUnfinished(event.player)) {
        RollbackLog("Player %d gave up joining: disconnecting it.\n", event.player);
        GiveUpJoiner(event.player);
        return;
      }
      if (ResetPlayer(event.player)) _relay->SendPlayerDropped(event.player);
      return;
    case RelayEvent::kJoinPlayer: {
      const int32_t player = event.player;
      const bool free = ValidPlayer(player) && player != _local_player && !_endpoints[size_t(player)]->IsConnected() &&
                        !_endpoints[size_t(player)]->IsRunning();
      if (!free || event.frame <= _sync._framecount || event.frame > INT32_MAX / 2) {
        RollbackLog("Ignoring join of player %d at frame %d (current %d).\n", player, event.frame, _sync._framecount);
        return;
      }
      JoinPlayerAt(player, event.frame);
      return;
    }
    case RelayEvent::kStateRequest: {
      if (!_players_known) return;
      const int32_t frame = event.frame < 0 ? _sync.GetLastConfirmedFrame() : event.frame;
      if (frame < 0) return;
      if (_state_requests.size() >= kMaxStateRequests && _state_requests.count(frame) == 0) {
        RollbackLog("Ignoring state request for frame %d: %zu wait.\n", frame, _state_requests.size());
        return;
      }
      _state_requests.insert(frame);
      return;
    }
    case RelayEvent::kGameState: OnGameState(event); return;
    default: return;
  }
}

void Peer2PeerBackend::OnGameState(const RelayEvent& event) {
  const int32_t current = _sync._framecount;
  // Only the state this machine waits for, of the frame it joins at or the one
  // before: a later or repeated state would overwrite a running game.
  if (!_players_known || _state_ready || event.frame < current - 1 || event.frame > current) {
    RollbackLog("Ignoring game state of frame %d (current %d).\n", event.frame, current);
    return;
  }
  const uint8_t* bytes = event.data.data();
  uint32_t size = static_cast<uint32_t>(event.data.size());
  uint8_t* inflated = nullptr;
  if (event.is_compressed) {
    if (!_listener->DecompressState(bytes, size, &inflated, &size) || inflated == nullptr) {
      OnDamagedGameState(event.frame, "it does not decompress");
      return;
    }
    bytes = inflated;
  }
  if (size == 0 || size > INT32_MAX) {
    _listener->FreeBuffer(inflated);
    OnDamagedGameState(event.frame, "it is empty");
    return;
  }
  _sync.StoreReceivedState(event.generation, event.frame, bytes, static_cast<int32_t>(size));
  _listener->FreeBuffer(inflated);
  _state_ready = true;
  _sync.SetGeneration(event.generation);
  _sync.AdjustSimulation(event.frame);
  // The queues start the frame before the join: in the state's generation,
  // the first inputs follow on from there instead of opening a generation of
  // their own (which would pad every frame since the game began and end the
  // prediction of the join frame before its input was compared).
  const int32_t before = _join_frames[_local_player] - 1;
  for (int32_t p = 0; p < _num_players; p++) {
    _sync.SetGenerationOfLastFrame(p, event.generation, event.frame);
    _sync.SetGenerationOfLastFrame(p, event.generation, before);
  }
}

// The state this machine joins with arrived damaged: it is asked for again a
// few times. Then this machine gives up joining: it says so to the relay
// (which tells the running players, whose wait for it ends then) and to every
// peer it reaches directly, leaves everybody, and ends its session with an
// event the game sees.
void Peer2PeerBackend::OnDamagedGameState(int32_t frame, const char* why) {
  if (_state_asked_again < kMaxStateAskedAgain) {
    _state_asked_again++;
    RollbackLog("Game state of frame %d is unusable (%s): asking for it again (%d of %d).\n", frame, why,
                _state_asked_again, kMaxStateAskedAgain);
    _relay->SendStateRequest(frame);
    return;
  }
  RollbackLog("Game state of frame %d is unusable (%s): giving up joining.\n", frame, why);
  _relay->SendPlayerDropped(_local_player);
  DisconnectPlayer(_local_player);
  // A disconnected endpoint's input datagram asks its peer to disconnect it.
  for (int32_t i = 0; i < _num_players; i++) {
    if (i != _local_player && _endpoints[size_t(i)]->HasUdp()) _endpoints[size_t(i)]->SendPendingOutput();
  }
  SessionEvent ended = MakeEvent(kEventGameEnded);
  strncpy(ended.u.ended.text, "the state to join the game with never arrived whole", kEventTextBytes - 1);
  SendEvent(ended);
}

bool Peer2PeerBackend::ResetPlayer(int32_t player) {
  if (!_synchronizing || !ValidPlayer(player) || player == _local_player) return false;
  _sync.ResetQueue(player);
  _local_connect_status[player] = ConnectStatus{false, -1, -1};
  _join_deadlines[player] = 0;
  const int32_t join = _join_frames[player];
  bool shared = false;
  for (int32_t p = 0; p < UDP_MSG_MAX_PLAYERS; p++) shared = shared || (p != player && _join_frames[p] == join);
  if (!shared) _join_frame_set.erase(join);
  _join_frames[player] = 0;
  for (auto& endpoint : _endpoints) endpoint->ResetPeerConnectStatus(player);
  UdpProtocol& endpoint = *_endpoints[size_t(player)];
  endpoint.ClearState();
  endpoint.SetUdp(&_udp);
  // Time-outs set while the seat's transport was shut reach the newcomer too.
  endpoint.SetDisconnectTimeout(static_cast<uint32_t>(_disconnect_timeout));
  endpoint.SetDisconnectNotifyStart(static_cast<uint32_t>(_disconnect_notify_start));
  endpoint.Synchronize();
  return true;
}

void Peer2PeerBackend::JoinPlayerAt(int32_t player, int32_t frame) {
  // The running session waits until the newcomer is synchronised, but not
  // for ever: a newcomer gone before it synchronised is disconnected.
  _synchronizing = true;
  ResetPlayer(player);
  _join_deadlines[player] = ClockPlus(static_cast<uint32_t>(MonotonicMillis()), JoinAllowance());
  _local_connect_status[player].last_frame = frame - 1;
  _join_frames[player] = frame;
  _join_frame_set.insert(frame);
  _sync.SetStartFrame(player, frame - 1);
  // The newcomer's inputs continue this generation (see OnGameState).
  _sync.SetGenerationOfLastFrame(player, _sync._generation, frame - 1);
  _endpoints[size_t(player)]->SetStartFrame(frame);
}

// Its first sync requests may reach this machine before it listens, and a
// lost one is retried only after kSyncRetryMs: a few retries beyond the
// disconnect time-out.
int32_t Peer2PeerBackend::JoinAllowance() const {
  return std::max(_disconnect_timeout, 0) + 3 * static_cast<int32_t>(UdpProtocol::kSyncRetryMs);
}

void Peer2PeerBackend::CheckJoinDeadlines() {
  for (int32_t p = 0; p < _num_players; p++) {
    if (_join_deadlines[p] == 0) continue;
    UdpProtocol& endpoint = *_endpoints[size_t(p)];
    if (endpoint.IsRunning() || _local_connect_status[p].disconnected) {
      _join_deadlines[p] = 0;
      continue;
    }
    // A newcomer that still answers is slow (a loaded machine, lost sync
    // datagrams), not gone: its time runs from the last datagram heard.
    const uint32_t heard = endpoint.LastReceiveTime();
    if (heard != 0) {
      const int32_t fromHeard = ClockPlus(heard, JoinAllowance());
      if (ClockAfter(fromHeard, _join_deadlines[p])) _join_deadlines[p] = fromHeard;
    }
    if (ClockAfter(_join_deadlines[p], MonotonicMillis())) continue;
    RollbackLog("Player %d did not synchronise in time to join: disconnecting it.\n", p);
    GiveUpJoiner(p);
  }
}

bool Peer2PeerBackend::JoinUnfinished(int32_t player) const {
  if (!ValidPlayer(player) || _join_frames[player] == 0) return false;
  const ConnectStatus& status = _local_connect_status[player];
  return !status.disconnected && status.last_frame < _join_frames[player];
}

void Peer2PeerBackend::GiveUpJoiner(int32_t player) {
  _join_deadlines[player] = 0;
  const int32_t join = _join_frames[player];
  bool shared = false;
  for (int32_t q = 0; q < UDP_MSG_MAX_PLAYERS; q++) shared = shared || (q != player && _join_frames[q] == join);
  if (!shared) {
    _join_frame_set.erase(join);
    // Nobody here plays with a machine given up on: the state of its join
    // frame would start it on a game of its own.
    _state_requests.erase(join);
  }
  _join_frames[player] = 0;
  DisconnectQueueAt(player, join - 1);
}

void Peer2PeerBackend::SendPendingGameStates() {
  while (!_state_requests.empty()) {
    const int32_t frame = *_state_requests.begin();
    if (frame > _sync.GetLastSavedFrame()) return;
    _state_requests.erase(_state_requests.begin());
    if (!_sync.HasSavedState(frame)) {
      RollbackLog("No saved state of frame %d to send.\n", frame);
      continue;
    }
    const SavedFrame& entry = _sync.GetSavedState(frame);
    uint8_t* packed = nullptr;
    uint32_t size = 0;
    if (!_listener->CompressState(entry.state, static_cast<uint32_t>(entry.stateSize), &packed, &size) ||
        packed == nullptr) {
      RollbackLog("Could not compress the state of frame %d.\n", frame);
      continue;
    }
    if (size > static_cast<uint32_t>(kMaxGameStateBytes)) {
      RollbackLog("State of frame %d is %u bytes packed; the relay carries %d.\n", frame, size, kMaxGameStateBytes);
    } else {
      _relay->SendGameState(entry.frame, entry.generation, packed, static_cast<int32_t>(size), true);
    }
    _listener->FreeBuffer(packed);
  }
}

}  // namespace Rollback
