/*
 * Turns a play request into a configured voice and applies later loop changes to it. Init copies
 * the request into the slot's record, links the emitter and sets up the slot's AL source. Gain and
 * pitch are never cached: they are multiplied out from the voice, its sound, its emitter and, for
 * gain, its group at each call. The loop setters store the value in the record, then send it to
 * the AL source or, for a decoded voice, post it to the engine as a message.
 */
#include "runtime/audio/engine/audio_noise.h"

#include <cmath>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/host/al_error_check.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/mixer/audio_emitter.h"
#include "runtime/audio/mixer/bus_registry.h"

namespace {

constexpr const char* kFile = "QkAL/src/Audio_Noise";

// A default argument is evaluated at the call, so the line passed on is the caller's and not this
// helper's.
void Check(const char* action, const char* function, int line = __builtin_LINE()) {
  Audio_CheckALStep(action, kFile, function, line);
}

// A sound that plays through a decode task: streamed from a file or compressed.
bool IsDecodedSound(const SoundRecord* s) { return s && (s->streamed || s->compressed); }

}  // namespace

int32_t AudioNoise::SourceId() const { return Audio_SourceOfSlot(sourceSlot); }

SoundRecord* AudioNoise::GetSound() const { return Audio_LookupAsset(soundId); }

// The link is cleared after leaving the list, so a second call does nothing.
void AudioNoise::DetachFromEmitter() {
  if (emitter) emitter->RemoveVoice(this);
  emitter = nullptr;
}

float Audio_GetGroupGain(int32_t soundId) {
  const SoundRecord* s = Audio_LookupAsset(soundId);
  if (!s) return 1.0f;
  const AudioGroup* group = AudioGroupManager::Get().Find(s->groupId);
  return group ? group->GetGain() : 1.0f;
}

// A missing emitter, sound or group counts as 1 and leaves the product alone. Emitter 0.5, sound
// 0.8, voice 1 and group 0.5 give 0.2.
float AudioNoise::ComputeGain() const {
  const SoundRecord* s = GetSound();
  float emitterGain = emitter ? emitter->gain.Get() : 1.0f;
  float soundGain = s ? s->gain.Get() : 1.0f;
  return emitterGain * soundGain * gain.Get() * Audio_GetGroupGain(soundId);
}

