// The evaluation walk: once per update of an instance, every track that is not
// a parameter kind and not disabled gets (or keeps) a node; a node whose head
// moved (or whose parent was re-evaluated) samples its parameter sub-tracks and
// recomposes its transform; then each kind applies its result (graphic tracks
// pick their sprite, sequence tracks play their nested sequence at its local
// time), and the walk goes down into sub-tracks with the composed matrix.
#pragma once

#include <vector>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;

void SequenceEval_UpdateTracks(CSequence* seq, CSequenceInstance* inst, std::vector<TrackEvalNode*>& nodes,
                               TrackEvalNode* parentNode, const std::vector<CSequenceBaseTrack*>& tracks, float head,
                               float previousHead, float direction, const float* world, bool forced);

// A graphic track before composition: the active key's sprite (and its origin)
// into the node, and the messages of the sprite's own sequence queued with the
// frame rate measured over the last second as their game speed.
void SequenceEval_GraphicTrack(TrackEvalNode* node, const CSequenceInstance* inst, CSequenceBaseTrack* track,
                               const CSequence* seq, double measuredFps, float direction, float previousHead,
                               float head);
// A sequence track, before (phase 0: the nested sequence's origin) and after
// composition (phase 1: the nested sequence played at its local time).
void SequenceEval_SequenceTrack(int phase, CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node,
                                CSequenceBaseTrack* track, float head, float previousHead, float direction,
                                bool evaluated);
// A text track before composition: the key's origin and the effect switches.
void SequenceEval_TextTrack(TrackEvalNode* node, CSequenceBaseTrack* track, float head, float length);
