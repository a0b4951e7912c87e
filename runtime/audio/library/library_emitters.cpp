// Entry points on emitters (positioned sound origins, by index) and the listener
// (index 0 only).
#include <cfloat>

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_listener.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/mixer/audio_emitter.h"
#include "runtime/audio/mixer/bus_registry.h"

using qkal::Check;
using qkal::Fail;

namespace {

QkALResult NullArgument_() { return Fail(NullArgument, qkal::kNullArgument); }

// The active emitter at the index, or null with NotFound reported.
AudioEmitter* Lookup(int32_t index, QkALResult* failure) {
  AudioEmitter* e = Audio_GetActiveEmitter(index);
  // failure is written only on this path, so callers start it at Ok and return it when they get
  // null.
  if (!e) *failure = Fail(NotFound, "Index did not map to an existing audio emitter\n");
  return e;
}

// Runs step on the source of every voice of the emitter that plays.
template <class Step>
void ForEachPlayingVoice(AudioEmitter* e, Step step) {
  // Walks the emitter's live list, so step must not stop a voice: that would change the list under
  // the loop. Null entries and voices that are not valid are skipped.
  for (AudioNoise* v : e->GetVoices())
    if (v && v->IsValid()) step(v, v->SourceId());
}

// Changes only the emitter's own values, narrowed to float. Unlike the falloff, gain and pitch
// setters, it touches no AL source.
QkALResult SetVector(int32_t index, double x, double y, double z, bool velocity) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  float* target = velocity ? e->velocity : e->position;
  target[0] = float(x);
  target[1] = float(y);
  target[2] = float(z);
  return Ok;
}

QkALResult GetVector(int32_t index, QkAL_EmitterVector* out, bool velocity) {
  // The output pointer is checked before the index, so a null pointer reports NullArgument even
  // for an index that does not exist.
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  const float* source = velocity ? e->velocity : e->position;
  *out = {source[0], source[1], source[2]};
  return Ok;
}

}  // namespace

// Indexes are reused: with emitters 0 to 2 and 1 freed, the next create returns 1, and with none
// free it appends and returns 3. A caller that keeps an index after freeing it may therefore reach
// someone else's emitter.
QkALResult QkAL_EmitterCreate(int32_t* outIndex) {
  if (!outIndex) return NullArgument_();
  std::vector<AudioEmitter*>& emitters = Audio_Library().emitters;
  for (size_t i = 0; i < emitters.size(); ++i) {
    if (emitters[i]->active) continue;
    // A freed emitter still holds the settings of its last use, so it is reset before being marked
    // active.
    emitters[i]->Reset();
    emitters[i]->active = true;
    *outIndex = int32_t(i);
    return Ok;
  }
  emitters.push_back(new AudioEmitter);
  emitters.back()->active = true;
  *outIndex = int32_t(emitters.size() - 1);
  return Ok;
}

QkALResult QkAL_EmitterFree(int32_t index) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  // Stopping a voice takes it off the list being walked: walk a copy.
  std::vector<AudioNoise*> voices = e->GetVoices();
  for (AudioNoise* v : voices)
    if (v && v->IsValid()) Audio_StopSoundNoise(v, true);
  if (AudioBusRegistry* registry = AudioBusRegistry_Get()) registry->AddEmitter(e);
  // The object is neither deleted nor taken out of the table, so the indexes of the other emitters
  // do not shift and QkAL_EmitterCreate can hand this one out again.
  e->active = false;
  return Ok;
}

// An index out of range is an ordinary answer here, 0 with Ok, where the other emitter calls
// report NotFound.
QkALResult QkAL_EmitterExists(int32_t index, uint8_t* out) {
  if (!out) return NullArgument_();
  const std::vector<AudioEmitter*>& emitters = Audio_Library().emitters;
  *out = index >= 0 && size_t(index) < emitters.size() && emitters[size_t(index)]->active;
  return Ok;
}

// The length includes freed emitters. With three made and one freed the results are 2, 3 and 2;
// with none made yet they are -1, 0 and 0.
QkALResult QkAL_EngineGetNumEmitters(int32_t* lastIndex, int32_t* length, int32_t* active) {
  if (!lastIndex || !length || !active) return NullArgument_();
  const std::vector<AudioEmitter*>& emitters = Audio_Library().emitters;
  *lastIndex = int32_t(emitters.size()) - 1;
  *length = int32_t(emitters.size());
  *active = 0;
  for (const AudioEmitter* e : emitters) *active += e->active ? 1 : 0;
  return Ok;
}

