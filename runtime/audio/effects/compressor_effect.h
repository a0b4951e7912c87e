// A feed-forward peak compressor with linked channels: the loudest channel of each
// frame sets one gain reduction for all of them, through a hard-knee gain computer
// in decibels and an attack/release envelope, between an input and an output gain.
#pragma once

#include <atomic>

#include "runtime/audio/effects/audio_effect.h"

// One-pole follower with separate rising (attack) and falling (release) speeds.
class EnvelopeFollower {
 public:
  void Init(int32_t sampleRate, double attack, double release);
  // The coefficient is recomputed only when the time changes.
  void SetAttack(double seconds);
  void SetRelease(double seconds);
  double Process(double x, double previous) const;
  double GetAttackCoefficient() const { return m_attackCoefficient; }
  double GetReleaseCoefficient() const { return m_releaseCoefficient; }

 private:
  double m_attackCoefficient = 0.0;
  int32_t m_attackRate = 0;
  double m_releaseCoefficient = 0.0;
  int32_t m_releaseRate = 0;
  double m_attack = 0.0;
  double m_release = 0.0;
};

class CompressorEffect : public AudioEffect {
 public:
  // values: bypass, ingain, threshold, ratio, attack, release, outgain.
  CompressorEffect(const double* values, const AudioDeviceProperties* device);

  // The follower keeps the rate of the device the compressor was made for.
  void OnDeviceChanged(const AudioDeviceProperties*) override {}
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

  double GetEnvelope() const { return m_envelope; }
  const EnvelopeFollower& GetFollower() const { return m_follower; }

 private:
  SmoothedValue m_inputGain;
  std::atomic<double> m_threshold{1.0};
  std::atomic<double> m_ratio{1.0};
  std::atomic<double> m_attack{0.05};
  std::atomic<double> m_release{0.25};
  SmoothedValue m_outputGain;
  double m_envelope = 0.0;
  EnvelopeFollower m_follower;
};
