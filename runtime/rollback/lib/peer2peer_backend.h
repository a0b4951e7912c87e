// A rollback session between up to 4 players on different machines, with up
// to 32 spectators. All peer traffic goes through a relay server: the relay
// client joins a room, learns how many players there are and which one is
// local, starts the game and forwards chat, preferences and game states. One
// peer endpoint per player talks to that player through the relay (byte 0 of
// each datagram names the queue it is meant for); the back end feeds their
// inputs into Sync and decides every frame which frames are confirmed.
//
// peer2peer_backend.cpp: set-up, players and the frame cycle.
// peer2peer_connection.cpp: connection status, disconnects, relay events,
// late join and the game states sent through the relay.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_protocol.h"
#include "runtime/rollback/lib/network/udp_relay_protocol.h"
#include "runtime/rollback/lib/poll_sinks.h"
#include "runtime/rollback/lib/sync.h"

namespace Rollback {

// Frames per second measured from frame numbers and the clock, 10 samples.
struct FrameRateMeter {
  int32_t count = 0;
  int32_t last_frame = -1;
  int32_t last_time = 0;
  int32_t samples[10] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
  void Sample(int32_t frame, int32_t now);
  int32_t Average() const;
};

class Peer2PeerBackend : public Backend, public Udp::Callbacks {
 public:
  static constexpr int32_t kMaxSpectators = 32;
  static constexpr int32_t kPredictionFrames = 8;
  // The minimum confirmed frame when no player is connected; never a frame.
  static constexpr int32_t kNoConfirmedFrame = 0xEFFFFFF;
  static constexpr int32_t kSpectatorQueueBase = 1000;
  // Game states the relay may have asked for at once.
  static constexpr size_t kMaxStateRequests = 16;
  // Times a joiner asks again for a state that arrived damaged before it gives up joining.
  static constexpr int32_t kMaxStateAskedAgain = 3;

  Peer2PeerBackend(SessionListener* listener, int32_t inputSize, uint32_t relayTag, const char* relayHost,
                   uint16_t relayPort, uint64_t relayValue, bool manualStart, bool playerPrefs);
  ~Peer2PeerBackend() override = default;
  Peer2PeerBackend(const Peer2PeerBackend&) = delete;
  Peer2PeerBackend& operator=(const Peer2PeerBackend&) = delete;

  int32_t Poll() override;
  int32_t AddPlayer(const BackendPlayer& player, int32_t* handle) override;
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
  int32_t SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t DisconnectPlayer(int32_t handle) override;
  int32_t GetNetworkStats(NetworkStats* stats, int32_t handle) override;
  int32_t SetFrameDelay(int32_t frames) override;
  int32_t SetDisconnectTimeout(int32_t ms) override;
  int32_t SetDisconnectNotifyStart(int32_t ms) override;
  int32_t SetIntOption(int32_t flag, int32_t value) override;
  int32_t SyncOnFrame(bool apply) override;
  int32_t StartGame() override;
  int32_t Chat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefs(const uint8_t* data, int32_t length) override;
  int32_t SetUserToken(const char* text) override;
  int32_t SetExtraNetworkLatency(int32_t ms) override;
  int32_t GetConfirmedFrame() override { return _sync.GetLastConfirmedFrame(); }
  void GetSessionStats(SessionStats* stats) override;

  void OnMsg(const sockaddr_in& from, const uint8_t* msg, int32_t length) override;
  void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int32_t length) override;

  void DelayedInit(int32_t numPlayers, int32_t localPlayer, uint32_t connectedMask);

  // For those who must tell spectators where this machine listens.
  uint16_t LocalPort() const { return _udp.BoundPort(); }
  int32_t CurrentFrame() const { return _sync._framecount; }
  int32_t LocalPlayer() const { return _local_player; }
  int32_t NumPlayers() const { return _num_players; }
  bool Synchronizing() const { return _synchronizing; }
  const ConnectStatus& Status(int32_t player) const { return _local_connect_status[player]; }
  UdpRelayProtocol& Relay() { return *_relay; }
  UdpProtocol& Endpoint(int32_t player) { return *_endpoints[size_t(player)]; }
  Sync& SyncState() { return _sync; }

