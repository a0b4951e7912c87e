// Entry points on sounds and voices: playing, stopping, pausing, gain, pitch,
// listener mask, position, loop points and the queries. An id from 400000 up is a
// voice id; a smaller one names a sound (and then acts on every voice of it).
#include <cfloat>
#include <cmath>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/library/qkal.h"

using qkal::Check;
using qkal::Fail;

namespace {

// Sound ids come in blocks of 100000, as ForEachListedId builds them: slot 3 of the queue table is
// 200003, and 300000 already belongs to the streams.
bool IsQueueId(int32_t id) { return id >= 200000 && id < 300000; }

// The list also holds inactive and fading voices, so a loop over it has to test the flags or call
// a function that does.
std::vector<AudioNoise*>& Voices() { return Audio_Library().voices; }

QkALResult NoVoice() { return Fail(VoiceNotFound, qkal::kNoVoice); }
QkALResult NoAsset() { return Fail(NotFound, qkal::kNoAsset); }
QkALResult NullArgument_() { return Fail(NullArgument, qkal::kNullArgument); }

// The sound a voice id or sound id names, for the entry points that accept either.
// Null with the failure already reported.
SoundRecord* SoundOf(int32_t id, QkALResult* failure) {
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    // The assignment binds tighter than the comma, so the failure is stored first and null is what
    // gets returned.
    if (!v) return *failure = NoVoice(), nullptr;
    SoundRecord* s = v->GetSound();
    if (!s) *failure = Fail(Failed, qkal::kVoiceWithoutSound);
    return s;
  }
  SoundRecord* s = Audio_LookupAsset(id);
  if (!s) *failure = NoAsset();
  return s;
}

// Runs onVoice on the voice a voice id names, or onSound on the sound another id
// names; either one missing is the failure.
template <class OnVoice, class OnSound>
QkALResult VoiceOrSound(int32_t id, OnVoice onVoice, OnSound onSound) {
  // The callbacks return nothing, so once the target is found the result is Ok; AL errors inside
  // them go through Check alone.
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    if (!v) return NoVoice();
    onVoice(v);
    return Ok;
  }
  SoundRecord* s = Audio_LookupAsset(id);
  if (!s) return NoAsset();
  onSound(s);
  return Ok;
}

// Runs act on the voice a voice id names (missing: the failure), or on every voice
// of the sound another id names.
template <class Act>
QkALResult OnVoiceOrVoicesOf(int32_t id, Act act) {
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    if (!v) return NoVoice();
    act(v);
    return Ok;
  }
  // No match is still Ok here, unlike in VoiceOrSound. The action is also handed inactive and
  // fading voices and has to skip them itself.
  for (AudioNoise* v : Voices())
    if (v->soundId == id) act(v);
  return Ok;
}

// The value comes from ComputeGain, so callers must store the new gain before calling this.
void SetSourceGain(AudioNoise* v, const char* operation) {
  if (!v->active || v->fadingOut || v->sourceSlot < 0) return;
  qkalSourcef(v->SourceId(), al::kGain, v->ComputeGain());
  Check("Setting source gain", operation);
}

// Does no state test of its own: callers pass voices from Audio_FindVoice, or test active and
// fadingOut first.
void SetSourcePitch(AudioNoise* v) {
  qkalSourcef(v->SourceId(), al::kPitch, v->ComputePitch());
  Check("Setting source pitch", "QkAL_AudioSetPitch");
}

}  // namespace

