// The one handle the engine glue and the builtins hold on a rollback session:
// it owns the active back end, replaces it when a new session starts, and
// forwards each operation to it. Without a back end every operation answers
// at once (kResultNoSession, or -1 for the confirmed frame) and does nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/rollback/lib/backend.h"

namespace Rollback {

class SessionListener;

class RollbackSession {
 public:
  int32_t StartSinglePlayer(SessionListener* listener, bool manualStart, bool playerPrefs);
  int32_t StartSyncTest(SessionListener* listener, const char* game, int32_t players, int32_t inputBytes,
                        bool manualStart, bool playerPrefs);
  // Installs a back end made elsewhere (tests, later back ends); the old one goes after.
  int32_t Start(std::unique_ptr<Backend> backend);

  int32_t AddPlayer(const BackendPlayer& player, int32_t* handle);
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size);
  int32_t SyncInput(uint8_t* inputs, int32_t size, int32_t* disconnectFlags);
  int32_t AdvanceFrame();
  int32_t DisconnectPlayer(int32_t handle);
  int32_t GetNetworkStats(int32_t handle, NetworkStats* stats);
  int32_t SetFrameDelay(int32_t frames);
  int32_t SetDisconnectTimeout(int32_t ms);
  int32_t SetDisconnectNotifyStart(int32_t ms);
  int32_t SetIntOption(uint8_t option, int32_t value);
  int32_t UseRandomInput(uint8_t flag);
  int32_t SyncOnFrame(uint8_t apply);
  int32_t StartGame();
  int32_t Chat(const char* text, int32_t to);
  int32_t SetPlayerPrefs(const uint8_t* data, int32_t length);
  int32_t SetPlayerPrefsFor(const uint8_t* data, int32_t length, int32_t player);
  int32_t SetExtraNetworkLatency(int32_t ms);
  int32_t GetConfirmedFrame();
  // The back end's poll, then its statistics into Stats(); the poll's result.
  int32_t IdleAndPoll();
  // 0 when a back end was closed, 1 when there was none.
  int32_t Close();

  bool HasBackend() const { return backend_ != nullptr; }
  Backend* ActiveBackend() const { return backend_.get(); }
  SessionStats& Stats() { return stats_; }

 private:
  std::unique_ptr<Backend> backend_;
  SessionStats stats_;
};

}  // namespace Rollback
