#include "runtime/sequence/sequence_audio.h"

#include <algorithm>
#include <span>

#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence_audio_bus.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"

namespace {

int32_t BusHandle(const CSequenceBaseTrack* track) {
  return track->bus != nullptr && g_SequenceAudioBusHooks.busHandle != nullptr
             ? g_SequenceAudioBusHooks.busHandle(track->bus)
             : -1;
}

// Moves every emitter off the bus (back to the main bus): a stopped voice
// leaves the track's effects.
void ClearBus(int32_t handle) {
  if (handle > 0 && g_SequenceAudioBusHooks.clearEmitters != nullptr) g_SequenceAudioBusHooks.clearEmitters(handle);
}

void StopVoice(SequenceVoice& v) {
  if (v.voice != -1) Audio_SoundStop(v.voice);
  v.voice = -1;
}

// The voice of the key at the walk's place (one emitter per path, made when the
// key is first met).
SequenceVoice* VoiceFor(CSequenceInstance* inst, const Keyframe* keyframe, const CAudioTrackKey* key) {
  TrackPath path = SequencePath_With(keyframe, key);
  auto it = inst->voices.find(path);
  if (it != inst->voices.end()) return &it->second;
  const int32_t emitter = Audio_EmitterCreate();
  // An emitter the audio system refuses is not recorded: the key plays nothing.
  if (emitter < 0 || !Audio_EmitterExists(emitter)) return nullptr;
  SequenceVoice& v = TrackPathMap_Entry(inst->voices, std::move(path));
  v.emitter = emitter;
  return &v;
}

// Nested sequences may name each other: deeper nesting is not walked (as the
// evaluation walk does not play it).
constexpr int kMaxNesting = 16;

// The sub-tracks from the first of the kind on (the list that starts there).
std::span<CSequenceBaseTrack* const> FromFirstOf(const std::vector<CSequenceBaseTrack*>& tracks, int32_t kind) {
  const auto at =
      std::find_if(tracks.begin(), tracks.end(), [&](const CSequenceBaseTrack* t) { return t->trackType == kind; });
  return {at, tracks.end()};
}

void CreateEmitters(CSequenceInstance* inst, std::span<CSequenceBaseTrack* const> tracks, int depth) {
  if (depth > kMaxNesting) return;
  for (CSequenceBaseTrack* t : tracks) {
    const SequencePathStep trackStep(t);
    // A clip mask's masks come first, then its subjects; the walk of all its
    // sub-tracks below finds their emitters made.
    if (t->trackType == kTrackClipMask) {
      CreateEmitters(inst, FromFirstOf(t->subTracks, kTrackClipMaskMask), depth);
      CreateEmitters(inst, FromFirstOf(t->subTracks, kTrackClipMaskSubject), depth);
    }
    const KeyframeStore* store = t->ResolvedStore();
    if (store != nullptr && (t->trackType == kTrackAudio || t->trackType == kTrackSequence)) {
      for (const Keyframe* k : store->keyframes) {
        for (const auto& e : k->channels.Entries()) {
          if (e.hash <= 0 || e.value == nullptr) continue;
          if (t->trackType == kTrackAudio) {
            if (static_cast<const CAudioTrackKey*>(e.value)->soundIndex != -1)
              VoiceFor(inst, k, static_cast<const CAudioTrackKey*>(e.value));
            continue;
          }
          const auto* key = static_cast<const CSequenceTrackKey*>(e.value);
          const CSequence* nested = key->sequence != -1 ? SequenceManager::GetSequence(key->sequence) : nullptr;
          if (nested == nullptr) continue;
          const SequencePathStep keyframeStep(k), keyStep(key), nestedStep(nested);
          CreateEmitters(inst, nested->tracks, depth + 1);
        }
      }
    }
    CreateEmitters(inst, t->subTracks, depth);
  }
}

// Each frame: the node's gain, pitch, falloff and position, the track's effects
// in their slots, and the emitter on the track's bus.
void Steer(const SequenceVoice& v, const TrackEvalNode* n, const CSequence* seq, const CSequenceInstance* inst,
           CSequenceBaseTrack* track, float x, float y) {
  if (!Audio_EmitterExists(v.emitter)) return;
  Audio_EmitterSetGain(v.emitter, 0, double(n->gain) * inst->volume * seq->volume);
  Audio_EmitterSetPitch(v.emitter, n->pitch);
  Audio_EmitterSetFalloff(v.emitter, n->falloffRef, n->falloffMax, n->falloffFactor);
  Audio_EmitterSetPosition(v.emitter, x, y, 0);
  SequenceAudioTrack_AssignEffects(track);
  const int32_t bus = BusHandle(track);
  if (bus >= 0 && Audio_EmitterGetBusHandle(v.emitter) != bus) Audio_EmitterSetBusHandle(v.emitter, uint32_t(bus));
}

}  // namespace

