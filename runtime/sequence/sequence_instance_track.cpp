#include "runtime/sequence/sequence_instance_track.h"

#include <algorithm>
#include <cmath>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/layer.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_sprite_events.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"

SequenceWorldHooks g_SequenceWorldHooks;

namespace {

constexpr uint32_t kInSequence = 0x20000;
constexpr uint32_t kDrivenBySequence = 0x800000;
constexpr int kMaxNesting = 16;

template <typename Fn>
void ForEachKey(KeyframeStore* store, Fn fn) {
  if (store == nullptr) return;
  for (size_t i = 0; i < store->keyframes.size(); ++i)
    for (const auto& e : store->keyframes[i]->channels.Entries())
      if (e.hash > 0 && e.value != nullptr) fn(i, e.value);
}

}  // namespace

namespace {

constexpr int32_t kFirstInstanceId = 10000;  // replacements below it are objects

struct Replacement {
  int32_t filter;    // the object whose keys are overridden, -1 for none
  int32_t create;    // object to create for them, -1 for none
  int32_t use;       // existing instance to drive, -1 for none
  bool owned;
  int32_t layerId;
};

// The Create and Destroy events of the instances the setup makes or ends run
// scripts at once, which may override the same sequence instance again, give
// a track other keyframes or lists, destroy a sequence or the sequence instance
// itself. So the walk holds every track, keyframe, key and sequence it stands on
// (walking copies of their lists), keeps no table entry across such a call but
// finds it again, and stops once its sequence instance is gone.
template <typename T>
class HeldAll {
 public:
  explicit HeldAll(std::vector<T*> items) : m_items(std::move(items)) {
    for (T* x : m_items) SequenceScript_Hold(x);
  }
  ~HeldAll() {
    for (T* x : m_items) SequenceScript_Release(x);
  }
  HeldAll(const HeldAll&) = delete;
  HeldAll& operator=(const HeldAll&) = delete;
  const std::vector<T*>& Items() const { return m_items; }

 private:
  std::vector<T*> m_items;
};

struct SetupWalk {
  CSequenceInstance* inst;
  Replacement r;
  bool Alive() const { return SequenceInstances::IsLive(inst); }
};

int32_t CreateFor(const SetupWalk& w, int32_t object) {
  if (g_SequenceWorldHooks.createInstance == nullptr) return -1;
  return g_SequenceWorldHooks.createInstance(object, w.r.layerId, SequenceScript_Wrap(w.inst));
}

// False when the sequence instance went while a script ran.
bool SetupKey(const SetupWalk& w, const CTrackKeyBase* k, const Keyframe* keyframe) {
  const int32_t object = static_cast<const CInstanceTrackKey*>(k)->objectIndex;
  if (object == -1) return true;
  TrackPathMap<SequenceDriven>& driven = w.inst->driven;
  const TrackPath path = SequencePath_With(keyframe, k);
  auto it = driven.find(path);
  if (w.r.filter != -1 && w.r.filter == object) {
    // Overridden: the instance the sequence made goes; the replacement is made or
    // taken by a later pass.
    if (it != driven.end()) {
      const SequenceDriven old = it->second;
      if (old.owned && old.instanceId >= 0 && g_SequenceWorldHooks.destroyInstance != nullptr) {
        g_SequenceWorldHooks.destroyInstance(old.instanceId);
        if (!w.Alive()) return false;
        it = driven.find(path);
      }
      if (it != driven.end()) driven.erase(it);
    }
    driven.insert_or_assign(HeldTrackPath(path), SequenceDriven{k, w.r.create, w.r.use, w.r.owned});
    return true;
  }
  if (it == driven.end()) {
    const int32_t id = CreateFor(w, object);
    if (!w.Alive()) return false;
    // A script of the new instance's events may have given the key an entry.
    if (id >= 0) driven.try_emplace(HeldTrackPath(path), SequenceDriven{k, -1, id, true});
    return true;
  }
  if (it->second.objectToCreate != -1 && it->second.instanceId < 0) {
    const int32_t id = CreateFor(w, it->second.objectToCreate);
    if (!w.Alive()) return false;
    it = driven.find(path);
    if (id >= 0 && it != driven.end() && it->second.instanceId < 0) it->second.instanceId = id;
  }
  return true;
}

std::vector<CTrackKeyBase*> KeysOf(const Keyframe* keyframe) {
  std::vector<CTrackKeyBase*> keys;
  for (const auto& e : keyframe->channels.Entries())
    if (e.hash > 0 && e.value != nullptr) keys.push_back(e.value);
  return keys;
}

bool SetupTracks(const SetupWalk& w, const std::vector<CSequenceBaseTrack*>& list, int depth) {
  if (depth > kMaxNesting) return true;
  const HeldAll<CSequenceBaseTrack> tracks(list);
  for (CSequenceBaseTrack* t : tracks.Items()) {
    const SequencePathStep trackStep(t);
    KeyframeStore* store = t->ResolvedStore();
    if (store != nullptr && (t->trackType == kTrackSequence || t->trackType == kTrackInstance)) {
      const HeldAll<Keyframe> keyframes(store->keyframes);
      for (const Keyframe* keyframe : keyframes.Items()) {
        const HeldAll<CTrackKeyBase> keys(KeysOf(keyframe));
        for (const CTrackKeyBase* k : keys.Items()) {
          if (t->trackType == kTrackInstance) {
            if (!SetupKey(w, k, keyframe)) return false;
            continue;
          }
          const auto* key = static_cast<const CSequenceTrackKey*>(k);
          CSequence* nested = key->sequence != -1 ? SequenceManager::GetSequence(key->sequence) : nullptr;
          if (nested == nullptr) continue;
          const HeldAll<CSequence> held({nested});
          const SequencePathStep keyframeStep(keyframe), keyStep(key), nestedStep(nested);
          if (!SetupTracks(w, nested->tracks, depth + 1)) return false;
        }
      }
    }
    if (!SetupTracks(w, t->subTracks, depth)) return false;
  }
  return true;
}

}  // namespace