// Ok does not mean that a voice started. An unplayable request, no available voice and a failed
// start all return Ok with the id left at -1, so callers must look at the id.
QkALResult QkAL_AudioPlay(const AudioPlayParams* params, int32_t* outVoiceId) {
  if (!params || !outVoiceId) return NullArgument_();
  *outVoiceId = -1;
  VoicePlayRequest request = VoicePlayRequest::FromPlayParams(*params);
  if (request.IsUnplayable()) return Ok;
  AudioNoise* voice = Audio_GetSoundSourceToPlay(request.soundId, request.priority);
  if (!voice) return Ok;
  // The chosen voice may have belonged to a queue. That queue's pointer is cleared before Init,
  // while soundId still names the previous sound; otherwise the queue would keep pointing at a
  // voice that plays something else.
  if (IsQueueId(voice->soundId) && voice->soundId != request.soundId) {
    SoundRecord* queue = Audio_LookupAsset(voice->soundId);
    if (queue && queue->queueVoice == voice) queue->queueVoice = nullptr;
  }
  voice->Init(request);
  if (!Audio_StartSoundNoise(request.asset, voice)) return Ok;
  // Queues get no end-of-playback record. Audio_StopSoundNoise leaves them out in the same way, so
  // the two conditions must stay in step.
  if (!request.asset->isQueue)
    if (EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue())
      records->OnVoiceStarted(voice->sourceSlot, voice->voiceId, voice->soundId);
  *outVoiceId = voice->voiceId;
  return Ok;
}

// Stopping a voice that is gone is not a failure: Audio_FindVoice gives null and
// Audio_StopSoundNoise returns on null. Both branches ask for a fade, and a voice already fading
// is left to finish.
QkALResult QkAL_AudioStop(int32_t id) {
  if (Audio_IsVoiceId(id)) {
    Audio_StopSoundNoise(Audio_FindVoice(id), false);
    return Ok;
  }
  for (AudioNoise* v : Voices())
    if (v->soundId == id) Audio_StopSoundNoise(v, false);
  return Ok;
}

// With a nonzero argument voices in the middle of a fade are cut off too; with 0 they run their
// fade to the end.
QkALResult QkAL_AudioStopAll(uint8_t immediate) {
  for (AudioNoise* v : Voices()) Audio_StopSoundNoise(v, immediate != 0);
  return Ok;
}

// Audio_PauseSoundNoise and Audio_ResumeSoundNoise ignore inactive and fading voices, which is
// what lets them be passed here without a filter.
QkALResult QkAL_AudioPause(int32_t id) { return OnVoiceOrVoicesOf(id, Audio_PauseSoundNoise); }

QkALResult QkAL_AudioResume(int32_t id) { return OnVoiceOrVoicesOf(id, Audio_ResumeSoundNoise); }

// Without an engine nothing is paused, not even the plain voices, because the test comes before
// both loops.
QkALResult QkAL_AudioPauseAll() {
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  for (SyncGroup* g : engine->GetSyncGroups())
    if (g && g->GetState() == SyncGroup::kPlaying) g->Pause();
  for (AudioNoise* v : Voices()) Audio_PauseSoundNoise(v);
  return Ok;
}

QkALResult QkAL_AudioResumeAll() {
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  // Goes by the group's present state, so a group that was paused on its own before
  // QkAL_AudioPauseAll is resumed as well.
  for (SyncGroup* g : engine->GetSyncGroups())
    if (g && g->GetState() == SyncGroup::kPaused) g->Resume();
  for (AudioNoise* v : Voices()) Audio_ResumeSoundNoise(v);
  return Ok;
}

// A paused or waiting voice counts as playing, so a paused one answers 1 here and in
// QkAL_AudioIsPaused. A missing voice gives 0 with Ok.
QkALResult QkAL_AudioIsPlaying(int32_t id, uint8_t* out) {
  if (!out) return NullArgument_();
  if (Audio_IsVoiceId(id)) {
    *out = Audio_NoiseIsPlaying(Audio_FindVoice(id));
    return Ok;
  }
  *out = 0;
  // One matching voice is enough for 1. Fading voices do not count, and an unknown sound id simply
  // leaves 0.
  for (AudioNoise* v : Voices())
    if (v->soundId == id && !v->fadingOut && Audio_NoiseIsPlaying(v)) *out = 1;
  return Ok;
}

// Unlike QkAL_AudioIsPlaying, a voice id that names no live voice is a failure, and the output is
// then not written.
QkALResult QkAL_AudioIsPaused(int32_t id, uint8_t* out) {
  if (!out) return NullArgument_();
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    if (!v) return NoVoice();
    *out = Audio_NoiseIsPaused(v);
    return Ok;
  }
  *out = 0;
  for (AudioNoise* v : Voices())
    if (v->soundId == id && !v->fadingOut && Audio_NoiseIsPaused(v)) *out = 1;
  return Ok;
}

