/*
 * Runs each checked frame of a game twice and compares the two saved states. Per frame the game
 * hands in input, fetches the merged bytes through SyncInput, simulates and calls AdvanceFrame.
 * That call loads the last verified state and has the listener run the frame again, which comes
 * back into SyncInput and AdvanceFrame while _checking is set. The Sync member counts frames and
 * stores states; the inputs stay in this class's own vectors.
 */
#include "runtime/rollback/lib/sync_test_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

SyncTestBackend::SyncTestBackend(SessionListener* listener, const char*, int32_t numPlayers, int32_t inputSize,
                                 bool manualStart, bool playerPrefs)
    : _listener(listener),
      _sync(nullptr),
      _num_players(numPlayers),
      // A record holds 30 bytes: a larger input keeps its place in the frame's
      // buffer, but only its first 30 bytes are carried.
      _input_size(inputSize < 1 ? 1 : (inputSize > kGameInputBytes ? kGameInputBytes : inputSize)),
      _stride(inputSize < 1 ? 1 : inputSize),
      _manual_start(manualStart),
      _player_prefs(playerPrefs) {
  SyncConfig config;
  config.listener = listener;
  config.predictionFrames = 8;
  _sync.Init(config);
  GameInput zero;
  zero.Init(nullptr, _input_size);
  _current_inputs.assign(static_cast<size_t>(numPlayers), zero);
  _frame_inputs = _current_inputs;
  _rerun_inputs = _current_inputs;
}

void SyncTestBackend::RaiseTrapDefault() { RaiseTrap(); }

int32_t SyncTestBackend::Poll() {
  // Without manual start or player prefs the first poll starts the session; otherwise StartGame
  // must be called first. Until then AddLocalInput answers kResultSynchronizing.
  if (!_started && ((!_manual_start && !_player_prefs) || _start_requested)) {
    _listener->OnEvent(MakeEvent(kEventRunning));
    _started = true;
  }
  return kResultOk;
}

int32_t SyncTestBackend::AddPlayer(const BackendPlayer& player, int32_t* handle) {
  if (player.playerNumber < 1 || player.playerNumber > _num_players) return kResultBadPlayer;
  *handle = player.playerNumber - 1;
  return kResultOk;
}

int32_t SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
  if (!_started) return kResultSynchronizing;
  if (handle < 0 || handle >= _num_players) return kResultBadPlayer;
  int32_t n = size < _input_size ? size : _input_size;
  // Bits are merged, so several calls in one frame add up: 0x01 then 0x04 gives 0x05. AdvanceFrame
  // erases the records for the next frame.
  for (int32_t i = 0; i < n; i++) _current_inputs[handle].bits[i] |= bytes[i];
  return kResultOk;
}

int32_t SyncTestBackend::SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) {
  if (_checking) {
    // The re-simulated frame sees exactly the inputs of its first run.
    _frame_inputs = _rerun_inputs;
  } else {
    if (_sync._framecount == 0) _sync.SaveCurrentFrame();
    if (_random_input && _num_players >= 2) {
      for (int32_t p = 1; p < _num_players; p++) {
        // Drawn in the first run only, replacing whatever AddLocalInput stored for these players.
        for (int32_t i = 0; i < _input_size; i++) _current_inputs[p].bits[i] = static_cast<uint8_t>(rand() & 0xFF);
      }
    }
    _frame_inputs = _current_inputs;
  }
  for (int32_t p = 0; p < _num_players; p++) {
    // Only whole slots are written: with a stride of 4, three players and a size of 10, players 0
    // and 1 are filled and the third, ending at byte 12, is left out.
    if ((int64_t(p) + 1) * _stride > size) break;
    uint8_t* slot = buffer + int64_t(p) * _stride;
    memcpy(slot, _frame_inputs[p].bits, static_cast<size_t>(_input_size));
    memset(slot + _input_size, 0, static_cast<size_t>(_stride - _input_size));
  }
  if (disconnectFlags != nullptr) *disconnectFlags = 0;
  return kResultOk;
}

