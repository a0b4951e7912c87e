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
