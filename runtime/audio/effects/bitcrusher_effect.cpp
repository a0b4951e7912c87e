/*
 * Lowers the sample rate and bit depth of a signal: once every m_factor frames each channel
 * latches a driven, clipped sample, which is rounded to a coarse grid and blended with the dry
 * input. Gain and mix glide to new values, while factor and resolution switch at once.
 */
#include "runtime/audio/effects/bitcrusher_effect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
double ClampGain(double v) { return std::fmin(std::fmax(v, 0.0), DBL_MAX); }
int32_t ClampInt(double v, double low, double high) { return int32_t(std::fmin(std::fmax(v, low), high)); }
float ClampMix(double v) { return float(std::fmin(std::fmax(v, 0.0), 1.0)); }
}  // namespace

BitcrusherEffect::BitcrusherEffect(const double* values, const AudioDeviceProperties*)
    : m_gain(ClampGain(values[1])),
      m_factor(ClampInt(values[2], 1, 100)),
      m_resolution(ClampInt(values[3], 2, 16)),
      m_mix(ClampMix(values[4])) {
  SetBypass(values[0]);
}

void BitcrusherEffect::SetParameter(int index, double value) {
  switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_gain.target = ClampGain(value); break;
    case 2: m_factor = ClampInt(value, 1, 100); break;
    case 3: m_resolution = ClampInt(value, 2, 16); break;
    case 4: m_mix.Set(ClampMix(value)); break;
    default: break;
  }
}

void BitcrusherEffect::Process(float* samples, int channels, int frames) {
  const int used = std::min(channels, MaxEffectChannels);
  for (int f = 0; f < frames; ++f) {
    const double g = m_gain.Next();
    const float m = m_mix.Next();
    const double q = std::ldexp(1.0, m_resolution - 1);
    float* frame = samples + long(f) * (channels > 0 ? channels : 0);
    for (int c = 0; c < used; ++c) {
      if (m_counter == 0) {
        double v = double(frame[c]) * g;
        m_held[c] = std::isnan(v) ? -1.0 : std::fmin(std::fmax(v, -1.0), 1.0);
      }
      // The latch, counter and ramps run on while bypassed; only the rounding and the output stop.
      if (IsBypassed()) continue;
      double s = m_held[c];
      // Positive values have one step fewer, as in signed integers: with resolution 2, q is 2 and
      // the levels are -1, -0.5, 0 and 1.
      double step = s > 0 ? q - 1 : q;
      double h = std::round(s * step) / step;
      m_held[c] = h;
      frame[c] = float(h * m + double(float(double(frame[c]) * (1.0 - double(m)))));
    }
    // Also pulls the count back into range after m_factor shrinks.
    m_counter = (m_counter + 1) % m_factor;
  }
}
