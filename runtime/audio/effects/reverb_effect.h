// The reverberator, a Schroeder-Moorer network: per channel eight damped
// comb filters in parallel, then four all-pass filters in series, with the left
// and right tunings alternating over the channels. All in single precision, with
// denormals flushed; the tails keep decaying while the effect is bypassed.
#pragma once

#include "runtime/audio/effects/audio_effect.h"

struct ReverbComb {
  float* buffer = nullptr;
  int32_t size = 0;
  int32_t index = 0;
  float damp1 = 0.0f;
  float damp2 = 0.0f;
  float feedback = 0.0f;
  float filterStore = 0.0f;
};

struct ReverbAllpass {
  float* buffer = nullptr;
  int32_t size = 0;
  int32_t index = 0;
  float feedback = 0.0f;
};

class Reverb1Effect : public AudioEffect {
 public:
  static constexpr int kCombs = 8, kAllpasses = 4;

  // values: bypass, size, damp, mix.
  Reverb1Effect(const double* values, const AudioDeviceProperties* device);
  ~Reverb1Effect() override;

  void OnDeviceChanged(const AudioDeviceProperties* properties) override;
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

  const ReverbComb& GetComb(int channel, int i) const { return m_combs[channel][i]; }
  const ReverbAllpass& GetAllpass(int channel, int i) const { return m_allpasses[channel][i]; }
  int32_t GetBuiltChannels() const { return m_channels; }

 private:
  void BuildChannel(int channel);
  void FreeChannel(int channel);
  void ApplyCombCoefficients(ReverbComb& comb) const;

  ReverbComb m_combs[MaxEffectChannels][kCombs];
  ReverbAllpass m_allpasses[MaxEffectChannels][kAllpasses];
  ParameterRamp m_mix;
  float m_roomSize = 0.0f;
  float m_damping = 0.0f;
  int32_t m_sampleRate = 0;
  int32_t m_channels = 0;
};
