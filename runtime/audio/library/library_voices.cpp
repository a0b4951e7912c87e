/*
 * Picks, starts, stops, pauses and queries the voices that sounds play on. A voice comes from
 * Audio_GetSoundSourceToPlay, is filled in by the caller and becomes active in
 * Audio_StartSoundNoise; a stop either releases it at once or marks it as fading until it is
 * released. The functions share the voice list of Audio_Library(), whose entries are reused rather
 * than removed here. An active voice that is not fading is the only kind that Audio_FindVoice
 * gives out, so a fading one is already gone for callers that use ids.
 */
#include "runtime/audio/library/library_voices.h"

#include <algorithm>
#include <cfloat>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/decode_task.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/qkal.h"

using qkal::Check;

namespace {

// The same range is defined in library_voice_api.cpp; the two must change together.
bool IsQueueId(int32_t id) { return id >= 200000 && id < 300000; }

// Paused and waiting count as playing because the voice is still taken: a paused queue, for one,
// must refuse a second start.
bool IsPlayingState(int32_t state) {
  return state == al::kPlaying || state == al::kPaused || state == al::kWaiting;
}

int32_t GetSourceInt(const AudioNoise* voice, int32_t parameter, const char* action, const char* operation) {
  // Stays 0 if the query fails without writing a value.
  int32_t value = 0;
  qkalGetSourcei(voice->SourceId(), parameter, &value);
  Check(action, operation);
  return value;
}

// Takes back the stop report the AL layer queued for a source (one per stop).
void ForgetStopReports(ALCcontext_struct* c, int32_t count, const int32_t* sources, const bool* only) {
  for (int32_t i = 0; i < count; ++i) {
    if (only && !only[i]) continue;
    // Erases one entry per source, so an older report for the same source survives. A null filter
    // means that all the sources stopped.
    auto it = std::find(c->stoppedSourceIds.begin(), c->stoppedSourceIds.end(), sources[i]);
    if (it != c->stoppedSourceIds.end()) c->stoppedSourceIds.erase(it);
  }
}

}  // namespace

void Audio_StopSourcesNow(int32_t count, const int32_t* sources) {
  ALContextCall call;
  qkalSourceStopNowv(count, sources);
  if (call.get()) ForgetStopReports(call.get(), count, sources, nullptr);
}

void Audio_StopSourcesWithFade(int32_t count, const int32_t* sources, bool* stoppedAtOnce) {
  ALContextCall call;
  // The AL layer fills stoppedAtOnce, which then serves as the filter: a source that is still
  // fading has no report taken back.
  qkalSourceStopv(count, sources, stoppedAtOnce);
  if (call.get()) ForgetStopReports(call.get(), count, sources, stoppedAtOnce);
}

int32_t Audio_GetVoiceState(const AudioNoise* voice, const char* operation) {
  return GetSourceInt(voice, al::kSourceState, "Getting source state", operation);
}

