// Instance tracks: every instance key of a playing sequence instance gets a room
// instance of the key's object when the sequence instance first updates; while
// its keyframe is active the instance is shown and placed by the track's node
// (position always; angle, scale and colour when the track or the element sets
// them), otherwise hidden. The room side creates and destroys instances through
// hooks the run area installs.
#pragma once

#include <cstdint>
#include <vector>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;
class QkObjectBase;

struct SequenceWorldHooks {
  // A new instance of the object on the layer (-1: at depth 0), owned by the
  // sequence instance's struct; its id, or -1.
  int32_t (*createInstance)(int32_t objectIndex, int32_t layerId, QkObjectBase* owner) = nullptr;
  void (*destroyInstance)(int32_t id) = nullptr;
};
extern SequenceWorldHooks g_SequenceWorldHooks;

// The instance keys of the sequence's tree (nested sequences too), each by its
// path: a key without an instance gets one of its object (on the layer, -1: at
// depth 0). Keys of the `filter` object (-1: none) are overridden instead: the
// instance made for them goes, and the replacement (an object below 10000, made
// by a later pass, or an instance id, driven but never destroyed) takes its place.
// False when the instance is on its way out, or went while the walk ran.
bool SequenceInstance_SetupInstanceTracks(CSequenceInstance* inst, const CSequence* seq, int32_t filter,
                                          int32_t replacement, int32_t layerId);
void SequenceEval_InstanceTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node, const float* world,
                                float head, CSequenceBaseTrack* track);
// Lets go of the driven instances (they stay in the room, no longer in the sequence).
void SequenceInstance_UnlinkInstances(CSequenceInstance* inst);
// Unlinks every driven instance and destroys the ones the sequence created.
void SequenceInstance_DestroyTrackInstances(CSequenceInstance* inst);
