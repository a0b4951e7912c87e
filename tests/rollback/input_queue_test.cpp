/*
 * Drives GameInput and InputQueue directly, mostly with one-byte inputs whose bits tell them
 * apart. AddInput stores an input at its frame plus the frame delay and returns what it stored,
 * padding included. GetConfirmedInput reads stored frames back, while GetInput also answers for a
 * frame still to come, returning false and filling in a prediction. Later AddInput calls are
 * compared with that prediction, the first mismatch is remembered, and ResetPrediction clears it
 * so that stored inputs are read again. Some tests also read or set the queue's fields directly.
 */
#include "runtime/rollback/lib/input_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace Rollback {
namespace {

// The frame is the one before the delay; AddInput adds the delay when it stores the input.
GameInput QueuedInput(int32_t generation, int32_t frame, uint8_t bits) {
  GameInput input;
  input.Init(&bits, 1);
  input.generation = generation;
  input.frame = frame;
  return input;
}

std::vector<int32_t> Frames(const std::vector<GameInput>& inputs) {
  std::vector<int32_t> frames;
  for (const GameInput& input : inputs) frames.push_back(input.frame);
  return frames;
}

TEST(RollbackGameInput, DescribesBitsLeastSignificantFirst) {
  // 0x05 has bits 0 and 2 set and reads 10100000; 0x80 has bit 7 set and reads 00000001.
  uint8_t two[2] = {0x05, 0x80};
  GameInput input;
  input.Init(two, 2);
  input.generation = 3;
  input.frame = 10;
  char text[128];
  input.Describe(text, sizeof text, true);
  EXPECT_STREQ(text, "(gen: 3, frame: 10, size: 2, bits: 10100000 00000001)");
  uint8_t ones = 0xFF;
  input.Init(&ones, 1);
  size_t left = input.Describe(text, sizeof text, false);
  EXPECT_STREQ(text, "(size:1, bits: 11111111)");
  // Describe returns the room left in the buffer, counting the terminating zero: 24 characters in
  // 128 bytes leave 104.
  EXPECT_EQ(left, sizeof text - strlen(text));
  // A short buffer is cut, never overrun.
  char tiny[8];
  input.Describe(tiny, sizeof tiny, false);
  EXPECT_EQ(strlen(tiny), sizeof tiny - 1);
}

TEST(RollbackGameInput, EqualComparesWhatItIsAsked) {
  GameInput a = QueuedInput(1, 5, 0x03), b = QueuedInput(2, 6, 0x03), c = QueuedInput(1, 5, 0x07);
  // With true only the bits are compared; with false the generation and frame count as well.
  EXPECT_TRUE(a.Equal(b, true));
  EXPECT_FALSE(a.Equal(b, false));
  EXPECT_FALSE(a.Equal(c, true));
  EXPECT_TRUE(a.Equal(a, false));
}

TEST(RollbackInputQueue, FrameDelayIsClamped) {
  struct Case {
    int32_t delay, stored;
  } cases[] = {{-1, 5}, {0, 1}, {1, 1}, {7, 7}, {20, 20}, {25, 20}};
  for (const Case& c : cases) {
    InputQueue queue;
    queue.Init(0, 1);
    // Set directly to a value no case expects, so each result must come from SetFrameDelay.
    queue._frame_delay = 3;
    queue.SetFrameDelay(c.delay);
    EXPECT_EQ(queue._frame_delay, c.stored) << c.delay;
  }
}

TEST(RollbackInputQueue, AdjustFrameDelayMovesInBoundedSteps) {
  struct Case {
    int32_t wanted, stored;
  } cases[] = {{7, 5}, {8, 8}, {20, 10}, {3, 5}, {0, 1}, {5, 5}};
  for (const Case& c : cases) {
    InputQueue queue;
    queue.Init(0, 1);
    queue.SetFrameDelay(5);
    queue.AdjustFrameDelay(c.wanted);
    EXPECT_EQ(queue._frame_delay, c.stored) << c.wanted;
  }
}

TEST(RollbackInputQueue, DelayPadsTheStartWithBlankInputs) {
  InputQueue queue;
  queue.Init(0, 1);
  queue.SetFrameDelay(3);
  // Frame 0 with a delay of 3 lands on frame 3. Nothing came before it, so frames 0 to 2 are
  // filled with blanks.
  std::vector<GameInput> stored = queue.AddInput(QueuedInput(0, 0, 0x09));
  EXPECT_EQ(Frames(stored), (std::vector<int32_t>{0, 1, 2, 3}));
  for (int i = 0; i < 3; i++) EXPECT_EQ(stored[i].bits[0], 0) << i;
  EXPECT_EQ(stored[3].bits[0], 0x09);
  GameInput out;
  EXPECT_TRUE(queue.GetConfirmedInput(3, &out));
  EXPECT_EQ(out.bits[0], 0x09);
  EXPECT_EQ(queue.LastConfirmedFrame(), 3);
}

TEST(RollbackInputQueue, LateInputsAreDroppedAndGapsRepeatThePreviousInput) {
  InputQueue queue;
  queue.Init(0, 1);
  // Frames 0..11 stored without delay, then a delay of 2.
  for (int32_t f = 0; f <= 11; f++) ASSERT_EQ(queue.AddInput(QueuedInput(0, f, static_cast<uint8_t>(f))).size(), 1u);
  queue.SetFrameDelay(2);
  EXPECT_TRUE(queue.AddInput(QueuedInput(0, 9, 0x40)).empty());  // target 11, expected 12
  // The dropped input used up no frame: 10 plus 2 lands on 12, still the next one expected.
  std::vector<GameInput> stored = queue.AddInput(QueuedInput(0, 10, 0x41));
  EXPECT_EQ(Frames(stored), (std::vector<int32_t>{12}));
  stored = queue.AddInput(QueuedInput(0, 11, 0x42));
  EXPECT_EQ(Frames(stored), (std::vector<int32_t>{13}));

  // A jump leaves a gap padded with the previous input in the same generation.
  InputQueue gap;
  gap.Init(0, 1);
  gap.AddInput(QueuedInput(0, 0, 0x11));
  gap.SetFrameDelay(3);
  // Frame 1 plus 3 is 4 and the last stored frame is 0, so frames 1 to 3 repeat 0x11 and only
  // frame 4 holds 0x22.
  stored = gap.AddInput(QueuedInput(0, 1, 0x22));
  EXPECT_EQ(Frames(stored), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(stored[0].bits[0], 0x11);
  EXPECT_EQ(stored[2].bits[0], 0x11);
  EXPECT_EQ(stored[3].bits[0], 0x22);
}

TEST(RollbackInputQueue, PredictionOfANewGenerationIsBlankAndEndsWhenConfirmed) {
  InputQueue queue;
  queue.Init(0, 1);
  // Filled with other values first, to show that a prediction overwrites the bits, generation and
  // frame.
  GameInput out = QueuedInput(9, 9, 0xAA);
  EXPECT_FALSE(queue.GetInput(0, 0, &out));
  EXPECT_EQ(out.bits[0], 0);
  EXPECT_EQ(out.generation, 0);
  EXPECT_EQ(out.frame, 0);
  EXPECT_EQ(queue._prediction.frame, 0);
  // The blank input matches the prediction and reaches the last frame asked for, so predicting
  // ends and the frame goes back to -1.
  queue.AddInput(QueuedInput(0, 0, 0x00));
  EXPECT_EQ(queue._prediction.frame, -1);
  EXPECT_EQ(queue.FirstIncorrectFrame(), -1);
  EXPECT_TRUE(queue.GetInput(0, 0, &out));
}

TEST(RollbackInputQueue, PredictionRepeatsTheLastInputAndMarksTheFirstMismatch) {
  InputQueue queue;
  queue.Init(0, 1);
  queue.AddInput(QueuedInput(0, 0, 0x01));
  GameInput out;
  // The bits stay those of frame 0, while the frame number follows the request.
  for (int32_t f = 1; f <= 4; f++) {
    EXPECT_FALSE(queue.GetInput(0, f, &out));
    EXPECT_EQ(out.bits[0], 0x01);
    EXPECT_EQ(out.frame, f);
  }
  queue.AddInput(QueuedInput(0, 1, 0x01));  // as predicted
  EXPECT_EQ(queue.FirstIncorrectFrame(), -1);
  queue.AddInput(QueuedInput(0, 2, 0x03));  // wrong
  EXPECT_EQ(queue.FirstIncorrectFrame(), 2);
  queue.AddInput(QueuedInput(0, 3, 0x07));  // a second mismatch does not move it
  EXPECT_EQ(queue.FirstIncorrectFrame(), 2);
  // Clears both the mark and the prediction, so frame 2 is now answered from the stored 0x03.
  queue.ResetPrediction(2);
  EXPECT_EQ(queue.FirstIncorrectFrame(), -1);
  EXPECT_EQ(queue._prediction.frame, -1);
  EXPECT_TRUE(queue.GetInput(0, 2, &out));
  EXPECT_EQ(out.bits[0], 0x03);
}

TEST(RollbackInputQueue, InputOfAnotherGenerationLeavesThePredictionAlone) {
  InputQueue queue;
  queue.Init(0, 1);
  queue.AddInput(QueuedInput(0, 0, 0x01));
  GameInput out;
  // Starts a prediction of 0x01 for frame 1 in generation 0. The 0x0F added next differs from it
  // but belongs to generation 1, so it is no mismatch.
  queue.GetInput(0, 1, &out);
  GameInput before = queue._prediction;
  queue.AddInput(QueuedInput(1, 1, 0x0F));  // a new generation starts at its first frame
  EXPECT_EQ(queue._prediction.frame, before.frame);
  EXPECT_EQ(queue._prediction.generation, 0);
  EXPECT_EQ(queue.FirstIncorrectFrame(), -1);
  EXPECT_EQ(queue._last_added_frame_generation, 1);
}

TEST(RollbackInputQueue, FramesBeforeTheStartFrameHaveNoInput) {
  InputQueue queue;
  queue.Init(0, 1);
  queue.SetStartFrame(9);
  // Unlike a prediction, a request before the start frame leaves the output as it was, which these
  // values show.
  GameInput out = QueuedInput(7, 7, 0x77);
  EXPECT_FALSE(queue.GetInput(0, 5, &out));
  EXPECT_EQ(out.frame, 7);
  EXPECT_EQ(out.bits[0], 0x77);
  EXPECT_EQ(queue.LastConfirmedFrame(), 9);
  // A late joiner's loaded state gives the last frame its generation.
  queue.SetGenerationOfLastFrame(0, 9);
  EXPECT_EQ(Frames(queue.AddInput(QueuedInput(0, 10, 0x01))), (std::vector<int32_t>{10}));
}

TEST(RollbackInputQueue, DiscardBlanksTheDelayedStartOfTheNewGeneration) {
  InputQueue queue;
  queue.Init(0, 1);
  queue.SetFrameDelay(2);
  for (int32_t f = 0; f < 10; f++) queue.AddInput(QueuedInput(0, f, 0x05));  // stored at 0..11
  // With a delay of 2, an input made at frame 8 lands on frame 10 at the earliest. Frames 8 and 9
  // therefore become blanks of generation 8, and the old inputs at 10 and 11 are gone.
  queue.DiscardFromFrame(8, 8);
  GameInput out;
  for (int32_t f : {8, 9}) {
    ASSERT_TRUE(queue.GetConfirmedInput(f, &out)) << f;
    EXPECT_EQ(out.generation, 8);
    EXPECT_EQ(out.bits[0], 0);
  }
  for (int32_t f : {10, 11}) EXPECT_FALSE(queue.GetConfirmedInput(f, &out)) << f;
  EXPECT_TRUE(queue.GetConfirmedInput(7, &out));
  EXPECT_EQ(out.generation, 0);
}

TEST(RollbackInputQueue, RingKeepsTheLast128Frames) {
  InputQueue queue;
  queue.Init(0, 1);
  for (int32_t f = 0; f < 200; f++) queue.AddInput(QueuedInput(0, f, static_cast<uint8_t>(f)));
  GameInput out;
  // Of frames 0 to 199 the last 128 begin at 72; frame 71 shared its place with frame 199 (71 +
  // 128).
  EXPECT_FALSE(queue.GetConfirmedInput(71, &out));
  ASSERT_TRUE(queue.GetConfirmedInput(72, &out));
  EXPECT_EQ(out.bits[0], 72);
  ASSERT_TRUE(queue.GetConfirmedInput(199, &out));
  EXPECT_EQ(out.bits[0], 199);
}

}  // namespace
}  // namespace Rollback
