// A video's sound through the engine: one play queue over a ring of buffers and
// one voice that pause, resume and a seek's restart act on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/video/video_sound_output.h"
#include "runtime/video/video_streamer_bookworm.h"
#include "video/video_clip.h"

namespace {

class EngineVideoSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builtin_test::SetUpBuiltins();
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), AudioState::Running);
  }
  void TearDown() override { Audio_Quit(); }
  CaptureConsole console;
};

TEST(VideoSoundSkip, TheSkipBeforeASeekTargetStaysInsideTheBlock) {
  struct Case {
    double seconds;
    int32_t frames;
    int32_t bytes;
  };
  const Case cases[] = {
      {0, 1024, 0},
      {-1, 1024, 0},
      {0.01, 1024, 441 * 4},
      {0.5, 1024, 1024 * 4},      // past the block: nothing of it is heard
      {20000.0, 1024, 1024 * 4},  // a skip whose byte count passes 2^31
      {1e300, 1024, 1024 * 4},
      {std::nan(""), 1024, 0},
      {0.01, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VideoSound_SkipBytes(c.seconds, c.frames), c.bytes) << c.seconds;
}

TEST_F(EngineVideoSoundTest, ChunksArePlayedByOneVoiceThatPauseHoldsAndRestartStops) {
  EngineVideoSound sound;
  EXPECT_EQ(sound.QueuedChunks(), 0);
  const std::vector<uint8_t> chunk(kVideoSoundChunkBytes, 0x10);
  sound.QueueChunk(chunk.data(), int32_t(chunk.size()), true, 0.5);  // paused: no voice yet
  ASSERT_NE(sound.QueueId(), -1);
  EXPECT_EQ(sound.VoiceId(), -1);
  for (int i = 0; i < 8; ++i) sound.QueueChunk(chunk.data(), int32_t(chunk.size()), false, 0.5);
  const int32_t voice = sound.VoiceId();
  ASSERT_NE(voice, -1);
  EXPECT_TRUE(Audio_SoundIsPlaying(voice));
  EXPECT_GT(sound.QueuedChunks(), 0);
  sound.Pause();
  EXPECT_TRUE(Audio_SoundIsPaused(voice));
  // Resumed, the sound that follows is heard.
  sound.Resume(0.5);
  sound.QueueChunk(chunk.data(), int32_t(chunk.size()), false, 0.5);
  ASSERT_NE(sound.VoiceId(), -1);
  EXPECT_TRUE(Audio_SoundIsPlaying(sound.VoiceId()));
  sound.Restart();
  EXPECT_EQ(sound.VoiceId(), -1);
  EXPECT_NE(sound.QueueId(), -1);
  EXPECT_EQ(sound.QueuedChunks(), 0);  // the new queue holds nothing of the old
}

TEST_F(EngineVideoSoundTest, ResumeGoesOnWithWhatWasQueuedBeforeThePause) {
  EngineVideoSound sound;
  const std::vector<uint8_t> chunk(kVideoSoundChunkBytes, 0x20);
  for (int i = 0; i < 16; ++i) sound.QueueChunk(chunk.data(), int32_t(chunk.size()), false, 0.5);
  ASSERT_NE(sound.VoiceId(), -1);
  sound.Pause();
  const int32_t waiting = sound.QueuedChunks();
  EXPECT_GT(waiting, 0) << "a pause keeps the queued sound";
  // Nothing new is queued: the resumed voice plays what was waiting.
  sound.Resume(0.5);
  ASSERT_NE(sound.VoiceId(), -1);
  EXPECT_TRUE(Audio_SoundIsPlaying(sound.VoiceId()));
  EXPECT_LE(sound.QueuedChunks(), waiting);
  EXPECT_GT(sound.QueuedChunks(), 0);
}

TEST_F(EngineVideoSoundTest, APlayingVideosSoundReachesThePlayQueue) {
  videotest::Clips clips;
  const std::string path = clips.WithSound();
  ASSERT_FALSE(path.empty());
  VideoStreamer_bookworm streamer(path, false, 1.0);
  ASSERT_NE(streamer.NextFrame(), nullptr);
  auto& sound = static_cast<EngineVideoSound&>(streamer.Sound());
  ASSERT_NE(sound.QueueId(), -1);
  EXPECT_GT(sound.QueuedChunks(), 0);
  ASSERT_NE(sound.VoiceId(), -1);
  EXPECT_TRUE(Audio_SoundIsPlaying(sound.VoiceId()));
  streamer.Pause();
  EXPECT_TRUE(Audio_SoundIsPaused(sound.VoiceId()));
}

}  // namespace
