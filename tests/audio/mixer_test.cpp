// The mixer rendered to memory: exact first samples for formats, pitches, gains and
// panning; the resampler across loop ends; gain ramps; sample-accurate starts;
// the 16-bit conversion; advancing and ending sources.
#include <cmath>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/mixer/mixer_resample.h"

using namespace audiotest;

namespace {

class MixerTest : public AudioContextTest {};

// Positions lie in the horizontal plane, with y passed as 0 by the test. Negative z is ahead and
// positive x is right.
struct Pan {
  float x, z;            // relative position of the source
  float left, right;     // expected gain on each output channel for a mono source
};
// The square of this gain is one half, so the two channels together carry the same power as one
// channel at gain 1.
constexpr float kEqualPowerGain = 0.70710677f;
constexpr Pan kAhead{0, -1, kEqualPowerGain, kEqualPowerGain};
constexpr Pan kRight{1, 0, 0, 1};
constexpr Pan kLeft{-1, 0, 1, 0};
constexpr Pan kAtListener{0, 0, kEqualPowerGain, kEqualPowerGain};  // h = 0: 1/sqrt(2) on both

// The expected frames leave out gain and panning; the test multiplies both in. For example, a
// decoded 0.5 at gain 0.5 panned fully right gives 0 on the left and 0.25 on the right.
struct RenderRow {
  const char* name;
  int32_t format;
  std::vector<uint8_t> data;
  float pitch;
  float gain;
  Pan pan;
  // Expected first frames: decoded source values at the read positions, one per
  // source channel.
  std::vector<std::vector<float>> frames;
};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

TEST_F(MixerTest, RendersExactFirstSamplesForEachFormatPitchGainAndPan) {
  // Samples decode to the range -1 to 1: 16384 / 32768 and (192 - 128) / 128 are both 0.5. In the
  // pitch 2 rows the values 1 and 9 sit on frames that are stepped over, so they would show up if
  // the read position were wrong. At pitch 0.5 every second output lies midway between two frames,
  // as 0.5 between 1 and 0. The closing silent frames are padding, because a source that does not
  // loop ends before its last frame is heard.
  const std::vector<RenderRow> rows = {
      {"mono16 pitch 1 ahead", 0x1101, Samples16({16384, -16384, 8192, -8192, 0, 0}), 1.0f, 1.0f, kAhead,
       {{0.5f}, {-0.5f}, {0.25f}, {-0.25f}}},
      {"mono16 pitch 2 right half gain", 0x1101, Samples16({16384, 1, -16384, 1, 8192, 1, -8192, 1, 0, 0}), 2.0f,
       0.5f, kRight, {{0.5f}, {-0.5f}, {0.25f}, {-0.25f}}},
      {"mono8 pitch 1 left", 0x1100, Bytes({192, 64, 160, 96, 128, 128}), 1.0f, 1.0f, kLeft,
       {{0.5f}, {-0.5f}, {0.25f}, {-0.25f}}},
      {"mono float pitch 0.5 right", 0x10010, SamplesFloat({1.0f, 0.0f, -1.0f, 0.0f, 0.0f}), 0.5f, 1.0f, kRight,
       {{1.0f}, {0.5f}, {0.0f}, {-0.5f}}},
      {"stereo16 pitch 1 at the listener", 0x1103, Samples16({16384, -8192, -16384, 8192, 0, 0, 0, 0}), 1.0f, 1.0f,
       kAtListener, {{0.5f, -0.25f}, {-0.5f, 0.25f}}},
      {"stereo8 quarter gain ahead", 0x1102, Bytes({192, 64, 64, 192, 128, 128}), 1.0f, 0.25f, kAhead,
       {{0.5f, -0.5f}, {-0.5f, 0.5f}}},
      {"stereo float pitch 2 left", 0x10011, SamplesFloat({0.5f, 0.75f, 9, 9, -0.5f, -0.75f, 9, 9, 0, 0, 0, 0}), 2.0f,
       1.0f, kLeft, {{0.5f, 0.75f}, {-0.5f, -0.75f}}},
  };
  for (const RenderRow& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t b = NewBuffer(row.format, row.data, 48000);
    int32_t s = NewSource();
    // The position is then an offset from the listener, so the panning depends on the row alone.
    qkalSourcei(s, al::kSourceRelative, 1);
    qkalSource3f(s, al::kPosition, row.pan.x, 0, row.pan.z);
    qkalSourcef(s, al::kPitch, row.pitch);
    qkalSourcef(s, al::kGain, row.gain);
    qkalSourcei(s, al::kBuffer, b);
    qkalSourcePlay(s);
    ASSERT_EQ(qkalGetError(), 0);
    std::vector<float> out = Render(64);
    bool stereo = qkalFormatChannels(row.format) == 2;
    for (size_t i = 0; i < row.frames.size(); ++i) {
      // A stereo source's left channel follows the left gain, its right the right.
      float left = row.frames[i][0] * row.pan.left;
      // A mono source has one value per frame, which feeds both sides; indexing a second one would
      // run past the row.
      float right = row.frames[i][stereo ? 1 : 0] * row.pan.right;
      EXPECT_FLOAT_EQ(out[2 * i], left * row.gain) << "frame " << i;
      EXPECT_FLOAT_EQ(out[2 * i + 1], right * row.gain) << "frame " << i;
    }
    qkalSourceStopNow(s);
    qkalDeleteBuffers(1, &b);
  }
}

// Mono float 4-frame loop [1, 2, 3, 4] (scaled by 0.1) on a non-spatial source.
struct LoopRow {
  float pitch;
  std::vector<float> expected;
};

// The read position wraps at 4 frames. Pitch 2 reads frames 0, 2, 0, 2, and pitch 0.5 reaches
// position 3.5, where 0.4 and 0.1 average to 0.25. Without the wrap that last step would have no
// following frame to blend with.
TEST_F(MixerTest, ResamplerInterpolatesAndWrapsAtTheLoopEnd) {
  std::vector<uint8_t> data = SamplesFloat({0.1f, 0.2f, 0.3f, 0.4f});
  const std::vector<LoopRow> rows = {
      {1.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f}},
      {2.0f, {0.1f, 0.3f, 0.1f, 0.3f, 0.1f}},
      // Halfway between the last frame and the loop start reads both.
      {0.5f, {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.25f, 0.1f}},
  };
  for (const LoopRow& row : rows) {
    SCOPED_TRACE(row.pitch);
    int32_t b = NewBuffer(0x10010, data, 48000);
    int32_t s = NonSpatialSource(b);
    qkalSourcei(s, al::kLooping, 1);
    qkalSourcef(s, al::kPitch, row.pitch);
    qkalSourcePlay(s);
    std::vector<float> out = Render(int32_t(row.expected.size()));
    for (size_t i = 0; i < row.expected.size(); ++i) {
      EXPECT_NEAR(out[2 * i], row.expected[i], 1e-6) << "frame " << i;
      // A source that is not spatial goes to both channels at the same level.
      EXPECT_EQ(out[2 * i], out[2 * i + 1]);
    }
    EXPECT_EQ(Source(s)->state, al::kPlaying);
    // A looping source does not end by itself, so it would still be mixed into the next row's
    // output.
    qkalSourceStopNow(s);
  }
}