AudioNoise* Audio_FindVoice(int32_t voiceId) {
  for (AudioNoise* v : Audio_Library().voices)
    if (v->active && !v->fadingOut && v->voiceId == voiceId) return v;
  return nullptr;
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority) {
  AudioEngine* engine = *AudioEngine_GetInstance();
  SoundRecord* sound = Audio_LookupAsset(soundId);
  if (!engine || !sound) return nullptr;
  std::vector<AudioNoise*>& voices = Audio_Library().voices;
  const size_t n = voices.size();

  // A queue goes back to the voice it already has, as its buffers are queued on that voice's
  // source. Without one it takes a voice like any other sound.
  if (sound->isQueue) {
    for (AudioNoise* v : voices) {
      if (v->soundId != soundId || v->fadingOut) continue;
      if (!v->active) return v;
      if (IsPlayingState(Audio_GetVoiceState(v, "Audio_NoiseIsPlaying"))) {
        QkAL_Log(2, "Error: Can only play one instance of each audio queue\n");
        return nullptr;
      }
      return v;
    }
  }

  for (size_t j = 0; j < n; ++j) {
    AudioNoise* v = voices[j];
    // A queue voice with buffers still queued keeps them for its queue.
    if (IsQueueId(v->soundId) &&
        GetSourceInt(v, al::kBuffersQueued, "Getting buffers queued", "Audio_GetSoundSourceToPlay") > 0)
      continue;
    if (v->IsFree()) return v;
  }

  // The new voice's slot is its index: with 3 voices and a limit of 4, it gets slot 3. Removing
  // entries from the list would break this match.
  if (n < engine->GetNumVoices()) {
    auto* v = new AudioNoise;
    v->sourceSlot = int32_t(n);
    voices.push_back(v);
    return v;
  }

  if (n == 0) return nullptr;
  const bool decodedSound = sound->streamed || sound->compressed;
  // Takes the lowest priority strictly below the request, the first one on a tie: a request of 5
  // against 5, 3, 1, 1 picks the first 1. Equal priority is never displaced, and fading voices, at
  // -FLT_MAX, go first.
  float bound = priority;
  AudioNoise* chosen = nullptr;
  for (AudioNoise* v : voices) {
    // A sound played straight from its buffer does not take over a voice last used for decoding; a
    // decoded sound may take either kind.
    if (!decodedSound && v->decoded) continue;
    if (v->priority < bound) {
      chosen = v;
      bound = v->priority;
    }
  }
  // Stopped without a fade because the caller needs the source right away.
  if (chosen) Audio_StopSoundNoise(chosen, true);
  return chosen;
}

bool Audio_StartSoundNoise(SoundRecord* sound, AudioNoise* voice) {
  const char* op = "Audio_StartSoundNoise";
  const int32_t source = voice->SourceId();
  const bool decodedSound = sound->streamed || sound->compressed;
  if (sound->isQueue) {
    int32_t queued = GetSourceInt(voice, al::kBuffersQueued, "Getting buffers queued", op);
    int32_t processed = GetSourceInt(voice, al::kBuffersProcessed, "Getting buffers processed", op);
    // The queued count includes buffers already played, so 3 queued and 3 processed leave nothing
    // to play, while 3 and 1 leave two.
    if (queued <= processed) {
      QkAL_Log(2, "Error: Audio queue has no queued buffers\n");
      voice->DetachFromEmitter();
      return false;
    }
    qkalSetListenerMask(int32_t(voice->listenerMask));
    qkalSourcePlay(source);
    Check("Playing source", op);
  } else if (decodedSound) {
    if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeTask(DecodeTask(sound, voice));
    qkalSourcePlay(source);
    Check("Playing source", op);
  } else {
    if (sound->alBuffer < 1) {
      voice->DetachFromEmitter();
      return false;
    }
    qkalBufferSetName(sound->alBuffer, sound->name.c_str());
    Check("Setting source buffer name", op);
    qkalSourcePlay(source);
    Check("Playing source", op);
  }
  // Read by Audio_StopSoundNoise to decide whether the decoder must be told. Both flags are set
  // only on success, so a failed start does not make the voice active.
  voice->decoded = decodedSound;
  voice->active = true;
  return true;
}

void Audio_StopSoundNoise(AudioNoise* voice, bool immediate) {
  if (!voice) return;
  const bool queueVoice = IsQueueId(voice->soundId);
  // An inactive queue voice is still stopped, since its source can hold queued buffers.
  if (!voice->active && !queueVoice) return;
  if (voice->fadingOut && !immediate) return;
  const char* op = "Audio_StopSoundNoise";
  // Sent on the first stop only. Cutting a running fade short comes through here again and must
  // not report the same stop twice.
  if (!voice->fadingOut) {
    if (!queueVoice)
      if (EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue()) records->OnSourceStopped(voice->sourceSlot);
    if (voice->decoded)
      if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeMessage(voice->voiceId, 4, 1.0);
  }
  bool stoppedAtOnce = immediate;
  if (immediate) {
    Audio_StopSourceNow(voice->SourceId());
    Check("Stopping source", op);
  } else {
    // Even a requested fade can end at once, and then the voice is released now instead of being
    // marked as fading.
    stoppedAtOnce = Audio_StopSourceWithFade(voice->SourceId());
    Check("Fading source", op);
  }
  if (stoppedAtOnce) {
    Audio_ReleaseNoise(voice);
  } else {
    voice->fadingOut = true;
    // The lowest possible priority makes a fading voice the first to be taken over when all voices
    // are in use.
    voice->priority = -FLT_MAX;
  }
}