// A voice pitch of 3 on a sound with pitch 2 makes 6 without an emitter: a decoded sound is
// clipped to 4, while a static one keeps 6.
float AudioNoise::ComputePitch() const {
  const SoundRecord* s = GetSound();
  const float p = pitch * (s ? s->pitch : 1.0f) * (emitter ? emitter->pitch : 1.0f);
  const bool decodedSound = IsDecodedSound(s);
  const float limit = decodedSound ? 4.0f : 256.0f;
  float r = p;
  // Negated so that NaN, which fails every comparison, also lands on the lower bound instead of
  // reaching AL.
  if (!(p >= 0.00390625f))
    r = 0.00390625f;
  else if (p > limit)
    r = limit;
  if (r != p || std::isnan(p)) {
    QkAL_Log(3, "Warning: Source pitch was clipped to %f\n", double(r));
    if (r == 4.0f && decodedSound) QkAL_Log(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
  }
  return r;
}

float AudioNoise::GetStartOffset() const {
  // The exact comparison works because -1 is a marker that is assigned, never calculated. An
  // offset of 0 is a real value and starts at the beginning even if the sound has its own start
  // position.
  if (startOffset != -1.0f) return startOffset;
  const SoundRecord* s = GetSound();
  return s ? s->startPosition : 0.0f;
}

// Null when the emitter gives no bus and there is no registry, so callers must allow for it.
AudioBus* AudioNoise::GetBus() const {
  if (emitter && emitter->GetBus()) return emitter->GetBus();
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  return registry ? registry->GetMainBus() : nullptr;
}

// The record must already have its sourceSlot, since ConfigureSource looks up the AL source
// through it. The active and decoded flags are not touched here. The other fields are filled
// before that call because it reads gain, pitch, offset and loop points back from the record.
void AudioNoise::Init(const VoicePlayRequest& r) {
  fadingOut = false;
  voiceId = Audio_TakeNextVoiceId();
  soundId = r.soundId;
  priority = r.priority;
  listenerMask = r.listenerMask;
  emitter = r.emitter;
  startOffset = r.offset;
  pitch = r.pitch;
  // A queue sound has no loop, whatever the request says.
  looping = r.asset && r.asset->isQueue ? false : r.loop;
  gain.Set(0, r.gain);
  loopStart = r.asset ? r.asset->loopStart : 0.0;
  loopEnd = r.asset ? r.asset->loopEnd : 0.0;
  // The emitter's gain and pitch count as soon as the link is set, but the voice joins the
  // emitter's list only when it also takes its position from it.
  if (r.positioning == VoicePlayRequest::kOnEmitter && emitter) emitter->AddVoice(this);
  ConfigureSource(r);
}

// The AL source is reused from voice to voice, so settings are written even when they equal the
// defaults; otherwise those of the slot's previous voice would carry over.
void AudioNoise::ConfigureSource(const VoicePlayRequest& r) {
  const int32_t id = SourceId();
  const SoundRecord* s = r.asset;
  const char* fn = "ConfigureSource";
  if (IsDecodedSound(s)) {
    qkalSourcei(id, al::kSourceType, al::kStreaming);
    Check("Setting source type", fn);
    // Looping stays off in AL because the decode task's stream does the looping itself. Clearing
    // the buffer drops a static one left by an earlier voice; the task attaches its own buffer
    // queue later.
    qkalSourcei(id, al::kLooping, 0);
    Check("Setting source loop state", fn);
    qkalSourcei(id, al::kBuffer, 0);
    Check("Setting source buffer", fn);
    qkalSourcei(id, al::kNotifyProcessed, 0);
    Check("Setting buffer notifications", fn);
  } else if (s && s->isQueue) {
    qkalSourcei(id, al::kSourceType, al::kStreaming);
    Check("Setting source type", fn);
    qkalSourcei(id, al::kNotifyProcessed, 1);
    Check("Setting buffer notifications", fn);
  } else {
    qkalSourcei(id, al::kSourceType, al::kStatic);
    Check("Setting source type", fn);
    qkalSourcei(id, al::kBuffer, s ? s->alBuffer : 0);
    Check("Setting source buffer", fn);
    // Only static sounds get their start offset here. For a decoded one the decode task posts a
    // seek instead.
    qkalSourcef(id, al::kSecOffset, GetStartOffset());
    Check("Setting source offset", fn);
    qkalSourcei(id, al::kLooping, r.loop ? 1 : 0);
    Check("Setting source loop state", fn);
    qkalSourced(id, al::kLoopStart, loopStart);
    Check("Setting source loop start", fn);
    qkalSourced(id, al::kLoopEnd, loopEnd);
    Check("Setting source loop end", fn);
    qkalSourcei(id, al::kNotifyProcessed, 0);
    Check("Setting buffer notifications", fn);
  }
  qkalSourcef(id, al::kGain, ComputeGain());
  Check("Setting source gain", fn);
  qkalSourcef(id, al::kPitch, ComputePitch());
  Check("Setting source pitch", fn);
  qkalSourcePointer(id, al::kBus, GetBus());
  Check("Setting source bus", fn);
  qkalSetListenerMask(int32_t(listenerMask));

  auto place = [&](float maxDistance, const float* position, const float* velocity, float reference, float rolloff) {
    qkalSourcef(id, al::kMaxDistance, maxDistance);
    Check("Setting source max distance", fn);
    qkalSourcei(id, al::kSourceRelative, 0);
    Check("Setting source relativity", fn);
    qkalSource3f(id, al::kPosition, position[0], position[1], position[2]);
    Check("Setting source position", fn);
    qkalSource3f(id, al::kVelocity, velocity[0], velocity[1], velocity[2]);
    Check("Setting source velocity", fn);
    qkalSourcef(id, al::kReferenceDistance, reference);
    Check("Setting source reference distance", fn);
    qkalSourcef(id, al::kRolloffFactor, rolloff);
    Check("Setting source rolloff factor", fn);
    qkalSourcei(id, al::kDistanceModel, Audio_GetDistanceModel());
    Check("Setting source distance model", fn);
  };
  static const float kZero[3] = {0, 0, 0};
  switch (r.positioning) {
    // A listener-relative source at the origin stays on the listener wherever it moves, which
    // suits a sound without a place in the world.
    case VoicePlayRequest::kNone:
      qkalSourcef(id, al::kMaxDistance, 100000.0f);
      Check("Setting source max distance", fn);
      qkalSourcei(id, al::kSourceRelative, 1);
      Check("Setting source relativity", fn);
      qkalSource3f(id, al::kPosition, 0, 0, 0);
      Check("Setting source position", fn);
      qkalSource3f(id, al::kVelocity, 0, 0, 0);
      Check("Setting source velocity", fn);
      break;
    case VoicePlayRequest::kAtPosition: {
      const float position[3] = {r.x, r.y, r.z};
      // A fixed point does not move, so its velocity is zero and only the listener's motion can
      // cause a Doppler shift.
      place(r.falloffMaximum, position, kZero, r.falloffReference, r.falloffFactor);
      break;
    }
    case VoicePlayRequest::kOnEmitter:
      if (r.emitter)
        place(r.emitter->falloffMaximum, r.emitter->position, r.emitter->velocity, r.emitter->falloffReference,
              r.emitter->falloffFactor);
      break;
    default: break;
  }
}

double AudioNoise::GetDuration() const {
  const SoundRecord* s = GetSound();
  return s ? s->info.duration : -1.0;
}

// A loop end of 0 stands for the end of the sound, so the duration replaces it; without a sound
// that is -1.
double AudioNoise::GetLoopEndOrDuration() const { return loopEnd > 0.0 ? loopEnd : GetDuration(); }

// The record changes for both kinds of voice because GetLoopState reads it. A decoded voice's
// stream learns of the change through the message, not from this call.
void AudioNoise::SetLoopState(bool on) {
  if (!IsValid()) return;
  looping = on;
  if (decoded) {
    if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeMessage(voiceId, 0, on ? 1.0 : 0.0);
    return;
  }
  qkalSourcei(SourceId(), al::kLooping, on ? 1 : 0);
  Check("Setting source loop state", "SetLoopState");
}

void AudioNoise::SetLoopStart(double t) {
  if (!IsValid()) return;
  // NaN needs its own test: it is neither below 0 nor above the limit and would pass both checks.
  if (t < 0.0 || std::isnan(t)) {
    QkAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, t);
    t = 0.0;
  } else {
    // With a loop end of 5, a start of 7 becomes 5; with a loop end of 0 and a duration of 3 it
    // becomes 3.
    const double limit = loopEnd > 0.0 ? loopEnd : GetDuration();
    if (t > limit) {
      QkAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", t,
               limit, limit);
      t = limit;
    }
  }
  loopStart = t;
  if (decoded) {
    if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeMessage(voiceId, 1, t);
    return;
  }
  qkalSourced(SourceId(), al::kLoopStart, t);
  Check("Setting source loop start", "SetLoopStart");
}

void AudioNoise::SetLoopEnd(double t) {
  if (!IsValid()) return;
  // Zero must get through even when the loop start is later, since it means the end of the sound.
  // With a loop start of 2 and a duration of 10, 1 becomes 2, 12 becomes 10, and 0 or -3 becomes
  // 0. NaN takes the loop start.
  const double lower = t <= 0.0 ? 0.0 : loopStart;
  const double duration = GetDuration();
  if (t < lower || std::isnan(t)) {
    QkAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", t, lower,
             lower);
    t = lower;
  } else if (t > duration) {
    QkAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", t, duration);
    t = duration;
  }
  loopEnd = t;
  if (decoded) {
    if (AudioEngine* engine = *AudioEngine_GetInstance()) engine->PostDecodeMessage(voiceId, 2, t);
    return;
  }
  qkalSourced(SourceId(), al::kLoopEnd, t);
  Check("Setting source loop end", "SetLoopEnd");
}
