/*
 * Gives a keyframe shared ownership of the keys in its channel map and raises its change stamp to
 * the newest found among those keys and their curves. Storing a key takes a reference, and the
 * destructor drops one per occupied entry.
 */
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_script.h"

Keyframe::~Keyframe() {
  for (const auto& e : channels.Entries())
    if (e.hash > 0) SequenceScript_Release(e.value);
}

void Keyframe::UpdateDirtyState() {
  const int32_t since = changeStamp;
  for (const auto& e : channels.Entries()) {
    if (e.hash <= 0 || e.value == nullptr) continue;
    if (e.value->IsDirty(since) && e.value->changeStamp > changeStamp) changeStamp = e.value->changeStamp;
    // Keys with curves also follow their curves (a key's own value may change
    // too, so the key is asked as well).
    if (keyType == kKeyReal || keyType == kKeyAudioEffect || keyType == kKeyColour) {
      CSequenceBaseClass* curve = static_cast<CCurveKey*>(e.value)->Curve();
      if (curve != nullptr && curve->IsDirty(since) && curve->changeStamp > changeStamp) changeStamp = curve->changeStamp;
    }
  }
}

CTrackKeyBase* Keyframe::FirstKey() const {
  for (const auto& e : channels.Entries())
    if (e.hash > 0) return e.value;
  return nullptr;
}

void Keyframe::SetKey(CTrackKeyBase* key) {
  SetKeyAt(key->channel, key);
}

void Keyframe::SetKeyAt(int32_t channel, CTrackKeyBase* key) {
  // The hold comes before the release below, so putting the same key back under its channel cannot
  // drop its last reference in between.
  SequenceScript_Hold(key);
  CTrackKeyBase* old = nullptr;
  bool replaced = false;
  channels.Insert(channel, key, &old, &replaced);
  if (replaced) SequenceScript_Release(old);
}

float Keyframe::End(const std::vector<Keyframe*>& all, size_t index) const {
  if (!stretch) return frame + length;
  if (index + 1 < all.size()) return all[index + 1]->frame;
  // For an ordinary frame such as 10 the sum rounds back to the largest float.
  return frame + 3.4028235e38f;
}
