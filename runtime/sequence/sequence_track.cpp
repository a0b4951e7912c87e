/*
 * Holds the tracks of a sequence as a tree and gives each one an id by which others can find it. A
 * track enters the shared id table when constructed and leaves it when destroyed, and links
 * between tracks are resolved through that table, so a link holds an id and no pointer. Reading
 * keyframes follows the links to the last track and uses its store. A track's name decides which
 * parameter it drives in its parent, through the name table below.
 */
#include "runtime/sequence/sequence_track.h"

#include <strings.h>

#include <algorithm>

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_audio_bus.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/int_key_map.h"

namespace {

// Counts up with each constructed track and is not lowered on destruction, so a dead track's id is
// not handed out again by this counter.
int32_t g_nextTrackId = 0;

// Created on first use, so a track constructed during static initialisation elsewhere still finds
// a ready table.
IntKeyMap<CSequenceBaseTrack*>& TrackTable() {
  static IntKeyMap<CSequenceBaseTrack*> table(8);
  return table;
}

struct ParameterName {
  int32_t id;
  const char* name;
};
// Several names may share an id, such as "rotation" and "image_angle" for 8. Names are compared
// without regard to case, so a differently capitalised prefix makes no difference.
constexpr ParameterName kParameterNames[] = {
    {5, "gain"},
    {6, "pitch"},
    {7, "falloff"},
    {8, "rotation"},
    {8, "image_angle"},
    {9, "blend_add"},
    {10, "blend_multiply"},
    {10, "image_blend"},
    {12, "mask"},
    {13, "subject"},
    {14, "position"},
    {15, "scale"},
    {16, "origin"},
    {17, "image_speed"},
    {18, "image_index"},
    {20, "frameSize"},
    {20, "frame_size"},
    {21, "characterSpacing"},
    {21, "character_spacing"},
    {22, "lineSpacing"},
    {22, "line_spacing"},
    {23, "paragraphSpacing"},
    {23, "paragraph_spacing"},
    {24, "texteffect_thickness"},
    {25, "texteffect_coreColour"},
    {26, "texteffect_glowStart"},
    {27, "texteffect_glowEnd"},
    {28, "texteffect_glowColour"},
    {29, "texteffect_outlineDist"},
    {30, "texteffect_outlineColour"},
    {31, "textEffect_shadowSoftness"},
    {32, "textEffect_shadowOffset"},
    {33, "textEffect_shadowColour"},
    {34, "audioEffect_bus"},
    {35, "audioEffect_bitcrusher"},
    {36, "audioEffect_compressor"},
    {37, "audioEffect_delay"},
    {38, "audioEffect_gain"},
    {39, "audioEffect_hishelf"},
    {40, "audioEffect_hpf2"},
    {41, "audioEffect_loshelf"},
    {42, "audioEffect_lpf2"},
    {43, "audioEffect_peakeq"},
    {44, "audioEffect_reverb1"},
    {45, "audioEffect_tremolo"},
};

}  // namespace

bool TrackType_IsKnown(int32_t type) {
  // The range test covers every number from kTrackGraphic to kTrackGroup; types outside it must be
  // listed one by one.
  return (type >= kTrackGraphic && type <= kTrackGroup) || type == kTrackSpriteFrames || type == kTrackInstance ||
         type == kTrackText || type == kTrackParticle || type == kTrackAudioEffect;
}

// A track's key type is its own type number. 0 means the track holds no keys, which applies to
// clip masks, groups and unknown types, and the constructor then creates no store.
int32_t TrackType_KeyType(int32_t type) {
  switch (type) {
    case kTrackClipMask:
    case kTrackClipMaskMask:
    case kTrackClipMaskSubject:
    case kTrackGroup: return 0;
    default: return TrackType_IsKnown(type) ? type : 0;
  }
}

int32_t Track_ParameterIdForName(const char* name) {
  if (name == nullptr) return kParamNone;
  for (const ParameterName& p : kParameterNames)
    if (strcasecmp(p.name, name) == 0) return p.id;
  return kParamNone;
}

CSequenceBaseTrack* Track_FindById(int32_t id) {
  CSequenceBaseTrack** t = TrackTable().Find(id);
  return t != nullptr ? *t : nullptr;
}

