// One player's inputs by frame: confirmed inputs in a 128-frame ring, a
// prediction for frames not confirmed yet, and the first frame whose prediction
// a later confirmed input contradicted. Applies the player's frame delay
// (padding any gap) and keeps inputs of different generations apart.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/rollback/lib/game_input.h"

namespace Rollback {

class InputQueue {
 public:
  static constexpr int32_t kLength = 128;

  void Init(int32_t id, int32_t inputSize);
  // The inputs actually stored (padding first, then this input at its delayed
  // frame); empty when the input was dropped.
  std::vector<GameInput> AddInput(const GameInput& input);
  // True with the confirmed input; false with a prediction (or, before the
  // start frame, with out untouched).
  bool GetInput(int32_t generation, int32_t frame, GameInput* out);
  bool GetConfirmedInput(int32_t frame, GameInput* out) const;
  // Whether AddInput would keep every invariant of the queue for this input
  // (size, frame order, generations, the prediction); inputs received from a
  // peer are asked about first.
  bool AcceptsInput(const GameInput& input) const;
  int32_t LastConfirmedFrame() const;
  int32_t FirstIncorrectFrame() const { return _first_incorrect_frame; }

  void SetFrameDelay(int32_t delay);
  void AdjustFrameDelay(int32_t wanted);
  void ResetPrediction(int32_t frame);
  void DiscardFromFrame(int32_t startFrame, int32_t generation);
  void SetStartFrame(int32_t previousFrame);
  void SetGenerationOfLastFrame(int32_t generation, int32_t frame);

  int32_t _id = 0;
  bool _first_frame = true;
  int32_t _start_frame = -1;
  int32_t _last_user_added_frame = -1;
  int32_t _last_user_added_generation = -1;
  int32_t _last_added_frame = -1;
  int32_t _last_added_frame_generation = -1;
  int32_t _first_incorrect_frame = -1;
  int32_t _last_requested_frame = -1;
  int32_t _frame_delay = 0;
  GameInput _inputs[kLength];
  GameInput _prediction;

 private:
  static int32_t Slot(int32_t frame) { return ((frame % kLength) + kLength) % kLength; }
  static int32_t ClampDelay(int32_t delay);
  int32_t PrepareForFrame(int32_t generation, int32_t frame, std::vector<GameInput>* padding);
  void StoreDelayedInput(const GameInput& input, int32_t frame);
};

}  // namespace Rollback