 private:
  PlayerMask BuildActivePlayers(int32_t frame) const;
  uint32_t ConnectedMask() const;
  int32_t ComputeFrameDelay() const;
  bool ValidPlayer(int32_t player) const { return player >= 0 && player < _num_players; }
  void SendEvent(const SessionEvent& event) { _listener->OnEvent(event); }

  // peer2peer_connection.cpp
  void OnProtocolEvent(const UdpProtocol::Event& event, int32_t handle);
  void OnPeerEvent(const UdpProtocol::Event& event, int32_t player);
  void OnSpectatorEvent(const UdpProtocol::Event& event, int32_t index);
  void OnRelayEvent(const RelayEvent& event);
  void OnConnected(const RelayEvent& event);
  void OnGameState(const RelayEvent& event);
  void DisconnectQueueAt(int32_t player, int32_t frame);
  void OnDamagedGameState(int32_t frame, const char* why);
  void DisconnectEndpointsNotIn(uint32_t mask);
  int32_t Poll2Players();
  int32_t PollNPlayers();
  void CheckInitialSync();
  bool ResetPlayer(int32_t player);
  void JoinPlayerAt(int32_t player, int32_t frame);
  void SendPendingGameStates();
  void CheckJoinDeadlines();
  // A late joiner that has sent no input since its join frame.
  bool JoinUnfinished(int32_t player) const;
  // Stops waiting for such a joiner: its seat is disconnected from the frame
  // before its join, and nobody here makes a player of it or sends it a state.
  void GiveUpJoiner(int32_t player);
  void ReportChecksums(int32_t confirmed);
  void PushToSpectators(int32_t confirmed);

  SessionListener* _listener;
  PollSinks _poll_sinks;
  ConnectStatus _local_connect_status[UDP_MSG_MAX_PLAYERS];
  Sync _sync;
  Udp _udp;
  std::vector<std::unique_ptr<UdpProtocol>> _endpoints;
  std::array<UdpProtocol, kMaxSpectators> _spectators;
  int32_t _num_spectators = 0;
  int32_t _input_size;
  bool _synchronizing = true;
  bool _players_known = false;
  bool _running_sent = false;
  int32_t _num_players = 0;
  int32_t _next_advice_frame = 0;
  int32_t _advice_total = 0;
  int32_t _next_spectator_frame = 0;
  int32_t _next_checksum_frame = 0;
  bool _checksum_reports = false;
  int32_t _disconnect_timeout = 5000;
  int32_t _disconnect_notify_start = 750;
  uint32_t _relay_tag;
  uint32_t _relay_address = 0;
  uint16_t _relay_port;
  bool _stats_started = false;
  int32_t _stats_time = 0;
  int64_t _counters[4] = {0, 0, 0, 0};
  int32_t _local_player = -1;
  bool _manual_start;
  bool _player_prefs;
  bool _started = false;
  bool _state_ready = true;
  bool _joined_late = false;  // placed at a join frame of a running game
  int32_t _state_asked_again = 0;
  bool _automatic_delay = false;
  FrameRateMeter _frame_rate;
  std::set<int32_t> _state_requests;
  int32_t _join_frames[UDP_MSG_MAX_PLAYERS] = {0, 0, 0, 0};
  std::set<int32_t> _join_frame_set;
  // When a late joiner must have synchronised (ms of the library clock; 0 none):
  // the allowance runs from the join order and again from each datagram heard.
  int32_t JoinAllowance() const;
  int32_t _join_deadlines[UDP_MSG_MAX_PLAYERS] = {0, 0, 0, 0};
  std::unique_ptr<UdpRelayProtocol> _relay;
};

}  // namespace Rollback
