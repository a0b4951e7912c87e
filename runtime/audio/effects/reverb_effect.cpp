/*
 * Adds reverberation by feeding each channel's scaled input to eight parallel combs, summing them
 * and passing the sum through four all-passes in series. Every channel owns its delay lines, whose
 * lengths follow the sample rate, so a device change builds or frees them. Size and damping are
 * kept in the effect and copied into the combs, while the mix is a ramp stepped once per frame.
 */
#include "runtime/audio/effects/reverb_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/audio/host/qkal_host.h"

namespace {

// Filter lengths at 44100 Hz; odd channels use the right column (left + 23).
constexpr int32_t kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllpassTuning[4] = {556, 441, 341, 225};
constexpr int32_t kStereoSpread = 23;

// The single-precision constants of the design, as doubles.
constexpr double kScaleRoom = 0.2800000011920929, kOffsetRoom = 0.699999988079071;
constexpr double kScaleDamp = 0.4000000059604645;

// Scales a tuning to the device rate: 1116 on an odd channel is 1139, which at 48000 Hz gives
// 1239.7, rounded to 1240. The minimum of 1 leaves index 0 valid at very low rates.
int32_t Length(int32_t tuning, int channel, int32_t rate) {
  const int32_t t = tuning + (channel % 2 ? kStereoSpread : 0);
  return std::max<int32_t>(1, int32_t(std::lround(double(t) * double(rate) / 44100.0)));
}

float* NewBuffer(int32_t size) { return static_cast<float*>(QkAL_Alloc(sizeof(float) * size_t(size))); }

// Zeros and denormals (exponent bits all zero) become 0.
float Flush(float v) {
  // The mask leaves out the sign, so -0 also becomes 0. Arithmetic on denormals is slow on many
  // processors, and a decaying tail would otherwise linger among them.
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return (bits & 0x7F800000u) == 0 ? 0.0f : v;
}

}  // namespace

Reverb1Effect::Reverb1Effect(const double* values, const AudioDeviceProperties* device)
    : m_mix(float(Effect_Clamp(values[3], 0.0, 1.0))) {
  SetBypass(values[0]);
  m_roomSize = float(Effect_Clamp(values[1], 0.0, 1.0) * kScaleRoom + kOffsetRoom);
  m_damping = float(Effect_Clamp(values[2], 0.0, 1.0) * kScaleDamp);
  // Comes last because building the channels copies the room size and damping into the combs. The
  // stored channel count is still 0 here, so each wanted channel is built once.
  OnDeviceChanged(device);
}

Reverb1Effect::~Reverb1Effect() {
  for (int c = 0; c < MaxEffectChannels; ++c) FreeChannel(c);
}

// The two damping weights add up to 1, so the low-pass in the loop does not amplify. Feedback runs
// from 0.7 to 0.98, staying below 1 so that the tail dies away.
void Reverb1Effect::ApplyCombCoefficients(ReverbComb& comb) const {
  comb.feedback = std::clamp(m_roomSize, 0.0f, 1.0f);
  comb.damp1 = std::clamp(m_damping, 0.0f, 1.0f);
  comb.damp2 = 1.0f - comb.damp1;
}

// New silent buffers for the stored rate.
void Reverb1Effect::BuildChannel(int c) {
  FreeChannel(c);
  for (int i = 0; i < kCombs; ++i) {
    ReverbComb& comb = m_combs[c][i];
    comb.size = Length(kCombTuning[i], c, m_sampleRate);
    comb.buffer = NewBuffer(comb.size);
    ApplyCombCoefficients(comb);
  }
  for (int i = 0; i < kAllpasses; ++i) {
    ReverbAllpass& pass = m_allpasses[c][i];
    pass.size = Length(kAllpassTuning[i], c, m_sampleRate);
    pass.buffer = NewBuffer(pass.size);
    pass.feedback = 0.5f;
  }
  // A channel with a line it could not get is left without any, and passes unchanged.
  bool whole = true;
  for (const ReverbComb& comb : m_combs[c]) whole = whole && comb.buffer != nullptr;
  for (const ReverbAllpass& pass : m_allpasses[c]) whole = whole && pass.buffer != nullptr;
  if (!whole) FreeChannel(c);
}

