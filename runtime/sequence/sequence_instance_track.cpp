#include "runtime/sequence/sequence_instance_track.h"

#include <algorithm>
#include <cmath>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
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

void SequenceInstance_SetupInstanceTracks(CSequenceInstance* inst, const std::vector<CSequenceBaseTrack*>& tracks,
                                          int32_t layerId, int depth) {
  if (depth > kMaxNesting) return;
  for (CSequenceBaseTrack* t : tracks) {
    if (t->trackType == kTrackSequence) {
      ForEachKey(t->ResolvedStore(), [&](size_t, CTrackKeyBase* k) {
        const CSequence* nested = SequenceManager::GetSequence(static_cast<CSequenceTrackKey*>(k)->sequence);
        if (nested != nullptr) SequenceInstance_SetupInstanceTracks(inst, nested->tracks, layerId, depth + 1);
      });
    } else if (t->trackType == kTrackInstance) {
      ForEachKey(t->ResolvedStore(), [&](size_t, CTrackKeyBase* k) {
        const int32_t object = static_cast<CInstanceTrackKey*>(k)->objectIndex;
        if (object == -1 || inst->driven.count(k) != 0 || g_SequenceWorldHooks.createInstance == nullptr) return;
        const int32_t id = g_SequenceWorldHooks.createInstance(object, layerId);
        if (id >= 0) inst->driven[k] = SequenceDriven{id, true};
      });
    }
    SequenceInstance_SetupInstanceTracks(inst, t->subTracks, layerId, depth);
  }
}

void SequenceInstance_OverrideObject(CSequenceInstance* inst, const std::vector<CSequenceBaseTrack*>& tracks,
                                     int32_t object, int32_t instanceId, int depth) {
  if (inst == nullptr || depth > kMaxNesting) return;
  for (CSequenceBaseTrack* t : tracks) {
    if (t->trackType == kTrackSequence) {
      ForEachKey(t->ResolvedStore(), [&](size_t, CTrackKeyBase* k) {
        const CSequence* nested = SequenceManager::GetSequence(static_cast<CSequenceTrackKey*>(k)->sequence);
        if (nested != nullptr) SequenceInstance_OverrideObject(inst, nested->tracks, object, instanceId, depth + 1);
      });
    } else if (t->trackType == kTrackInstance) {
      ForEachKey(t->ResolvedStore(), [&](size_t, CTrackKeyBase* k) {
        if (static_cast<CInstanceTrackKey*>(k)->objectIndex != object) return;
        auto it = inst->driven.find(k);
        if (it != inst->driven.end() && it->second.instanceId != instanceId) {
          // The one the sequence made for the key goes; one it was given stays.
          if (CInstance* old = CInstance_Find(it->second.instanceId)) {
            old->i_flags &= ~(kInSequence | kDrivenBySequence);
            if (it->second.owned && g_SequenceWorldHooks.destroyInstance != nullptr)
              g_SequenceWorldHooks.destroyInstance(it->second.instanceId);
          }
        }
        inst->driven[k] = SequenceDriven{instanceId, false};
      });
    }
    SequenceInstance_OverrideObject(inst, t->subTracks, object, instanceId, depth);
  }
}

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
  ForEachKey(store, [&](size_t i, CTrackKeyBase* k) {
    auto it = inst->driven.find(k);
    if (it == inst->driven.end()) return;
    CInstance* target = CInstance_Find(it->second.instanceId);
    if (target == nullptr) return;
    target->i_flags |= kInSequence | kDrivenBySequence;
    if (int32_t(i) != active) {
      target->i_flags &= ~uint32_t(INSTANCE_FLAG_VISIBLE);
      return;
    }
    n->instanceID = target->i_id;
    target->i_flags |= INSTANCE_FLAG_VISIBLE;
    target->SetPosition(m[12], m[13]);
    if (has(kParamRotation) || place.angle != 0) target->SetImageAngle(angle);
    if (has(kParamScale) || place.xscale != 1 || place.yscale != 1) {
      target->SetImageXScale(xscale);
      target->SetImageYScale(yscale);
    }
    const bool white = (place.blend & 0xFFFFFFu) == 0xFFFFFFu;
    if (has(kParamBlendMultiply) || !white || place.alpha != 1) {
      uint32_t blend = 0;
      for (int c = 0; c < 3; ++c) {
        const float element = white ? 1.0f : float((place.blend >> (8 * c)) & 0xFFu) / 255.0f;
        blend |= uint32_t(std::clamp(element * n->colormultiply[c] * 255.0f, 0.0f, 255.0f)) << (8 * c);
      }
      target->i_imageblend = blend;
      target->i_imagealpha = n->colormultiply[3] * place.alpha;
      target->UpdateSimpleDraw();
    }
    if (has(kParamImageSpeed)) target->i_imagespeed = n->imagespeed;
    if (has(kParamImageIndex)) target->SetImageIndexRaw(n->imageindex);
  });
}

void SequenceInstance_UnlinkInstances(CSequenceInstance* inst) {
  for (auto& [key, d] : inst->driven)
    if (CInstance* target = CInstance_Find(d.instanceId)) target->i_flags &= ~kInSequence;
}

void SequenceInstance_DestroyTrackInstances(CSequenceInstance* inst) {
  for (auto& [key, d] : inst->driven) {
    if (CInstance* target = CInstance_Find(d.instanceId)) {
      target->i_flags &= ~(kInSequence | kDrivenBySequence);
      if (d.owned && g_SequenceWorldHooks.destroyInstance != nullptr) g_SequenceWorldHooks.destroyInstance(d.instanceId);
    }
    d.instanceId = -1;
  }
}
