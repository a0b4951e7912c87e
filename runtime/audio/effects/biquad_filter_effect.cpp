/*
 * Filters samples with one second-order recursive section per channel, shared by five response
 * shapes. A change of frequency, q, gain or sample rate ends in ComputeCoefficients, which leaves
 * five numbers normalised by a0; Process then needs no knowledge of the shape. Each channel keeps
 * its last two inputs and outputs between calls, so blocks join without a seam.
 */
#include "runtime/audio/effects/biquad_filter_effect.h"

#include <algorithm>
#include <cfloat>

namespace {
constexpr double kTwoPi = 6.2831854820251465;  // 2 pi rounded to single precision
}

BiquadFilterEffect::BiquadFilterEffect(Shape shape, const double* values, const AudioDeviceProperties* device)
    : m_shape(shape), m_sampleRate(device->sampleRate) {
  SetBypass(values[0]);
  SetFrequency(values[1]);
  m_q = Effect_Clamp(values[2], 1.0, 100.0);
  // Low-pass and high-pass never read a fourth value, so three are enough for them. The floor
  // above 0 keeps the peak's divisions by A finite.
  if (shape == kPeak || shape == kLowShelf || shape == kHighShelf) m_gain = Effect_Clamp(values[3], 0.000001, DBL_MAX);
  ComputeCoefficients();
}

void BiquadFilterEffect::SetFrequency(double value) {
  // At 48000 Hz the range is 10 to 21600; the floor is applied last and wins when the rate is very
  // low. NaN ends at the ceiling.
  m_frequency = std::fmax(std::fmin(0.45 * double(m_sampleRate), value), 10.0);
}

// The stored frequency is not clamped again against a new rate.
void BiquadFilterEffect::OnDeviceChanged(const AudioDeviceProperties* properties) {
  m_sampleRate = properties->sampleRate;
  ComputeCoefficients();
}

void BiquadFilterEffect::SetParameter(int index, double value) {
  const bool hasGain = m_shape == kPeak || m_shape == kLowShelf || m_shape == kHighShelf;
  switch (index) {
    case 0: SetBypass(value); return;
    case 1: SetFrequency(value); break;
    case 2: m_q = Effect_Clamp(value, 1.0, 100.0); break;
    case 3:
      if (!hasGain) return;
      m_gain = Effect_Clamp(value, 0.000001, DBL_MAX);
      break;
    default: return;
  }
  ComputeCoefficients();
}

void BiquadFilterEffect::ComputeCoefficients() {
  const double w0 = kTwoPi * m_frequency / double(m_sampleRate);
  const double cs = std::cos(w0), sn = std::sin(w0);
  const double alpha = sn / (2.0 * m_q);
  // A is the root of the linear gain because numerator and denominator each bring in one factor: a
  // peak gain of 4 gives A = 2, and 2 / (1/2) = 4 at the centre.
  const double A = std::sqrt(m_gain), sA = std::sqrt(A);
  double a0 = 1, b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  switch (m_shape) {
    // Example: 12000 Hz at 48000 with q 1 gives cs near 0 and alpha 0.5, so a0 is 1.5 and b0, b1,
    // b2 become 0.333, 0.667, 0.333 after the division.
    case kLowPass:
      a0 = 1 + alpha, b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case kHighPass:
      a0 = 1 + alpha, b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case kPeak:
      a0 = 1 + alpha / A, b0 = 1 + alpha * A, b1 = -2 * cs, b2 = 1 - alpha * A, a1 = -2 * cs, a2 = 1 - alpha / A;
      break;
    case kLowShelf:
      a0 = (A + 1) + (A - 1) * cs + 2 * sA * alpha;
      b0 = A * ((A + 1) - (A - 1) * cs + 2 * sA * alpha);
      b1 = 2 * A * ((A - 1) - (A + 1) * cs);
      b2 = A * ((A + 1) - (A - 1) * cs - 2 * sA * alpha);
      a1 = -2 * ((A - 1) + (A + 1) * cs);
      a2 = (A + 1) + (A - 1) * cs - 2 * sA * alpha;
      break;
    case kHighShelf:
      a0 = (A + 1) - (A - 1) * cs + 2 * sA * alpha;
      b0 = A * ((A + 1) + (A - 1) * cs + 2 * sA * alpha);
      b1 = -2 * A * ((A - 1) + (A + 1) * cs);
      b2 = A * ((A + 1) + (A - 1) * cs - 2 * sA * alpha);
      a1 = 2 * ((A - 1) - (A + 1) * cs);
      a2 = (A + 1) - (A - 1) * cs - 2 * sA * alpha;
      break;
  }
  const double c[5] = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
  std::copy(c, c + 5, m_coefficients);
}

// The memory follows the input while bypassed, so turning bypass off resumes
// without a transient.
void BiquadFilterEffect::Process(float* samples, int channels, int frames) {
  if (channels <= 0) return;
  // Channels past the eighth have no memory and pass through unchanged.
  const int used = std::min(channels, MaxEffectChannels);
  const double b0 = m_coefficients[0], b1 = m_coefficients[1], b2 = m_coefficients[2];
  const double a1 = m_coefficients[3], a2 = m_coefficients[4];
  const bool bypassed = IsBypassed();
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + long(f) * channels;
    for (int c = 0; c < used; ++c) {
      const double x = frame[c];
      const float y = float(((b0 * x + b1 * m_x1[c]) + b2 * m_x2[c]) - a1 * m_y1[c] - a2 * m_y2[c]);
      // The older slot is filled first, or the previous sample would be lost.
      m_x2[c] = m_x1[c];
      m_x1[c] = Effect_Kept(float(x));
      m_y2[c] = m_y1[c];
      m_y1[c] = Effect_Kept(y);
      if (!bypassed) frame[c] = y;
    }
  }
}