// For a voice id this asks whether the voice is still playing, paused or waiting; for a sound id,
// whether the lookup finds the sound, played or not.
QkALResult QkAL_AudioExists(int32_t id, uint8_t* out) {
  if (!out) return NullArgument_();
  *out = Audio_IsVoiceId(id) ? Audio_NoiseIsPlaying(Audio_FindVoice(id)) : Audio_LookupAsset(id) != nullptr;
  return Ok;
}

// Answers the voice's or the sound's own gain, not the result of ComputeGain that is sent to the
// source.
QkALResult QkAL_AudioGetGain(int32_t id, float* out) {
  if (!out) return NullArgument_();
  return VoiceOrSound(
      id, [&](AudioNoise* v) { *out = v->gain.Get(); }, [&](SoundRecord* s) { *out = s->gain.Get(); });
}

QkALResult QkAL_AudioSetGain(int32_t id, int32_t milliseconds, float gain) {
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0: -0.5 and
  // NaN give 0, while 1.5 passes, as there is no upper limit.
  if (!(gain > 0.0f)) gain = 0.0f;
  return VoiceOrSound(
      id,
      [&](AudioNoise* v) {
        v->gain.Set(milliseconds, gain);
        // Only a change over 0 milliseconds is sent to the source at once. A longer one is just
        // stored in the gain here.
        if (milliseconds == 0) SetSourceGain(v, "setGainForNoiseImmediate");
      },
      [&](SoundRecord* s) {
        s->gain.Set(milliseconds, gain);
        if (milliseconds == 0)
          for (AudioNoise* v : Voices())
            if (v->soundId == id) SetSourceGain(v, "setGainForSoundImmediate");
      });
}

QkALResult QkAL_AudioGetPitch(int32_t id, float* out) {
  if (!out) return NullArgument_();
  return VoiceOrSound(
      id, [&](AudioNoise* v) { *out = v->pitch; }, [&](SoundRecord* s) { *out = s->pitch; });
}

QkALResult QkAL_AudioSetPitch(int32_t id, float pitch) {
  // Zero, negative values and NaN all become FLT_MIN, about 1.2e-38, so the stored pitch is always
  // above zero.
  if (!(pitch > FLT_MIN)) pitch = FLT_MIN;
  return VoiceOrSound(
      id,
      [&](AudioNoise* v) {
        v->pitch = pitch;
        SetSourcePitch(v);
      },
      [&](SoundRecord* s) {
        s->pitch = pitch;
        // The voices keep their own pitch; their sources are only given a freshly computed value
        // after the sound's pitch has changed.
        for (AudioNoise* v : Voices())
          if (v->soundId == id && v->active && !v->fadingOut) SetSourcePitch(v);
      });
}

QkALResult QkAL_AudioGetListenerMask(int32_t id, uint32_t* out) {
  if (!out) return NullArgument_();
  // A sound id returns Ok and leaves the output as the caller set it, so it should be initialised
  // before the call.
  if (!Audio_IsVoiceId(id)) return Ok;
  AudioNoise* v = Audio_FindVoice(id);
  if (!v) return NoVoice();
  *out = v->listenerMask;
  return Ok;
}

QkALResult QkAL_AudioSetListenerMask(int32_t id, uint32_t mask) {
  // Only voices take a mask through this call; a sound id ends in the same failure as a missing
  // voice.
  AudioNoise* v = Audio_IsVoiceId(id) ? Audio_FindVoice(id) : nullptr;
  if (!v) return NoVoice();
  // Kept on the voice as well as on the source, because Audio_ResumeSoundNoise passes the stored
  // mask on before it plays the source.
  v->listenerMask = mask;
  qkalSourceSetListenerMask(v->SourceId(), int32_t(mask));
  Check("Setting source listener mask", "QkAL_AudioSetListenerMask");
  return Ok;
}