int32_t SyncTestBackend::AdvanceFrame() {
  int32_t a = _sync._framecount;
  _sync.IncrementFrame();
  int32_t b = a + 1;
  for (GameInput& input : _current_inputs) input.Erase();
  // This is the nested call made from the listener's AdvanceFrame below; returning here keeps the
  // check from starting another check.
  if (_checking) return kResultOk;  // end of the re-simulated frame

  _saved_frame = b;
  _rerun_inputs = _frame_inputs;
  const SavedFrame& last = _sync.GetLastSavedState();
  // Copied before LoadFrame, because the second run saves this frame again and the first run's
  // bytes are needed for the report.
  _saved_state.assign(last.state, last.state + last.stateSize);
  _saved_checksum = last.checksum;

  // With the initial -1, frame 0 passes unchecked and verification starts from frame 1. After
  // SyncOnFrame at frame 10, frames 10 and 11 are skipped and the next check loads frame 12.
  if (a == _last_sync_frame || a == _last_sync_frame + 1) {
    _last_verified = b;  // frames around a synchronisation are not checked
    return kResultOk;
  }
  if (b <= _last_verified) return kResultOk;

  _sync.LoadFrame(_last_verified);
  _checking = true;
  _listener->AdvanceFrame();

  // The listener must advance exactly as far as the first run did: from frame 5 back to 6, say.
  // Otherwise the checksums would belong to different frames, so they are not compared.
  if (_sync._framecount != _saved_frame) {
    fprintf(stderr, "Frame number %d does not match saved frame number %d\n", _sync._framecount, _saved_frame);
    _checking = false;
    onMismatch();
    return kResultOk;
  }
  const SavedFrame& rerun = _sync.GetLastSavedState();
  if (rerun.checksum != _saved_checksum) {
    ReportMismatch();
    onMismatch();
  }
  _last_verified = b;
  _checking = false;
  return kResultOk;
}

void SyncTestBackend::ReportMismatch() {
  const SavedFrame& rerun = _sync.GetLastSavedState();
  int32_t savedLength = static_cast<int32_t>(_saved_state.size());
  _listener->LogGameState("state-original.log", _saved_state.data(), savedLength);
  _listener->LogGameState("state-rollback.log", rerun.state, rerun.stateSize);
  _listener->DiffGameStates(_saved_state.data(), savedLength, rerun.state, rerun.stateSize);
  fprintf(stderr, "Checksum for frame %d does not match saved (%d != %d)\n", _saved_frame,
          static_cast<int32_t>(rerun.checksum), static_cast<int32_t>(_saved_checksum));
}

int32_t SyncTestBackend::UseRandomInput(bool flag) {
  _random_input = flag;
  return kResultOk;
}

int32_t SyncTestBackend::SyncOnFrame(bool) {
  _last_sync_frame = _sync._framecount;
  return kResultOk;
}

int32_t SyncTestBackend::StartGame() {
  // With player prefs on, the prefs must be set before the start is accepted.
  if (_player_prefs && !_prefs_set) return kResultInvalidRequest;
  _start_requested = true;
  return kResultOk;
}

int32_t SyncTestBackend::Chat(const char* text, int32_t to) {
  _listener->OnEvent(MakeChatEvent(0, to, text));
  return kResultOk;
}

int32_t SyncTestBackend::SetPlayerPrefs(const uint8_t* data, int32_t length) {
  return SetPlayerPrefsFor(data, length, 0);
}

int32_t SyncTestBackend::SetPlayerPrefsFor(const uint8_t* data, int32_t length, int32_t player) {
  if (!_player_prefs || _started) return kResultInvalidRequest;
  if (length > kMaxPrefsBytes) return kResultPrefsTooLong;
  _listener->OnEvent(MakePrefsEvent(player, data, length));
  _prefs_set = true;
  return kResultOk;
}

int32_t SyncTestBackend::GetConfirmedFrame() {
  // A frame counts as confirmed once its second run begins: at frame 5 this gives 4 in the first
  // run and 5 in the second.
  int32_t frame = _checking ? _sync._framecount : _sync._framecount - 1;
  return frame < 0 ? 0 : frame;
}

}  // namespace Rollback
