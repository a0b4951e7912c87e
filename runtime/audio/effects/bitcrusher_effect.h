// Drives, holds and quantises samples, then mixes the result with the dry signal.
#pragma once

#include "runtime/audio/effects/audio_effect.h"

class BitcrusherEffect : public AudioEffect {
 public:
  // values: bypass, gain, factor, resolution, mix.
  BitcrusherEffect(const double* values, const AudioDeviceProperties* device);

  void OnDeviceChanged(const AudioDeviceProperties*) override {}
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

 private:
  SmoothedValue m_gain;
  int32_t m_factor = 1;
  int32_t m_resolution = 16;
  ParameterRamp m_mix;
  double m_held[MaxEffectChannels] = {};
  int32_t m_counter = 0;
};
