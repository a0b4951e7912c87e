// The multi-band EQ: a container that runs up to eight other effects (its bands,
// normally two-pole filters) one after another, and can be bypassed as a whole.
// It holds its bands weakly: a band whose last owner lets go is skipped.
#pragma once

#include <memory>

#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/mixer/audio_buffer.h"

class EQEffect : public AudioEffect {
 public:
  static constexpr int kBands = 8;

  // values: bypass.
  EQEffect(const double* values, const AudioDeviceProperties* device);

  // Slots 0..7; an empty pointer empties the slot; other slots are ignored.
  void SetBand(int slot, const std::shared_ptr<AudioEffect>& band);
  std::shared_ptr<AudioEffect> GetBand(int slot) const;
  // Each band is a registered effect of its own and hears of device changes itself.
  void OnDeviceChanged(const AudioDeviceProperties*) override {}
  void Process(float* samples, int channels, int frames) override;
  void SetParameter(int index, double value) override;

 private:
  std::weak_ptr<AudioEffect> m_bands[kBands];
  AudioBuffer m_dry;
};
