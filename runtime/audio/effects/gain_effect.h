// A plain gain; also the gain stage at the end of every bus.
#pragma once

#include "runtime/audio/effects/audio_effect.h"

class GainEffect : public AudioEffect {
 public:
  GainEffect() = default;
  // values: bypass, gain.
  GainEffect(const double* values, const AudioDeviceProperties* device);

  void OnDeviceChanged(const AudioDeviceProperties*) override {}
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;
  void SetGain(double value);
  double GetGain() const { return m_gain; }

 private:
  double m_gain = 1.0;
};