// The voice stays in the list and keeps its soundId, so loops that match on soundId can still meet
// it.
void Audio_ReleaseNoise(AudioNoise* voice) {
  if (!voice) return;
  voice->active = false;
  voice->fadingOut = false;
  voice->DetachFromEmitter();
}

void Audio_PauseSoundNoise(AudioNoise* voice) {
  if (!voice || !voice->active || voice->fadingOut) return;
  qkalSourcePause(voice->SourceId());
  Check("Pausing source", "Audio_PauseSoundNoise");
}

void Audio_ResumeSoundNoise(AudioNoise* voice) {
  if (!voice || !voice->active || voice->fadingOut) return;
  // The mask is passed on before the source plays, in the same order as when a queue starts.
  qkalSetListenerMask(int32_t(voice->listenerMask));
  qkalSourcePlay(voice->SourceId());
  Check("Getting source state", "Audio_ResumeSoundNoise");
}

bool Audio_NoiseIsPlaying(AudioNoise* voice) {
  if (!voice || !voice->active) return false;
  return IsPlayingState(Audio_GetVoiceState(voice, "Audio_NoiseIsPlaying"));
}

bool Audio_NoiseIsPaused(AudioNoise* voice) {
  if (!voice || !voice->active) return false;
  const int32_t state = Audio_GetVoiceState(voice, "Audio_NoiseIsPaused");
  if (state == al::kPaused) return true;
  // A waiting source has not reached its final state yet, so its pending state tells whether it
  // will come up paused.
  if (state != al::kWaiting) return false;
  return GetSourceInt(voice, al::kPendingState, "Getting source pending state", "Audio_NoiseIsPaused") == al::kPaused;
}

void Audio_UpdateQueue(AudioNoise* voice, int32_t queueId, bool freed) {
  if (!voice) return;
  const SoundRecord* queue = IsQueueId(voice->soundId) ? Audio_LookupAsset(voice->soundId) : nullptr;
  const bool record = queue && queue->queueEvents;
  std::deque<int32_t> notices;
  {
    ALContextCall call;
    ALCcontext_struct* c = call.get();
    if (!c) return;
    auto it = c->processedNotices.find(voice->SourceId());
    if (it == c->processedNotices.end()) return;
    // Swapping empties the stored list inside the context call; the buffers are then freed after
    // that call has ended.
    notices.swap(it->second);
  }
  std::vector<std::unique_ptr<SoundRecord>>& bufferSounds = Audio_GetSoundTables().bufferSounds;
  for (int32_t buffer : notices) {
    // Stays -1 when no buffer sound owns the buffer, and the event is recorded with that id.
    int32_t userBufferId = -1;
    for (size_t i = 0; i < bufferSounds.size(); ++i) {
      if (!bufferSounds[i] || bufferSounds[i]->alBuffer != buffer) continue;
      // The search ends right after the free, so the table is not read again for this buffer once
      // the entry may have changed.
      QkAL_BufferSoundFree(int32_t(100000 + i), &userBufferId);
      break;
    }
    // Without queueEvents the notices are dropped, but their buffer sounds have been freed all the
    // same.
    if (record) Audio_Library().queueEvents.push_back({queueId, userBufferId, uint8_t(freed)});
  }
}
