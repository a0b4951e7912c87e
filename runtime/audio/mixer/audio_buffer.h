// Interleaved 32-bit float sample buffer of channels x frames, used by the mixer,
// the buses and the effects. Storage comes from the library's host allocator and
// keeps its largest size.
#pragma once

#include <cstdint>

class AudioBuffer {
 public:
  AudioBuffer() = default;
  virtual ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Both raised to at least 1; storage replaced when either capacity is too small;
  // the first channels x frames samples are cleared. Returns the storage, or null
  // when the larger storage could not be had: the buffer then keeps its old
  // storage, size and samples, and the caller writes nothing into it.
  virtual float* Resize(int32_t channels, int32_t frames);

  float* GetData() const { return m_data; }
  int32_t GetChannels() const { return m_channels; }
  int32_t GetFrames() const { return m_frames; }
  float GetSample(int32_t channel, int32_t frame) const;
  void SetSample(int32_t channel, int32_t frame, float value);

 private:
  float* m_data = nullptr;
  int32_t m_capacityChannels = 0;
  int32_t m_capacityFrames = 0;
  int32_t m_channels = 0;
  int32_t m_frames = 0;
};
