/*
 * Keeps a ring of saved game states and one input queue per player, and re-runs frames whose
 * predicted inputs proved wrong. In normal play inputs are added, SynchronizeInputs merges them
 * for the current frame, and IncrementFrame moves on and saves. CheckSimulation finds the earliest
 * frame to redo, loads its state and has the listener play forward again. Init must come first,
 * since it creates the queues. The generation number separates inputs from before and after a
 * successful SyncOnFrame.
 */
#include "runtime/rollback/lib/sync.h"

#include <algorithm>
#include <cstring>

#include "runtime/rollback/lib/checksum.h"
#include "runtime/rollback/lib/support.h"

namespace Rollback {

Sync::~Sync() {
  for (SavedFrame& entry : _ring) ReleaseBuffers(entry);
}

void Sync::ReleaseBuffers(SavedFrame& entry) {
  // The blocks came from the listener and go back through it. Clearing the pointers afterwards
  // lets the same entry be released again, by a later save or by the destructor, without a double
  // free.
  if (_listener == nullptr) return;
  if (entry.state != nullptr) _listener->FreeBuffer(entry.state);
  if (entry.extra != nullptr) _listener->FreeBuffer(entry.extra);
  entry.state = nullptr;
  entry.extra = nullptr;
  entry.stateSize = 0;
  entry.extraCount = 0;
}

bool Sync::Init(const SyncConfig& config) {
  _config = config;
  _listener = config.listener;
  _framecount = 0;
  _in_rollback = false;
  _rolled_back_frames = 0;
  _rejected_inputs = 0;
  _prediction_limit = config.predictionFrames;
  _queues.assign(static_cast<size_t>(config.numPlayers), InputQueue());
  for (int32_t i = 0; i < config.numPlayers; i++) _queues[i].Init(i, config.inputSize);
  return true;
}

void Sync::ResetQueue(int32_t player) { _queues[player].Init(player, _config.inputSize); }

// Inactive players are skipped so that they cannot hold the others back: queues at 12 and 9 with
// an inactive one at 3 give 9. With nobody active the result is -1.
int32_t Sync::GetMinConfirmedFrame(const PlayerMask& active) {
  ROLLBACK_ASSERT(static_cast<int32_t>(active.size()) == _config.numPlayers);
  int32_t result = -1;
  bool first = true;
  for (int32_t i = 0; i < _config.numPlayers; i++) {
    if (!active[i]) continue;
    int32_t v = _queues[i].LastConfirmedFrame();
    RollbackLog("considering last confirmed frame %d reported by queue %d.\n", v, i);
    // A queue that holds nothing yet (-1) is the minimum wherever it stands:
    // passed over in front, it let a second player run on, unchecked by the
    // prediction barrier, past the states it keeps until the first one's inputs
    // came, and the rollback then asked for a state no longer held.
    result = first ? v : std::min(result, v);
    first = false;
  }
  return result;
}

int32_t Sync::AddLocalInput(int32_t player, GameInput input, const PlayerMask& active,
                            std::vector<GameInput>* stored) {
  int32_t minConfirmed = GetMinConfirmedFrame(active);
  // With a limit of 8 and frame 12 confirmed, frame 19 is accepted and frame 20 refused. The first
  // test lets the opening frames through: with nothing confirmed (-1), frame 7 is already 8 ahead
  // but still passes, and frame 8 is the first one refused.
  if (_framecount >= _prediction_limit && _framecount - minConfirmed >= _prediction_limit) {
    _rejected_inputs++;
    RollbackLog("Rejecting input from emulator: reached prediction barrier.\n");
    return 4;
  }
  // Later frames are saved by IncrementFrame as they begin; frame 0 has no such step before it,
  // and a rollback to it needs a state.
  if (_framecount == 0) SaveCurrentFrame();  // frame 0 is saved before its first input
  RollbackLog("Sending undelayed local frame (%d, %d) to queue %d.\n", _generation, _framecount, player);
  input.generation = _generation;
  // The caller's frame number is overwritten: local input belongs to the frame about to run.
  input.frame = _framecount;
  std::vector<GameInput> added = _queues[player].AddInput(input);
  if (stored != nullptr) *stored = std::move(added);
  return 0;
}

void Sync::AddRemoteInput(int32_t player, const GameInput& input) {
  // Such input was made for a timeline that SyncOnFrame has since closed, so its frame numbers
  // must not reach the queue.
  if (input.generation < _generation) {
    RollbackLog("Dropping received input from old generation frame (%d, %d).\n", input.generation, input.frame);
    return;
  }
  _queues[player].AddInput(input);
}

// AddRemoteInput indexes the queues by player directly, so the range test here has to come before
// it.
bool Sync::AcceptsRemoteInput(int32_t player, const GameInput& input) const {
  if (player < 0 || player >= _config.numPlayers) return false;
  if (input.generation < _generation) return true;  // dropped before the queue
  return _queues[player].AcceptsInput(input);
}

int32_t Sync::SynchronizeInputs(uint8_t* buffer, int32_t size) {
  ROLLBACK_ASSERT(size >= _config.numPlayers * _config.inputSize);
  memset(buffer, 0, static_cast<size_t>(size));
  int32_t flags = 0;
  for (int32_t i = 0; i < _config.numPlayers; i++) {
    InputQueue& queue = _queues[i];
    // A disconnected player's inputs still count up to its last frame: with last_frame 50, frame
    // 50 is read from the queue and frame 51 is zero and flagged.
    bool gone = _local_connect_status != nullptr && _local_connect_status[i].disconnected &&
                _framecount > _local_connect_status[i].last_frame;
    if (gone || _framecount < queue._start_frame) {
      // Bit i stands for player i, so player 2 alone gives 4. Its bytes stay zero from the memset.
      flags |= 1 << i;
      continue;
    }
    GameInput input;
    queue.GetInput(_generation, _framecount, &input);
    memcpy(buffer + i * _config.inputSize, input.bits, static_cast<size_t>(_config.inputSize));
  }
  return flags;
}

// Uses the same layout as SynchronizeInputs, but for a given frame and without prediction. The
// flags report disconnection only; a frame missing from the queue sets no bit.
int32_t Sync::GetConfirmedInputs(uint8_t* buffer, int32_t size, int32_t frame) {
  ROLLBACK_ASSERT(size >= _config.numPlayers * _config.inputSize);
  memset(buffer, 0, static_cast<size_t>(size));
  int32_t flags = 0;
  for (int32_t i = 0; i < _config.numPlayers; i++) {
    if (_local_connect_status != nullptr && _local_connect_status[i].disconnected &&
        _local_connect_status[i].last_frame < frame) {
      flags |= 1 << i;
      continue;
    }
    GameInput input;
    // A frame the queue no longer holds reads as zero input.
    if (_queues[i].GetConfirmedInput(frame, &input)) {
      memcpy(buffer + i * _config.inputSize, input.bits, static_cast<size_t>(_config.inputSize));
    }
  }
  return flags;
}

void Sync::SaveCurrentFrame() {
  SavedFrame& entry = _ring[Entry(_framecount)];
  // The slot may hold an older frame, or this same frame from before a rollback. Its blocks must
  // go back before the listener overwrites the pointers, or they would leak.
  ReleaseBuffers(entry);
  entry.frame = _framecount;
  entry.generation = _generation;
  if (_listener != nullptr) _listener->SaveGameState(&entry.state, &entry.stateSize, &entry.extra, &entry.extraCount);
  // A failed save leaves the entry without a state; its checksum is that of no bytes.
  if (entry.state == nullptr) entry.stateSize = 0;
  entry.checksum = Fletcher32(entry.state, static_cast<size_t>(entry.stateSize));
  RollbackLog("=== Saved frame info %d (size: %d  checksum: %08x).\n", entry.frame, entry.stateSize, entry.checksum);
  _last_saved_frame = _framecount;
}

// The saved state is the one at the start of the new frame, before its inputs are applied, so
// loading frame N means running N again.
void Sync::IncrementFrame() {
  _framecount++;
  SaveCurrentFrame();
}

void Sync::LoadFrame(int32_t frame) {
  SavedFrame& entry = _ring[Entry(frame)];
  // Slots are reused, so this stops the state of another frame from being loaded under this
  // number.
  ROLLBACK_ASSERT(entry.frame == frame);
  RollbackLog("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame, entry.stateSize, entry.checksum);
  // A save that delivered no state (writing it raised an error the game
  // swallowed) leaves nothing to load: the frames are re-run from where the
  // game is, which the checksums then show.
  if (entry.state != nullptr && entry.stateSize > 0) {
    _listener->LoadGameState(entry.state, entry.stateSize, entry.extra, entry.extraCount);
  }
  _framecount = frame;
  _last_saved_frame = frame;
}

// Returns false and sets seek when frames must be redone. Queues reporting -1, 12 and 9 with a
// pending re-run at 10 give 9, as -1 means nothing wrong. The pending re-run is cleared here, so
// one request causes one rollback.
bool Sync::CheckSimulationConsistency(int32_t* seek) {
  int32_t first = -1;
  for (int32_t i = 0; i < _config.numPlayers; i++) {
    int32_t f = _queues[i].FirstIncorrectFrame();
    RollbackLog("considering incorrect frame %d reported by queue %d.\n", f, i);
    if (f != -1) first = first == -1 ? f : std::min(first, f);
  }
  if (first == -1 && _rerun_frame == -1) {
    RollbackLog("prediction ok.  proceeding.\n");
    return true;
  }
  RollbackLog("rerunning frame. first_incorrect: %d, _rerun_frame: %d.\n", first, _rerun_frame);
  if (first == -1) {
    *seek = _rerun_frame;
  } else {
    *seek = _rerun_frame != -1 ? std::min(first, _rerun_frame) : first;
  }
  _rerun_frame = -1;
  return false;
}

void Sync::CheckSimulation() {
  int32_t seek = 0;
  if (!CheckSimulationConsistency(&seek)) AdjustSimulation(seek);
}

void Sync::AdjustSimulation(int32_t seek) {
  int32_t now = _framecount;
  // At frame 20 with seek 16, four frames are re-run, 16 to 19, which brings the counter back to
  // 20.
  int32_t count = now - seek;
  RollbackLog("Reset from: %d, to: %d. Now catching up one frame at the time!\n", now, seek);
  _rolled_back_frames += count;
  _in_rollback = true;
  LoadFrame(seek);
  ROLLBACK_ASSERT(_framecount == seek);
  for (InputQueue& queue : _queues) queue.ResetPrediction(seek);
  // Cleared before the loop so that only a SyncOnFrame made during this re-run can cut it short.
  _reset_on_frame = -1;
  for (int32_t i = 0; i < count; i++) {
    _listener->AdvanceFrame();
    if (_reset_on_frame != -1) {
      // The game synchronised on a frame: the rest of the old timeline belongs
      // to the previous generation.
      ROLLBACK_ASSERT(_framecount == _reset_on_frame + 1);
      break;
    }
  }
  ROLLBACK_ASSERT(_framecount <= now);
  _in_rollback = false;
  RollbackLog("---\n");
}

bool Sync::SyncOnFrame(bool apply, const PlayerMask& active) {
  int32_t minConfirmed = GetMinConfirmedFrame(active);
  RollbackLog("SyncOnFrame _framecount: %d, min_confirmed_frame: %d.\n", _framecount, minConfirmed);
  // Every active player's input for the current frame must be confirmed. Otherwise the frame is
  // noted, unless one is pending already, and the next CheckSimulation goes back to it.
  if (minConfirmed < _framecount) {
    if (_rerun_frame == -1) _rerun_frame = _framecount;
    return false;
  }
  RollbackLog("SyncOnFrame sync succeeded!.\n");
  if (!apply) return true;
  _reset_on_frame = _framecount;
  _last_confirmed_frame = _framecount;
  // A sync on frame 18 opens generation 19. The queues drop what they hold from frame 19 on,
  // because it was made for the old timeline.
  _generation = _framecount + 1;
  for (InputQueue& queue : _queues) {
    queue.DiscardFromFrame(_generation, _generation);
    queue.ResetPrediction(_framecount);
  }
  return true;
}

const SavedFrame& Sync::GetLastSavedState() const { return _ring[Entry(_last_saved_frame)]; }

// The reference points into the ring, so its contents change once the slot is saved over.
const SavedFrame& Sync::GetSavedState(int32_t frame) const {
  const SavedFrame& entry = _ring[Entry(frame)];
  ROLLBACK_ASSERT(entry.frame == frame);
  return entry;
}

bool Sync::HasSavedState(int32_t frame) const {
  if (frame < 0) return false;
  const SavedFrame& entry = _ring[Entry(frame)];
  // A failed save keeps its frame number but has no state, so it counts as absent here, while
  // GetChecksum still answers for it.
  return entry.frame == frame && entry.state != nullptr && entry.stateSize > 0;
}

bool Sync::GetChecksum(int32_t frame, uint32_t* out) const {
  if (frame < 0) return false;
  const SavedFrame& entry = _ring[Entry(frame)];
  if (entry.frame != frame) return false;
  *out = entry.checksum;
  return true;
}

// Puts a state from elsewhere into the ring without moving the frame counter; LoadFrame has to
// follow for the game to take it up. The id list stays null after the release, which LoadGameState
// accepts.
uint32_t Sync::StoreReceivedState(int32_t generation, int32_t frame, const uint8_t* data, int32_t size) {
  SavedFrame& entry = _ring[Entry(frame)];
  ReleaseBuffers(entry);
  entry.state = _listener->AllocateBuffer(static_cast<uint32_t>(size));
  if (size > 0) memcpy(entry.state, data, static_cast<size_t>(size));
  entry.stateSize = size;
  entry.frame = frame;
  entry.generation = generation;
  entry.checksum = Fletcher32(entry.state, static_cast<size_t>(size));
  return entry.checksum;
}

}  // namespace Rollback
