// Buffer sounds and play queues read the engine buffer's memory while they play:
// whatever the script or the engine then does to the buffer (a resize, the
// deletion of an event's buffer) must leave that memory readable until the sound
// lets go of it, and then free it. The blocks are rendered by the test itself, so
// the address checker sees every read the mixer makes.
#include <algorithm>
#include <cstring>
#include <functional>

#include "audio_fixture.h"
#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/audio_tick.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_hold.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/async_requests.h"
#include "support/capture_console.h"

using namespace builtin_test;
using audiotest::MemoryDevice;

namespace {

constexpr int32_t kFrames = 4096;  // mono 16-bit at 48 kHz: longer than every render below
constexpr int32_t kBytes = kFrames * 2;
// A mono sample of full value v reaches each side of the stereo mix at v * cos(45°).
constexpr float kPan = 0.70710677f;

class BufferSoundMemory : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    if (Audio_GetState() == AudioState::Running) Audio_Quit();
    ASSERT_TRUE(m_game.Load(runtest::DefaultGame().build()));
    Audio_Init();
    ASSERT_TRUE(m_game.Start());
    Audio_SetThrowOnError(false);
    // The output device becomes one that renders only when the test asks.
    ASSERT_NE(qkalcGetCurrentContext(), nullptr);
    device_ = audiotest::SwapInMemoryDevice();
  }
  void TearDown() override {
    Http_ClearQueue();
    RunTrace::TearDown();
    Audio_SetThrowOnError(false);
  }

  // A fixed buffer of kFrames 16-bit samples of one value.
  static int32_t ConstantBuffer(int16_t value, int32_t type = BUFFER_FIXED) {
    const int32_t index = Buffer_Create(kBytes, type, 1);
    IBuffer* b = Buffer_Get(index);
    for (int32_t i = 0; i < kFrames; ++i) std::memcpy(b->data + 2 * i, &value, 2);
    b->usedSize = kBytes;
    return index;
  }
  // The last frame's left sample of a block of `frames`.
  float RenderLast(int32_t frames) {
    Mixer_SetLastMixTime(0);
    std::vector<float> out(size_t(frames) * 2, -99.0f);
    device_->RenderSamples(out.data(), frames);
    device_->AdvanceSources(frames);
    return out[size_t(frames - 1) * 2];
  }

  MemoryDevice* device_ = nullptr;
};

// What the script or the engine does to the buffer while it plays.
struct Change {
  const char* name;
  std::function<void(int32_t buffer)> apply;
  float heard;  // the sample value heard afterwards, before panning
  bool bufferStays;
};

const Change kChanges[] = {
    {"buffer_resize larger", [](int32_t b) { Call("buffer_resize", {Real(b), Real(kBytes * 8)}); }, 0.5f, true},
    {"buffer_resize smaller", [](int32_t b) { Call("buffer_resize", {Real(b), Real(64)}); }, 0.5f, true},
    {"buffer_resize to nothing", [](int32_t b) { Call("buffer_resize", {Real(b), Real(0)}); }, 0.5f, true},
    {"resized twice", [](int32_t b) {
       Call("buffer_resize", {Real(b), Real(kBytes * 2)});
       Call("buffer_resize", {Real(b), Real(kBytes * 3)});
     }, 0.5f, true},
    // As after a recording event, whose buffer the engine deletes once handled.
    {"deleted by the engine", [](int32_t b) { Buffer_Delete(b); }, 0.5f, false},
    // Written in place: the sound plays the buffer's own memory, not a copy.
    {"filled in place", [](int32_t b) { Call("buffer_fill", {Real(b), Real(0), Real(BUFFER_S16), Real(8192), Real(kBytes)}); },
     0.25f, true},
};

