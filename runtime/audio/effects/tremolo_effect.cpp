/*
 * Swings the level of each channel with its own oscillator, blended in by a smoothed intensity.
 * Settings go to all oscillators alike, except the offset, which only odd channels get.
 */
#include "runtime/audio/effects/tremolo_effect.h"

#include <algorithm>
#include <cmath>

namespace {
// NaN comes out as low, since fmax returns its other argument.
double Clamp(double v, double low, double high) { return std::fmin(std::fmax(v, low), high); }
}  // namespace

TremoloEffect::TremoloEffect(const double* values, const AudioDeviceProperties* device) {
  for (AudioLFO& lfo : m_lfos) lfo.Init();
  OnDeviceChanged(device);
  SetBypass(values[0]);
  SetRate(values[1]);
  SetOffset(values[3]);
  SetShape(values[4]);
  m_intensity = SmoothedValue(Clamp(values[2], 0.0, 1.0));
}

void TremoloEffect::OnDeviceChanged(const AudioDeviceProperties* properties) {
  for (AudioLFO& lfo : m_lfos) lfo.SetSampleRate(properties->sampleRate);
  // Every oscillator takes the phase of the first, so the channels stay in step after a device
  // change.
  double phase = m_lfos[0].GetPhase();
  for (AudioLFO& lfo : m_lfos) lfo.SetPhase(phase, true);
}

void TremoloEffect::SetRate(double value) {
  for (AudioLFO& lfo : m_lfos) lfo.SetRate(Clamp(value, 0.0, 20.0));
}
void TremoloEffect::SetOffset(double value) {
  for (int c = 1; c < MaxEffectChannels; c += 2) m_lfos[c].SetOffset(Clamp(value, 0.0, 1.0));
}
void TremoloEffect::SetShape(double value) {
  // Converting NaN or an out-of-range double to an integer is undefined, so both are dealt with
  // before the cast.
  int32_t shape = std::isnan(value) ? 0 : int32_t(Clamp(value, -8.0, 8.0));  // each oscillator clamps to 0..4
  for (AudioLFO& lfo : m_lfos) lfo.SetShape(shape);
}

void TremoloEffect::SetParameter(int index, double value) {
  switch (index) {
    case 0: SetBypass(value); break;
    case 1: SetRate(value); break;
    case 2: m_intensity.target = Clamp(value, 0.0, 1.0); break;
    case 3: SetOffset(value); break;
    case 4: SetShape(value); break;
    default: break;
  }
}

void TremoloEffect::Process(float* samples, int channels, int frames) {
  const int used = std::min(channels, MaxEffectChannels);
  for (int f = 0; f < frames; ++f) {
    const double i = m_intensity.Next();
    float* frame = samples + long(f) * (channels > 0 ? channels : 0);
    for (int c = 0; c < used; ++c) {
      // The oscillators tick even while bypassed, so the sweep is not held up.
      double v = m_lfos[c].Tick();
      if (IsBypassed()) continue;
      double s = frame[c];
      // With i = 0.5 and v = 0.2 the sample is scaled by 0.5 + 0.1 = 0.6; with i = 0 it is
      // unchanged.
      frame[c] = float(double(float(s * (1.0 - i))) + v * s * i);
    }
  }
}
