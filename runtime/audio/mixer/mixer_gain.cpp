#include <cmath>

#include "runtime/audio/mixer/mixer_render.h"

float Mixer_StereoSourceFactor(int32_t outputChannels, int32_t sourceChannel, int32_t outputChannel) {
  return outputChannel < outputChannels && outputChannel < 2 && sourceChannel == outputChannel ? 1.0f : 0.0f;
}

void Mixer_MixToOutput(const ALCdevice_struct*, int32_t m, const float* source, int32_t channels, float* destination,
                       const float* current, const float* target, int32_t rampLength, int32_t firstFrame, int32_t count) {
  const float k = rampLength >= 1 ? 1.0f / float(rampLength) : 0.0f;
  const float* src = source + long(firstFrame) * m;
  float* dst = destination + long(firstFrame) * channels;
  // A mono source on stereo output at steady gains: both sides in one pass.
  if (m == 1 && channels == 2 && std::fabs((target[0] - current[0]) * k) <= 1.1920929e-7f &&
      std::fabs((target[1] - current[1]) * k) <= 1.1920929e-7f) {
    const float gl = current[0], gr = current[1];
    for (int32_t t = 0; t < count; ++t) {
      dst[2 * t] += gl * src[t];
      dst[2 * t + 1] += gr * src[t];
    }
    return;
  }
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < channels; ++j) {
      const float weight = m == 1 ? 1.0f : Mixer_StereoSourceFactor(channels, i, j);
      float g = current[j] * weight;
      const float dg = (weight * target[j] - g) * k;
      int32_t t = 0;
      if (std::fabs(dg) > 1.1920929e-7f) {
        const int32_t ramp = count < rampLength ? count : rampLength;
        for (; t < ramp; ++t) {
          dst[long(t) * channels + j] += g * src[long(t) * m + i];
          g += dg;
        }
        if (ramp == rampLength) g = weight * target[j];
      }
      // The caller replaces the current gains after the pass; writing them here would
      // zero a stereo source's second channel before it is mixed.
      if (g == 0.0f) continue;  // adds nothing
      for (; t < count; ++t) dst[long(t) * channels + j] += g * src[long(t) * m + i];
    }
  }
}