// Follows a natural end all the way: the mixer runs out of data, the source becomes stopped, and
// the queue yields a record naming the voice and sound that were registered for it.
TEST_F(MixerTest, StaticSourceThatRunsOutStopsAndIsReportedEnded) {
  std::vector<uint8_t> data = SamplesFloat({0.5f, 0.5f, 0.5f});
  int32_t b = NewBuffer(0x10010, data, 48000);
  int32_t s = NonSpatialSource(b);
  AudioLibrary& lib = Audio_Library();
  // The library is wired up by hand with a single source. This has to be in place before
  // rendering, since the end is reported while the source is being advanced.
  lib.sourceIds = {s};
  lib.sourcesMade = true;
  EndOfPlaybackQueue records;
  lib.endOfPlayback = &records;
  records.OnVoiceStarted(0, 400123, 7);
  qkalSourcePlay(s);
  std::vector<float> out = Render(8);
  // The end is found when stepping past frame 2: frames 0 and 1 count.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  EXPECT_FLOAT_EQ(out[4], 0.0f);
  EXPECT_FLOAT_EQ(out[14], 0.0f);
  EXPECT_EQ(Source(s)->state, al::kStopped);
  EXPECT_TRUE(context->stoppedSourceIds.empty());
  // Collect comes before PopOutput, which hands out the collected records.
  records.Collect();
  EndOfPlaybackRecord ended(0, 0);
  ASSERT_TRUE(records.PopOutput(&ended));
  EXPECT_EQ(ended.GetVoiceId(), 400123);
  EXPECT_EQ(ended.GetSoundId(), 7);
  // Running out of data is told apart from being stopped by a call.
  EXPECT_FALSE(ended.WasStopped());
  // The library object outlives this test while the queue is a local, so the pointer must be
  // cleared before the queue goes out of scope.
  lib.endOfPlayback = nullptr;
  lib.sourceIds.clear();
  lib.sourcesMade = false;
}