// Resetting each line to its defaults nulls the buffer, so freeing a channel again cannot release
// it twice, and Process sees that the channel has no lines.
void Reverb1Effect::FreeChannel(int c) {
  for (ReverbComb& comb : m_combs[c]) {
    QkAL_Free(comb.buffer);
    comb = ReverbComb();
  }
  for (ReverbAllpass& pass : m_allpasses[c]) {
    QkAL_Free(pass.buffer);
    pass = ReverbAllpass();
  }
}

// A new rate rebuilds every channel (silence); a channel count alone keeps the
// tails of the channels that stay.
void Reverb1Effect::OnDeviceChanged(const AudioDeviceProperties* properties) {
  // The new rate is stored before any build, since BuildChannel reads it. Going from 2 to 6
  // channels at the same rate builds only 2 to 5; going from 6 to 2 frees 2 to 5.
  const int old = m_channels;
  const int wanted = std::clamp(properties->channels, 0, MaxEffectChannels);
  const bool newRate = properties->sampleRate != m_sampleRate;
  m_sampleRate = properties->sampleRate;
  if (newRate)
    for (int c = 0; c < old; ++c) BuildChannel(c);
  for (int c = old; c < wanted; ++c) BuildChannel(c);
  for (int c = wanted; c < old; ++c) FreeChannel(c);
  m_channels = wanted;
}

void Reverb1Effect::SetParameter(int index, double value) {
  switch (index) {
    case 0: SetBypass(value); return;
    case 1: m_roomSize = float(Effect_Clamp(value, 0.0, 1.0) * kScaleRoom + kOffsetRoom); break;
    case 2: m_damping = float(Effect_Clamp(value, 0.0, 1.0) * kScaleDamp); break;
    case 3: m_mix.Set(float(Effect_Clamp(value, 0.0, 1.0))); return;
    default: return;
  }
  // Only size and damping get here. The combs hold copies of the coefficients, so a change must be
  // pushed to each built channel; the lines and their tails stay.
  for (int c = 0; c < m_channels; ++c)
    for (ReverbComb& comb : m_combs[c]) ApplyCombCoefficients(comb);
}

// Channels past the built ones (a device change not yet seen) pass unchanged.
void Reverb1Effect::Process(float* samples, int channels, int frames) {
  const int used = std::min(channels, int(m_channels));
  for (int f = 0; f < frames; ++f) {
    const float mix = m_mix.Next();
    const float wet = IsBypassed() ? 0.0f : mix;
    float* frame = samples + long(f) * channels;
    for (int c = 0; c < used; ++c) {
      // Testing one comb is enough, because BuildChannel leaves a channel with all its lines or
      // none.
      if (m_combs[c][0].buffer == nullptr) continue;
      const float in = frame[c] * 0.015f;
      float sum = 0.0f;
      for (ReverbComb& comb : m_combs[c]) {
        // The slot holds the value from size frames ago, so it must be read before the new one
        // overwrites it.
        const float out = Flush(comb.buffer[comb.index]);
        comb.filterStore = Effect_Kept(Flush(out * comb.damp2 + comb.filterStore * comb.damp1));
        comb.buffer[comb.index] = Effect_Kept(in + comb.filterStore * comb.feedback);
        if (++comb.index >= comb.size) comb.index = 0;
        sum += out;
      }
      float x = sum;
      for (ReverbAllpass& pass : m_allpasses[c]) {
        const float bo = Flush(pass.buffer[pass.index]);
        pass.buffer[pass.index] = Effect_Kept(bo * 0.5f + x);
        x = bo - x;
        if (++pass.index >= pass.size) pass.index = 0;
      }
      frame[c] = x * wet + frame[c] * (1.0f - wet);
    }
  }
}
