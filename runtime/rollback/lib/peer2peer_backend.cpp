// The peer-to-peer back end's set-up, players and frame cycle.
#include "runtime/rollback/lib/peer2peer_backend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/rollback/lib/network/address.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

// Keeps the last ten frame rates in a ring. A frame that has not advanced is ignored, so Poll may
// offer the same frame repeatedly without distorting the rate.
void FrameRateMeter::Sample(int32_t frame, int32_t now) {
  if (frame <= last_frame) return;
  // Two samples in one millisecond give no rate.
  if (last_frame >= 0 && now != last_time) {
    // 30 frames in 500 ms give 30 * 1000 / 500 = 60 frames per second.
    samples[count % 10] = static_cast<int32_t>(lround(double(frame - last_frame) * 1000.0 / double(now - last_time)));
    count++;
  }
  last_frame = frame;
  last_time = now;
}

// The divisor is fixed, so slots still at zero pull the figure down: three samples of 60 average
// 18 until the ring fills.
int32_t FrameRateMeter::Average() const {
  int64_t sum = 0;
  for (int32_t s : samples) sum += s;
  return static_cast<int32_t>(lroundf(static_cast<float>(sum) / 10.0f));
}

// Sets up what does not depend on the room: the transport and the relay client that uses it.
// Players and endpoints follow in DelayedInit, once their number is known.
Peer2PeerBackend::Peer2PeerBackend(SessionListener* listener, int32_t inputSize, uint32_t relayTag,
                                   const char* relayHost, uint16_t relayPort, uint64_t relayValue, bool manualStart,
                                   bool playerPrefs)
    : _listener(listener),
      _sync(_local_connect_status),
      _input_size(inputSize),
      _relay_tag(relayTag),
      _relay_port(relayPort),
      _manual_start(manualStart),
      _player_prefs(playerPrefs) {
  _udp.Init(0, &_poll_sinks, this);
  // A std::string must not be built from a null pointer.
  const std::string host = relayHost != nullptr ? relayHost : "";
  // A failed parse is only logged. The relay client is created all the same, because the other
  // methods use _relay without a null check.
  if (!ParseAddress(host, &_relay_address)) RollbackLog("Failed to parse relay address %s\n", host.c_str());
  _relay = std::make_unique<UdpRelayProtocol>(&_udp, relayTag, _relay_address, relayPort, relayValue,
                                              playerPrefs ? 1 : 0);
  _poll_sinks.Append(_relay.get());
}

// Builds everything that depends on the number of players. localPlayer is a zero-based index and
// must be below numPlayers, as it selects an endpoint without a further check.
void Peer2PeerBackend::DelayedInit(int32_t numPlayers, int32_t localPlayer, uint32_t connectedMask) {
  RollbackLog("Delayed Init num_players: %u, local_player: %u.\n", static_cast<unsigned>(numPlayers),
              static_cast<unsigned>(localPlayer));
  ROLLBACK_ASSERT(numPlayers >= 1 && numPlayers <= UDP_MSG_MAX_PLAYERS);
  // Must be set, and the endpoints created, before the AddPlayer calls below, which check the
  // player number against it and index the endpoints.
  _num_players = numPlayers;
  _local_player = localPlayer;
  SyncConfig config;
  config.listener = _listener;
  config.predictionFrames = kPredictionFrames;
  config.numPlayers = numPlayers;
  config.inputSize = _input_size;
  _sync.Init(config);
  _sync.SetFrameDelay(localPlayer, -1);
  _endpoints.clear();
  for (int32_t i = 0; i < numPlayers; i++) _endpoints.push_back(std::make_unique<UdpProtocol>());
  for (ConnectStatus& status : _local_connect_status) status = ConnectStatus{false, -1, -1};
  for (int32_t& frame : _join_frames) frame = 0;
  for (int32_t number = 1; number <= numPlayers; number++) {
    int32_t handle = 0;
    // Every player, the local one included, is first added as remote at the relay's address,
    // because peer traffic travels through the relay. This also sets _synchronizing, so Poll holds
    // back the simulation.
    AddPlayer(BackendPlayer{kPlayerRemote, number, _relay_address, _relay_port}, &handle);
  }
  // A mask of 0 carries no selection and disconnects nobody.
  if (connectedMask != 0) DisconnectEndpointsNotIn(connectedMask);
  UdpProtocol& local = *_endpoints[size_t(localPlayer)];
  // Turns the local player's endpoint back into a local one; without a transport it sends nothing,
  // and the HasUdp tests elsewhere pass over it.
  local.SetUdp(nullptr);
  local.SetLocal(true);
  _players_known = true;
}