bool SequenceInstance_SetupInstanceTracks(CSequenceInstance* inst, const CSequence* seq, int32_t filter,
                                          int32_t replacement, int32_t layerId) {
  // An instance on its way out (its slot already given up) sets nothing up.
  if (inst == nullptr || seq == nullptr || SequenceInstances::Get(inst->index) != inst) return false;
  Replacement r{filter, -1, -1, false, layerId};
  if (replacement != -1) {
    r.owned = replacement < kFirstInstanceId;
    (r.owned ? r.create : r.use) = replacement;
  }
  const SetupWalk w{inst, r};
  const HeldAll<CSequence> root({const_cast<CSequence*>(seq)});
  const SequencePathRoot paths(seq);
  return SetupTracks(w, seq->tracks, 0);
}

namespace {

// The instance belongs to the sequence instance while its keys drive it.
void Link(CInstance* target, CSequenceInstance* inst) {
  target->i_flags |= kInSequence | kDrivenBySequence;
  QkObjectBase* owner = SequenceScript_Wrap(inst);
  if (target->i_sequenceinstance != owner) {
    target->i_sequenceinstance = owner;
    GC_WriteBarrier(target, owner);
  }
}

void Unlink(CInstance* target, uint32_t flags) {
  target->i_flags &= ~flags;
  target->i_sequenceinstance = nullptr;
}

// The frame a sprite's own sequence shows after `progress` frames of the
// playing sequence (its frames track's active key; -1 when none).
float OwnSequenceImage(const CSequence* playing, const CSequence* own, float progress) {
  const float local = SpriteSequence_LocalTime(playing, own, progress, g_GameTimer.GetFPS());
  if (own->tracks.empty() || own->tracks.front()->trackType != kTrackSpriteFrames) return -1;
  const KeyframeStore* frames = own->tracks.front()->keyframeStore;
  const int32_t at = frames != nullptr ? frames->GetKeyframeIndexAt(local, own->length) : -1;
  const auto* key = at >= 0 ? static_cast<const CSpriteFramesTrackKey*>(frames->keyframes[size_t(at)]->FirstKey())
                            : nullptr;
  return key != nullptr ? float(key->imageIndex) : -1;
}

}  // namespace

