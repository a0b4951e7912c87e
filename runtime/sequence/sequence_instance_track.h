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

struct SequenceWorldHooks {
  // A new instance of the object on the layer (-1: at depth 0); its id, or -1.
  int32_t (*createInstance)(int32_t objectIndex, int32_t layerId) = nullptr;
  void (*destroyInstance)(int32_t id) = nullptr;
};
extern SequenceWorldHooks g_SequenceWorldHooks;

// Creates the instances of the instance keys under `tracks` (nested sequences too).
void SequenceInstance_SetupInstanceTracks(CSequenceInstance* inst, const std::vector<CSequenceBaseTrack*>& tracks,
                                          int32_t layerId, int depth = 0);
void SequenceEval_InstanceTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node, const float* world,
                                float head, CSequenceBaseTrack* track);
// Makes the instance drive the room instance `instanceId` for every instance-track
// key of `object` in the tracks (nested sequences included) in place of one the
// sequence would create; one it had created for such a key is destroyed.
void SequenceInstance_OverrideObject(CSequenceInstance* inst, const std::vector<CSequenceBaseTrack*>& tracks,
                                     int32_t object, int32_t instanceId, int depth = 0);
// Lets go of the driven instances (they stay in the room, no longer in the sequence).
void SequenceInstance_UnlinkInstances(CSequenceInstance* inst);
// Unlinks every driven instance and destroys the ones the sequence created.
void SequenceInstance_DestroyTrackInstances(CSequenceInstance* inst);