// Spectators are accepted only during synchronization and receive no handle. Players are numbered
// from 1 and handles from 0, so player 1 gets handle 0.
int32_t Peer2PeerBackend::AddPlayer(const BackendPlayer& player, int32_t* handle) {
  if (player.type == kPlayerSpectator) {
    if (_num_spectators == kMaxSpectators) return kResultTooManySpectators;
    if (!_synchronizing) return kResultInvalidRequest;
    UdpProtocol& spectator = _spectators[size_t(_num_spectators)];
    // The queue number starts at kSpectatorQueueBase, whereas a player's endpoint uses its plain
    // index.
    spectator.Init(&_udp, &_poll_sinks, kSpectatorQueueBase + _num_spectators, player.ip, player.port,
                   _local_connect_status, _join_frames, _relay_tag);
    spectator.SetDisconnectTimeout(static_cast<uint32_t>(_disconnect_timeout));
    spectator.SetDisconnectNotifyStart(static_cast<uint32_t>(_disconnect_notify_start));
    spectator.Synchronize();
    _num_spectators++;
    return kResultOk;
  }
  if (player.playerNumber < 1 || player.playerNumber > _num_players) return kResultBadPlayer;
  const int32_t index = player.playerNumber - 1;
  if (handle != nullptr) *handle = index;
  UdpProtocol& endpoint = *_endpoints[size_t(index)];
  if (player.type == kPlayerRemote) {
    _synchronizing = true;
    endpoint.Init(&_udp, &_poll_sinks, index, player.ip, player.port, _local_connect_status, _join_frames,
                  _relay_tag);
    // The setters for these times reach only endpoints that already have a transport, so values
    // set earlier are applied here from the stored members.
    endpoint.SetDisconnectTimeout(static_cast<uint32_t>(_disconnect_timeout));
    endpoint.SetDisconnectNotifyStart(static_cast<uint32_t>(_disconnect_notify_start));
    endpoint.Synchronize();
  } else {
    _local_player = index;
    endpoint.SetLocal(true);
  }
  return kResultOk;
}

// The start frame itself does not count: a running remote player with start frame 100 is active
// from frame 101. The local player is active in any frame.
PlayerMask Peer2PeerBackend::BuildActivePlayers(int32_t frame) const {
  PlayerMask active(size_t(_num_players), false);
  for (int32_t i = 0; i < _num_players; i++) {
    const UdpProtocol& endpoint = *_endpoints[size_t(i)];
    active[size_t(i)] = endpoint.IsLocal() || (endpoint.IsRunning() && endpoint._start_frame < frame);
  }
  return active;
}

// Bit i stands for player i, so players 0 and 2 give 1 + 4 = 5.
uint32_t Peer2PeerBackend::ConnectedMask() const {
  uint32_t mask = 0;
  for (int32_t i = 0; i < _num_players; i++) {
    const UdpProtocol& endpoint = *_endpoints[size_t(i)];
    if (endpoint.IsLocal() || endpoint.IsConnected()) mask |= 1u << i;
  }
  return mask;
}

// Stores the input in the local queue, then sends what was actually stored to the running
// endpoints. One call may store no input, which is still a success, or several, and then each of
// them must go out.
int32_t Peer2PeerBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
  if (_sync._in_rollback) return kResultInRollback;
  if (_synchronizing) return kResultSynchronizing;
  if (!ValidPlayer(handle)) return kResultBadPlayer;
  if (size < 1 || size > kGameInputBytes || size != _input_size) return kResultInvalidRequest;
  GameInput input;
  input.Init(bytes, size);
  std::vector<GameInput> stored;
  const int32_t code = _sync.AddLocalInput(handle, input, BuildActivePlayers(_sync._framecount), &stored);
  if (code != kResultOk) return code;
  if (stored.empty()) return kResultOk;
  const GameInput& last = stored.back();
  RollbackLog("setting local connect status for local queue %d to (%d, %d).\n", handle, last.generation, last.frame);
  // The endpoints were given this same status array in Init, so it is brought up to date before
  // the inputs are sent.
  _local_connect_status[handle].generation = last.generation;
  _local_connect_status[handle].last_frame = last.frame;
  for (auto& endpoint : _endpoints) {
    if (!endpoint->IsRunning()) continue;
    for (const GameInput& each : stored) endpoint->SendInput(each);
  }
  if (_sync._framecount % 60 == 0) _relay->SendFrameReport(last.frame);
  return kResultOk;
}

