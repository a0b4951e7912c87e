// Sample memory that cannot be had: a buffer keeps its old size and storage, and
// what has no room is skipped (a silent block, a missed debug copy, an effect
// channel that passes unchanged) instead of being written through null.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio_fixture.h"
#include "runtime/audio/device/capture_ring_buffer.h"
#include "runtime/audio/device/debug_signal_buffer.h"
#include "runtime/audio/effects/delay_effect.h"
#include "runtime/audio/effects/reverb_effect.h"
#include "runtime/audio/mixer/audio_buffer.h"
#include "runtime/audio/stream/buffer_queue.h"

using namespace audiotest;

namespace {

// While alive, every allocation of the library larger than `limit` bytes fails.
class NoRoomAbove {
 public:
  explicit NoRoomAbove(size_t limit) {
    Limit() = limit;
    static const QkALAllocatorFunctions table{
        [](size_t n) { return n > Limit() ? nullptr : std::calloc(n, 1); },
        [](size_t, size_t n) { return n > Limit() ? nullptr : std::calloc(n, 1); }, [](void* p) { std::free(p); }};
    QkAL_SetAllocator(&table);
  }
  ~NoRoomAbove() { QkAL_SetAllocator(nullptr); }
  NoRoomAbove(const NoRoomAbove&) = delete;
  NoRoomAbove& operator=(const NoRoomAbove&) = delete;

 private:
  static size_t& Limit() {
    static size_t limit = 0;
    return limit;
  }
};

TEST(NoRoom, ABufferThatCannotGrowKeepsItsSizeAndSamples) {
  AudioBuffer buffer;
  float* first = buffer.Resize(2, 4);
  ASSERT_NE(first, nullptr);
  buffer.SetSample(1, 3, 0.5f);
  {
    NoRoomAbove none(0);
    EXPECT_EQ(buffer.Resize(2, 4096), nullptr);
    EXPECT_EQ(buffer.GetData(), first);
    EXPECT_EQ(buffer.GetChannels(), 2);
    EXPECT_EQ(buffer.GetFrames(), 4);
    EXPECT_EQ(buffer.GetSample(1, 3), 0.5f);
    // A size that fits needs no new block.
    EXPECT_EQ(buffer.Resize(1, 2), first);
  }
  EXPECT_NE(buffer.Resize(2, 4096), nullptr);
  EXPECT_EQ(buffer.GetFrames(), 4096);
}

TEST(NoRoom, TheDebugCopyMissesABlockItHasNoRoomFor) {
  DebugSignalBuffer copy;
  AudioBuffer small, large;
  small.Resize(2, 4);
  small.SetSample(0, 0, 0.25f);
  large.Resize(2, 4096);
  copy.Write(small);
  {
    NoRoomAbove none(0);
    copy.Write(large);  // no room on the back buffer: nothing copied, nothing flipped
    copy.Write(large);
  }
  AudioBuffer* front = copy.AcquireFront();
  EXPECT_EQ(front->GetFrames(), 4);
  EXPECT_EQ(front->GetSample(0, 0), 0.25f);
  copy.ReleaseFront();
}

class NoRoomMixer : public AudioContextTest {};

// A pass whose buffers cannot grow to the block's size renders silence; the next
// pass that has the room mixes again.
TEST_F(NoRoomMixer, APassWithoutRoomIsSilent) {
  std::vector<uint8_t> data = Samples16(std::vector<int16_t>(4096, 16384));
  int32_t s = NonSpatialSource(NewBuffer(0x1101, data, 48000));
  qkalSourcePlay(s);
  EXPECT_NE(Render(8)[0], 0.0f);
  {
    NoRoomAbove none(0);
    const std::vector<float> silent = Render(1024);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
  }
  EXPECT_NE(Render(1024)[0], 0.0f);
}

TEST(NoRoom, EffectsAndRingsWithoutTheirBlocksPassOrHoldNothing) {
  NoRoomAbove none(0);
  const AudioDeviceProperties device{48000, 2};
  std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f};
  const std::vector<float> input = samples;

  const double reverbValues[] = {0, 1, 0.5, 1};  // on, full room, wet only
  Reverb1Effect reverb(reverbValues, &device);
  reverb.Process(samples.data(), 2, 2);
  EXPECT_EQ(samples, input);

  const double delayValues[] = {0, 0.5, 0.5, 1};
  DelayEffect delay(delayValues, &device);
  EXPECT_EQ(delay.GetLine().GetChannels(), 0);
  delay.Process(samples.data(), 2, 2);
  EXPECT_EQ(samples, input);

  CaptureRingBuffer ring(64);
  EXPECT_EQ(ring.GetWritable(), 0u);
  EXPECT_EQ(ring.Write(input.data(), 16), 0u);
  float out[4] = {};
  EXPECT_EQ(ring.Read(out, 16), 0u);
}

TEST_F(NoRoomMixer, AQueueWithoutItsMemoryHandsOutNoBlock) {
  NoRoomAbove none(0);
  BufferQueue queue(nullptr);
  EXPECT_EQ(queue.AcquireFreeBuffer(), nullptr);
  queue.Reset();
  EXPECT_EQ(queue.AcquireFreeBuffer(), nullptr);
}

}  // namespace
