#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/keyframe_store.h"

Keyframe::~Keyframe() {
  for (const auto& e : channels.Entries())
    if (e.hash > 0) delete e.value;
}

void Keyframe::UpdateDirtyState() {
  const int32_t since = changeStamp;
  for (const auto& e : channels.Entries()) {
    if (e.hash <= 0 || e.value == nullptr) continue;
    CSequenceBaseClass* source = e.value;
    // Real and audio-effect keyframes follow the curves their keys name.
    if (keyType == kKeyReal || keyType == kKeyAudioEffect) {
      source = static_cast<CCurveKey*>(e.value)->Curve();
      if (source == nullptr) continue;
    }
    if (source->IsDirty(since) && source->changeStamp > changeStamp) changeStamp = source->changeStamp;
  }
}

CTrackKeyBase* Keyframe::FirstKey() const {
  for (const auto& e : channels.Entries())
    if (e.hash > 0) return e.value;
  return nullptr;
}

void Keyframe::SetKey(CTrackKeyBase* key) {
  CTrackKeyBase* old = nullptr;
  bool replaced = false;
  channels.Insert(key->channel, key, &old, &replaced);
  if (replaced && old != key) delete old;
}

float Keyframe::End(const std::vector<Keyframe*>& all, size_t index) const {
  if (!stretch) return frame + length;
  if (index + 1 < all.size()) return all[index + 1]->frame;
  return frame + 3.4028235e38f;
}
