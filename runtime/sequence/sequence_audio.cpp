#include "runtime/sequence/sequence_audio.h"

#include <algorithm>

#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence_audio_bus.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"

namespace {

void StopVoice(SequenceVoice& v) {
  if (v.voice != -1) Audio_SoundStop(v.voice);
  v.voice = -1;
}

// The voice of the key at the walk's place (one emitter per path, made when the
// key is first met).
SequenceVoice* VoiceFor(CSequenceInstance* inst, const Keyframe* keyframe, const CAudioTrackKey* key,
                        const CSequenceBaseTrack* track) {
  TrackPath path = SequencePath_With(keyframe, key);
  auto it = inst->voices.find(path);
  if (it != inst->voices.end()) return &it->second;
  const int32_t emitter = Audio_EmitterCreate();
  // An emitter the audio system refuses is not recorded: the key plays nothing.
  if (emitter < 0 || !Audio_EmitterExists(emitter)) return nullptr;
  // A track with effects plays through its own bus.
  if (track->bus != nullptr && g_SequenceAudioBusHooks.busHandle != nullptr)
    Audio_EmitterSetBusHandle(emitter, uint32_t(g_SequenceAudioBusHooks.busHandle(track->bus)));
  SequenceVoice& v = inst->voices[std::move(path)];
  v.emitter = emitter;
  return &v;
}

void Steer(const SequenceVoice& v, const TrackEvalNode* n, const CSequence* seq, const CSequenceInstance* inst,
           float x, float y) {
  if (!Audio_EmitterExists(v.emitter)) return;
  Audio_EmitterSetGain(v.emitter, 0, double(n->gain) * inst->volume * seq->volume);
  Audio_EmitterSetPitch(v.emitter, n->pitch);
  Audio_EmitterSetFalloff(v.emitter, n->falloffRef, n->falloffMax, n->falloffFactor);
  Audio_EmitterSetPosition(v.emitter, x, y, 0);
}

}  // namespace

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
      if (key->soundIndex == -1) continue;
      SequenceVoice* v = VoiceFor(inst, k, key, track);
      if (v == nullptr) continue;
      if (int32_t(i) != active) {
        StopVoice(*v);
        continue;
      }
      const bool keeps = v->voice != -1 && float(v->playDirection) * direction >= 0 &&
                         float(v->playDirection) * (head - previousHead) >= 0;
      if (!keeps) {
        StopVoice(*v);
        v->playDirection = direction < 0 ? -1 : 1;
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
          continue;
        }
      }
      Steer(*v, n, seq, inst, x, y);
      n->emitterIndex = v->emitter;
      n->soundIndex = v->voice;
    }
  }
}

void SequenceAudio_Stop(CSequenceInstance* inst) {
  for (auto& [path, v] : inst->voices) StopVoice(v);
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
