// Context of the software audio layer: source ids and their reuse, the error
// word, the distance model, listener checks and the device hand-over helpers.
#include <climits>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/al/device_handover.h"

using namespace audiotest;

namespace {

class ContextTest : public AudioContextTest {};

TEST_F(ContextTest, DeletedSourceComesBackWithItsIdAndProperties) {
  std::vector<int32_t> ids(7);
  qkalGenSources(7, ids.data());
  EXPECT_EQ(ids.back(), 7);
  qkalSourcef(7, al::kGain, 0.3f);
  qkalSource3f(7, al::kPosition, 1, 2, 3);
  qkalSourcei(7, al::kLooping, 1);
  int32_t seven = 7;
  qkalDeleteSources(1, &seven);
  EXPECT_FALSE(qkalIsSource(7));
  int32_t again = 0;
  qkalGenSources(1, &again);
  EXPECT_EQ(again, 7);
  EXPECT_EQ(Source(7)->targetGain, 0.3f);
  EXPECT_EQ(Source(7)->position[2], 3.0f);
  EXPECT_TRUE(Source(7)->looping);
}

TEST_F(ContextTest, LastDeletedSourceIsReusedFirst) {
  int32_t ids[3];
  qkalGenSources(3, ids);
  qkalDeleteSources(1, &ids[0]);
  qkalDeleteSources(1, &ids[2]);
  int32_t fresh[3];
  qkalGenSources(3, fresh);
  EXPECT_EQ(fresh[0], ids[2]);
  EXPECT_EQ(fresh[1], ids[0]);
  EXPECT_EQ(fresh[2], 4);
}

TEST_F(ContextTest, ErrorWordIsReadOnceAndNamed) {
  qkalSourcef(NewSource(), al::kPitch, -1);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  EXPECT_EQ(qkalGetError(), 0);
  EXPECT_EQ(context->lastError, al::kInvalidValue);  // the context keeps its copy
  const std::pair<int32_t, const char*> texts[] = {
      {0, "No error"},        {0xA001, "Invalid name"}, {0xA002, "Invalid enum"},  {0xA003, "Invalid value"},
      {0xA004, "Invalid operation"}, {0xA005, "Out of memory"}, {0xA006, "Unknown error"},
  };
  for (auto [code, text] : texts) EXPECT_STREQ(qkalGetString(code), text);
}

TEST_F(ContextTest, DistanceModelAcceptsOnlyKnownModels) {
  qkalDistanceModel(al::kInverseDistance);
  EXPECT_EQ(context->distanceModel, al::kInverseDistance);
  qkalDistanceModel(0xD009);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  EXPECT_EQ(context->distanceModel, al::kInverseDistance);
  qkalDistanceModel(0);
  EXPECT_EQ(qkalGetError(), 0);
  EXPECT_EQ(context->distanceModel, 0);
}

TEST_F(ContextTest, ListenerRefusesNegativeGainAndUnknownParameters) {
  qkalListenerf(al::kGain, -0.5f);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  qkalListener3f(al::kDirection, 0, 0, 0);
  EXPECT_EQ(qkalGetError(), al::kInvalidEnum);
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  qkalListenerfv(al::kOrientation, orientation);
  EXPECT_EQ(context->listenerAt[2], 1.0f);
  EXPECT_EQ(context->listenerUp[1], 1.0f);
}

TEST(DeviceHandover, ChangeIsConsumedExactlyOnce) {
  while (Audio_ConsumeDeviceChange()) {
  }
  EXPECT_FALSE(Audio_ConsumeDeviceChange());
  Audio_SignalDeviceChange();
  EXPECT_FALSE(Audio_IsFirstDevice());
  EXPECT_TRUE(Audio_ConsumeDeviceChange());
  EXPECT_FALSE(Audio_ConsumeDeviceChange());
}

TEST(DeviceHandover, WaitForFramesReturnsTheSurplusAtOnce) {
  // The pass ended 2 s ago and a second of frames is asked for: the surplus is
  // there already, so the call must not sleep for it. The bounds leave a loaded
  // machine half a second of slack, far less than the second a wait would take.
  Audio_SetHandoverState(Audio_SteadyNow() - 2'000'000'000, 0.0);
  int64_t before = Audio_SteadyNow();
  int32_t extra = Audio_WaitForFrames(48000, 48000);
  EXPECT_GE(extra, 48000);  // two seconds of frames less the second asked for
  EXPECT_LT(extra, 48000 + 24000);
  EXPECT_LT(Audio_SteadyNow() - before, 500'000'000);
}

TEST(DeviceHandover, WaitForFramesSaturatesAfterALongSuspension) {
  // A pass that ended a day ago: 4 147 200 000 frames at 48 kHz, past an int32.
  Audio_SetHandoverState(Audio_SteadyNow() - 86'400'000'000'000, 0.0);
  EXPECT_EQ(Audio_WaitForFrames(480, 48000), INT32_MAX);
}

TEST(DeviceHandover, WaitForFramesWaitsForFramesStillToCome) {
  // The frames are counted from the pass's end: the clock is read once, for
  // both, or a slow machine's gap between two readings shortens the wait seen.
  const int64_t before = Audio_SteadyNow();
  Audio_SetHandoverState(before, 0.0);
  Audio_WaitForFrames(480, 48000);  // 10 ms of frames
  EXPECT_GE(Audio_SteadyNow() - before, 10'000'000);
}

}  // namespace