// Positions are fixed point with 14 fractional bits, so 16384 is one whole frame. The step is
// 22050 / 48000 * 16384 = 7526.4, cut to 7526. After 800 output frames the position is 6020800,
// which is frame 367 with a fraction of 7872. The rounding is part of the contract: an exact ratio
// would give a different fraction.
TEST_F(MixerTest, StepAndAdvanceFollowTheFixedPointFormula) {
  EXPECT_EQ(Mixer_ComputeStep(1.0f, 1.0f, 22050, 48000), 7526);
  std::vector<uint8_t> data = Samples16(std::vector<int16_t>(4410, 100));
  int32_t b = NewBuffer(0x1101, data, 22050);
  int32_t s = NewSource();
  qkalSourcei(s, al::kBuffer, b);
  qkalSourcePlay(s);
  Render(800);
  EXPECT_EQ(Source(s)->sampleOffset, 800 * 7526 / 16384);
  EXPECT_EQ(Source(s)->positionFraction, 800 * 7526 % 16384);
}

// Starting at frame 4203, 800 frames lead to 5003. That is 3 past the loop end at 5000, so the
// source continues at 1000 + 3. The overshoot is carried over, not dropped, or loops would drift.
TEST_F(MixerTest, LoopingAdvanceWrapsPastTheLoopEnd) {
  std::vector<uint8_t> data = Samples16(std::vector<int16_t>(6000, 0));
  int32_t b = NewBuffer(0x1101, data, 48000);
  int32_t s = NewSource();
  qkalSourcei(s, al::kBuffer, b);
  qkalSourcei(s, al::kLooping, 1);
  // Loop points are given in seconds, hence the division by the sample rate, whereas the offset
  // below is given in frames.
  qkalSourced(s, al::kLoopStart, 1000.0 / 48000);
  qkalSourced(s, al::kLoopEnd, 5000.0 / 48000);
  qkalSourcef(s, al::kSampleOffset, 4203);
  qkalSourcePlay(s);
  Render(800);
  EXPECT_EQ(Source(s)->sampleOffset, 1003);
}

TEST_F(MixerTest, GainChangeRampsOverOneBlockButAFreshStartDoesNot) {
  // A looped single frame is a constant signal, so any change in the output comes from the gain.
  std::vector<uint8_t> data = SamplesFloat({0.5f});
  int32_t b = NewBuffer(0x10010, data, 48000);
  int32_t s = NonSpatialSource(b);
  qkalSourcei(s, al::kLooping, 1);
  qkalSourcef(s, al::kGain, 0.8f);
  qkalSourcePlay(s);
  std::vector<float> first = Render(100);
  EXPECT_FLOAT_EQ(first[0], 0.4f);  // no ramp from an earlier play
  // Index 198 is the left channel of frame 99, the last of the block: the level is flat
  // throughout.
  EXPECT_FLOAT_EQ(first[198], 0.4f);
  qkalSourcef(s, al::kGain, 0.0f);
  std::vector<float> second = Render(100);
  // The ramp starts from the old level and falls in a straight line over the 100 frames: 0.4 at
  // frame 0, 0.4 * 50 / 100 = 0.2 at frame 50 and 0.4 * 1 / 100 = 0.004 at frame 99. The new gain
  // itself is reached at the start of the next block.
  EXPECT_FLOAT_EQ(second[0], 0.4f);
  EXPECT_NEAR(second[2 * 50], 0.2f, 1e-5);
  EXPECT_NEAR(second[2 * 99], 0.004f, 1e-5);
  std::vector<float> third = Render(10);
  EXPECT_FLOAT_EQ(third[0], 0.0f);
}

TEST_F(MixerTest, SourceStartedBetweenPassesBeginsAtItsOwnFrame) {
  std::vector<uint8_t> data = SamplesFloat(std::vector<float>(2000, 0.25f));
  int32_t b = NewBuffer(0x10010, data, 48000);
  int64_t lastMix = 1'000'000'000;
  Mixer_SetLastMixTime(lastMix);
  // Times are in nanoseconds, and 0.010 s * 48000 gives the 480 frames. The tick time must be set
  // before the source is played, as it decides where in the block the source begins.
  Audio_SetLastTickTime(lastMix + 10'000'000);  // 10 ms later: 480 frames
  int32_t s = NonSpatialSource(b);
  qkalSourcePlay(s);
  Source(s)->BufferNewData(context);
  std::vector<float> out(1600 * 2);
  // Rendering and advancing are called separately here, so that the frame count of the pass can be
  // read between them.
  device->RenderSamples(out.data(), 1600);
  EXPECT_FLOAT_EQ(out[2 * 479], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * 480], 0.25f);
  EXPECT_EQ(Source(s)->framesThisPass, 1600 - 480);
  device->AdvanceSources(1600);
  // The source moves on only by the 1120 frames it was heard, not by the whole block; otherwise it
  // would lose its first 480 frames' worth of data.
  EXPECT_EQ(Source(s)->sampleOffset, 1600 - 480);
  // The tick time is global, so it is put back for the tests that follow.
  Audio_SetLastTickTime(0);
}

