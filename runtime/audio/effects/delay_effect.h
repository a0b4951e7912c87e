// The feedback echo: one ring of up to five seconds per channel, read at a
// fractional distance behind the write position. Time, feedback and mix glide over
// 720 frames after each change (a time change is heard as a pitch glide).
#pragma once

#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/mixer/audio_buffer.h"

// The ring: the buffer's frames per channel plus the frame each channel wrote last.
class DelayLine : public AudioBuffer {
 public:
  DelayLine() = default;
  ~DelayLine() override;

  // Both at least 1; every sample cleared; the write positions restart at 0 when
  // the channel count outgrows them.
  float* Resize(int32_t channels, int32_t frames) override;
  // The delayed sample seconds behind the last write, interpolated.
  float Read(int32_t channel, double seconds) const;
  // Advances the channel's write position and stores the value there.
  void Write(int32_t channel, float value);
  void SetSampleRate(int32_t rate) { m_sampleRate = rate; }
  int32_t GetSampleRate() const { return m_sampleRate; }
  int32_t GetWritePosition(int32_t channel) const { return m_positions[channel]; }

 private:
  int32_t* m_positions = nullptr;
  int32_t m_positionCount = 0;
  int32_t m_sampleRate = 0;
};

class DelayEffect : public AudioEffect {
 public:
  // values: bypass, time (seconds), feedback, mix.
  DelayEffect(const double* values, const AudioDeviceProperties* device);

  void OnDeviceChanged(const AudioDeviceProperties* properties) override;
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;
  const DelayLine& GetLine() const { return m_line; }

 private:
  ParameterRamp m_time;
  ParameterRamp m_feedback;
  ParameterRamp m_mix;
  DelayLine m_line;
};
