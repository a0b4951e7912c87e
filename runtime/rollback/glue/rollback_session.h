// The one handle the engine glue and the builtins hold on a rollback session:
// it owns the active back end, replaces it when a new session starts, and
// forwards each operation to it. Without a back end every operation answers
// at once (kResultNoSession, or -1 for the confirmed frame) and does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/rollback/lib/backend.h"

namespace Rollback {

class SessionListener;

// What the peer-to-peer back end is made with.
struct PeerToPeerSettings {
  int32_t inputSize = 1;
  uint32_t relayTag = 0;
  std::string relayHost;
  uint16_t relayPort = 0;
  uint64_t relayValue = 0;
  bool manualStart = false;
  bool playerPrefs = false;
};

// What the spectator back end is made with.
struct SpectatorSettings {
  uint16_t localPort = 0;
  int32_t numPlayers = 2;
  int32_t inputSize = 1;
  std::string hostAddress;
  uint16_t hostPort = 0;
};

class RollbackSession {
 public:
  RollbackSession() = default;
  ~RollbackSession();
  RollbackSession(const RollbackSession&) = delete;
  RollbackSession& operator=(const RollbackSession&) = delete;

  int32_t StartSinglePlayer(SessionListener* listener, bool manualStart, bool playerPrefs);
  int32_t StartSyncTest(SessionListener* listener, const char* game, int32_t players, int32_t inputBytes,
                        bool manualStart, bool playerPrefs);
  // A game between machines through a relay; then the user token is handed
  // to the new back end (its result is this call's).
  int32_t StartPeerToPeer(SessionListener* listener, const PeerToPeerSettings& settings, const char* userToken);
  int32_t StartSpectator(SessionListener* listener, const SpectatorSettings& settings);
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