QkALResult QkAL_AudioSetPlaybackPosition(int32_t id, float seconds) {
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (!(seconds > 0.0f)) seconds = 0.0f;
  if (!Audio_IsVoiceId(id)) {
    if (IsQueueId(id)) return Fail(NotFound, "Audio queues do not support seek operations\n");
    SoundRecord* s = Audio_LookupAsset(id);
    if (!s) return NoAsset();
    // Compared with the duration as the library answers it (single precision).
    float duration = -1.0f;
    QkAL_AudioGetDuration(id, &duration);
    // The position must lie strictly below the duration: for 2.5 seconds, 2.4 is accepted and 2.5
    // refused. A duration of 0 refuses even 0, and so does the preset -1 if the query fails.
    if (!(seconds < duration))
      return Fail(InvalidValue, "Audio playback position cannot be greater than its duration\n");
    // Only the sound's start position changes; voices already playing it are not moved.
    s->startPosition = seconds;
    return Ok;
  }
  AudioNoise* v = Audio_FindVoice(id);
  if (!v) return NoVoice();
  SoundRecord* s = v->GetSound();
  if (!s) return Fail(Failed, qkal::kVoiceWithoutSound);
  // Remembered because QkAL_AudioGetPlaybackPosition answers from it while the source is still
  // waiting.
  v->startOffset = seconds;
  // A decoded sound has buffers from the old place on its source, so they are invalidated before
  // the decoder is sent the new time. Other sounds only need the source's offset changed.
  if (s->streamed || s->compressed) {
    qkalSourceFlush(v->SourceId());
    Check("Invalidating source buffers", "QkAL_AudioSetPlaybackPosition");
    engine->PostDecodeMessage(v->voiceId, 3, double(seconds));
  } else {
    qkalSourcef(v->SourceId(), al::kSecOffset, seconds);
    Check("Setting source offset", "QkAL_AudioSetPlaybackPosition");
  }
  return Ok;
}

QkALResult QkAL_AudioGetPlaybackPosition(int32_t id, float* out) {
  if (!out) return NullArgument_();
  AudioNoise* v = nullptr;
  if (IsQueueId(id)) {
    // The first voice of the queue that is not fading is enough, since Audio_GetSoundSourceToPlay
    // refuses a second instance of a queue that is playing.
    for (AudioNoise* candidate : Voices()) {
      if (candidate->soundId != id || candidate->fadingOut) continue;
      v = candidate;
      break;
    }
    if (!v) return NoVoice();
  } else if (!Audio_IsVoiceId(id)) {
    if (id < 0) return NoVoice();
    SoundRecord* s = Audio_LookupAsset(id);
    if (!s) return NoAsset();
    *out = s->startPosition;
    return Ok;
  } else {
    v = Audio_FindVoice(id);
    if (!v) return NoVoice();
  }
  SoundRecord* s = v->GetSound();
  if (!s) return Fail(Failed, qkal::kVoiceWithoutSound);
  const char* op = "QkAL_AudioGetPlaybackPosition";
  // A waiting source answers with the stored start instead. With a sound start of 2.0, a
  // startOffset of -1 (none set) gives 2.0, and after a seek of the voice to 5.0 the answer is
  // 5.0.
  if (Audio_GetVoiceState(v, op) == al::kWaiting) {
    *out = v->startOffset != -1.0f ? v->startOffset : s->startPosition;
    return Ok;
  }
  qkalGetSourcef(v->SourceId(), al::kSecOffset, out);
  Check("Getting source offset", op);
  return Ok;
}

// Looping is kept per voice, so a sound id fails as a missing voice here and in QkAL_LoopSetState.
QkALResult QkAL_LoopGetState(int32_t id, uint8_t* out) {
  if (!out) return NullArgument_();
  AudioNoise* v = Audio_IsVoiceId(id) ? Audio_FindVoice(id) : nullptr;
  if (!v) return NoVoice();
  *out = v->looping;
  return Ok;
}

