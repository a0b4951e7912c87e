// The list members scripts write: the tracks of a sequence or a track, the
// keyframes of a track's store and of a sequence's message and moment stores,
// the key objects of a keyframe, the channels of a curve and the points of a
// channel. A track sits in one list (it moves when placed in another);
// keyframes, keys, channels and points are shared references held by every
// place that lists them, and go back to their structs when the last lets go.
// Keyframes and keys of another kind of track than the list's are refused. A
// sequence that loses an object restarts the instances that play it (they hold
// no stale pointers).
#pragma once

#include "runtime/value/qk_object.h"

void SequenceScript_SetSequenceTracks(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetTrackTracks(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// A clip mask track's "mask" and "subject".
void SequenceScript_SetMask(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetSubject(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetTrackKeyframes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetMessageKeyframes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetMomentKeyframes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// The "keyframes" member of a keyframe store itself (whole arrays only).
void SequenceScript_SetStoreKeyframes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetChannels(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// The channels of a curve and the points of a channel.
void SequenceScript_SetCurveChannels(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetChannelPoints(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
