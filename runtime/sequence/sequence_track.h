// Tracks: one per thing a sequence drives (sprite, instance, particle system,
// sound, nested sequence, text, plain value), each with an id unique for the
// life of the process, a name whose parameter id says which parameter of its
// parent a parameter sub-track animates, tags (link, invisible, disabled), owned
// curves, sub-tracks and (for the kinds that have them) a keyframe store. A track
// owns its store and curves, and the sub-tracks of its list (those something
// else still holds outlive it: sequence_script.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sequence/sequence_object.h"

class CAnimCurve;
class QkObjectBase;
class CSequence;
class KeyframeStore;

enum TrackType : int32_t {
  kTrackGraphic = 1,
  kTrackAudio = 2,
  kTrackReal = 3,
  kTrackColour = 4,
  kTrackBool = 5,
  kTrackString = 6,
  kTrackSequence = 7,
  kTrackClipMask = 8,
  kTrackClipMaskMask = 9,
  kTrackClipMaskSubject = 10,
  kTrackGroup = 11,
  kTrackSpriteFrames = 13,
  kTrackInstance = 14,
  kTrackText = 17,
  kTrackParticle = 18,
  kTrackAudioEffect = 19,
};

enum TrackTagKind : int32_t { kTagLink = 0, kTagInvisible = 1, kTagDisable = 2 };

// Parameter ids; also bit numbers of the mask of written parameters.
enum TrackParameter : int32_t {
  kParamNone = 0,
  kParamGain = 5,
  kParamPitch = 6,
  kParamFalloff = 7,
  kParamRotation = 8,
  kParamBlendAdd = 9,
  kParamBlendMultiply = 10,
  kParamMask = 12,
  kParamSubject = 13,
  kParamPosition = 14,
  kParamScale = 15,
  kParamOrigin = 16,
  kParamImageSpeed = 17,
  kParamImageIndex = 18,
  kParamFrameSize = 20,
  kParamCharacterSpacing = 21,
  kParamLineSpacing = 22,
  kParamParagraphSpacing = 23,
  kParamAudioEffectFirst = 34,
  kParamAudioEffectLast = 45,
};

class CSequenceBaseTrack : public CSequenceBaseClass {
 public:
  // A track of a known kind (see TrackType_IsKnown) with a store when the kind has keyframes.
  explicit CSequenceBaseTrack(int32_t type);
  ~CSequenceBaseTrack() override;

  // Kinds 3, 4, 5, 6 and 19 animate a parameter of their parent.
  bool IsParameterKind() const;
  void SetName(const char* text);
  // The track whose keyframes this one shares (by its link tag), or null.
  CSequenceBaseTrack* LinkedTrack() const;
  // The last track along the links (this one when unlinked). Link targets come
  // from the data file and may loop: a loop resolves to this track.
  CSequenceBaseTrack* LastLinked();
  // The store at the end of the links (own store when unlinked); null for kinds without one.
  KeyframeStore* ResolvedStore();
  int32_t NumKeyframes();
  CSequenceBaseTrack* FindSubTrackByParameter(int32_t id) const;
  CAnimCurve* FindOwnedCurve(int32_t curveId) const;
  // Links a track into the sub-track list (at the front unless atEnd), taking ownership.
  void AddSubTrack(CSequenceBaseTrack* track, bool atEnd);
  // Unlinks a sub-track (ownership goes to the caller); nothing when it is not ours.
  void RemoveSubTrack(CSequenceBaseTrack* track);
  // In its parent's or its sequence's list.
  bool Contained() const override { return parent != nullptr || sequence != nullptr; }
  bool Invisible() const { return invisible; }
  bool Disabled() const { return disabled; }

  int32_t trackId;
  const int32_t trackType;
  std::string name;
  int32_t subType = kParamNone;
  int32_t traits = 0;
  bool deferred = false;
  int32_t interpolation = 0;  // parameter kinds: 1 = interpolate between keyframes
  std::vector<CAnimCurve*> curves;  // owned; listed in the curve table
  CSequenceBaseTrack* parent = nullptr;
  CSequence* sequence = nullptr;  // set on top-level tracks
  std::vector<CSequenceBaseTrack*> subTracks;
  KeyframeStore* keyframeStore = nullptr;
  // Parameter kinds: per channel, samples in ascending time (parameter_cache.cpp).
  struct Sample {
    float time, value;
  };
  std::vector<std::vector<Sample>> channelSamples;
  std::vector<bool> channelBuilt;
  // Tags.
  bool hasLink = false;
  int32_t linkTargetId = -1;
  bool invisible = false;
  bool disabled = false;
  // Audio tracks: the mix bus their voices play on; audio-effect tracks: their
  // effect in that bus (sequence_audio_bus). Null until first needed.
  QkObjectBase* bus = nullptr;
  QkObjectBase* effect = nullptr;
};

bool TrackType_IsKnown(int32_t type);
// The key type of a track type's store; 0 for kinds without keyframes.
int32_t TrackType_KeyType(int32_t type);
// The parameter id a track name gives (case-insensitive); 0 for none.
int32_t Track_ParameterIdForName(const char* name);
// The track with that id, or null.
CSequenceBaseTrack* Track_FindById(int32_t id);
// Ids handed out so far (never reset).
int32_t Track_NextId();
