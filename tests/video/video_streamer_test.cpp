#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "support/capture_console.h"
#include "runtime/video/video_streamer_bookworm.h"
#include "video/video_clip.h"

namespace {

using videotest::kFrameMicros;
using videotest::Yuv;

int64_t g_now = 0;
int g_ends = 0;

int64_t FakeClock() { return g_now; }
void CountEnd() { ++g_ends; }

// Takes every chunk as if the mixer played it at once.
struct Recorder : VideoSoundOutput {
  std::string bytes;
  int starts = 0, pausedChunks = 0, restarts = 0;
  bool playing = false;
  double gain = -1.0;
  int32_t QueuedChunks() override { return 0; }
  void QueueChunk(const uint8_t* data, int32_t length, bool paused, double g) override {
    bytes.append(reinterpret_cast<const char*>(data), size_t(length));
    if (paused) {
      ++pausedChunks;
    } else if (!playing) {
      playing = true;
      ++starts;
      gain = g;
    }
  }
  void SetGain(double g) override { gain = g; }
  void Pause() override { playing = false; }
  void Resume(double g) override {
    playing = true;
    ++starts;
    gain = g;
  }
  void Restart() override {
    playing = false;
    ++restarts;
  }
};

class VideoStreamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000000;
    g_ends = 0;
    path = clips.WithSound();
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the test clip";
  }

  std::unique_ptr<VideoStreamer_bookworm> Open(bool looping = false, double volume = 1.0) {
    auto recorder = std::make_unique<Recorder>();
    sound = recorder.get();
    auto streamer = std::make_unique<VideoStreamer_bookworm>(path, looping, volume, std::move(recorder));
    streamer->SetClock(&FakeClock);
    streamer->SetEndHook(&CountEnd);
    return streamer;
  }

  static void ExpectColour(const AVFrame* frame, const Yuv& want) {
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->format, AV_PIX_FMT_NV12);
    ASSERT_EQ(frame->width, videotest::kWidth);
    const int x = frame->width / 2, y = frame->height / 2;
    const int luma = frame->data[0][y * frame->linesize[0] + x];
    const uint8_t* uv = frame->data[1] + (y / 2) * frame->linesize[1] + (x / 2) * 2;
    EXPECT_NEAR(luma, want.y, 8);
    EXPECT_NEAR(uv[0], want.u, 8);
    EXPECT_NEAR(uv[1], want.v, 8);
  }

  // Draws at each frame's due time until the video ends; the frames shown.
  int PlayToEnd(VideoStreamer_bookworm& s, int limit = 40) {
    int shown = 0;
    for (int i = 0; i < limit && !s.IsFinished(); ++i) {
      if (s.NextFrame() != nullptr) ++shown;
      g_now += kFrameMicros;
    }
    return shown;
  }

  videotest::Clips clips;
  std::string path;
  Recorder* sound = nullptr;
  CaptureConsole console;
};

TEST_F(VideoStreamerTest, OpensWithPictureSizeAndDuration) {
  auto s = Open();
  EXPECT_EQ(s->GetWidth(), videotest::kWidth);
  EXPECT_EQ(s->GetHeight(), videotest::kHeight);
  EXPECT_NEAR(s->GetDuration(), 1.0, 0.05);
  EXPECT_LT(s->GetPosition(), 0.0);  // nothing decoded yet
  EXPECT_FALSE(s->IsFinished());
}

TEST_F(VideoStreamerTest, FramesAreDeliveredInNv12WithTheClipsColours) {
  struct Case {
    double seek;  // -1: no seek, the first frame
    Yuv colour;
    double position;
  };
  const Case cases[] = {{-1, videotest::kRed, 0.0}, {0.7, videotest::kBlue, 0.7}, {0.2, videotest::kRed, 0.2},
                        {0.0, videotest::kRed, 0.0}, {0.9, videotest::kBlue, 0.9}};
  auto s = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seek);
    if (c.seek >= 0) s->SeekTo(c.seek);
    ExpectColour(s->NextFrame(), c.colour);
    EXPECT_NEAR(s->GetPosition(), c.position, 0.06);
  }
}

