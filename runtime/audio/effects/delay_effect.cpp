/*
 * Runs a feedback echo on interleaved samples. For each frame the three ramps step once, then each
 * channel reads its delayed sample, writes input plus feedback into its ring and mixes the output.
 * The read comes before the write because both work from the position of the last write. A device
 * change resizes the rings and stores the rate that turns seconds into frames.
 */
#include "runtime/audio/effects/delay_effect.h"

#include <algorithm>

#include "runtime/audio/host/qkal_host.h"

// ---- the ring ------------------------------------------------------------------------

DelayLine::~DelayLine() { QkAL_Free(m_positions); }

float* DelayLine::Resize(int32_t channels, int32_t frames) {
  channels = std::max(channels, 1);
  frames = std::max(frames, 1);
  // Both blocks or neither: the ring keeps its old size when either cannot be had.
  int32_t* positions = nullptr;
  // New positions are needed only when the channels outgrow the old block, and they replace it
  // only once the samples are in hand.
  if (!m_positions || m_positionCount < channels) {
    positions = static_cast<int32_t*>(QkAL_Alloc(sizeof(int32_t) * size_t(channels)));
    if (positions == nullptr) return nullptr;
  }
  float* samples = AudioBuffer::Resize(channels, frames);
  if (samples == nullptr) {
    QkAL_Free(positions);
    return nullptr;
  }
  if (positions != nullptr) {
    QkAL_Free(m_positions);
    m_positions = positions;
    m_positionCount = channels;
  }
  return samples;
}

// Blends two neighbours: a lies i frames behind the last write, b one frame further. With position
// 2, 240001 frames and d = 3.25, r1 is -1 and wraps to 240000, r2 becomes 239999, and the result
// is 0.75 a + 0.25 b.
float DelayLine::Read(int32_t channel, double seconds) const {
  const int32_t n = GetFrames();
  const double d = double(m_sampleRate) * seconds;
  const int64_t i = int64_t(d);
  const double frac = d - double(i);
  int64_t r1 = m_positions[channel] - i, r2 = m_positions[channel] - i - 1;
  while (r1 < 0) r1 += n;
  while (r2 < 0) r2 += n;
  const float a = GetSample(channel, int32_t(r1)), b = GetSample(channel, int32_t(r2));
  return float(double(a) + double(b - a) * frac);
}

void DelayLine::Write(int32_t channel, float value) {
  m_positions[channel] = (m_positions[channel] + 1) % GetFrames();
  SetSample(channel, m_positions[channel], value);
}

// ---- the effect ------------------------------------------------------------------------

DelayEffect::DelayEffect(const double* values, const AudioDeviceProperties* device)
    : m_time(float(Effect_Clamp(values[1], 0.0, 5.0))),
      m_feedback(float(Effect_Clamp(values[2], 0.0, 1.0))),
      m_mix(float(Effect_Clamp(values[3], 0.0, 1.0))) {
  SetBypass(values[0]);
  OnDeviceChanged(device);
}

// The ring is emptied: five seconds at the new rate, for the new channels.
void DelayEffect::OnDeviceChanged(const AudioDeviceProperties* properties) {
  // The extra frame (240001 at 48000 Hz) keeps a full five-second delay from wrapping onto the
  // newest sample.
  const int32_t frames = int32_t(float(properties->sampleRate) * 5.0f) + 1;
  m_line.Resize(std::max(1, properties->channels), std::max(1, frames));
  m_line.SetSampleRate(properties->sampleRate);
}

void DelayEffect::SetParameter(int index, double value) {
  switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_time.Set(float(Effect_Clamp(value, 0.0, 5.0))); break;
    case 2: m_feedback.Set(float(Effect_Clamp(value, 0.0, 1.0))); break;
    case 3: m_mix.Set(float(Effect_Clamp(value, 0.0, 1.0))); break;
    default: break;
  }
}

// Channels beyond the ring's (a device change not yet seen) pass unchanged.
void DelayEffect::Process(float* samples, int channels, int frames) {
  const int used = std::min(channels, m_line.GetChannels());
  for (int f = 0; f < frames; ++f) {
    const float t = m_time.Next(), g = m_feedback.Next(), m = m_mix.Next();
    // Bypass only removes the echo from the output; the ring is still fed, so its content is
    // current when bypass ends.
    const double wet = IsBypassed() ? 0.0 : double(m);
    float* frame = samples + long(f) * channels;
    for (int c = 0; c < used; ++c) {
      const float input = frame[c];
      const float delayed = m_line.Read(c, double(t));
      m_line.Write(c, Effect_Kept(float(double(g) * double(delayed) + double(input))));
      frame[c] = float(double(delayed) * wet + double(float(double(input) * (1.0 - wet))));
    }
  }
}
