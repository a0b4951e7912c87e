// Audio tracks: every audio key with a sound gets an emitter of the instance's
// own; the key's voice starts when its keyframe becomes active (at the offset the
// head has reached into it, in the direction of play), follows the node's gain,
// pitch, falloff and position, and stops when another keyframe becomes active,
// when the head turns against it, or when the instance pauses or finishes.
#pragma once

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;

// At an instance's first update: an emitter for every audio key of the
// sequence's tree (nested sequences too) that has a sound, by its path.
void SequenceInstance_CreateAudioEmitters(CSequenceInstance* inst, const CSequence* seq);
void SequenceEval_AudioTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node, const float* world,
                             float head, float previousHead, float direction, CSequenceBaseTrack* track);
// Stops every voice of the instance (the emitters stay).
void SequenceAudio_Stop(CSequenceInstance* inst);
// Pauses or resumes every voice of the instance.
void SequenceAudio_Pause(CSequenceInstance* inst, bool pause);
// Stops every voice and frees every emitter.
void SequenceAudio_Free(CSequenceInstance* inst);