TEST_F(VideoStreamerTest, FramesArePacedByTheClockAndLateOnesSkipped) {
  auto s = Open();
  ASSERT_NE(s->NextFrame(), nullptr);
  EXPECT_EQ(s->NextFrame(), nullptr);  // the same moment: nothing new
  g_now += kFrameMicros / 2;
  EXPECT_EQ(s->NextFrame(), nullptr);
  g_now += kFrameMicros / 2;
  ASSERT_NE(s->NextFrame(), nullptr);
  EXPECT_NEAR(s->GetPosition(), 0.1, 0.01);
  // Two and a half frame durations after the next one was due: three decoded,
  // the last shown.
  g_now += kFrameMicros + kFrameMicros * 5 / 2;
  ASSERT_NE(s->NextFrame(), nullptr);
  EXPECT_NEAR(s->GetPosition(), 0.4, 0.01);
  EXPECT_NE(console.text.find("Skipped 2 video frames"), std::string::npos) << console.text;
}

TEST_F(VideoStreamerTest, AVideoEndsOnceUnlessItLoops) {
  auto once = Open(false);
  EXPECT_EQ(PlayToEnd(*once), 10);
  EXPECT_TRUE(once->IsFinished());
  EXPECT_EQ(g_ends, 1);
  g_now += kFrameMicros;
  EXPECT_EQ(once->NextFrame(), nullptr);
  EXPECT_EQ(g_ends, 1);
  // A seek after the end plays again.
  once->SeekTo(0.6);
  EXPECT_FALSE(once->IsFinished());
  ExpectColour(once->NextFrame(), videotest::kBlue);

  g_ends = 0;
  auto looping = Open(true);
  EXPECT_EQ(PlayToEnd(*looping, 10), 10);
  ASSERT_FALSE(looping->IsFinished());
  ExpectColour(looping->NextFrame(), videotest::kRed);  // round again
  EXPECT_NEAR(looping->GetPosition(), 0.0, 0.01);
  EXPECT_FALSE(looping->IsFinished());
  EXPECT_EQ(g_ends, 0);
}

TEST_F(VideoStreamerTest, TheSoundReachesTheOutputResampledToStereo44100) {
  auto s = Open(false, 0.5);
  PlayToEnd(*s);
  ASSERT_TRUE(s->IsFinished());
  // One second of 44100 Hz stereo 16-bit, less what the decoder holds at the end.
  const double seconds = double(sound->bytes.size()) / (44100.0 * 4);
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 1.05);
  EXPECT_EQ(sound->starts, 1);
  EXPECT_DOUBLE_EQ(sound->gain, 0.5);
  // The tone is there on both channels: count rising zero crossings of the left one.
  std::vector<int16_t> samples(sound->bytes.size() / 2);
  std::memcpy(samples.data(), sound->bytes.data(), samples.size() * 2);
  int crossings = 0, peak = 0;
  for (size_t i = 2; i + 1 < samples.size(); i += 2) {
    if (samples[i - 2] < 0 && samples[i] >= 0) ++crossings;
    peak = std::max(peak, std::abs(int(samples[i + 1])));
  }
  EXPECT_NEAR(crossings / seconds, 440.0, 10.0);
  EXPECT_GT(peak, 1000);
}

TEST_F(VideoStreamerTest, PauseHoldsThePictureAndTheVoice) {
  auto s = Open();
  ASSERT_NE(s->NextFrame(), nullptr);
  const double before = s->GetPosition();
  s->Pause();
  EXPECT_TRUE(s->IsPaused());
  EXPECT_FALSE(sound->playing);
  for (int i = 0; i < 5; ++i) {
    g_now += kFrameMicros;
    EXPECT_EQ(s->NextFrame(), nullptr);
  }
  EXPECT_DOUBLE_EQ(s->GetPosition(), before);
  // A seek while paused queues sound but starts no voice.
  const int startsBefore = sound->starts;
  s->SeekTo(0.3);
  EXPECT_GT(sound->pausedChunks, 0);
  EXPECT_EQ(sound->starts, startsBefore);
  s->Resume();
  EXPECT_FALSE(s->IsPaused());
  EXPECT_TRUE(sound->playing);
  ExpectColour(s->NextFrame(), videotest::kRed);  // shown at once: the timer restarted
  EXPECT_NEAR(s->GetPosition(), 0.3, 0.06);
}