// The buffer takes the inputs of all players: 4 players with 2 bytes each need 8. The flags are
// written only on success.
int32_t Peer2PeerBackend::SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) {
  if (_synchronizing) return kResultSynchronizing;
  if (size < _num_players * _input_size) return kResultInvalidRequest;
  // This is the frame before a join. The entry stays in the set until AdvanceFrame removes it, so
  // a caller turned away here meets the same check on its next try.
  if (_join_frame_set.count(_sync._framecount + 1) != 0) {
    // Everybody must have confirmed the frames before a player joins.
    const int32_t result = SyncOnFrame(false);
    if (result != kResultOk) return result;
  }
  const int32_t flags = _sync.SynchronizeInputs(buffer, size);
  if (disconnectFlags != nullptr) *disconnectFlags = flags;
  return kResultOk;
}

// Announces players who join on the next frame while the current one is still counted, then moves
// the counter and polls. Several players may share a join frame, hence the loop over all places.
int32_t Peer2PeerBackend::AdvanceFrame() {
  RollbackLog("End of frame (%d)...\n", _sync._framecount);
  const int32_t next = _sync._framecount + 1;
  if (_join_frame_set.count(next) != 0) {
    for (int32_t p = 0; p < UDP_MSG_MAX_PLAYERS; p++) {
      if (_join_frames[p] != next) continue;
      SessionEvent event = MakeEvent(kEventPlayerJoined);
      event.u.joined.player = p;
      event.u.joined.frame = next;
      SendEvent(event);
    }
    _join_frame_set.erase(next);
  }
  _sync.IncrementFrame();
  Poll();
  return kResultOk;
}

// Runs in stages. Until the relay has answered the join, only the sinks are serviced; until the
// players are synchronized, events and join checks are handled; after that comes the full frame
// work.
int32_t Peer2PeerBackend::Poll() {
  if (_relay->State() != UdpRelayProtocol::kJoined) {
    _poll_sinks.Service();
    return kResultOk;
  }
  // AdvanceFrame calls Poll too, so a frame replayed during a rollback can get here. Returning
  // early keeps new network input out of the replay.
  if (_sync._in_rollback) return kResultOk;
  // Servicing comes before the event loops so that what arrives in this pass is also handled in
  // it.
  _poll_sinks.Service();

  RelayEvent relayEvent;
  while (_relay->PopEvent(&relayEvent)) OnRelayEvent(relayEvent);
  UdpProtocol::Event event;
  for (size_t i = 0; i < _endpoints.size(); i++) {
    while (_endpoints[i]->GetEvent(&event)) OnPeerEvent(event, static_cast<int32_t>(i));
  }
  for (int32_t i = 0; i < _num_spectators; i++) {
    while (_spectators[size_t(i)].GetEvent(&event)) OnSpectatorEvent(event, i);
  }
  if (_synchronizing || !_players_known) {
    CheckJoinDeadlines();
    CheckInitialSync();
    return kResultOk;
  }

  const int32_t frame = _sync._framecount;
  // The automatic delay is reconsidered only on frames divisible by 60, which is once a second at
  // 60 frames per second.
  if (_automatic_delay && frame % 60 == 0) _sync.AdjustFrameDelay(_local_player, ComputeFrameDelay());
  _sync.CheckSimulation();
  SendPendingGameStates();
  if (frame % 30 == 0) {
    _frame_rate.Sample(frame, MonotonicMillis());
    for (auto& endpoint : _endpoints) endpoint->SetLocalFrameRate(_frame_rate.Average());
  }
  const int32_t delay = _local_player >= 0 ? _sync.GetFrameDelay(_local_player) : 0;
  for (auto& endpoint : _endpoints) endpoint->SetLocalFrameNumber(frame, delay);

  const int32_t confirmed = _num_players <= 2 ? Poll2Players() : PollNPlayers();
  ReportChecksums(confirmed);
  RollbackLog("last confirmed frame in p2p backend is %d.\n", confirmed);
  // kNoConfirmedFrame is a marker and not a frame number; it must not reach the spectators or the
  // sync.
  if (confirmed >= 0 && confirmed != kNoConfirmedFrame) {
    // Spectators are served first, because their inputs are read back from _sync before its
    // confirmed frame moves on.
    PushToSpectators(confirmed);
    RollbackLog("setting confirmed frame in sync to %d.\n", confirmed);
    _sync.SetLastConfirmedFrame(confirmed);
  }

  // Spaces the advice out: after a check at frame 500 the next comes at 741 at the earliest, even
  // if no advice was due. The session is told the largest wait that a running endpoint recommends.
  if (frame > _next_advice_frame) {
    _next_advice_frame = frame + 240;
    int32_t wait = 0;
    for (auto& endpoint : _endpoints) {
      if (endpoint->IsRunning()) wait = std::max(wait, endpoint->RecommendFrameDelay());
    }
    if (wait > 0) {
      SessionEvent advice = MakeEvent(kEventTimeSync);
      advice.u.timeSync.framesAhead = wait;
      SendEvent(advice);
      _advice_total += wait;
    }
  }
  return kResultOk;
}

