// Sources of the software audio layer: the state machine, property checks,
// offsets, queues with processed-buffer notices and sync groups.
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"

using namespace audiotest;

namespace {

class SourceTest : public AudioContextTest {
 protected:
  // 4410 silent mono frames, 0.2 s at 22050 Hz: long enough that the short renders in these tests
  // do not reach the end.
  std::vector<uint8_t> data = Samples16(std::vector<int16_t>(4410, 0));
  // Asked apart from the state, because a source that is fading out is still in the playing list
  // while a waiting one is not.
  bool InPlaying(int32_t s) { return context->playing.Contains(Source(s)); }
};

TEST_F(SourceTest, NewSourceReportsItsDefaults) {
  int32_t s = NewSource();
  int32_t i = 0;
  float f = 0;
  qkalGetSourcei(s, al::kSourceState, &i);
  EXPECT_EQ(i, al::kInitial);
  qkalGetSourcei(s, al::kDistanceModel, &i);
  EXPECT_EQ(i, al::kInverseDistanceClamped);
  qkalGetSourcei(s, al::kSourceType, &i);
  EXPECT_EQ(i, al::kUndetermined);
  for (int32_t p : {al::kGain, al::kPitch, al::kReferenceDistance, al::kRolloffFactor}) {
    qkalGetSourcef(s, p, &f);
    EXPECT_EQ(f, 1.0f) << std::hex << p;
  }
  EXPECT_EQ(qkalGetError(), 0);
}

// Refill calls BufferNewData directly, the step that takes a waiting source with data to playing.
// Mix renders one pass of 64 frames.
enum Op { Play, Pause, Stop, StopNow, Refill, Mix };
// The last three fields are what the source must show after the final operation. The pending state
// is 0 except while the source waits, when it names the state to enter once data is there.
struct StateRow {
  const char* name;
  bool withBuffer;
  float gain;
  std::vector<Op> ops;
  int32_t state;
  int32_t pending;
  bool inPlaying;
};

TEST_F(SourceTest, StateMachineFollowsEachSequence) {
  // Play only moves a source to waiting, with playing pending; pause and play during the wait
  // change the pending state alone. Stop on an audible source leaves it in the playing list as
  // stopping, and the next pass ends it. At gain 0 there is nothing to fade, so the stop is
  // immediate.
  const std::vector<StateRow> rows = {
      {"play without data waits", false, 1, {Play}, al::kWaiting, al::kPlaying, false},
      {"play with data after refill plays", true, 1, {Play, Refill}, al::kPlaying, 0, true},
      {"pause while waiting keeps waiting", false, 1, {Play, Pause}, al::kWaiting, al::kPaused, false},
      {"pause then play while waiting", false, 1, {Play, Pause, Play}, al::kWaiting, al::kPlaying, false},
      {"pause a playing source", true, 1, {Play, Refill, Pause}, al::kPaused, 0, false},
      {"play a paused source", true, 1, {Play, Refill, Pause, Play}, al::kPlaying, 0, true},
      {"stop at gain 0.5 fades out", true, 0.5f, {Play, Refill, Mix, Stop}, al::kStopping, 0, true},
      {"the pass after a stop ends it", true, 0.5f, {Play, Refill, Mix, Stop, Mix}, al::kStopped, 0, false},
      {"stop at gain 0 stops at once", true, 0, {Play, Refill, Mix, Stop}, al::kStopped, 0, false},
      {"stop while waiting stops at once", false, 1, {Play, Stop}, al::kStopped, 0, false},
      {"stop at once while playing", true, 1, {Play, Refill, StopNow}, al::kStopped, 0, false},
      {"stop on an initial source does nothing", true, 1, {Stop}, al::kInitial, 0, false},
      {"play again after a stop waits", true, 1, {Play, Refill, StopNow, Play}, al::kWaiting, al::kPlaying, false},
  };
  for (const StateRow& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t s = NewSource();
    int32_t b = NewBuffer(0x1101, data, 22050);
    if (row.withBuffer) qkalSourcei(s, al::kBuffer, b);
    qkalSourcef(s, al::kGain, row.gain);
    for (Op op : row.ops) {
      bool stopped = false;
      switch (op) {
        case Play: qkalSourcePlay(s); break;
        case Pause: qkalSourcePause(s); break;
        case Stop:
          qkalSourceStop(s, &stopped);
          // The flag is true only when the call itself ended the source. In the row Play, Refill,
          // Mix, Stop, Mix the final state is stopped too, but the last pass did that, so the flag
          // must be false.
          EXPECT_EQ(stopped, row.state == al::kStopped && op == row.ops.back());
          break;
        case StopNow: qkalSourceStopNow(s); break;
        case Refill: Source(s)->BufferNewData(context); break;
        case Mix: Render(64); break;
      }
    }
    EXPECT_EQ(Source(s)->state, row.state);
    EXPECT_EQ(Source(s)->pendingState, row.pending);
    EXPECT_EQ(InPlaying(s), row.inPlaying);
    // Otherwise a source still playing would be mixed into the passes of later rows.
    qkalSourceStopNow(s);
  }
}

TEST_F(SourceTest, StoppingSourceIgnoresNewGainAndIsReported) {
  int32_t b = NewBuffer(0x1101, data, 22050);
  int32_t s = PlayingSource(b);
  qkalSourcef(s, al::kGain, 0.5f);
  Render(32);
  // Starts as true, so the check below proves that the call wrote false.
  bool stopped = true;
  qkalSourceStop(s, &stopped);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(Source(s)->targetGain, 0.0f);
  qkalSourcef(s, al::kGain, 1.0f);
  // The fade heads for a target of 0; were the new gain taken, the source would be on its way up
  // again instead of ending.
  EXPECT_EQ(Source(s)->targetGain, 0.0f);
  Render(32);
  EXPECT_EQ(Source(s)->state, al::kStopped);
}

TEST_F(SourceTest, StopAtOnceClearsBusSyncLinksAndType) {
  int32_t b = NewBuffer(0x1101, data, 22050);
  int32_t master = NewSource();
  int32_t s = PlayingSource(b);
  qkalSourcei(s, al::kSourceType, al::kStatic);
  qkalSourcePointer(s, al::kBus, registry->GetMainBus());
  qkalSourcei(s, al::kSyncMaster, master);
  qkalSourceStopNow(s);
  int32_t value = 0;
  qkalGetSourcei(s, al::kSyncMaster, &value);
  // -1 stands for no sync master.
  EXPECT_EQ(value, -1);
  EXPECT_EQ(Source(s)->bus, nullptr);
  EXPECT_EQ(Source(s)->sourceType, al::kUndetermined);
  // The link has two sides: the master's member list must lose the source as well, or the two
  // would disagree.
  EXPECT_TRUE(Source(master)->syncMembers.empty());
}

struct PropertyRow {
  int32_t parameter;
  float value;
  bool accepted;
};

TEST_F(SourceTest, FloatPropertiesAreCheckedAgainstTheirRanges) {
  const float nan = std::nanf("");
  // Most rows sit on or just past a limit: an angle of 360 passes and 361 fails, a minimum gain of
  // 1 passes and 1.01 fails. NaN needs its own rows because every ordered comparison with it is
  // false, so a test such as value < 0 would let it through.
  const std::vector<PropertyRow> rows = {
      {al::kConeInnerAngle, 361, false}, {al::kConeInnerAngle, nan, false}, {al::kConeInnerAngle, 360, true},
      {al::kConeOuterAngle, -1, false},  {al::kMinGain, 1.0f, true},        {al::kMinGain, 1.01f, false},
      {al::kMaxGain, 0.0f, true},        {al::kPitch, -0.1f, false},        {al::kPitch, 0.0f, true},
      {al::kGain, nan, false},           {al::kReferenceDistance, 0, true}, {al::kRolloffFactor, -1, false},
      {al::kConeOuterGain, 1.5f, false}, {al::kMaxDistance, 0, true},       {al::kDopplerFactor, 1.0f, true},
      {al::kDopplerFactor, 2.0f, false}, {al::kByteOffset, 10, true},       {al::kSecOffset, -1, false},
  };
  int32_t s = NewSource();
  for (const PropertyRow& row : rows) {
    qkalSourcef(s, row.parameter, row.value);
    // Reading the error also clears it, so each row starts from 0.
    EXPECT_EQ(qkalGetError(), row.accepted ? 0 : al::kInvalidValue) << std::hex << row.parameter << " " << row.value;
  }
  // The state is no settable property, so the parameter itself is refused and not its value.
  qkalSourcef(s, al::kSourceState, 1);
  EXPECT_EQ(qkalGetError(), al::kInvalidEnum);
}

// The integer getter truncates the float properties, holding to the integer
// range: the default maximum distance is the largest float.
TEST_F(SourceTest, IntegerGetterTruncatesWithinTheIntegerRange) {
  // Converting a float outside the integer range is undefined in C++, so the getter has to clamp
  // first. 2147483520 is the largest float below 2^31, where floats lie 128 apart, and must come
  // through unchanged; 3e9 is past the range and gives INT32_MAX.
  const struct {
    float value;
    int32_t expected;
  } rows[] = {{FLT_MAX, INT32_MAX}, {3e9f, INT32_MAX}, {2147483520.0f, 2147483520}, {12.9f, 12}, {0.5f, 0}};
  int32_t s = NewSource();
  int32_t i = 0;
  qkalGetSourcei(s, al::kMaxDistance, &i);
  EXPECT_EQ(i, INT32_MAX);
  for (const auto& row : rows) {
    qkalSourcef(s, al::kMaxDistance, row.value);
    qkalGetSourcei(s, al::kMaxDistance, &i);
    EXPECT_EQ(i, row.expected) << row.value;
  }
  EXPECT_EQ(qkalGetError(), 0);
}

TEST_F(SourceTest, BufferPropertyOnlyChangesWhileNotPlaying) {
  int32_t b = NewBuffer(0x1101, data, 22050);
  int32_t s = PlayingSource(b);
  // Refused while playing even though it is the buffer the source already has.
  qkalSourcei(s, al::kBuffer, b);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  qkalSourceStopNow(s);
  qkalSourcei(s, al::kBuffer, 999);  // names nothing: clears without an error
  EXPECT_EQ(qkalGetError(), 0);
  // Starts at 1, so the 0 below must come from the getter.
  int32_t has = 1;
  qkalGetSourcei(s, al::kBuffer, &has);
  EXPECT_EQ(has, 0);
}

TEST_F(SourceTest, OffsetsAreClampedToTheBufferAndReadWhilePlaying) {
  int32_t b = NewBuffer(0x1101, data, 22050);  // 4410 frames
  int32_t s = NewSource();
  qkalSourcei(s, al::kBuffer, b);
  // 5000 is past the 4410 frames, so the offset stops at the end, without counting as an error in
  // the value.
  qkalSourcef(s, al::kSampleOffset, 5000);
  EXPECT_EQ(Source(s)->sampleOffset, 4410);
  // Half a second at 22050 Hz is frame 11025, which the first buffer's 4410 frames would have cut
  // short.
  std::vector<uint8_t> longer = Samples16(std::vector<int16_t>(44100, 0));
  int32_t b2 = NewBuffer(0x1101, longer, 22050);
  qkalSourcei(s, al::kBuffer, b2);
  qkalSourcef(s, al::kSecOffset, 0.5f);
  EXPECT_EQ(Source(s)->sampleOffset, 11025);
  int32_t frames = -1;
  // The stored offset is 11025 already, but the getter reports 0 until the source plays.
  qkalGetSourcei(s, al::kSampleOffset, &frames);  // not playing yet
  EXPECT_EQ(frames, 0);
  qkalSourcePlay(s);
  // Starts the source without rendering, so the position is still exactly the offset that was set.
  Source(s)->BufferNewData(context);
  qkalGetSourcei(s, al::kSampleOffset, &frames);
  EXPECT_EQ(frames, 11025);
  float seconds = 0;
  qkalGetSourcef(s, al::kSecOffset, &seconds);
  EXPECT_FLOAT_EQ(seconds, 0.5f);
  // The byte offset reads 0 even while the source plays at frame 11025.
  qkalGetSourcei(s, al::kByteOffset, &frames);
  EXPECT_EQ(frames, 0);
}

TEST_F(SourceTest, OffsetsPastAnyBufferStopAtItsEnd) {
  int32_t b = NewBuffer(0x1101, data, 22050);  // 4410 frames
  int32_t s = NewSource();
  qkalSourcei(s, al::kBuffer, b);
  const float inf = std::numeric_limits<float>::infinity();
  // 3e34 s is a finite float, but times 22050 it is about 6.6e38, past the largest float, so the
  // product can become infinite. 3e9 frames fit a float but not an int32.
  const std::pair<int32_t, float> rows[] = {
      {al::kSecOffset, 1e30f}, {al::kSecOffset, inf}, {al::kSecOffset, 3e34f},
      {al::kSampleOffset, 1e30f}, {al::kSampleOffset, inf}, {al::kSampleOffset, 3e9f},
  };
  for (const auto& [parameter, value] : rows) {
    // Put back to 0, or the 4410 left by the row before would pass for this row's result.
    Source(s)->sampleOffset = 0;
    qkalSourcef(s, parameter, value);
    EXPECT_EQ(qkalGetError(), 0) << value;
    EXPECT_EQ(Source(s)->sampleOffset, 4410) << value;
  }
}

TEST_F(SourceTest, StreamingSourceNotifiesProcessedBuffersInOrder) {
  std::vector<uint8_t> a = SamplesFloat(std::vector<float>(10, 0.1f)), c = SamplesFloat(std::vector<float>(10, 0.2f));
  int32_t b1 = NewBuffer(0x10010, a, 48000), b2 = NewBuffer(0x10010, c, 48000);
  int32_t s = NewSource();
  // Keeps distance and direction out of the mix, so the output can be compared with the sample
  // values themselves.
  qkalSourcei(s, al::kNonSpatial, 1);
  qkalSourcei(s, al::kSourceType, al::kStreaming);
  qkalSourcei(s, al::kNotifyProcessed, 1);
  int32_t ids[2] = {b1, b2};
  qkalSourceQueueBuffers(s, 2, ids);
  qkalSourcePlay(s);
  Source(s)->BufferNewData(context);
  // The two buffers hold 20 frames together, so a pass of 30 runs through both and past the end of
  // the data.
  std::vector<float> out = Render(30);
  // The output interleaves two channels, so frame n starts at 2 * n: frame 9 is the last of the
  // first buffer and frame 10 the first of the second.
  EXPECT_NEAR(out[2 * 9], 0.1f, 1e-6);
  EXPECT_NEAR(out[2 * 10], 0.2f, 1e-6);  // the queue successor follows without a gap
  EXPECT_EQ(context->processedNotices[s], (std::deque<int32_t>{b1, b2}));
  EXPECT_EQ(Source(s)->state, al::kStopped);  // no buffer queue: the end of data
}

TEST_F(SourceTest, SyncedSourcesWaitForEachOtherThenStartInOneStep) {
  int32_t master = NewSource(), m1 = NewSource(), m2 = NewSource();
  qkalSourcei(m1, al::kSyncMaster, master);
  qkalSourcei(m2, al::kSyncMaster, master);
  int32_t b = NewBuffer(0x1101, data, 22050);
  qkalSourcei(master, al::kBuffer, b);
  qkalSourcei(m1, al::kBuffer, b);
  int32_t all[3] = {master, m1, m2};
  // The third source has no buffer yet, and that alone keeps the whole group waiting through the
  // first pass.
  qkalSourcePlayv(3, all);
  Render(16);
  for (int32_t s : all) EXPECT_EQ(Source(s)->state, al::kWaiting) << s;
  qkalSourceQueueBuffers(m2, 1, &b);  // data arrives while it waits
  Render(16);
  for (int32_t s : all) {
    EXPECT_EQ(Source(s)->state, al::kPlaying) << s;
    // Equal offsets after the pass show that the members started on the same frame as the master.
    EXPECT_EQ(Source(s)->sampleOffset, Source(master)->sampleOffset);
  }
  int32_t value = 0;
  qkalGetSourcei(m1, al::kSyncMaster, &value);
  EXPECT_EQ(value, master);
  qkalSourcei(m1, al::kSyncMaster, m1);  // its own id unlinks
  qkalGetSourcei(m1, al::kSyncMaster, &value);
  EXPECT_EQ(value, -1);
}

TEST_F(SourceTest, FlushDropsQueuedBuffersAndWaits) {
  std::vector<uint8_t> a = SamplesFloat(std::vector<float>(100, 0.1f));
  int32_t b1 = NewBuffer(0x10010, a, 48000);
  int32_t s = NewSource();
  qkalSourcei(s, al::kSourceType, al::kStreaming);
  qkalSourceQueueBuffers(s, 1, &b1);
  qkalSourcePlay(s);
  Source(s)->BufferNewData(context);
  // Moves the source 10 frames into its 100, so the zero offset checked below is the work of the
  // flush.
  Render(10);
  qkalSourceFlush(s);
  EXPECT_EQ(Source(s)->state, al::kWaiting);
  // Playing stays pending, so the flushed source is waiting for data and not stopped.
  EXPECT_EQ(Source(s)->pendingState, al::kPlaying);
  EXPECT_EQ(Source(s)->buffersQueued, 0);
  EXPECT_EQ(Source(s)->sampleOffset, 0);
  qkalSourceFlush(999);
  EXPECT_EQ(qkalGetError(), al::kInvalidName);
}

}  // namespace
