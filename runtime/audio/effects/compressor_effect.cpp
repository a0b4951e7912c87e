/*
 * Turns down loud passages with one gain shared by the channels it handles, so their balance is
 * kept. Each frame takes the peak after input gain, measures how many dB it lies over the
 * threshold, smooths that through EnvelopeFollower and turns the result into a gain by the ratio.
 * SetParameter only stores the times; Process hands them to the follower, so its coefficients
 * change on the mixing side.
 */
#include "runtime/audio/effects/compressor_effect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// The share of the distance left after one frame: 48000 Hz and 0.05 s give exp(-1/2400), so about
// 37% remains after 2400 frames.
double Coefficient(int32_t rate, double seconds) { return std::exp(-1.0 / (double(rate) * seconds)); }
double ClampGain(double v) { return Effect_Clamp(v, 0.0, DBL_MAX); }
}  // namespace

void EnvelopeFollower::Init(int32_t sampleRate, double attack, double release) {
  m_attackRate = m_releaseRate = sampleRate;
  m_attack = attack;
  m_release = release;
  m_attackCoefficient = Coefficient(sampleRate, attack);
  m_releaseCoefficient = Coefficient(sampleRate, release);
}

void EnvelopeFollower::SetAttack(double seconds) {
  // Process calls this once per frame, so an unchanged time skips the exponential.
  if (seconds == m_attack) return;
  m_attackCoefficient = Coefficient(m_attackRate, seconds);
  m_attack = seconds;
}

void EnvelopeFollower::SetRelease(double seconds) {
  if (seconds == m_release) return;
  m_releaseCoefficient = Coefficient(m_releaseRate, seconds);
  m_release = seconds;
}

double EnvelopeFollower::Process(double x, double previous) const {
  const double c = x > previous ? m_attackCoefficient : m_releaseCoefficient;
  return x + (previous - x) * c;
}

CompressorEffect::CompressorEffect(const double* values, const AudioDeviceProperties* device)
    : m_inputGain(ClampGain(values[1])), m_outputGain(ClampGain(values[6])) {
  m_follower.Init(device->sampleRate, 0.05, 0.25);
  SetBypass(values[0]);
  // Goes through SetParameter for its limits; the gains are set directly above so that their
  // smoothers start at the value instead of gliding to it.
  for (int i = 2; i <= 5; ++i) SetParameter(i, values[i]);
}

void CompressorEffect::SetParameter(int index, double value) {
  switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_inputGain.target = ClampGain(value); break;
    case 2: m_threshold.store(Effect_Clamp(value, 0.001, 1.0)); break;
    case 3: m_ratio.store(Effect_Clamp(value, 1.0, DBL_MAX)); break;
    case 4: m_attack.store(Effect_Clamp(value, 0.001, 0.1)); break;
    case 5: m_release.store(Effect_Clamp(value, 0.01, 1.0)); break;
    case 6: m_outputGain.target = ClampGain(value); break;
    default: break;
  }
}

// The envelope and the input smoother keep running while bypassed; the output
// smoother waits.
void CompressorEffect::Process(float* samples, int channels, int frames) {
  const int n = std::min(channels, MaxEffectChannels);
  double s[MaxEffectChannels];
  for (int f = 0; f < frames; ++f) {
    const double gi = m_inputGain.Next();
    float* frame = samples + long(f) * (channels > 0 ? channels : 0);
    double peak = 0.0;
    for (int c = 0; c < n; ++c) {
      s[c] = double(frame[c]) * gi;
      // A sample that is no number or infinite says nothing of the level.
      if (std::isfinite(s[c])) peak = std::max(peak, std::fabs(s[c]));
    }
    double over = 20.0 * std::log10(peak) - 20.0 * std::log10(m_threshold.load());
    if (!(over > 0.0)) over = 0.0;  // silence (-inf dB) and NaN give 0
    m_follower.SetAttack(m_attack.load());
    m_follower.SetRelease(m_release.load());
    m_envelope = Effect_Kept(m_follower.Process(over, m_envelope));
    if (IsBypassed()) continue;
    // Threshold 0.1 and a steady peak of 1.0 give 20 dB over; ratio 4 leaves 5, so the change is
    // -15 dB, a factor of about 0.178.
    const double reduction = std::pow(10.0, (m_envelope / m_ratio.load() - m_envelope) / 20.0);
    const double go = m_outputGain.Next();
    for (int c = 0; c < n; ++c) frame[c] = float(s[c] * reduction * go);
  }
}
