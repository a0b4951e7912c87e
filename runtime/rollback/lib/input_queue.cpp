/*
 * Keeps one player's inputs in a ring and guesses those that have not arrived. AddInput shifts an
 * input by the frame delay, fills any gap through PrepareForFrame and stores through
 * StoreDelayedInput, which also checks it against the running prediction. GetInput answers from
 * the ring or starts a prediction. The first wrong guess is remembered, and GetInput asserts until
 * ResetPrediction has cleared it. Ring slots are reused, so lookups compare the frame stored in
 * the slot. Init must come before all of this.
 */
#include "runtime/rollback/lib/input_queue.h"

#include <algorithm>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

// -1 stands for "none yet" in the frame and generation fields. The slots get their size here
// because blank padding later takes its size from them.
void InputQueue::Init(int32_t id, int32_t inputSize) {
  _id = id;
  _first_frame = true;
  _start_frame = -1;
  _last_user_added_frame = -1;
  _last_user_added_generation = -1;
  _last_added_frame = -1;
  _last_added_frame_generation = -1;
  _first_incorrect_frame = -1;
  _last_requested_frame = -1;
  _frame_delay = 0;
  _prediction.Init(nullptr, inputSize);
  for (GameInput& slot : _inputs) slot.Init(nullptr, inputSize);
}

int32_t InputQueue::LastConfirmedFrame() const {
  RollbackLog("returning last confirmed frame %d.\n", _last_added_frame);
  return _last_added_frame;
}

// After Init with delay 2, input (0, 0) has target 2: frames 0 and 1 are padded and three records
// are returned. Input (0, 1) then goes straight to frame 3.
std::vector<GameInput> InputQueue::AddInput(const GameInput& input) {
  RollbackLog("adding input frame number (%d, %d) to queue.\n", input.generation, input.frame);
  ROLLBACK_ASSERT(input.frame <= _last_user_added_frame + 1);
  _last_user_added_frame = input.frame;
  _last_user_added_generation = input.generation;
  std::vector<GameInput> stored;
  int32_t target = PrepareForFrame(input.generation, input.frame, &stored);
  // The user counters have already moved, so a dropped input still counts as received and the next
  // frame may follow it.
  if (target == -1) return {};
  GameInput delayed = input;
  delayed.frame = target;
  StoreDelayedInput(delayed, target);
  stored.push_back(delayed);
  return stored;
}

// Mirrors the assertions that AddInput and its helpers would hit, without changing anything. A
// condition added to one of them belongs here too.
bool InputQueue::AcceptsInput(const GameInput& input) const {
  if (input.size != _prediction.size || input.frame < 0 || input.generation < 0) return false;
  if (input.frame > _last_user_added_frame + 1) return false;
  const bool newGeneration = input.generation != _last_added_frame_generation;
  const int32_t expected = newGeneration ? input.generation : _last_added_frame + 1;
  const int32_t target = input.frame + _frame_delay;
  if (target < expected) return true;  // dropped by AddInput, harmlessly
  // No padding will be stored in this case, so the preceding frame must already be in the ring.
  if (target == expected) {
    if (target != 0 && _inputs[Slot(target - 1)].frame != target - 1) return false;
  } else if (newGeneration && expected != 0 && _inputs[Slot(expected - 1)].generation == input.generation &&
             _inputs[Slot(expected - 1)].frame != expected - 1) {
    return false;
  }
  // Frames expected to target are stored one after another; the first may
  // not lie beyond a prediction of the same generation.
  return !(_prediction.frame != GameInput::NullFrame && _prediction.generation == input.generation &&
           expected > _prediction.frame);
}

int32_t InputQueue::PrepareForFrame(int32_t generation, int32_t frame, std::vector<GameInput>* padding) {
  RollbackLog("Prepare queue for frame (%d, %d).\n", generation, frame);
  bool newGeneration = generation != _last_added_frame_generation;
  // A new generation starts at its own first frame.
  int32_t expected = newGeneration ? generation : _last_added_frame + 1;
  int32_t target = frame + _frame_delay;
  // Happens after the delay was lowered. With frame 7 stored at 10 and the delay cut from 3 to 1,
  // frames 8 and 9 map to 9 and 10 and are dropped; frame 10 maps to 11 and continues the
  // sequence.
  if (target < expected) {
    RollbackLog("Dropping input frame %d (expected next frame to be %d).\n", target, expected);
    return -1;
  }
  // Runs when the delay was raised or a generation begins. With 10 stored last and the delay
  // raised from 3 to 5, frame 8 maps to 13, and 11 and 12 repeat frame 10.
  for (int32_t f = expected; f < target; f++) {
    // Read before the store below may flip the generation test.
    bool isNew = generation != _last_added_frame_generation;
    RollbackLog("Adding padding frame (%d, %d), is_new_generation: %d.\n", generation, f, isNew ? 1 : 0);
    GameInput pad;
    if (!isNew) {
      pad = _inputs[Slot(f - 1)];  // the previous frame repeated
    } else {
      // Reached for the first padding frame of a generation at most: storing it updates the last
      // generation, so later ones copy their predecessor and inputs of an older generation do not
      // leak in.
      pad.Init(nullptr, _inputs[Slot(f)].size);
      pad.generation = generation;
    }
    pad.frame = f;
    StoreDelayedInput(pad, f);
    padding->push_back(pad);
  }
  ROLLBACK_ASSERT(target == 0 || _inputs[Slot(target - 1)].frame == target - 1);
  return target;
}

