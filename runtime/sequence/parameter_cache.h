// What a real, colour or audio-effect track gives for channel c at a head
// position: a per-channel cache of time-sorted samples built from the track's
// keyframes (a constant key holds its value over the keyframe, a key with a
// curve contributes the curve's samples stretched over it), rebuilt when the
// keyframe store's stamp says it changed, searched by halving and interpolated
// linearly when the track interpolates.
#pragma once

#include <cstdint>

class CSequenceBaseTrack;

// Channel c at `head`; false (out untouched) for a disabled track, one without
// keyframes, or a channel without samples. Real and audio-effect tracks.
bool ParameterTrack_GetValue(CSequenceBaseTrack* track, int32_t channel, float* out, float head, float length);
// Channel c of an audio-effect track (parameter c of its bus or effect): before
// the first sample the parameter's default (with interpolation, fading from the
// default at time 0), parameter 0 (bypass) never interpolated, integer
// parameters rounded down; false as above.
bool AudioEffectTrack_GetValue(CSequenceBaseTrack* track, int32_t channel, float* out, float head, float length,
                               float defaultValue, bool integer);
// The colour at `head` as 0xAABBGGRR from the four channels (alpha, red, green, blue).
bool ColourTrack_GetValue(CSequenceBaseTrack* track, uint32_t* out, float head, float length);
// The integral of channel c from `from` to `to` (0 when to <= from); uses the
// cache as it is (false when it holds nothing for the channel).
bool ParameterTrack_IntegrateChannel(CSequenceBaseTrack* track, int32_t channel, float* out, float from, float to);