TEST_F(MixerTest, SixteenBitOutputClipsAndTruncates) {
  delete device;
  device = new MemoryDevice(0x1103);
  // The context still refers to the device just deleted, so it has to be given the new one before
  // anything plays.
  qkalcSetContextsDevice(context, device);
  std::vector<uint8_t> data = SamplesFloat({1.5f, -1.5f, 0.99999f, -0.5f, 0.0f, 0.0f});
  int32_t b = NewBuffer(0x10010, data, 48000);
  int32_t s = NonSpatialSource(b);
  qkalSourcePlay(s);
  std::vector<int16_t> out(8 * 2);
  device->RenderSamples(out.data(), 8);
  // Samples are scaled by 32768. Both values beyond full scale clip to the ends of the range,
  // 0.99999 becomes 32767.67 and is truncated to 32767, and -0.5 gives exactly -16384.
  const int16_t expected[] = {32767, -32768, 32767, -16384};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
}

// A sample that is no number becomes 0 on a 16-bit device: the frames it reaches
// (the one before it interpolates towards it) are silent, the rest keep their values.
TEST_F(MixerTest, SixteenBitOutputOfASampleThatIsNoNumberIsSilence) {
  delete device;
  device = new MemoryDevice(0x1103);
  qkalcSetContextsDevice(context, device);
  std::vector<uint8_t> data = SamplesFloat({0.5f, std::nanf(""), 0.25f, -0.5f, 0.0f, 0.0f});
  int32_t b = NewBuffer(0x10010, data, 48000);
  int32_t s = NonSpatialSource(b);
  qkalSourcePlay(s);
  std::vector<int16_t> out(8 * 2);
  device->RenderSamples(out.data(), 8);
  // At pitch 1 the following frame has weight zero, but zero times NaN is still NaN, so frame 0 is
  // lost along with frame 1. Frame 2 blends only with frame 3 and keeps 0.25 * 32768 = 8192.
  const int16_t expected[] = {0, 0, 8192, -16384};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
}

TEST_F(MixerTest, BufferWithoutAMixingFunctionIsSkippedWithAMessageButAdvances) {
  LogCatcher log;
  std::vector<uint8_t> data = Samples16(std::vector<int16_t>(4 * 100, 1000));
  int32_t b = NewBuffer(0x1101, data, 48000);
  // The buffer is created in a supported format and relabelled afterwards. Its 400 samples make
  // 100 frames of four channels, so the frame count is changed to match.
  context->FindBuffer(b)->format = 0x1205;  // four channels of 16 bits
  context->FindBuffer(b)->frameCount = 100;
  int32_t s = NonSpatialSource(b);
  qkalSourcePlay(s);
  std::vector<float> out = Render(16);
  EXPECT_TRUE(log.Has("2:no mixing function for 4 source channels 2 source bytes\n"));
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // Advancing does not depend on mixing, so an unsupported source still moves through its data and
  // does not hang at its start.
  EXPECT_EQ(Source(s)->sampleOffset, 16);
}

TEST_F(MixerTest, ResamplerTableHasOnlyTheSixFormats) {
  int filled = 0;
  // The six are one or two channels with 1, 2 or 4 bytes per sample; zero channels, zero bytes and
  // three bytes have no entry. The two lookups after the loop go beyond these ranges and must give
  // null too.
  for (int channels = 0; channels <= 2; ++channels)
    for (int bytes = 0; bytes <= 4; ++bytes) filled += Mixer_FindResampler(channels, bytes) != nullptr;
  EXPECT_EQ(filled, 6);
  EXPECT_EQ(Mixer_FindResampler(2, 8), nullptr);
  EXPECT_EQ(Mixer_FindResampler(4, 2), nullptr);
}

TEST_F(MixerTest, StereoSourceChannelsReachOnlyTheirOwnSide) {
  // Each frame is silent (128) on one side: frame 0 holds (255 - 128) / 128 = 0.9921875 on the
  // left, frame 1 holds (0 - 128) / 128 = -1 on the right. Any leak between the sides would turn
  // an expected zero into something else.
  std::vector<uint8_t> data = Bytes({255, 128, 128, 0, 128, 128});
  int32_t b = NewBuffer(0x1102, data, 48000);
  int32_t s = NonSpatialSource(b);
  qkalSourcePlay(s);
  std::vector<float> out = Render(2);
  EXPECT_FLOAT_EQ(out[0], 0.9921875f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], -1.0f);
}

}  // namespace
