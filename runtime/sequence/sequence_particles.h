// Particle tracks: while a key is active its particle system runs, made from
// the key's particle-system asset, placed by the track's world transform and
// stepped once per update (the systems neither step nor draw by themselves);
// a new key gets a new system. Drawn with the sequence; all go with the
// instance (or when it starts afresh).
#pragma once

#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;

void SequenceEval_ParticleTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node, const float* world,
                                float head, CSequenceBaseTrack* track);
// Destroys every particle system the instance runs.
void SequenceParticles_DestroyAll(CSequenceInstance* inst);
// Draws a particle track's system (under the track's transform) tinted by the
// colour and alpha of its node.
void SequenceParticles_Draw(const TrackEvalNode* node, uint32_t colour, float alpha);