void Peer2PeerBackend::ReportChecksums(int32_t confirmed) {
  if (!_checksum_reports) return;
  // Sends at most one report per call, and only for a frame that is both confirmed and saved. With
  // generation 0, frames 0 to 10 are reported singly, then 60 (10 + 60 - 10), 120 and so on. A
  // frame without a checksum is skipped, not retried.
  if (_next_checksum_frame <= confirmed && _next_checksum_frame <= _sync.GetLastSavedFrame()) {
    const int32_t n = _next_checksum_frame;
    uint32_t checksum = 0;
    if (_sync.GetChecksum(n, &checksum)) {
      RollbackLog("Report checksum of confirmed frame: %i, checksum: %i.\n", n, static_cast<int32_t>(checksum));
      _relay->SendChecksumReport(n, checksum);
    }
    // The first 10 frames of a generation one by one, then every 60th.
    _next_checksum_frame = n < _sync._generation + 10 ? n + 1 : n + 60 - n % 60;
  }
}

// Packs the inputs of all players for one frame into a single record and sends it to each
// spectator. _next_spectator_frame moves on with each frame, so a confirmed frame is sent once,
// and a call without progress sends nothing.
void Peer2PeerBackend::PushToSpectators(int32_t confirmed) {
  if (_num_spectators == 0) return;
  const int32_t bytes = _num_players * _input_size;
  if (bytes > kGameInputBytes) return;  // a frame of every input must fit one record
  for (int32_t f = _next_spectator_frame; f <= confirmed; f++) {
    RollbackLog("pushing frame %d to spectators.\n", f);
    GameInput input;
    input.Init(nullptr, bytes);
    input.generation = 0;  // one fixed generation keeps the spectator's decoding in step
    input.frame = f;
    _sync.GetConfirmedInputs(input.bits, bytes, f);
    for (int32_t s = 0; s < _num_spectators; s++) _spectators[size_t(s)].SendInput(input);
    _next_spectator_frame = f + 1;
  }
}

// Converts latency to frames of 1/60 second, rounding down. With a relay ping of 50 the round trip
// starts at 100; an endpoint at 80 lowers it, and 40 * 60 / 1000 gives 2 frames. If a connected
// peer delays by only 1 frame, the shortfall of 1 is added, giving 3. The largest shortfall
// counts.
int32_t Peer2PeerBackend::ComputeFrameDelay() const {
  const int32_t relayRtt = static_cast<int32_t>(_relay->AveragePing());
  if (_num_players == 0) return relayRtt * 60 / 1000;
  // A path between peers through the relay covers both their legs, so twice the relay's round trip
  // is the starting estimate.
  int32_t rtt = 2 * relayRtt;
  for (const auto& endpoint : _endpoints) {
    if (endpoint->IsConnected()) rtt = std::min(rtt, endpoint->_round_trip_time);
  }
  const int32_t frames = (rtt / 2) * 60 / 1000;
  int32_t extra = 0;
  for (const auto& endpoint : _endpoints) {
    if (endpoint->IsConnected() && endpoint->_remote_frame_delay < frames) {
      extra = std::max(extra, frames - endpoint->_remote_frame_delay);
    }
  }
  return frames + extra;
}

