#include "runtime/audio/effects/eq_effect.h"

#include <algorithm>

EQEffect::EQEffect(const double* values, const AudioDeviceProperties*) { SetBypass(values[0]); }

void EQEffect::SetBand(int slot, const std::shared_ptr<AudioEffect>& band) {
  if (slot < 0 || slot >= kBands) return;
  m_bands[slot] = band;
}

std::shared_ptr<AudioEffect> EQEffect::GetBand(int slot) const {
  return slot >= 0 && slot < kBands ? m_bands[slot].lock() : nullptr;
}

void EQEffect::SetParameter(int index, double value) {
  if (index == 0) SetBypass(value);
}

// Bypassed, the EQ gives back its input exactly while every band keeps filtering.
void EQEffect::Process(float* samples, int channels, int frames) {
  const int n = std::min(channels, MaxEffectChannels);
  if (n <= 0 || frames <= 0) return;
  float* dry = m_dry.Resize(n, frames);
  // Without room for the dry copy a bypassed EQ leaves the input as it is.
  if (dry == nullptr && IsBypassed()) return;
  if (dry != nullptr) std::copy(samples, samples + long(n) * frames, dry);
  for (const std::weak_ptr<AudioEffect>& slot : m_bands)
    if (std::shared_ptr<AudioEffect> band = slot.lock()) band->Process(samples, n, frames);
  if (!IsBypassed()) return;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < n; ++c) samples[long(f) * n + c] = m_dry.GetSample(c, f);
}