// Seconds far past the clip (a script can name any) become stream times
// without overflowing; the clip plays on from a seek back to its start.
TEST_F(VideoStreamerTest, ASeekFarPastTheEndIsTakenWithoutOverflow) {
  auto s = Open();
  for (const double seconds : {9.2e15, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(seconds);
    s->SeekTo(seconds);
    s->SeekTo(0.0);
    ExpectColour(s->NextFrame(), videotest::kRed);
  }
}

TEST_F(VideoStreamerTest, ASeekDropsTheSoundBeforeTheTarget) {
  auto s = Open();
  s->SeekTo(0.5);
  EXPECT_GE(sound->restarts, 1);
  PlayToEnd(*s);
  // Only the second half second is heard.
  const double seconds = double(sound->bytes.size()) / (44100.0 * 4);
  EXPECT_NEAR(seconds, 0.5, 0.06);
}

TEST_F(VideoStreamerTest, FilesThatCannotPlayGiveAClearError) {
  const std::string clip = videotest::ReadAll(path);
  struct Case {
    std::string name;
    std::string file;
    std::string message;  // the start of the error text
  };
  const std::string missing = clips.Dir() + "/nothing-here.mov";
  const std::string silent = clips.PictureOnly();
  ASSERT_FALSE(silent.empty());
  const Case cases[] = {
      {"missing", missing, "Cannot open " + missing},
      {"noise", clips.Write("noise.mov", std::string(3000, '\x5a')), "Cannot open "},
      {"empty", clips.Write("empty.mov", ""), "Cannot open "},
      {"cut short", clips.Write("cut.mov", clip.substr(0, clip.size() / 3)), "Cannot open "},
      {"no sound", silent, "Could not find audio stream in " + silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      VideoStreamer_bookworm s(c.file, false, 1.0, std::make_unique<Recorder>());
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

TEST_F(VideoStreamerTest, DamagedPacketsArePlayedThroughWithoutACrash) {
  std::string clip = videotest::ReadAll(path);
  // The packets sit between the header and the index at the end.
  for (size_t i = clip.size() / 4; i < clip.size() / 2; i += 7) clip[i] = char(clip[i] ^ 0xA5);
  path = clips.Write("damaged.mov", clip);
  auto s = Open();
  PlayToEnd(*s, 60);
  EXPECT_TRUE(s->IsFinished()) << console.text;
  s->SeekTo(0.4);
  PlayToEnd(*s, 60);
  EXPECT_TRUE(s->IsFinished());
}

// A stream whose picture changes size where its second part starts, to a
// smaller or a larger one: every frame comes out at the first frame's size,
// the second part's blue scaled to it.
TEST_F(VideoStreamerTest, APictureThatChangesSizeKeepsTheFirstFramesSize) {
  const struct {
    int w1, h1, w2, h2;
  } cases[] = {{64, 48, 32, 24}, {32, 24, 64, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w1) + "x" + std::to_string(c.h1) + " then " + std::to_string(c.w2) + "x" +
                 std::to_string(c.h2));
    path = clips.ChangingSize(c.w1, c.h1, c.w2, c.h2);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the test clip";
    auto s = Open();
    int shown = 0, red = 0, blue = 0;
    for (int i = 0; i < 40 && !s->IsFinished(); ++i) {
      const AVFrame* frame = s->NextFrame();
      g_now += kFrameMicros;
      if (frame == nullptr) continue;
      ++shown;
      ASSERT_EQ(frame->format, AV_PIX_FMT_NV12);
      ASSERT_EQ(frame->width, c.w1);
      ASSERT_EQ(frame->height, c.h1);
      const int luma = frame->data[0][(frame->height / 2) * frame->linesize[0] + frame->width / 2];
      if (std::abs(luma - videotest::kRed.y) <= 8) ++red;
      if (std::abs(luma - videotest::kBlue.y) <= 8) ++blue;
    }
    EXPECT_GE(red, 3);
    EXPECT_GE(blue, 3);
    EXPECT_EQ(red + blue, shown);
  }
}

// A frame shows for 1000000 / (num / den) microseconds. A rate that cannot pace
// frames (a zero denominator, none, or more than 1000 frames a second, at which
// every draw would decode the file through) plays at 25 frames a second; a
// slow one is taken as it is.
TEST(VideoFrameDuration, FromTheStreamsRateOrTwentyFivePerSecond) {
  const struct {
    int32_t num, den;
    int64_t micros;
  } cases[] = {
      {25, 1, 40000},   {30000, 1001, 33366}, {1000, 1, 1000},  {10, 1, 100000},
      {1, 0, 40000},    {0, 0, 40000},        {0, 1, 40000},    {-25, 1, 40000},
      {25, -1, 40000},  {1001, 1, 40000},     {90000, 1, 40000}, {1, 2000000000, 2000000000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VideoStreamer_bookworm::FrameDurationFor(c.num, c.den), c.micros) << c.num << "/" << c.den;
  }
}

}  // namespace