int32_t Peer2PeerBackend::GetNetworkStats(NetworkStats* stats, int32_t handle) {
  if (!ValidPlayer(handle) || stats == nullptr) return kResultBadPlayer;
  *stats = NetworkStats();
  _endpoints[size_t(handle)]->GetNetworkStats(stats);
  return kResultOk;
}

// A negative count turns on the automatic delay, which Poll then adjusts; any other count turns it
// off.
int32_t Peer2PeerBackend::SetFrameDelay(int32_t frames) {
  _automatic_delay = frames < 0;
  if (frames >= 0 && _players_known && _local_player >= 0) _sync.SetFrameDelay(_local_player, frames);
  return kResultOk;
}

// The value is stored for endpoints that AddPlayer initializes later and passed on at once to
// those that already have a transport.
int32_t Peer2PeerBackend::SetDisconnectTimeout(int32_t ms) {
  _disconnect_timeout = ms;
  for (auto& endpoint : _endpoints) {
    if (endpoint->HasUdp()) endpoint->SetDisconnectTimeout(static_cast<uint32_t>(ms));
  }
  for (int32_t s = 0; s < _num_spectators; s++) {
    if (_spectators[size_t(s)].HasUdp()) _spectators[size_t(s)].SetDisconnectTimeout(static_cast<uint32_t>(ms));
  }
  return kResultOk;
}

int32_t Peer2PeerBackend::SetDisconnectNotifyStart(int32_t ms) {
  _disconnect_notify_start = ms;
  for (auto& endpoint : _endpoints) {
    if (endpoint->HasUdp()) endpoint->SetDisconnectNotifyStart(static_cast<uint32_t>(ms));
  }
  for (int32_t s = 0; s < _num_spectators; s++) {
    if (_spectators[size_t(s)].HasUdp()) {
      _spectators[size_t(s)].SetDisconnectNotifyStart(static_cast<uint32_t>(ms));
    }
  }
  return kResultOk;
}

int32_t Peer2PeerBackend::SetIntOption(int32_t flag, int32_t) {
  _checksum_reports = flag != 0;
  return kResultOk;
}

// Only asks the relay, and only during synchronization; the start itself comes back as a relay
// event. At other times the call succeeds without sending anything.
int32_t Peer2PeerBackend::StartGame() {
  if (_synchronizing) _relay->SendStartGameRequest(ConnectedMask());
  return kResultOk;
}

int32_t Peer2PeerBackend::Chat(const char* text, int32_t to) {
  _relay->SendChat(text, to);
  return kResultOk;
}

// Preferences matter only before the game: once synchronization is over they are ignored, yet the
// call still reports success. The length is checked only when they would be sent.
int32_t Peer2PeerBackend::SetPlayerPrefs(const uint8_t* data, int32_t length) {
  if (!_player_prefs) return kResultInvalidRequest;
  if (_synchronizing) {
    if (length > kMaxPrefsBytes) return kResultPrefsTooLong;
    _relay->SendPlayerPrefs(data, length);
  }
  return kResultOk;
}

int32_t Peer2PeerBackend::SetUserToken(const char* text) {
  return _relay->SetUserToken(text != nullptr ? text : "") == kResultOk ? kResultOk : kResultBadToken;
}

// Applies to the relay link and to the endpoints running now. With 30 ms, an endpoint holds a
// datagram for 20 to 39 ms, as (30 + 0..29) * 2 / 3 shows, in each direction.
int32_t Peer2PeerBackend::SetExtraNetworkLatency(int32_t ms) {
  for (auto& endpoint : _endpoints) {
    if (endpoint->IsRunning()) endpoint->SetSendLatency(ms);
  }
  _relay->SetSimulatedLatency(ms);
  return kResultOk;
}

