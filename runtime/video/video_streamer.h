// One open video file with its sound. The streamer exists once per FFmpeg
// library generation, each class binding its own set of libraries: the video
// builtins try the classes in a fixed order and keep the first that opens the
// file. Construction failures throw std::runtime_error with the message for
// the console.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VideoStreamer {
 public:
  virtual ~VideoStreamer() = default;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // Uploads the frame due now, if any, into the two surfaces' textures.
  virtual void UploadFrame(double lumaSurface, double chromaSurface) = 0;
  virtual bool IsFinished() const = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void SetLooping(bool looping) = 0;
  // Seconds; -1 when unknown.
  virtual double GetDuration() const = 0;
  virtual double GetPosition() const = 0;
  virtual void SeekTo(double seconds) = 0;
  virtual bool IsPaused() const = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

// A class of streamer by name, and how to make one for a file: (path, target
// pixel format, looping, volume).
struct VideoStreamerClass {
  const char* name;
  std::unique_ptr<VideoStreamer> (*make)(const std::string& path, int32_t pixelFormat, bool looping, double volume);
};

// The classes in the order they are tried: the three generations of other
// systems (VideoStreamer_oracular, VideoStreamer_noble, VideoStreamer_focal),
// then Debian's (VideoStreamer_bookworm).
const std::vector<VideoStreamerClass>& VideoStreamer_Classes();
