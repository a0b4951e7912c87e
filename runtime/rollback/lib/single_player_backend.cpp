/*
 * Gathers one player's input in a single buffer between frames. Input is refused until Poll has
 * announced the session as running. After that, each frame adds input, copies it out with
 * SyncInput and clears it with AdvanceFrame. Clearing comes last because SyncInput leaves the
 * buffer untouched and can be repeated within a frame.
 */
#include "runtime/rollback/lib/single_player_backend.h"

#include <cstring>

namespace Rollback {

int32_t SinglePlayerBackend::Poll() {
  // Without manual start or preferences the first poll starts the session; with either, it waits
  // for the request StartGame sets.
  if (!_started && ((!_manual_start && !_player_prefs) || _start_requested)) {
    _listener->OnEvent(MakeEvent(kEventRunning));
    _started = true;
  }
  return kResultOk;
}

int32_t SinglePlayerBackend::AddPlayer(const BackendPlayer& player, int32_t* handle) {
  if (player.playerNumber != 1) return kResultBadPlayer;
  *handle = 0;
  return kResultOk;
}

int32_t SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t size) {
  if (!_started) return kResultSynchronizing;
  // Several calls in one frame combine.
  int32_t n = size < kGameInputBytes ? size : kGameInputBytes;
  // A bit set by one call survives later calls: 0x01 and then 0x04 leave 0x05.
  for (int32_t i = 0; i < n; i++) _input[i] |= bytes[i];
  return kResultOk;
}

int32_t SinglePlayerBackend::SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) {
  // The input holds 30 bytes; the rest of a larger buffer reads as zero.
  memset(buffer, 0, static_cast<size_t>(size));
  memcpy(buffer, _input, static_cast<size_t>(size < kGameInputBytes ? size : kGameInputBytes));
  if (disconnectFlags != nullptr) *disconnectFlags = 0;
  return kResultOk;
}

int32_t SinglePlayerBackend::AdvanceFrame() {
  _frame++;
  memset(_input, 0, sizeof _input);
  return kResultOk;
}

int32_t SinglePlayerBackend::StartGame() {
  // With preferences on, SetPlayerPrefs must succeed first.
  if (_player_prefs && !_prefs_set) return kResultInvalidRequest;
  _start_requested = true;
  return kResultOk;
}

int32_t SinglePlayerBackend::Chat(const char* text, int32_t to) {
  _listener->OnEvent(MakeChatEvent(0, to, text));
  return kResultOk;
}

int32_t SinglePlayerBackend::SetPlayerPrefs(const uint8_t* data, int32_t length) {
  if (!_player_prefs || _started) return kResultInvalidRequest;
  if (length > kMaxPrefsBytes) return kResultPrefsTooLong;
  _listener->OnEvent(MakePrefsEvent(0, data, length));
  _prefs_set = true;
  return kResultOk;
}

}  // namespace Rollback
