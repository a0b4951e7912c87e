// One end of the rollback conversation with one remote party (a remote
// player, a spectator watching this machine, or the host a spectator
// watches). It synchronises with the peer (five request/reply round trips),
// then streams this machine's inputs delta-coded with acknowledgements,
// reports its frame rate and delay, keeps the link alive, notices silence and
// hands what it learns to its owner as events.
//
// Every datagram leaves through a send queue that can simulate latency with
// jitter and hold one datagram back to reorder it ("ggpo_network_delay",
// "ggpo_oop_percent"); received ones can be delayed the same way.
//
// What arrives is untrusted: malformed datagrams, unknown senders, foreign
// magic numbers, stale sequence numbers and input runs that do not fit the
// stream are dropped without touching the endpoint's state.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/game_input.h"
#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_msg.h"
#include "runtime/rollback/lib/poll_sinks.h"
#include "runtime/rollback/lib/support.h"
#include "runtime/rollback/lib/sync.h"
#include "runtime/rollback/lib/time_sync.h"

namespace Rollback {

class UdpProtocol : public IPollSink {
 public:
  static constexpr int32_t kSyncRoundTrips = 5;
  static constexpr uint32_t kSyncRetryMs = 2000;
  static constexpr uint32_t kResendMs = 200;
  static constexpr uint32_t kQualityReportMs = 1000;
  static constexpr uint32_t kStatsMs = 1000;
  static constexpr uint32_t kKeepAliveMs = 200;
  static constexpr uint32_t kShutdownMs = 5000;
  static constexpr int32_t kUdpOverheadBytes = 28;
  // A flood cannot grow the queues without bound.
  static constexpr size_t kMaxQueuedEvents = 8192;
  static constexpr size_t kMaxDelayedReceives = 4096;

  enum State : int32_t { Syncing = 0, Synchronized = 1, Running = 2, Disconnected = 3 };

  struct Event {
    enum Type : int32_t {
      Unknown = -1,
      Connected = 0,
      Synchronizing = 1,
      Synchronized = 2,
      Input = 3,
      Disconnected = 4,
      NetworkInterrupted = 5,
      NetworkResumed = 6,
    };
    Type type = Unknown;
    GameInput input;  // Input
    int32_t total = 0, count = 0;  // Synchronizing
    int32_t disconnect_timeout = 0;  // NetworkInterrupted: ms left until the disconnect
  };

  UdpProtocol();
  ~UdpProtocol() override = default;
  UdpProtocol(const UdpProtocol&) = delete;
  UdpProtocol& operator=(const UdpProtocol&) = delete;

  // ip in network order, port in host order. An address of 0 is refused: the
  // endpoint then stays closed. connectStatus and joinFrames may be null.
  void Init(Udp* udp, PollSinks* poll, int32_t queue, uint32_t ip, uint16_t port, ConnectStatus* connectStatus,
            const int32_t* joinFrames, uint32_t relayTag);
  void Synchronize();
  void SendInput(const GameInput& input);
  void SendPendingOutput();
  void SendInputAck();
  // In relay mode (relay tag set, a player's queue) the datagram must come from
  // the relay and name this queue in byte 0; otherwise from the peer itself.
  bool HandlesMsg(const sockaddr_in& from, const uint8_t* data, int32_t length) const;
  void OnMsg(const uint8_t* data, int32_t length);
  bool GetEvent(Event* out);
  void Disconnect();
  void GetNetworkStats(NetworkStats* stats) const;
  void SetLocalFrameNumber(int32_t localFrame, int32_t localFrameDelay);
  void SetLocalFrameRate(int32_t rate) { _local_frame_rate = rate; }
  int32_t RecommendFrameDelay();
  void SetStartFrame(int32_t frame);
  void ResetPeerConnectStatus(int32_t player);
  bool GetPeerConnectStatus(int32_t player, int32_t* lastFrame) const;
  void OnNewGeneration(int32_t generation);
  void SetDisconnectTimeout(uint32_t ms) { _disconnect_timeout = ms; }
  void SetDisconnectNotifyStart(uint32_t ms) { _disconnect_notify_start = ms; }
  void SetSendLatency(int32_t ms) { _send_latency = SimulatedLatency(ms); }
  void ClearState();
  bool OnLoopPoll() override;

