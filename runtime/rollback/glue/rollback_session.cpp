/*
 * Builds the back end for each kind of session and passes later calls on to it. The start methods
 * all end in Start, which swaps the new back end in, so at most one is active at a time. Polling
 * also refreshes the stats_ kept here, which belong to the session rather than the back end and so
 * outlive a change of back end.
 */
#include "runtime/rollback/glue/rollback_session.h"

#include <utility>

#include "runtime/rollback/lib/peer2peer_backend.h"
#include "runtime/rollback/lib/single_player_backend.h"
#include "runtime/rollback/lib/spectator_backend.h"
#include "runtime/rollback/lib/sync_test_backend.h"

namespace Rollback {

int32_t RollbackSession::Start(std::unique_ptr<Backend> backend) {
  // The old back end is deleted only once the new one is in place.
  std::unique_ptr<Backend> old = std::move(backend_);
  // From here on the session's calls reach the new back end, even while the old one is being
  // destroyed. Passing null leaves the session without a back end.
  backend_ = std::move(backend);
  old.reset();
  return kResultOk;
}

RollbackSession::~RollbackSession() {
  backend_.reset();
  // The session owns the remotes array, so whatever is stored there must come from new[] or be
  // null. Copying is disabled, which keeps two sessions from deleting the same array.
  delete[] stats_.remotes;
}

int32_t RollbackSession::StartPeerToPeer(SessionListener* listener, const PeerToPeerSettings& settings,
                                         const char* userToken) {
  // The new back end is constructed before Start runs, so for a moment it exists alongside the old
  // one. Start's result can be dropped because it is always kResultOk, and backend_ is set for the
  // token call that follows.
  Start(std::make_unique<Peer2PeerBackend>(listener, settings.inputSize, settings.relayTag, settings.relayHost.c_str(),
                                           settings.relayPort, settings.relayValue, settings.manualStart,
                                           settings.playerPrefs));
  return backend_->SetUserToken(userToken);
}

int32_t RollbackSession::StartSpectator(SessionListener* listener, const SpectatorSettings& settings) {
  return Start(std::make_unique<SpectatorBackend>(listener, settings.localPort, settings.numPlayers,
                                                  settings.inputSize, settings.hostAddress.c_str(),
                                                  settings.hostPort));
}

int32_t RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool playerPrefs) {
  return Start(std::make_unique<SinglePlayerBackend>(listener, manualStart, playerPrefs));
}

int32_t RollbackSession::StartSyncTest(SessionListener* listener, const char* game, int32_t players,
                                       int32_t inputBytes, bool manualStart, bool playerPrefs) {
  return Start(std::make_unique<SyncTestBackend>(listener, game, players, inputBytes, manualStart, playerPrefs));
}

// Contains the return itself, so it must be the last statement of a method. The arguments inside
// call are evaluated only when a back end exists.
#define ORV_FORWARD(call) return backend_ != nullptr ? backend_->call : kResultNoSession

int32_t RollbackSession::AddPlayer(const BackendPlayer& player, int32_t* handle) { ORV_FORWARD(AddPlayer(player, handle)); }
int32_t RollbackSession::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
  ORV_FORWARD(AddLocalInput(handle, bytes, size));
}
int32_t RollbackSession::SyncInput(uint8_t* inputs, int32_t size, int32_t* disconnectFlags) {
  ORV_FORWARD(SyncInput(inputs, size, disconnectFlags));
}
int32_t RollbackSession::AdvanceFrame() { ORV_FORWARD(AdvanceFrame()); }
int32_t RollbackSession::DisconnectPlayer(int32_t handle) { ORV_FORWARD(DisconnectPlayer(handle)); }
int32_t RollbackSession::GetNetworkStats(int32_t handle, NetworkStats* stats) {
  // The back end takes these two arguments in the opposite order.
  ORV_FORWARD(GetNetworkStats(stats, handle));
}
int32_t RollbackSession::SetFrameDelay(int32_t frames) { ORV_FORWARD(SetFrameDelay(frames)); }
int32_t RollbackSession::SetDisconnectTimeout(int32_t ms) { ORV_FORWARD(SetDisconnectTimeout(ms)); }
int32_t RollbackSession::SetDisconnectNotifyStart(int32_t ms) { ORV_FORWARD(SetDisconnectNotifyStart(ms)); }
int32_t RollbackSession::SetIntOption(uint8_t option, int32_t value) { ORV_FORWARD(SetIntOption(option, value)); }
// Any non-zero flag counts as true, so 2 works the same as 1.
int32_t RollbackSession::UseRandomInput(uint8_t flag) { ORV_FORWARD(UseRandomInput(flag != 0)); }
int32_t RollbackSession::SyncOnFrame(uint8_t apply) { ORV_FORWARD(SyncOnFrame(apply != 0)); }
int32_t RollbackSession::StartGame() { ORV_FORWARD(StartGame()); }
int32_t RollbackSession::Chat(const char* text, int32_t to) { ORV_FORWARD(Chat(text, to)); }
int32_t RollbackSession::SetPlayerPrefs(const uint8_t* data, int32_t length) { ORV_FORWARD(SetPlayerPrefs(data, length)); }
int32_t RollbackSession::SetPlayerPrefsFor(const uint8_t* data, int32_t length, int32_t player) {
  ORV_FORWARD(SetPlayerPrefsFor(data, length, player));
}
int32_t RollbackSession::SetExtraNetworkLatency(int32_t ms) { ORV_FORWARD(SetExtraNetworkLatency(ms)); }

#undef ORV_FORWARD

// Does not use the macro, since kResultNoSession is a result code that could be mistaken for a
// frame number; -1 cannot be a real frame.
int32_t RollbackSession::GetConfirmedFrame() { return backend_ != nullptr ? backend_->GetConfirmedFrame() : -1; }

int32_t RollbackSession::IdleAndPoll() {
  if (backend_ == nullptr) return kResultNoSession;
  // Polling comes first, so the statistics read below already reflect its work. They are fetched
  // whatever the poll returned, and its result is passed on unchanged.
  int32_t result = backend_->Poll();
  // The two fields the listener fills are the handle's own.
  const int32_t section = stats_.handleOwned[0], count = stats_.handleOwned[1];
  backend_->GetSessionStats(&stats_);
  stats_.handleOwned[0] = section;
  stats_.handleOwned[1] = count;
  return result;
}

int32_t RollbackSession::Close() {
  if (backend_ == nullptr) return kResultNoSession;
  // stats_ is left alone, so the last figures can still be read after closing. A second Close
  // finds no back end and returns kResultNoSession.
  backend_.reset();
  return kResultOk;
}

}  // namespace Rollback