// Reports rates since the previous measurement. The first call only records the counters and
// leaves stats untouched.
void Peer2PeerBackend::GetSessionStats(SessionStats* stats) {
  if (!_players_known || stats == nullptr) return;
  const int32_t now = MonotonicMillis();
  const int64_t counters[4] = {_udp._packets_sent, _udp._packets_received, _udp._bytes_sent, _udp._bytes_received};
  if (!_stats_started) {
    _stats_started = true;
    _stats_time = now;
    memcpy(_counters, counters, sizeof _counters);
    return;
  }
  const int32_t elapsed = now - _stats_time;
  // Too short an interval gives no useful rate. The old counters are kept, so the interval goes on
  // growing until a later call is far enough away.
  if (elapsed < 500) return;
  // Per interval the figures fit in 32 bits but for a flood beyond belief.
  auto rate = [&](int index, int64_t scale) {
    return static_cast<int32_t>(std::min<int64_t>((counters[index] - _counters[index]) * scale / elapsed, INT32_MAX));
  };
  // Bytes times 8 per millisecond are kilobits per second: 50000 bytes in 1000 ms give 400.
  stats->kbpsSent = rate(2, 8);
  stats->kbpsReceived = rate(3, 8);
  // The factor 1000 turns packets per millisecond into packets per second: 120 in 2000 ms give 60.
  stats->packetsSent = rate(0, 1000);
  stats->packetsReceived = rate(1, 1000);
  stats->frameRate = _frame_rate.Average();
  stats->rolledBackFrames = _sync._rolled_back_frames;
  stats->rejectedInputs = _sync._rejected_inputs;
  stats->localFrameDelay = _local_player >= 0 ? _sync.GetFrameDelay(_local_player) : 0;
  stats->timeSyncFrames = _advice_total;
  stats->relayRoundTripMs = static_cast<int32_t>(_relay->AveragePing());
  stats->localPlayer = _local_player;
  const int32_t count = _num_players - 1;
  // The array lives on in stats between calls and is replaced only when the number of remote
  // players changes. The caller must therefore pass remotes as null or as an array from new[],
  // because it is deleted here.
  if (stats->remoteCount != count || (count > 0 && stats->remotes == nullptr)) {
    delete[] stats->remotes;
    stats->remotes = count > 0 ? new RemotePlayerStats[size_t(count)]() : nullptr;
    stats->remoteCount = count;
  }
  int32_t entry = 0;
  // The bound on entry keeps the writes inside the array, which has one place fewer than there are
  // players. Endpoints without a transport, like the local one, take no place, so a player's index
  // is stored in the entry.
  for (int32_t i = 0; i < _num_players && entry < count; i++) {
    const UdpProtocol& endpoint = *_endpoints[size_t(i)];
    if (!endpoint.HasUdp()) continue;
    stats->remotes[entry++] = RemotePlayerStats{i, endpoint._local_frame_advantage, endpoint._round_trip_time,
                                                endpoint._remote_frame_rate, endpoint._remote_frame_delay};
  }
  _stats_time = now;
  memcpy(_counters, counters, sizeof _counters);
}

// Player endpoints share the relay's address, so the sender alone cannot tell them apart and
// HandlesMsg gets the datagram as well. The first endpoint to accept it takes it; a datagram
// nobody accepts is dropped.
void Peer2PeerBackend::OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) {
  for (auto& endpoint : _endpoints) {
    if (endpoint->HandlesMsg(from, msg, length)) {
      endpoint->OnMsg(msg, length);
      return;
    }
  }
  for (int32_t s = 0; s < _num_spectators; s++) {
    if (_spectators[size_t(s)].HandlesMsg(from, msg, length)) {
      _spectators[size_t(s)].OnMsg(msg, length);
      return;
    }
  }
}

// A record from another address is logged but goes no further, so it is neither acknowledged nor
// able to change the join state.
void Peer2PeerBackend::OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int32_t) {
  RollbackLog("Received relay msg: %u, type: %u.\n", msg.hdr.message_id, msg.hdr.type);
  // Only the relay speaks the relay's language to this machine.
  if (!_relay->HandlesMsg(from)) return;
  _relay->OnRelayMsg(msg);
}

}  // namespace Rollback