TEST_F(BufferSoundMemory, ABufferSoundKeepsReadingWhatItPlaysWhateverHappensToItsBuffer) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    const int32_t buffer = ConstantBuffer(16384);
    Held sound = Call("audio_create_buffer_sound",
                      {Real(buffer), Real(BUFFER_S16), Real(48000), Real(0), Real(kBytes), Real(0)});
    ASSERT_EQ(RValue_Kind(&sound.v), VALUE_REF);
    ASSERT_GE(Call("audio_play_sound", {sound.Copy(), Real(0), Real(0)}).v.real, 400000);
    EXPECT_NEAR(RenderLast(256), 0.5f * kPan, 1e-5);
    c.apply(buffer);
    EXPECT_NEAR(RenderLast(256), c.heard * kPan, 1e-5);
    EXPECT_NEAR(RenderLast(256), c.heard * kPan, 1e-5);
    EXPECT_EQ(Buffer_HeldBlockCount(), 1);
    EXPECT_TRUE(Call("audio_free_buffer_sound", {sound.Copy()}).v.real != 0);
    // Freed with the sound: the address checker reports a block that stays.
    EXPECT_EQ(Buffer_HeldBlockCount(), 0);
    EXPECT_EQ(Buffer_Get(buffer) != nullptr, c.bufferStays);
    if (c.bufferStays) {
      EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
      Buffer_Delete(buffer);
    }
  }
}

TEST_F(BufferSoundMemory, AQueuedBufferKeepsReadingWhatItPlaysUntilTheQueueHandsItBack) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    const int32_t queue = Call("audio_create_play_queue", {Real(BUFFER_S16), Real(48000), Real(0)}).v.i32;
    ASSERT_GE(queue, 200000);
    // Two pieces of one buffer, the second after a change to it, then a buffer of its own.
    const int32_t shared = ConstantBuffer(16384), own = ConstantBuffer(-16384);
    ASSERT_GE(Call("audio_queue_sound", {Real(queue), Real(shared), Real(0), Real(kBytes)}).v.i32, 400000);
    ASSERT_GE(Call("audio_play_sound", {Real(queue), Real(0), Real(0)}).v.real, 400000);
    EXPECT_NEAR(RenderLast(256), 0.5f * kPan, 1e-5);
    c.apply(shared);
    if (c.bufferStays && Buffer_Get(shared)->usedSize >= 2) {
      ASSERT_GE(Call("audio_queue_sound", {Real(queue), Real(shared), Real(0), Real(2)}).v.i32, 400000);
    }
    ASSERT_GE(Call("audio_queue_sound", {Real(queue), Real(own), Real(0), Real(kBytes)}).v.i32, 400000);
    EXPECT_NEAR(RenderLast(256), c.heard * kPan, 1e-5);
    // The rest of the first piece, the short second, into the third.
    EXPECT_NEAR(RenderLast(kFrames), -0.5f * kPan, 1e-5);
    Audio_Tick();
    EXPECT_EQ(Buffer_HeldBlockCount(), 1);  // handed back: only the playing third holds its block
    EXPECT_TRUE(Call("audio_free_play_queue", {Real(queue)}).v.real != 0);
    EXPECT_EQ(Buffer_HeldBlockCount(), 0);
    for (int32_t b : {shared, own}) {
      if (IBuffer* left = Buffer_Get(b)) {
        EXPECT_EQ(left->useCount, 0) << b;
        Buffer_Delete(b);
      }
    }
  }
}

// Grow buffers move their memory on any write past the end (and on copies and
// fills into them), so neither kind of sound takes one.
TEST_F(BufferSoundMemory, GrowBuffersAreRefused) {
  const int32_t grow = ConstantBuffer(16384, BUFFER_GROW);
  const int32_t queue = Call("audio_create_play_queue", {Real(BUFFER_S16), Real(48000), Real(0)}).v.i32;
  struct Row {
    const char* builtin;
    std::vector<RValue> args;
    const char* printed;
  };
  Row rows[] = {
      {"audio_create_buffer_sound",
       {Real(grow), Real(BUFFER_S16), Real(48000), Real(0), Real(kBytes), Real(0)},
       "Error: audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
      {"audio_queue_sound", {Real(queue), Real(grow), Real(0), Real(kBytes)},
       "Error: audio_queue_sound: unsupported buffer type (buffer_grow)\n"},
  };
  for (Row& r : rows) {
    CaptureConsole console;
    Held h = Call(r.builtin, std::move(r.args));
    const int32_t index = RValue_Kind(&h.v) == VALUE_REF ? int32_t(uint32_t(h.v.bits)) : h.v.i32;
    EXPECT_EQ(index, -1) << r.builtin;
    EXPECT_NE(console.text.find(r.printed), std::string::npos) << console.text;
  }
  EXPECT_EQ(Buffer_Get(grow)->useCount, 0);
  EXPECT_EQ(Buffer_HeldBlockCount(), 0);
  Buffer_Delete(grow);
}

}  // namespace