void InputQueue::StoreDelayedInput(const GameInput& input, int32_t frame) {
  RollbackLog("adding delayed input frame number (%d, %d) to queue.\n", input.generation, frame);
  ROLLBACK_ASSERT(input.size == _prediction.size);
  // Within a generation frames must be consecutive; a new generation may start at another frame.
  ROLLBACK_ASSERT(input.generation != _last_added_frame_generation || frame == _last_added_frame + 1);
  ROLLBACK_ASSERT(frame == 0 || _inputs[Slot(frame - 1)].generation != input.generation ||
                  _inputs[Slot(frame - 1)].frame == frame - 1);
  GameInput& slot = _inputs[Slot(frame)];
  slot = input;
  slot.frame = frame;
  _first_frame = false;
  _last_added_frame = frame;
  _last_added_frame_generation = input.generation;

  // A prediction made for another generation says nothing about this input, so it is left alone.
  if (_prediction.generation == input.generation && _prediction.frame != GameInput::NullFrame) {
    ROLLBACK_ASSERT(frame <= _prediction.frame);
    // Only the earliest mismatch is kept, since every later frame was computed on top of it.
    if (_first_incorrect_frame == -1 && !_prediction.Equal(input, true)) {
      RollbackLog("frame %d does not match prediction.  marking error.\n", frame);
      _first_incorrect_frame = frame;
    }
    // Prediction ends once inputs have caught up with the last requested frame without a mismatch.
    // After guesses for frames 5 to 7, storing 5 and 6 moves _prediction.frame to 6 and 7, and
    // storing a matching 7 ends it.
    if (_prediction.frame == _last_requested_frame && _first_incorrect_frame == -1) {
      RollbackLog("prediction is correct!  dumping out of prediction mode.\n");
      _prediction.frame = GameInput::NullFrame;
    } else if (frame == _prediction.frame) {
      _prediction.frame = frame + 1;
    }
  }
}

bool InputQueue::GetInput(int32_t generation, int32_t frame, GameInput* out) {
  RollbackLog("requesting input frame (%d, %d).\n", generation, frame);
  // Returns before _last_requested_frame is touched, so such a request has no effect on the
  // prediction.
  if (frame < _start_frame) return false;
  ROLLBACK_ASSERT(_first_incorrect_frame == -1);
  _last_requested_frame = frame;
  // While a prediction runs, the ring is not consulted and the same guess serves each requested
  // frame.
  if (_prediction.frame == GameInput::NullFrame) {
    const GameInput& slot = _inputs[Slot(frame)];
    if (slot.generation == generation && slot.frame == frame) {
      *out = slot;
      RollbackLog("returning confirmed frame number (%d, %d).\n", slot.generation, slot.frame);
      return true;
    }
    if (generation == _last_added_frame_generation) {
      int32_t index = Slot(_last_added_frame);
      _prediction = _inputs[index];  // the last input repeated
      RollbackLog("basing new prediction frame from previously added frame (index: %d, frame: (%d, %d)).\n", index,
                  _prediction.generation, _prediction.frame);
    } else {
      RollbackLog("basing new prediction frame from nothing, since we have no frames yet for generation: %d.\n",
                  generation);
      // Clears the bits but keeps the size, which StoreDelayedInput compares with each input.
      _prediction.Erase();
      _prediction.generation = generation;
    }
    _prediction.frame = frame;
  }
  ROLLBACK_ASSERT(_prediction.frame >= 0);
  *out = _prediction;
  // The caller gets the frame it asked for, while _prediction.frame stays at the earliest frame
  // still awaited.
  out->frame = frame;
  RollbackLog("returning prediction frame number %d (%d, %d).\n", frame, _prediction.generation, _prediction.frame);
  return false;
}

