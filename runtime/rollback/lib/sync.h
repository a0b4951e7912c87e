// A session's timeline: the current frame, the states of the last 22 frames,
// one input queue per player, and the rules deciding when frames must be
// re-simulated. A wrong prediction loads the state of the earliest wrong frame
// and re-runs the frames up to the present through the listener.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/rollback/lib/input_queue.h"
#include "runtime/rollback/lib/session_listener.h"

namespace Rollback {

constexpr int32_t kMaxPlayers = 4;
constexpr int32_t kSavedFrames = 22;

// A peer's view of one player's connection: whether the player left, the
// generation of its last known input and that input's frame (-1 for none).
// Sync reads the disconnected bit and last_frame; the peer endpoints send the
// whole table (udp_msg.h has its 8-byte wire form).
struct ConnectStatus {
  bool disconnected = false;
  int32_t generation = -1;
  int32_t last_frame = -1;
};

struct SyncConfig {
  SessionListener* listener = nullptr;
  int32_t predictionFrames = 8;
  int32_t numPlayers = 0;
  int32_t inputSize = 0;
};

struct SavedFrame {
  uint8_t* state = nullptr;
  int32_t stateSize = 0;
  uint8_t* extra = nullptr;
  int32_t extraCount = 0;
  int32_t frame = 0;
  int32_t generation = 0;
  uint32_t checksum = 0;
};

// Bit i set when player i counts as active for confirmation.
using PlayerMask = std::vector<bool>;

class Sync {
 public:
  explicit Sync(const ConnectStatus* connectStatus) : _local_connect_status(connectStatus) {}
  ~Sync();
  Sync(const Sync&) = delete;
  Sync& operator=(const Sync&) = delete;

  bool Init(const SyncConfig& config);
  void ResetQueue(int32_t player);
  void SetFrameCount(int32_t frame) { _framecount = frame; }
  void SetGeneration(int32_t generation) { _generation = generation; }
  void SetLastConfirmedFrame(int32_t frame) { _last_confirmed_frame = frame; }
  int32_t GetLastConfirmedFrame() const { return _last_confirmed_frame; }

  void SetStartFrame(int32_t player, int32_t previousFrame) { _queues[player].SetStartFrame(previousFrame); }
  void SetGenerationOfLastFrame(int32_t player, int32_t generation, int32_t frame) {
    _queues[player].SetGenerationOfLastFrame(generation, frame);
  }
  void SetFrameDelay(int32_t player, int32_t delay) { _queues[player].SetFrameDelay(delay); }
  void AdjustFrameDelay(int32_t player, int32_t wanted) { _queues[player].AdjustFrameDelay(wanted); }
  int32_t GetFrameDelay(int32_t player) const { return _queues[player]._frame_delay; }

  // Result 0, or 4 at the prediction barrier (nothing stored).
  int32_t AddLocalInput(int32_t player, GameInput input, const PlayerMask& active, std::vector<GameInput>* stored);
  void AddRemoteInput(int32_t player, const GameInput& input);
  // Whether a remote input keeps the player's queue in order (inputs from the
  // network are checked before they reach the queue's invariants).
  bool AcceptsRemoteInput(int32_t player, const GameInput& input) const;
  int32_t SynchronizeInputs(uint8_t* buffer, int32_t size);
  int32_t GetConfirmedInputs(uint8_t* buffer, int32_t size, int32_t frame);
  int32_t GetMinConfirmedFrame(const PlayerMask& active);

  void IncrementFrame();
  void SaveCurrentFrame();
  void LoadFrame(int32_t frame);
  void CheckSimulation();
  bool CheckSimulationConsistency(int32_t* seek);
  void AdjustSimulation(int32_t seek);
  bool SyncOnFrame(bool apply, const PlayerMask& active);

  int32_t GetLastSavedFrame() const { return _last_saved_frame; }
  const SavedFrame& GetLastSavedState() const;
  const SavedFrame& GetSavedState(int32_t frame) const;
  // Whether the ring still holds a state for the frame.
  bool HasSavedState(int32_t frame) const;
  int32_t NumPlayers() const { return _config.numPlayers; }
  bool GetChecksum(int32_t frame, uint32_t* out) const;
  uint32_t StoreReceivedState(int32_t generation, int32_t frame, const uint8_t* data, int32_t size);

  int32_t _framecount = 0;
  int32_t _generation = 0;
  bool _in_rollback = false;
  int32_t _rolled_back_frames = 0;
  int32_t _rejected_inputs = 0;
  int32_t _reset_on_frame = -1;
  int32_t _rerun_frame = -1;

 private:
  static int32_t Entry(int32_t frame) { return ((frame % kSavedFrames) + kSavedFrames) % kSavedFrames; }
  void ReleaseBuffers(SavedFrame& entry);

  SessionListener* _listener = nullptr;
  SavedFrame _ring[kSavedFrames];
  int32_t _last_saved_frame = -1;
  SyncConfig _config;
  int32_t _last_confirmed_frame = -1;
  int32_t _prediction_limit = 8;
  std::vector<InputQueue> _queues;
  const ConnectStatus* _local_connect_status;
};

}  // namespace Rollback
