// One open video file with its sound, decoded through the FFmpeg libraries.
// Decoding is pulled by the caller: nothing is read until NextFrame (a draw) or
// SeekTo. Frames come out in NV12 (full-size luma plane, half-size interleaved
// chroma plane), paced by the wall clock; the sound is resampled to 44100 Hz
// stereo 16-bit and handed to a VideoSoundOutput as it is read.
// Construction failures throw std::runtime_error with a message for the console.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "runtime/video/video_sound_output.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

class VideoStreamer {
 public:
  using Clock = int64_t (*)();  // microseconds, monotonic
  using EndHook = void (*)();   // told once each time the video finishes

  VideoStreamer(const std::string& path, bool looping, double volume,
                std::unique_ptr<VideoSoundOutput> sound = nullptr);
  ~VideoStreamer();
  VideoStreamer(const VideoStreamer&) = delete;
  VideoStreamer& operator=(const VideoStreamer&) = delete;

  int32_t GetWidth() const;
  int32_t GetHeight() const;
  bool IsFinished() const { return m_finished; }
  bool IsPaused() const { return m_paused; }
  bool IsLooping() const { return m_looping; }
  void SetLooping(bool looping) { m_looping = looping; }
  void SetVolume(double volume);
  void Pause();
  void Resume();
  // Seconds; -1 when unknown.
  double GetDuration() const;
  double GetPosition() const;
  void SeekTo(double seconds);

  // The NV12 frame due now, or null (none due, paused, finished or an error).
  const AVFrame* NextFrame();
  // Uploads the frame due now, if any, into the two surfaces' textures.
  void UploadFrame(int32_t lumaSurface, int32_t chromaSurface);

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
  int64_t FrameDuration() const;
  const AVFrame* Deliver();
  static int GetFormat(AVCodecContext* context, const int* offered);

  std::string m_path;
  AVFormatContext* m_format = nullptr;
  bool m_endOfInput = false;
  bool m_videoDrained = false;  // the end-of-stream signal went to the picture decoder
  double m_volume;
  bool m_looping;
  bool m_paused = false;
  int64_t m_nextFrameTime = -1;
  AVFrame* m_videoFrame = nullptr;
  SwsContext* m_converter = nullptr;
  AVFrame* m_converted = nullptr;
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