bool InputQueue::GetConfirmedInput(int32_t frame, GameInput* out) const {
  ROLLBACK_ASSERT(_first_incorrect_frame == -1 || frame < _first_incorrect_frame);
  const GameInput& slot = _inputs[Slot(frame)];
  // Frames 128 apart share a slot: 130 and 2 both use slot 2, so the tag tells whether the frame
  // is still held. The generation is not compared; the caller finds it in out.
  if (slot.frame != frame) return false;
  *out = slot;
  return true;
}

// Negative means the default of 5, 0 becomes 1 and values above 20 become 20.
int32_t InputQueue::ClampDelay(int32_t delay) {
  if (delay < 0) return 5;
  if (delay == 0) return 1;
  return std::min(delay, 20);
}

void InputQueue::SetFrameDelay(int32_t delay) {
  // Compares the value before clamping: 0 right after Init leaves the delay at 0, while 0 from a
  // delay of 3 gives 1.
  if (delay == _frame_delay) return;
  _frame_delay = ClampDelay(delay);
  RollbackLog("frame delay set to %d.\n", _frame_delay);
}

void InputQueue::AdjustFrameDelay(int32_t wanted) {
  if (wanted == _frame_delay) return;
  // Moves by at most 5 a call and ignores differences of up to 2, since each change drops or pads
  // frames. From 4, a wanted 12 gives 9 and a wanted 6 changes nothing.
  int32_t step = std::clamp(wanted, _frame_delay - 5, _frame_delay + 5);
  if (std::abs(step - _frame_delay) <= 2) return;
  _frame_delay = ClampDelay(step);
  RollbackLog("frame delay set to %d.\n", _frame_delay);
}

void InputQueue::ResetPrediction(int32_t frame) {
  ROLLBACK_ASSERT(_first_incorrect_frame == -1 || frame <= _first_incorrect_frame);
  RollbackLog("resetting all prediction errors back to frame %d.\n", frame);
  // A prediction that starts before frame is kept, together with its error mark. Stored inputs are
  // not touched in either case.
  if (_prediction.frame == GameInput::NullFrame || _prediction.frame >= frame) {
    _prediction.frame = GameInput::NullFrame;
    _first_incorrect_frame = -1;
    _last_requested_frame = -1;
  }
}

// Clears the way for a new generation. With startFrame 40 and delay 3, slots 40 to 42 become blank
// inputs of it, and from 43 on the old inputs are removed. The last-added counters are left as
// they are.
void InputQueue::DiscardFromFrame(int32_t startFrame, int32_t generation) {
  RollbackLog("Discard frame in queue %d, start_frame: %d, current_generation: %d.\n", _id, startFrame, generation);
  for (int32_t f = startFrame; f < startFrame + kLength; f++) {
    GameInput& slot = _inputs[Slot(f)];
    if (f < startFrame + _frame_delay) {
      // These frames can only ever hold the blank start of the new generation.
      RollbackLog("Reset input before frame_delay offset in queue: %d, %d.\n", _id, f);
      slot.generation = generation;
      slot.frame = f;
      slot.Erase();
      continue;
    }
    // Stops at the first slot that holds another frame or already belongs to the new generation,
    // so its inputs survive.
    if (slot.frame != f || slot.generation == generation) break;
    char text[512];
    slot.Describe(text, sizeof text, true);
    RollbackLog("Discarding input in queue: %d, %s.\n", _id, text);
    slot.Erase();
    // Without this, lookups by frame would still find the erased slot and return it as confirmed.
    slot.frame = GameInput::NullFrame;
  }
}

// Allowed only before the first input is stored. With previousFrame 99, slot 99 is tagged as the
// predecessor that the order checks look for, and GetInput refuses frames below 100.
void InputQueue::SetStartFrame(int32_t previousFrame) {
  ROLLBACK_ASSERT(_first_frame);
  _last_user_added_frame = previousFrame;
  _last_added_frame = previousFrame;
  _inputs[Slot(previousFrame)].frame = previousFrame;
  _start_frame = previousFrame + 1;
}

// Relabels the last stored frame so that inputs of this generation continue at frame + 1 instead
// of being treated as a new generation. Does nothing if another frame was stored last.
void InputQueue::SetGenerationOfLastFrame(int32_t generation, int32_t frame) {
  if (_last_added_frame != frame) return;
  _last_user_added_generation = generation;
  _last_added_frame_generation = generation;
  _inputs[Slot(frame)].generation = generation;
}

}  // namespace Rollback
