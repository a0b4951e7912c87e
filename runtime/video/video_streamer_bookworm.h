// The streamer over Debian 12's FFmpeg generation (libavcodec 59), the one
// whose structures this build knows. Decoding is pulled by the caller: nothing
// is read until NextFrame (a draw) or SeekTo. Frames come out in NV12
// (full-size luma plane, half-size interleaved chroma plane), paced by the wall
// clock; the sound is resampled to 44100 Hz stereo 16-bit and handed to a
// VideoSoundOutput as it is read.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "runtime/video/video_sound_output.h"
#include "runtime/video/video_streamer.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

class VideoStreamer_bookworm : public VideoStreamer {
 public:
  using Clock = int64_t (*)();  // microseconds, monotonic
  using EndHook = void (*)();   // told once each time the video finishes

  // Frames are delivered in NV12 whatever pixel format is asked for.
  VideoStreamer_bookworm(const std::string& path, bool looping, double volume,
                         std::unique_ptr<VideoSoundOutput> sound = nullptr);
  ~VideoStreamer_bookworm() override;
  VideoStreamer_bookworm(const VideoStreamer_bookworm&) = delete;
  VideoStreamer_bookworm& operator=(const VideoStreamer_bookworm&) = delete;

  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void UploadFrame(double lumaSurface, double chromaSurface) override;
  bool IsFinished() const override { return m_finished; }
  void SetVolume(double volume) override;
  void SetLooping(bool looping) override { m_looping = looping; }
  double GetDuration() const override;
  double GetPosition() const override;
  void SeekTo(double seconds) override;
  bool IsPaused() const override { return m_paused; }
  void Pause() override;
  void Resume() override;
  bool IsLooping() const { return m_looping; }

  // The NV12 frame due now, or null (none due, paused, finished or an error).
  const AVFrame* NextFrame();

  // Microseconds a frame shows at a stream's frame rate num/den; 40000 (25 a
  // second) for a rate that cannot pace frames: none, a zero or negative part,
  // or more than kMostFramesPerSecond, at which a draw would decode a long run
  // of frames only to drop them.
  static int64_t FrameDurationFor(int32_t num, int32_t den);
  static bool FrameRateUsable(int32_t num, int32_t den);
  static constexpr double kMostFramesPerSecond = 1000.0;

  // For tests: the clock that paces frames and the end notice.
  void SetClock(Clock clock) { m_clock = clock; }
  void SetEndHook(EndHook hook) { m_onEnd = hook; }
  VideoSoundOutput& Sound() { return *m_sound; }

 private:
  void OpenStream(int type, int32_t* index, AVCodecContext** context);
  void Release();
  bool ReadPackets(double seek);
  void DecodeAudio(int64_t target, bool* aligned, bool* late);
  bool QueueSound(int32_t samples, double skipSeconds);
  bool SeekStream(int32_t index, double seconds);
  void Flush();
  void Finish();
  const AVFrame* Deliver();
  static int GetFormat(AVCodecContext* context, const int* offered);
  // How far past a seek target a decoded frame may start and still count as
  // the target's.
  static constexpr double kAlignSlackSeconds = 0.045;

  std::string m_path;
  AVFormatContext* m_format = nullptr;
  bool m_endOfInput = false;
  bool m_videoDrained = false;  // the end-of-stream signal went to the picture decoder
  double m_volume;
  bool m_looping;
  bool m_paused = false;
  int64_t m_nextFrameTime = -1;
  int64_t m_frameDuration = 40000;  // microseconds, from the stream's frame rate
  AVFrame* m_videoFrame = nullptr;
  SwsContext* m_converter = nullptr;
  // The input the context was made for: a frame of another size or pixel
  // format (a stream may change mid-way) gets a context of its own.
  int32_t m_converterWidth = 0, m_converterHeight = 0, m_converterFormat = -1;
  AVFrame* m_converted = nullptr;  // keeps the size of the first frame converted
  int32_t m_videoIndex = -1;
  AVStream* m_videoStream = nullptr;
  int64_t m_videoStart = 0;
  std::deque<AVPacket*> m_pending;
  AVCodecContext* m_videoDecoder = nullptr;
  bool m_finished = false;
  bool m_frameReady = false;
  int32_t m_audioIndex = -1;
  AVStream* m_audioStream = nullptr;
  int64_t m_audioStart = 0;
  AVCodecContext* m_audioDecoder = nullptr;
  AVFrame* m_audioFrame = nullptr;
  SwrContext* m_resampler = nullptr;
  int32_t m_resamplerFormat = -1;
  uint64_t m_resamplerLayout = 0;  // channel mask (native order)
  int32_t m_resamplerChannels = 0;
  int32_t m_resamplerRate = -1;
  std::unique_ptr<uint8_t[]> m_soundBlock;
  std::unique_ptr<VideoSoundOutput> m_sound;
  Clock m_clock;
  EndHook m_onEnd;
};
