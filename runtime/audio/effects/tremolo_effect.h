// Modulates the level with one table oscillator per channel; the odd channels can
// run at an offset for a stereo sway.
#pragma once

#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/effects/audio_lfo.h"

class TremoloEffect : public AudioEffect {
 public:
  // values: bypass, rate, intensity, offset, shape.
  TremoloEffect(const double* values, const AudioDeviceProperties* device);

  void OnDeviceChanged(const AudioDeviceProperties* properties) override;
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

 private:
  void SetRate(double value);
  void SetOffset(double value);
  void SetShape(double value);

  SmoothedValue m_intensity;
  AudioLFO m_lfos[MaxEffectChannels];
};