QkALResult QkAL_LoopSetState(int32_t id, uint8_t on) {
  AudioNoise* v = Audio_IsVoiceId(id) ? Audio_FindVoice(id) : nullptr;
  if (!v) return NoVoice();
  SoundRecord* s = v->GetSound();
  if (!s) return Fail(Failed, qkal::kVoiceWithoutSound);
  if (s->isQueue) return Fail(NotFound, "Audio queues do not support looping operations\n");
  v->SetLoopState(on != 0);
  return Ok;
}

namespace {

// Voices and sounds hold separate loop points; a voice id reads the voice's, which can differ from
// those of its sound.
QkALResult GetLoopPoint(int32_t id, double* out, bool end) {
  if (!out) return NullArgument_();
  return VoiceOrSound(
      id, [&](AudioNoise* v) { *out = end ? v->GetLoopEnd() : v->GetLoopStart(); },
      [&](SoundRecord* s) { *out = end ? s->loopEnd : s->loopStart; });
}

// A sound's loop start clipped to 0 .. its loop end (or duration), with warnings.
double ClipLoopStart(const SoundRecord* s, double t) {
  // A loop end of 0 means that none is set, so the duration is the limit. With a duration of 10, a
  // start of 12 becomes 10; with a loop end of 4, a start of 6 becomes 4.
  const double end = s->loopEnd > 0.0 ? s->loopEnd : s->info.duration;
  // NaN needs its own test: it would fail both comparisons and be returned unchanged.
  if (t < 0.0 || std::isnan(t)) {
    QkAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, t);
    return 0.0;
  }
  if (t > end) {
    QkAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", t, end,
             end);
    return end;
  }
  return t;
}

// A sound's loop end clipped to its loop start (0 for 0 or less) .. its duration.
double ClipLoopEnd(const SoundRecord* s, double t) {
  // With a loop start of 3 and a duration of 10, an end of 2 becomes 3 and 12 becomes 10. An end
  // of 0 stays 0 whatever the start is, which clears the loop end; negative values and NaN also
  // end up as 0.
  const double low = t > 0.0 ? s->loopStart : 0.0;
  if (t < low || std::isnan(t)) {
    QkAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", t, low,
             low);
    return low;
  }
  if (t > s->info.duration) {
    QkAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", t,
             s->info.duration);
    return s->info.duration;
  }
  return t;
}

QkALResult SetLoopPoint(int32_t id, double seconds, bool end) {
  const char* queueMessage = "Audio queues do not support looping operations\n";
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    if (!v) return NoVoice();
    SoundRecord* s = v->GetSound();
    if (!s) return Fail(Failed, qkal::kVoiceWithoutSound);
    if (s->isQueue) return Fail(NotFound, queueMessage);
    // The voice's setters receive the value as given; ClipLoopStart and ClipLoopEnd are applied
    // only to the sound's own points.
    if (end)
      v->SetLoopEnd(seconds);
    else
      v->SetLoopStart(seconds);
    return Ok;
  }
  SoundRecord* s = Audio_LookupAsset(id);
  if (!s) return NoAsset();
  if (s->isQueue) return Fail(NotFound, queueMessage);
  // Clipping needs a real duration: with 0, every loop end would be clipped to 0. The negated test
  // refuses NaN too.
  if (!(s->info.duration > 0.0)) return Fail(Failed, "Audio asset did not have a valid duration\n");
  if (end)
    s->loopEnd = ClipLoopEnd(s, seconds);
  else
    s->loopStart = ClipLoopStart(s, seconds);
  // The clipped value goes to every voice of the sound, active or not, and replaces a point set
  // earlier on a single voice.
  for (AudioNoise* v : Voices()) {
    if (v->soundId != id) continue;
    if (end)
      v->SetLoopEnd(s->loopEnd);
    else
      v->SetLoopStart(s->loopStart);
  }
  return Ok;
}

}  // namespace

