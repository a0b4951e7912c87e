// A playing copy of a sequence: head position and direction, speed scale,
// paused and finished flags, and the evaluation nodes of its last update. The
// instance table hands out indices that layer elements store. Message events
// and moments the head crosses are queued during an update, each keyframe once
// per crossing, for the step to deliver.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "runtime/sequence/sequence_object.h"
#include "runtime/sequence/track_path.h"

class CSequence;
class CSequenceBaseTrack;
class CTrackKeyBase;
class Keyframe;
class TrackEvalNode;

// The room instance an instance key of this sequence instance drives.
struct SequenceDriven {
  const CTrackKeyBase* key = nullptr;
  int32_t objectToCreate = -1;  // an override's object, made by a later setup pass
  int32_t instanceId = -1;
  bool owned = true;  // created by the sequence, destroyed with it
};

// The voice an audio key of this instance plays, on an emitter of its own.
struct SequenceVoice {
  int32_t voice = -1;
  int32_t playDirection = 1;  // the head direction the voice was started with
  int32_t emitter = -1;
};

// The particle system a particle track of this instance runs, and the key it was made for.
struct SequenceParticleSystem {
  const CTrackKeyBase* key = nullptr;
  int32_t handle = -1;
};

// Where an element places its instance: position, scale, angle and the layer's offset.
struct SequencePlacement {
  float x = 0, y = 0;
  float xscale = 1, yscale = 1;
  float angle = 0;
  float layerX = 0, layerY = 0;
  int32_t layerId = -1;  // where instance tracks create their instances (-1: depth 0)
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  // What scripts changed on the element (its override bits: position, angle,
  // scale, colour), which instance tracks then apply whatever the track says.
  uint16_t overrides = 0;
};

class CSequenceInstance : public CSequenceBaseClass {
 public:
  CSequenceInstance() : CSequenceBaseClass(kSeqKindInstance) {}
  ~CSequenceInstance() override;

  // Pausing pauses the voices; resuming resumes them.
  void Pause();
  void Resume();

  int32_t index = -1;
  int32_t sequenceIndex = -1;
  float headPosition = 0;
  float previousHead = 0;
  float headDirection = 1;  // +1 or -1
  float speedScale = 1;
  float volume = 1;
  bool paused = false, finished = false, initialised = false, wrapped = false;
  int32_t cachedElementId = -1;  // the room element that plays it, as last found
  SequencePlacement placement;  // as the last update had it
  std::vector<TrackEvalNode*> roots;  // owned
  // What the instance put into the room, by the path to its key or track: each
  // nesting of a sequence has its own.
  TrackPathMap<SequenceVoice> voices;
  TrackPathMap<SequenceDriven> driven;
  TrackPathMap<SequenceParticleSystem> particles;
};

struct SequenceMessage {
  Keyframe* keyframe;
  int32_t elementId;
};
struct SequenceMoment {
  Keyframe* keyframe;
  CSequenceInstance* instance;
};

// Applies the loop mode to a head position: loop wraps, ping-pong bounces
// (turning the direction), play once stops at an end (finished when moving
// toward it). `finished` is cleared first; `wrapped` is only ever set.
void Sequence_WrapHead(const CSequence* seq, float* head, float* direction, bool* finished, bool* wrapped);
// The root transform of an element: origin, scale, rotation, then position.
void Sequence_RootMatrix(const CSequence* seq, const SequencePlacement& place, float* m);

struct SequenceInstances {
  static CSequenceInstance* Create();
  static CSequenceInstance* Get(int32_t index);
  static void Destroy(CSequenceInstance* instance);
  // Whether the instance has not been deleted (it may have left its slot
  // already, on its way out): a walk that runs scripts asks after each.
  static bool IsLive(const CSequenceInstance* instance);
  static void Reset();
};

// Drops what an instance built from its sequence (nodes, voices, driven
// instances): the next update builds them again from the sequence it then names.
void SequenceInstance_Restart(CSequenceInstance* inst);

// One update of an instance (an element's step, or a refresh before drawing when
// `refreshOnly`): advances the head unless paused, finished or refreshing,
// applies the loop mode, evaluates the tracks into the nodes and queues the
// messages and moments the head crossed. `dirty`: the element changed since the
// last update (forces one update of a paused or finished instance). True when the
// update reached its sequence (the element's changes are then taken).
bool SequenceInstance_Update(CSequenceInstance* instance, const SequencePlacement& place, int32_t elementId,
                             bool refreshOnly, bool dirty, double gameSpeed);

// Runs the handler (SequenceHandler number, sequence_handlers.h) of the
// instance's sequence with the instance's struct as self, when the sequence's
// member holds a method.
void SequenceInstance_RunHandler(CSequenceInstance* inst, int32_t handler);
// Runs a moment (the method in its key's member "event") with the instance's struct as self.
void SequenceInstance_RunMoment(CSequenceInstance* inst, CTrackKeyBase* key);

// Messages and moments queued since the last Clear, in the order crossed; each
// entry holds its keyframe until then.
const std::vector<SequenceMessage>& SequenceEvents_Messages();
const std::vector<SequenceMoment>& SequenceEvents_Moments();
void SequenceEvents_Clear();
// Sprite messages: the message keyframes of a sprite's own sequence passed
// between two of its times, queued until the step broadcasts them. Nothing is
// queued while an update only refreshes or its instance is paused or finished.
void SequenceEvents_QueueSpriteMessages(const CSequence* spriteSequence, int32_t elementId, double gameSpeed,
                                        float speedScale, float direction, float previousHead, float head);
const std::vector<SequenceMessage>& SequenceEvents_SpriteMessages();
void SequenceEvents_ClearSpriteMessages();
