// The list members scripts write: the tracks of a sequence or a track, the
// keyframes of a track's store and of a sequence's message and moment stores,
// the key objects of a keyframe, the channels of a curve and the points of a
// channel. Placed objects belong to their container;
// objects taken out go back to their structs. An object may sit in one place
// only: one that already belongs elsewhere is refused (a track moves instead),
// as is one of another kind of track than the store's. A sequence that loses an
// object restarts the instances that play it (they hold no stale pointers).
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
void SequenceScript_SetChannels(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// The channels of a curve and the points of a channel.
void SequenceScript_SetCurveChannels(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void SequenceScript_SetChannelPoints(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
