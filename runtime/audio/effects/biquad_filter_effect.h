// The two-pole recursive filters: low-pass, high-pass, peaking band and the two
// shelves, one structure with per-kind coefficients (the audio EQ cookbook's, with
// a Q bandwidth for every kind). They also serve as the bands of the EQ effect.
#pragma once

#include "runtime/audio/effects/audio_effect.h"

class BiquadFilterEffect : public AudioEffect {
 public:
  enum Shape { kLowPass, kHighPass, kPeak, kLowShelf, kHighShelf };

  // values: bypass, frequency, q and, for the peak and shelves, a linear gain.
  BiquadFilterEffect(Shape shape, const double* values, const AudioDeviceProperties* device);

  void OnDeviceChanged(const AudioDeviceProperties* properties) override;
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

  double GetFrequency() const { return m_frequency; }
  double GetQ() const { return m_q; }
  double GetGain() const { return m_gain; }
  // b0, b1, b2, a1, a2, divided by a0.
  const double* GetCoefficients() const { return m_coefficients; }

 private:
  void SetFrequency(double value);
  void ComputeCoefficients();

  Shape m_shape;
  int32_t m_sampleRate = 0;
  double m_frequency = 0.0;
  double m_q = 1.0;
  double m_gain = 1.0;
  double m_coefficients[5] = {};
  float m_x1[MaxEffectChannels] = {};
  float m_x2[MaxEffectChannels] = {};
  float m_y1[MaxEffectChannels] = {};
  float m_y2[MaxEffectChannels] = {};
};

// The five kinds by their names.
class LPF2Effect : public BiquadFilterEffect {
 public:
  LPF2Effect(const double* v, const AudioDeviceProperties* d) : BiquadFilterEffect(kLowPass, v, d) {}
};
class HPF2Effect : public BiquadFilterEffect {
 public:
  HPF2Effect(const double* v, const AudioDeviceProperties* d) : BiquadFilterEffect(kHighPass, v, d) {}
};
class PeakEQEffect : public BiquadFilterEffect {
 public:
  PeakEQEffect(const double* v, const AudioDeviceProperties* d) : BiquadFilterEffect(kPeak, v, d) {}
};
class LoShelfEffect : public BiquadFilterEffect {
 public:
  LoShelfEffect(const double* v, const AudioDeviceProperties* d) : BiquadFilterEffect(kLowShelf, v, d) {}
};
class HiShelfEffect : public BiquadFilterEffect {
 public:
  HiShelfEffect(const double* v, const AudioDeviceProperties* d) : BiquadFilterEffect(kHighShelf, v, d) {}
};