  // The owner re-attaches the transport after a reset, or takes it away from
  // the local player's endpoint (which never sends).
  void SetUdp(Udp* udp) { _udp = udp; }
  bool HasUdp() const { return _udp != nullptr; }
  bool IsRunning() const { return _current_state == Running; }
  // When the peer was last heard from (library clock; 0 never).
  uint32_t LastReceiveTime() const { return _last_recv_time; }
  bool IsConnected() const { return _connected; }
  State CurrentState() const { return _current_state; }
  bool IsLocal() const { return _local; }
  void SetLocal(bool local) { _local = local; }

  int32_t _queue = -1;
  int32_t _start_frame = -1;
  int32_t _round_trip_time = 0;
  int32_t _local_frame_advantage = 0;
  int32_t _remote_frame_rate = 60;
  int32_t _remote_frame_delay = 0;
  uint16_t _magic_number = 0;
  uint16_t _remote_magic_number = 0;
  GameInput _last_received_input, _last_sent_input, _last_acked_input;
  std::deque<GameInput> _pending_output;
  int32_t _send_latency = 0;
  int32_t _oop_percent = 0;
  int32_t _packets_sent = 0;
  // 64 bits: an endpoint may send more than 2 GiB in a long session.
  int64_t _bytes_sent = 0;
  int32_t _kbps_sent = 0;

 private:
  struct QueueEntry {
    uint32_t queueTime = 0;
    sockaddr_in dest{};
    uint16_t sequence = 0;
    std::vector<uint8_t> bytes;
  };
  struct DelayedReceive {
    uint32_t due = 0;
    std::vector<uint8_t> bytes;
  };

  static uint32_t Now();
  void SendSyncRequest();
  void SendMsg(const UdpMsg& msg);
  void PumpSendQueue();
  void SendToTransport(QueueEntry& entry);
  void HandleMsg(const uint8_t* data, int32_t length);
  bool OnSyncRequest(const UdpMsg& msg);
  bool OnSyncReply(const UdpMsg& msg);
  bool OnInput(const UdpMsg& msg);
  bool OnQualityReport(const UdpMsg& msg);
  bool OnQualityReply(const UdpMsg& msg);
  void DecodeInputs(const UdpMsg& msg);
  void ProcessAck(int32_t generation, int32_t frame);
  void UpdateNetworkStats();
  void QueueEvent(const Event& event);

  // The three words of state the current state uses: while syncing the round
  // trips left, the random number awaited and whether a request arrived;
  // while running the last quality report, the last statistics and the last
  // new input times. Entering Running keeps what syncing left in them.
  uint32_t& RoundTripsRemaining() { return _state_words[0]; }
  uint32_t& AwaitedRandom() { return _state_words[1]; }
  uint32_t& SyncRequestReceived() { return _state_words[2]; }
  uint32_t& LastQualityReportTime() { return _state_words[0]; }
  uint32_t& LastNetworkStatsTime() { return _state_words[1]; }
  uint32_t& LastNewInputTime() { return _state_words[2]; }

  Udp* _udp = nullptr;
  sockaddr_in _peer_addr{};
  bool _connected = false;
  bool _local = false;
  std::deque<QueueEntry> _send_queue;
  std::deque<DelayedReceive> _receive_queue;
  std::unique_ptr<QueueEntry> _oop_held;
  uint32_t _oop_send_time = 0;
  uint32_t _stats_start_time = 0;
  ConnectStatus* _local_connect_status = nullptr;
  WireConnectStatus _peer_connect_status[UDP_MSG_MAX_PLAYERS];
  const int32_t* _join_frames = nullptr;
  State _current_state = Syncing;
  uint32_t _state_words[3] = {0, 0, 0};
  int32_t _local_frame_rate = 60;
  int32_t _local_frame_delay = 0;
  uint32_t _last_input_arrival_time = 0;
  uint32_t _last_send_time = 0;
  uint32_t _last_recv_time = 0;
  uint32_t _sync_request_time = 0;
  uint32_t _shutdown_timeout = 0;
  bool _disconnect_event_sent = false;
  uint32_t _disconnect_timeout = 0;
  uint32_t _disconnect_notify_start = 0;
  bool _disconnect_notify_sent = false;
  uint16_t _next_send_seq = 0;
  uint16_t _next_recv_seq = 0;
  TimeSync _timesync;
  std::deque<Event> _event_queue;
  uint32_t _relay_tag = 0;
};

}  // namespace Rollback