// Only looks at the counter; the id is taken when the next track is constructed.
int32_t Track_NextId() { return g_nextTrackId; }

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type)
    : CSequenceBaseClass(kSeqKindTrack), trackId(g_nextTrackId++), trackType(type) {
  TrackTable().Insert(trackId, this);
  const int32_t keyType = TrackType_KeyType(type);
  if (keyType != 0) keyframeStore = new KeyframeStore(keyType);
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
  SequenceAudioBus_Release(this);
  delete keyframeStore;
  // The list is moved out before the loop, so code that reaches this track while a curve is being
  // destroyed finds no half-processed list. The back pointer is cleared first so that the curve no
  // longer names this track as owner.
  const std::vector<CAnimCurve*> owned = std::move(curves);
  curves.clear();
  for (CAnimCurve* c : owned) {
    c->ownerTrack = nullptr;
    AnimCurveManager::DestroyCurve(c);
  }
  const std::vector<CSequenceBaseTrack*> subs = std::move(subTracks);
  subTracks.clear();
  for (CSequenceBaseTrack* t : subs) {
    t->parent = nullptr;
    // Sub-tracks are not deleted here. Each loses its parent and is passed on to
    // SequenceScript_Dropped.
    SequenceScript_Dropped(t);
  }
  CSequenceBaseTrack** listed = TrackTable().Find(trackId);
  // The entry is removed only if it still points to this track; if another track is registered
  // under the id, that one stays findable.
  if (listed != nullptr && *listed == this) TrackTable().Remove(trackId);
}

bool CSequenceBaseTrack::IsParameterKind() const {
  return trackType == kTrackReal || trackType == kTrackColour || trackType == kTrackBool ||
         trackType == kTrackString || trackType == kTrackAudioEffect;
}

void CSequenceBaseTrack::SetName(const char* text) {
  name = text != nullptr ? text : "";
  // The parameter follows the name: "Rotation" gives 8, while null or an unlisted name gives
  // kParamNone.
  subType = Track_ParameterIdForName(text);
}

// Looked up by id on every call rather than cached: a target that is destroyed
// later then simply stops resolving.
CSequenceBaseTrack* CSequenceBaseTrack::LinkedTrack() const {
  if (!hasLink) return nullptr;
  return Track_FindById(linkTargetId);
}

CSequenceBaseTrack* CSequenceBaseTrack::LastLinked() {
  // A chain without a loop visits each live track at most once.
  const int32_t bound = TrackTable().Count();
  CSequenceBaseTrack* t = this;
  // Follows A to B to C and returns C. A link to itself or to a missing track ends the walk there.
  // When more steps are taken than tracks exist, the chain must be a loop, and the starting track
  // is returned, so the result is never null.
  for (int32_t steps = 0; steps <= bound; ++steps) {
    CSequenceBaseTrack* next = t->LinkedTrack();
    if (next == nullptr || next == t) return t;
    t = next;
  }
  return this;
}

KeyframeStore* CSequenceBaseTrack::ResolvedStore() { return LastLinked()->keyframeStore; }

int32_t CSequenceBaseTrack::NumKeyframes() {
  KeyframeStore* s = ResolvedStore();
  return s != nullptr ? s->GetNumKeyframes() : 0;
}

CSequenceBaseTrack* CSequenceBaseTrack::FindSubTrackByParameter(int32_t id) const {
  // The first match in list order wins, so a track added at the front takes precedence over a
  // later one with the same parameter.
  for (CSequenceBaseTrack* t : subTracks)
    if (t->subType == id) return t;
  return nullptr;
}

CAnimCurve* CSequenceBaseTrack::FindOwnedCurve(int32_t curveId) const {
  for (CAnimCurve* c : curves)
    if (c != nullptr && AnimCurveManager::GetCurve(curveId) == c) return c;
  return nullptr;
}

void CSequenceBaseTrack::AddSubTrack(CSequenceBaseTrack* track, bool atEnd) {
  if (track == nullptr) return;
  // Detaching first keeps a track in one list at a time. Adding a track to its present parent
  // therefore moves it to the chosen end and does not list it twice.
  if (track->parent != nullptr) track->parent->RemoveSubTrack(track);
  track->parent = this;
  if (atEnd)
    subTracks.push_back(track);
  else
    subTracks.insert(subTracks.begin(), track);
}

void CSequenceBaseTrack::RemoveSubTrack(CSequenceBaseTrack* track) {
  // Does nothing unless this is the track's parent, so another parent's link is never cleared by
  // mistake. The track itself is not destroyed.
  if (track == nullptr || track->parent != this) return;
  subTracks.erase(std::remove(subTracks.begin(), subTracks.end(), track), subTracks.end());
  track->parent = nullptr;
}
