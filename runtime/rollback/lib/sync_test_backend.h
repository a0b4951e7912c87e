// Tests a game's determinism on one machine: every frame is simulated, then the
// previous state is loaded and the frame simulated again with the same inputs;
// the two states must have the same checksum. A mismatch hands both states and
// their difference to the listener, reports on stderr and raises the trap signal.
// Inputs of every player but the first may be random.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/sync.h"

namespace Rollback {

class SyncTestBackend : public Backend {
 public:
  SyncTestBackend(SessionListener* listener, const char* name, int32_t numPlayers, int32_t inputSize,
                  bool manualStart, bool playerPrefs);

  int32_t Poll() override;
  int32_t AddPlayer(const BackendPlayer& player, int32_t* handle) override;
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
  int32_t SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t DisconnectPlayer(int32_t) override { return kResultOk; }
  int32_t GetNetworkStats(NetworkStats*, int32_t) override { return kResultOk; }
  int32_t UseRandomInput(bool flag) override;
  int32_t SyncOnFrame(bool apply) override;
  int32_t StartGame() override;
  int32_t Chat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefs(const uint8_t* data, int32_t length) override;
  int32_t SetPlayerPrefsFor(const uint8_t* data, int32_t length, int32_t player) override;
  int32_t GetConfirmedFrame() override;

  int32_t CurrentFrame() const { return _sync._framecount; }
  // Called after a mismatch has been reported, in place of the bare trap signal
  // (tests catch the mismatch here).
  std::function<void()> onMismatch = RaiseTrapDefault;

 private:
  static void RaiseTrapDefault();
  void ReportMismatch();

  SessionListener* _listener;
  Sync _sync;
  int32_t _num_players;
  int32_t _input_size;  // bytes carried per player, at most a record's
  int32_t _stride;      // bytes per player in the frame's buffer
  int32_t _last_verified = 0;
  int32_t _last_sync_frame = -1;
  bool _checking = false;
  bool _started = false;
  bool _random_input = true;
  bool _manual_start;
  bool _player_prefs;
  bool _start_requested = false;
  bool _prefs_set = false;
  std::vector<GameInput> _current_inputs;
  std::vector<GameInput> _frame_inputs;
  int32_t _saved_frame = 0;
  uint32_t _saved_checksum = 0;
  std::vector<uint8_t> _saved_state;
  std::vector<GameInput> _rerun_inputs;
};

}  // namespace Rollback