void SequenceEval_InstanceTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* n, const float* m,
                                float head, CSequenceBaseTrack* track) {
  n->instanceID = -4;
  KeyframeStore* store = track->ResolvedStore();
  if (store == nullptr) return;
  float angle = float(-std::atan2(double(m[1]), double(m[0])) * 180.0 / M_PI);
  float xscale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  float yscale = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  if (m[0] * m[5] - m[1] * m[4] < 0) {
    // Mirrored: turn by half a turn with a negative x scale, unless the node's
    // own rotation already gives the angle.
    if (std::fabs(angle - n->rotation) > 0.0001f) {
      xscale = -xscale;
      angle -= 180;
    } else {
      yscale = -yscale;
    }
  }
  const int32_t active = store->GetKeyframeIndexAt(head, seq->length);
  const SequencePlacement& place = inst->placement;
  const auto has = [&](int32_t id) { return ((n->setMask >> id) & 1) != 0; };
  const bool layerOffset = place.layerX != 0 || place.layerY != 0;
  ForEachKey(store, [&](size_t i, CTrackKeyBase* k) {
    auto it = inst->driven.find(SequencePath_With(store->keyframes[i], k));
    if (it == inst->driven.end()) return;
    CInstance* target = CInstance_Find(it->second.instanceId);
    if (target == nullptr) return;
    Link(target, inst);
    if (int32_t(i) != active) {
      target->i_flags &= ~uint32_t(INSTANCE_FLAG_VISIBLE);
      return;
    }
    n->instanceID = target->i_id;
    target->i_flags |= INSTANCE_FLAG_VISIBLE;
    if ((target->i_flags & INSTANCE_FLAG_UI_SPACE) != 0 || has(kParamPosition) ||
        (place.overrides & kSequenceOverridePosition) != 0 || layerOffset)
      target->SetPosition(m[12], m[13]);
    if (has(kParamRotation) || (place.overrides & kSequenceOverrideAngle) != 0) target->SetImageAngle(angle);
    if (has(kParamScale) || (place.overrides & kSequenceOverrideScale) != 0) {
      target->SetImageXScale(xscale);
      target->SetImageYScale(yscale);
    }
    const bool white = (place.blend & 0xFFFFFFu) == 0xFFFFFFu;
    if (has(kParamBlendMultiply) || !white || place.alpha != 1) {
      uint32_t blend = 0;
      for (int c = 0; c < 3; ++c) {
        const float element = white ? 1.0f : float((place.blend >> (8 * c)) & 0xFFu) / 255.0f;
        // A multiplier that is no number passes the clamp: it gives 0.
        blend |= Real_ToUint32(std::clamp(element * n->colormultiply[c] * 255.0f, 0.0f, 255.0f)) << (8 * c);
      }
      target->i_imageblend = blend;
      target->i_imagealpha = n->colormultiply[3] * place.alpha;
      target->UpdateSimpleDraw();
    }
    if (has(kParamImageSpeed)) {
      target->i_imagespeed = n->imagespeed;
      const CSprite* sprite = Sprite_Get(target->i_spriteindex);
      if (!has(kParamImageIndex) && sprite != nullptr && sprite->sequence != nullptr && n->imageProgress >= 0)
        target->SetImageIndexRaw(OwnSequenceImage(seq, sprite->sequence, n->imageProgress));
    }
    if (has(kParamImageIndex)) target->SetImageIndexRaw(n->imageindex);
  });
}

void SequenceInstance_UnlinkInstances(CSequenceInstance* inst) {
  for (auto& [path, d] : inst->driven)
    if (CInstance* target = CInstance_Find(d.instanceId)) Unlink(target, kInSequence);
}

void SequenceInstance_DestroyTrackInstances(CSequenceInstance* inst) {
  // Destroy events run scripts that may change the table: it is walked by a copy
  // of its paths, each entry found again. The paths are only compared, never
  // followed, so they need not hold what they name.
  std::vector<TrackPath> paths;
  paths.reserve(inst->driven.size());
  for (const auto& [path, d] : inst->driven) paths.push_back(path.Path());
  for (const TrackPath& path : paths) {
    auto it = inst->driven.find(path);
    if (it == inst->driven.end()) continue;
    SequenceDriven& d = it->second;
    if (CInstance* target = CInstance_Find(d.instanceId)) Unlink(target, kInSequence | kDrivenBySequence);
    const int32_t id = d.instanceId;
    const bool owned = d.owned;
    d.instanceId = -1;
    // The world's hook destroys an owned instance that is still there.
    if (owned && id >= 0 && g_SequenceWorldHooks.destroyInstance != nullptr) {
      g_SequenceWorldHooks.destroyInstance(id);
      // Deleted by a script: its own end did the rest.
      if (!SequenceInstances::IsLive(inst)) return;
    }
  }
}
