// Gain application of the mixer and the process-wide time of the last pass.
#pragma once

#include <cstdint>

class ALCdevice_struct;

// Adds gain-weighted frames of a resampled source into an interleaved destination;
// the gains ramp from current to target over the first rampLength frames.
void Mixer_MixToOutput(const ALCdevice_struct* device, int32_t sourceChannels, const float* source,
                       int32_t outputChannels, float* destination, const float* currentGains, const float* targetGains,
                       int32_t rampLength, int32_t firstFrame, int32_t frameCount);
// Weight of a stereo source's channel on an output channel: left on front-left and
// right on front-right only.
float Mixer_StereoSourceFactor(int32_t outputChannels, int32_t sourceChannel, int32_t outputChannel);

// Steady-clock nanoseconds at the end of the last render pass (0 before the first).
int64_t Mixer_GetLastMixTime();
void Mixer_SetLastMixTime(int64_t nanoseconds);