QkALResult QkAL_LoopGetStart(int32_t id, double* out) { return GetLoopPoint(id, out, false); }
QkALResult QkAL_LoopGetEnd(int32_t id, double* out) { return GetLoopPoint(id, out, true); }
QkALResult QkAL_LoopSetStart(int32_t id, double seconds) { return SetLoopPoint(id, seconds, false); }
QkALResult QkAL_LoopSetEnd(int32_t id, double seconds) { return SetLoopPoint(id, seconds, true); }

// Narrows the duration to float. QkAL_AudioSetPlaybackPosition compares against this same rounded
// value.
QkALResult QkAL_AudioGetDuration(int32_t id, float* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  SoundRecord* s = SoundOf(id, &failure);
  if (!s) return failure;
  *out = float(s->info.duration);
  return Ok;
}

QkALResult QkAL_AudioGetType(int32_t id, int32_t* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  SoundRecord* s = SoundOf(id, &failure);
  if (!s) return failure;
  *out = s->streamed ? 1 : 0;
  return Ok;
}

QkALResult QkAL_AudioGetName(int32_t id, const char** out) {
  if (!out) return NullArgument_();
  if (Audio_IsVoiceId(id)) {
    AudioNoise* v = Audio_FindVoice(id);
    if (!v) return NoVoice();
    id = v->soundId;
  }
  // Must stay a reference: the returned pointer leads into the library's own string and would
  // dangle if the names were copied. An id outside the table, or one with an empty name, gives
  // null with Ok.
  const std::vector<std::string>& names = Audio_Library().assetNames;
  *out = id >= 0 && size_t(id) < names.size() && !names[size_t(id)].empty() ? names[size_t(id)].c_str() : nullptr;
  return Ok;
}

// The returned text belongs to the sound record, so it must not be used after the record is gone
// or its path changes.
QkALResult QkAL_AudioGetFilePath(int32_t id, const char** out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  SoundRecord* s = SoundOf(id, &failure);
  if (!s) return failure;
  *out = s->filePath.empty() ? nullptr : s->filePath.c_str();
  return Ok;
}

QkALResult QkAL_AudioGetGroupId(int32_t id, int32_t* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  SoundRecord* s = SoundOf(id, &failure);
  if (!s) return failure;
  *out = s->groupId;
  return Ok;
}

QkALResult QkAL_AudioGetIdFromVoice(int32_t voiceId, int32_t* out) {
  if (!out) return NullArgument_();
  // Audio_FindVoice skips fading voices, so an id stops resolving as soon as its fade begins, even
  // though it can still be heard.
  AudioNoise* v = Audio_FindVoice(voiceId);
  if (!v) return NoVoice();
  *out = v->soundId;
  return Ok;
}

namespace {
// Visits every listed sound id: visible assets, then occupied buffer-sound, queue
// and stream slots.
template <class Visit>
void ForEachListedId(Visit visit) {
  const SoundTables& t = Audio_GetSoundTables();
  // An empty or hidden slot is skipped but keeps its number, so ids can have gaps: with slot 1
  // empty, 0 and 2 are listed.
  for (size_t i = 0; i < t.assets.size(); ++i)
    if (t.assets[i] && !t.assets[i]->hidden) visit(int32_t(i));
  int32_t base = 100000;
  // The order of the tables sets their ids: buffer sounds from 100000, queues from 200000, streams
  // from 300000. Reordering them would hand out wrong ids.
  for (const auto* table : {&t.bufferSounds, &t.queues, &t.streams}) {
    for (size_t i = 0; i < table->size(); ++i)
      if ((*table)[i]) visit(int32_t(base + int32_t(i)));
    base += 100000;
  }
}
}  // namespace

QkALResult QkAL_AudioGetCount(int32_t* out) {
  if (!out) return NullArgument_();
  int32_t count = 0;
  ForEachListedId([&](int32_t) { ++count; });
  *out = count;
  return Ok;
}

// No size is passed, so the array must have room for QkAL_AudioGetCount entries, with no sounds
// added between the two calls. Both use the same walk, so count and ids agree.
QkALResult QkAL_AudioGetIds(int32_t* out) {
  if (!out) return NullArgument_();
  ForEachListedId([&](int32_t id) { *out++ = id; });
  return Ok;
}