QkALResult QkAL_EmitterSetPosition(int32_t index, double x, double y, double z) {
  return SetVector(index, x, y, z, false);
}
QkALResult QkAL_EmitterSetVelocity(int32_t index, double x, double y, double z) {
  return SetVector(index, x, y, z, true);
}
QkALResult QkAL_EmitterGetPosition(int32_t index, QkAL_EmitterVector* out) { return GetVector(index, out, false); }
QkALResult QkAL_EmitterGetVelocity(int32_t index, QkAL_EmitterVector* out) { return GetVector(index, out, true); }

QkALResult QkAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  // The values are stored on the emitter as well as sent to its sources, so the emitter keeps them
  // when no voice is playing.
  e->falloffReference = float(reference);
  e->falloffMaximum = float(maximum);
  e->falloffFactor = float(factor);
  ForEachPlayingVoice(e, [e](AudioNoise*, int32_t source) {
    const char* op = "QkAL_EmitterSetFalloff";
    qkalSourcef(source, al::kReferenceDistance, e->falloffReference);
    Check("Setting source reference distance", op);
    qkalSourcef(source, al::kMaxDistance, e->falloffMaximum);
    Check("Setting source max distance", op);
    qkalSourcef(source, al::kRolloffFactor, e->falloffFactor);
    Check("Setting source rolloff factor", op);
  });
  return Ok;
}

QkALResult QkAL_EmitterSetGain(int32_t index, int32_t milliseconds, double gain) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  // A negative time counts as 0. The gain test is written as "greater than 0" so that a NaN, which
  // fails every comparison, becomes 0 just as a negative gain does.
  e->gain.Set(milliseconds < 0 ? 0 : milliseconds, gain > 0.0 ? float(gain) : 0.0f);
  ForEachPlayingVoice(e, [](AudioNoise* v, int32_t source) {
    // The source gets the voice's computed gain, not the emitter's raw value, so the emitter's
    // gain must be set before this loop runs.
    qkalSourcef(source, al::kGain, v->ComputeGain());
    Check("Setting source gain", "QkAL_EmitterSetGain");
  });
  return Ok;
}

QkALResult QkAL_EmitterGetGain(int32_t index, float* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  *out = e->gain.Get();
  return Ok;
}

QkALResult QkAL_EmitterSetPitch(int32_t index, double pitch) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  e->pitch = float(pitch > DBL_MIN ? pitch : DBL_MIN);
  ForEachPlayingVoice(e, [](AudioNoise* v, int32_t source) {
    // As with gain, the voice works out the pitch to send, after the emitter's own pitch has been
    // stored.
    qkalSourcef(source, al::kPitch, v->ComputePitch());
    Check("Setting source pitch", "QkAL_EmitterSetPitch");
  });
  return Ok;
}

QkALResult QkAL_EmitterGetPitch(int32_t index, float* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  *out = e->pitch;
  return Ok;
}

QkALResult QkAL_EmitterSetListenerMask(int32_t index, uint32_t mask) {
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  // Only the type changes, not the bits: a mask with the top bit set is stored as a negative
  // number and comes back unchanged from QkAL_EmitterGetListenerMask.
  e->listenerMask = int32_t(mask);
  ForEachPlayingVoice(e, [mask](AudioNoise* v, int32_t source) {
    // The voice keeps its own copy of the mask, updated along with the source so that the two
    // agree.
    v->listenerMask = mask;
    qkalSourceSetListenerMask(source, int32_t(mask));
    Check("Setting source listener mask", "QkAL_EmitterSetListenerMask");
  });
  return Ok;
}

QkALResult QkAL_EmitterGetListenerMask(int32_t index, uint32_t* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  *out = uint32_t(e->listenerMask);
  return Ok;
}

