// Lets a game written for rollback sessions run alone: one local player, no
// network, no saved states. Keeps the networked start rules (manual start,
// player preferences) and echoes chat and preferences as session events.
#pragma once

#include <cstdint>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/game_input.h"
#include "runtime/rollback/lib/session_listener.h"

namespace Rollback {

class SinglePlayerBackend : public Backend {
 public:
  SinglePlayerBackend(SessionListener* listener, bool manualStart, bool playerPrefs)
      : _listener(listener), _manual_start(manualStart), _player_prefs(playerPrefs) {}

  int32_t Poll() override;
  int32_t AddPlayer(const BackendPlayer& player, int32_t* handle) override;
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
  int32_t SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t DisconnectPlayer(int32_t) override { return kResultOk; }
  int32_t GetNetworkStats(NetworkStats*, int32_t) override { return kResultOk; }
  int32_t SyncOnFrame(bool) override { return kResultOk; }
  int32_t StartGame() override;
  int32_t Chat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefs(const uint8_t* data, int32_t length) override;
  int32_t GetConfirmedFrame() override { return _frame; }

 private:
  SessionListener* _listener;
  bool _started = false;
  int32_t _frame = -1;
  uint8_t _input[kGameInputBytes] = {};
  bool _manual_start;
  bool _player_prefs;
  bool _prefs_set = false;
  bool _start_requested = false;
};

}  // namespace Rollback
