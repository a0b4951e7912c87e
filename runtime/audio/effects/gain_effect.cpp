/*
 * Multiplies every sample of a block by one gain, or leaves the block untouched while bypassed.
 */
#include "runtime/audio/effects/gain_effect.h"

#include <cfloat>
#include <cmath>

GainEffect::GainEffect(const double* values, const AudioDeviceProperties*) {
  SetBypass(values[0]);
  SetGain(values[1]);
}

// Negative values and NaN become 0, because fmax returns its other argument for NaN; infinity
// becomes DBL_MAX.
void GainEffect::SetGain(double value) { m_gain = std::fmin(std::fmax(value, 0.0), DBL_MAX); }

void GainEffect::SetParameter(int index, double value) {
  if (index == 0) SetBypass(value);
  if (index == 1) SetGain(value);
}

void GainEffect::Process(float* samples, int channels, int frames) {
  if (IsBypassed() || channels <= 0 || frames <= 0) return;
  const double gain = m_gain;
  const long count = long(channels) * frames;
  for (long i = 0; i < count; ++i) samples[i] = float(double(samples[i]) * gain);
}
