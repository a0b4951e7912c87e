// Resampling reads of the mixer: a source's current buffer (and its queue
// successors) read at a pitch-dependent rate with linear interpolation on a
// fixed-point position with a 14-bit fraction. The source itself is not moved.
#pragma once

#include <cstdint>

struct ALbuffer;
struct ALsource;
class ALCdevice_struct;

constexpr int32_t kMixerFractionBits = 14;
constexpr int32_t kMixerFractionOne = 1 << kMixerFractionBits;

using MixerResampleFunction = int32_t (*)(float* destination, int32_t frames, const ALbuffer* buffer,
                                          const ALsource* source, const ALCdevice_struct* device);

int32_t Mixer_ResampleMono8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMono16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMonoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);

// The function for a buffer's channel count (0..2) and bytes per sample (0..4), or null.
MixerResampleFunction Mixer_FindResampler(int32_t channels, int32_t bytesPerSample);

// Position step per output frame in 1/16384 frames:
// integer(pitch factor x pitch x buffer frequency / device frequency x 16384).
int32_t Mixer_ComputeStep(float pitchFactor, float pitch, int32_t bufferFrequency, uint32_t deviceFrequency);
