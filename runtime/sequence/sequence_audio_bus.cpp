/*
 * Gives an audio track its mix bus and effects on first need and feeds them animated values
 * through g_SequenceAudioBusHooks. Evaluating a sub-track finds or makes its target, then Animate
 * samples the channels at the head and writes the parameters. The bus and effect pointers live in
 * the track and stay collector roots from Hold until SequenceAudioBus_Release. PushEffect places
 * an effect as it is made, while SequenceAudioTrack_AssignEffects lays the slots out again in list
 * order.
 */
#include "runtime/sequence/sequence_audio_bus.h"

#include "runtime/script/code_error.h"
#include "runtime/sequence/parameter_cache.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/value/gc_containers.h"

SequenceAudioBusHooks g_SequenceAudioBusHooks;

namespace {

struct EffectKind {
  int32_t id, kind;
};
// Looked up rather than computed, because the kinds do not follow the order of the ids: 35 gives 0
// but 36 gives 11.
constexpr EffectKind kEffectKinds[] = {
    {35, 0}, {36, 11}, {37, 1}, {38, 2}, {39, 8}, {40, 3}, {41, 9}, {42, 4}, {43, 7}, {44, 5}, {45, 6},
};
constexpr int32_t kSlots = 8;

// busHandle and clearEmitters are left out because nothing below calls them.
bool Ready() {
  const SequenceAudioBusHooks& h = g_SequenceAudioBusHooks;
  return h.createBus != nullptr && h.createEffect != nullptr && h.getEffect != nullptr && h.setEffect != nullptr &&
         h.parameters != nullptr && h.setParameter != nullptr && h.describe != nullptr;
}

// A track holds its bus or effect as a root of the collector until it goes.
void Hold(QkObjectBase** field, QkObjectBase* object) {
  *field = object;
  // Both callers fill a field that is null, so no earlier object's root is left behind.
  if (object != nullptr) GCRootContainer_Add(object);
}

// Channel i of the sub-track (through its links) into parameter i; before the
// track's first sample a parameter reads its default, and a channel with no
// value keeps the parameter's current one.
void Animate(CSequenceBaseTrack* sub, QkObjectBase* target, float head, float length) {
  const std::vector<double>* current = g_SequenceAudioBusHooks.parameters(target);
  if (current == nullptr) return;
  // Copied so that setParameter may change the target's own array without disturbing this loop's
  // values or count.
  const std::vector<double> values = *current;
  CSequenceBaseTrack* last = sub->LastLinked();
  for (size_t i = 0; i < values.size(); ++i) {
    float v = float(values[i]);
    double fallback = 0;
    bool integer = false;
    // When describe refuses the index, v keeps the current value and is written back unsampled.
    if (g_SequenceAudioBusHooks.describe(target, int32_t(i), &fallback, &integer))
      AudioEffectTrack_GetValue(last, int32_t(i), &v, head, length, float(fallback), integer);
    g_SequenceAudioBusHooks.setParameter(target, int32_t(i), v);
  }
}

// The highest empty slot takes the effect.
void PushEffect(CSequenceBaseTrack* audio, QkObjectBase* effect) {
  QkObjectBase* bus = SequenceAudioTrack_EnsureBus(audio);
  if (bus == nullptr) return;
  // With slots 7 and 6 taken, the next effect lands in 5.
  for (int32_t slot = kSlots - 1; slot >= 0; --slot) {
    if (g_SequenceAudioBusHooks.getEffect(bus, slot) == nullptr) {
      g_SequenceAudioBusHooks.setEffect(bus, slot, effect);
      return;
    }
  }
  Code_Error("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n", kSlots);
}

}  // namespace

int32_t SequenceTrack_EffectKindForParameter(int32_t id) {
  for (const EffectKind& e : kEffectKinds)
    if (e.id == id) return e.kind;
  Code_Error("Unsupported audio effect track type");
  return -1;
}

QkObjectBase* SequenceAudioTrack_EnsureBus(CSequenceBaseTrack* track) {
  if (track == nullptr || track->trackType != kTrackAudio) return nullptr;
  if (track->bus == nullptr && Ready()) Hold(&track->bus, g_SequenceAudioBusHooks.createBus());
  return track->bus;
}

void SequenceAudioTrack_AssignEffects(CSequenceBaseTrack* track) {
  if (track == nullptr || track->trackType != kTrackAudio || !Ready()) return;
  int32_t slot = kSlots - 1;
  for (CSequenceBaseTrack* sub : track->subTracks) {
    // A sub-track whose effect is not made yet is passed over without using up a slot.
    if (sub->trackType != kTrackAudioEffect || sub->effect == nullptr) continue;
    QkObjectBase* bus = SequenceAudioTrack_EnsureBus(track);
    if (bus == nullptr) return;
    // Reached by a ninth effect, the first eight having taken 7 down to 0.
    if (slot < 0) {
      Code_Error("Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                 kSlots);
      return;
    }
    if (g_SequenceAudioBusHooks.getEffect(bus, slot) != sub->effect)
      g_SequenceAudioBusHooks.setEffect(bus, slot, sub->effect);
    --slot;
  }
  // Three effects leave slot at 4, so 4 down to 0 are emptied; without a bus there is nothing to
  // empty.
  if (track->bus == nullptr) return;
  for (; slot >= 0; --slot)
    if (g_SequenceAudioBusHooks.getEffect(track->bus, slot) != nullptr)
      g_SequenceAudioBusHooks.setEffect(track->bus, slot, nullptr);
}

void SequenceEval_AudioEffectTrack(CSequenceBaseTrack* sub, float head, float length) {
  if (sub->trackType != kTrackAudioEffect || !Ready()) return;
  CSequenceBaseTrack* audio = sub->parent;
  if (sub->subType == kParamAudioEffectFirst) {
    if (audio == nullptr) {
      Code_Error("Error: eT_AudioEffect_Bus sequence track has NULL parent");
      return;
    }
    // Under a track of another kind there is no bus to animate.
    if (QkObjectBase* bus = SequenceAudioTrack_EnsureBus(audio)) Animate(sub, bus, head, length);
    return;
  }
  if (sub->effect == nullptr) {
    const int32_t kind = SequenceTrack_EffectKindForParameter(sub->subType);
    if (kind < 0) return;
    QkObjectBase* effect = g_SequenceAudioBusHooks.createEffect(kind);
    if (effect == nullptr) return;
    // Rooted before PushEffect, which may create the bus, so a collection during that call still
    // finds the effect.
    Hold(&sub->effect, effect);
    PushEffect(audio, effect);
  }
  Animate(sub, sub->effect, head, length);
}

void SequenceAudioBus_Release(CSequenceBaseTrack* track) {
  if (track->bus != nullptr) GCRootContainer_Remove(track->bus);
  if (track->effect != nullptr) GCRootContainer_Remove(track->effect);
  // Cleared so that a second call does not remove the same roots again.
  track->bus = track->effect = nullptr;
}