void SequenceInstance_CreateAudioEmitters(CSequenceInstance* inst, const CSequence* seq) {
  if (inst == nullptr || seq == nullptr) return;
  const SequencePathRoot paths(seq);
  CreateEmitters(inst, seq->tracks, 0);
}

void SequenceEval_AudioTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* n, const float* world,
                             float head, float previousHead, float direction, CSequenceBaseTrack* track) {
  n->emitterIndex = n->soundIndex = -1;
  KeyframeStore* store = track->ResolvedStore();
  if (store == nullptr) return;
  const float x = world[12], y = world[13];
  int32_t active = store->GetKeyframeIndexAt(head, seq->length);
  if (inst->paused || inst->finished || track->Invisible()) active = -1;
  for (size_t i = 0; i < store->keyframes.size(); ++i) {
    const Keyframe* k = store->keyframes[i];
    for (const auto& e : k->channels.Entries()) {
      if (e.hash <= 0 || e.value == nullptr) continue;
      const auto* key = static_cast<const CAudioTrackKey*>(e.value);
      // Only keys that got an emitter when the instance was set up play; one
      // whose sound a script cleared since is still walked, so that its voice
      // stops with its keyframe.
      const auto found = inst->voices.find(SequencePath_With(k, key));
      if (found == inst->voices.end()) continue;
      SequenceVoice* v = &found->second;
      if (int32_t(i) != active) {
        if (v->voice != -1) {
          StopVoice(*v);
          ClearBus(BusHandle(track));
        }
        continue;
      }
      const bool keeps = v->voice != -1 && float(v->playDirection) * direction >= 0 &&
                         float(v->playDirection) * (head - previousHead) >= 0;
      if (!keeps) {
        if (v->voice != -1) {
          StopVoice(*v);
          ClearBus(BusHandle(track));
        }
        v->playDirection = direction < 0 ? -1 : 1;
        const int32_t bus = BusHandle(track);
        if (bus >= 0) Audio_EmitterSetBusHandle(v->emitter, uint32_t(bus));
        // How far into the keyframe the head is, in the direction of play, in seconds.
        const float r = v->playDirection > 0 ? head - k->frame : std::max(0.0f, k->frame + k->length - 1 - head);
        const float rate = seq->playbackSpeed * inst->speedScale;
        AudioPlayParams p;
        p.positioning = 2;
        p.emitter = v->emitter;
        p.sound = key->soundIndex;
        p.priority = 1;
        p.loop = key->playbackMode == 1;
        p.offset = rate > 0 ? r / rate : r;
        Audio_EmitterSetPosition(v->emitter, x, y, 0);
        v->voice = Audio_SoundPlay(p);
        if (v->voice == -1) {
          n->emitterIndex = v->emitter;
          n->soundIndex = -1;  // not an earlier key's voice
          continue;
        }
      }
      Steer(*v, n, seq, inst, track, x, y);
      n->emitterIndex = v->emitter;
      n->soundIndex = v->voice;
    }
  }
}

// A finished instance's voices stop; an emitter left on a bus of its own
// takes that bus's emitters back to the main bus.
void SequenceAudio_Stop(CSequenceInstance* inst) {
  for (auto& [path, v] : inst->voices) {
    StopVoice(v);
    if (Audio_EmitterExists(v.emitter)) ClearBus(Audio_EmitterGetBusHandle(v.emitter));
  }
}

void SequenceAudio_Pause(CSequenceInstance* inst, bool pause) {
  for (auto& [path, v] : inst->voices) {
    if (v.voice == -1) continue;
    if (pause && !Audio_SoundIsPaused(v.voice)) Audio_SoundPause(v.voice);
    if (!pause && Audio_SoundIsPaused(v.voice)) Audio_SoundResume(v.voice);
  }
}

void SequenceAudio_Free(CSequenceInstance* inst) {
  for (auto& [path, v] : inst->voices) {
    StopVoice(v);
    if (v.emitter >= 0 && Audio_EmitterExists(v.emitter)) Audio_EmitterFree(v.emitter);
    v.emitter = -1;
  }
  inst->voices.clear();
}