// The mixer, the bus and the emitter are checked in that order, and nothing moves unless all three
// are there. With several wrong, the first one decides the error.
QkALResult QkAL_EmitterSetBus(int32_t index, uint32_t bus) {
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!registry) return Fail(NotInitialised, qkal::kNoMixer);
  AudioBus* target = registry->FindBus(bus);
  if (!target) return Fail(NotFound, "Handle did not map to an existing audio bus\n");
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  registry->MoveEmitter(e, target);
  return Ok;
}

QkALResult QkAL_EmitterGetBus(int32_t index, uint32_t* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioEmitter* e = Lookup(index, &failure);
  if (!e) return failure;
  // NotFound has two causes here, told apart by the message: no active emitter at the index, or an
  // emitter that is on no bus.
  if (!e->GetBus()) return Fail(NotFound, "Handle did not map to an existing audio bus\n");
  *out = e->GetBus()->GetId();
  return Ok;
}

// ---- the listener ---------------------------------------------------------------------

namespace {
// The listener for an entry point: null with the failure reported (no listener
// yet, or an index other than 0).
AudioListener* Listener(int32_t index, QkALResult* failure) {
  // A missing listener is reported before a wrong index, so before QkAL_Init any index gives
  // NotInitialised.
  AudioListener* l = Audio_Library().listener;
  if (!l) {
    *failure = Fail(NotInitialised, "Audio listener has not been initialised\n");
    return nullptr;
  }
  if (index != 0) {
    *failure = Fail(NotFound, "Index did not map to an existing audio listener\n");
    return nullptr;
  }
  return l;
}
}  // namespace

QkALResult QkAL_ListenerSetPosition(int32_t index, double x, double y, double z) {
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  l->SetPosition(float(x), float(y), float(z));
  return Ok;
}

QkALResult QkAL_ListenerSetVelocity(int32_t index, double x, double y, double z) {
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  l->SetVelocity(float(x), float(y), float(z));
  return Ok;
}

QkALResult QkAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                       double upZ) {
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  // The forward vector goes first and the up vector second, the order in which
  // QkAL_ListenerGetData splits them again.
  l->SetOrientation(float(atX), float(atY), float(atZ), float(upX), float(upY), float(upZ));
  return Ok;
}

QkALResult QkAL_ListenerGetData(int32_t index, QkAL_ListenerData* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  for (int i = 0; i < 3; ++i) {
    out->position[i] = l->GetPosition()[i];
    out->velocity[i] = l->GetVelocity()[i];
    out->at[i] = l->GetOrientation()[i];
    // The orientation is six floats, at in 0 to 2 and up in 3 to 5: for i = 1, up is read from
    // element 4.
    out->up[i] = l->GetOrientation()[3 + i];
  }
  return Ok;
}

QkALResult QkAL_ListenerSetGain(int32_t index, float gain) {
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  // Negative and NaN gains become 0. There is no upper limit, so a gain above 1 is passed on as it
  // is.
  l->SetGain(gain > 0.0f ? gain : 0.0f);
  return Ok;
}

QkALResult QkAL_ListenerGetGain(int32_t index, float* out) {
  if (!out) return NullArgument_();
  QkALResult failure = Ok;
  AudioListener* l = Listener(index, &failure);
  if (!l) return failure;
  *out = l->GetGain();
  return Ok;
}

QkALResult QkAL_ListenerGetInfo(int32_t index, QkAL_ListenerInfo* out) {
  // Needs no listener object: the answer is fixed, so this works before QkAL_Init, and the index
  // is checked ahead of the pointer. The name is a string literal, so it stays valid after the
  // call.
  if (index != 0) return Fail(NotFound, "Index did not map to an existing audio listener\n");
  if (!out) return NullArgument_();
  *out = {"default", 1, 0};
  return Ok;
}

QkALResult QkAL_ListenerGetCount(int32_t* out) {
  if (!out) return NullArgument_();
  *out = 1;
  return Ok;
}

QkALResult QkAL_ListenerGetGlobalMask(uint32_t* out) {
  if (!out) return NullArgument_();
  *out = Audio_Library().globalListenerMask;
  return Ok;
}

QkALResult QkAL_ListenerSetGlobalMask(uint32_t mask) {
  // Only the stored default changes: emitters and voices that already exist keep their masks,
  // which QkAL_EmitterSetListenerMask changes.
  Audio_Library().globalListenerMask = mask;
  return Ok;
}
