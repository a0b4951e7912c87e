/*
 * Builds play requests in layers: ForSound sets sound, loop and priority, and the other builders
 * start from it and add an emitter, a position or the full play parameters. Building never fails;
 * an unknown sound or emitter stays in the request as null until IsUnplayable refuses it, so
 * callers check before they take a voice.
 */
#include "runtime/audio/engine/voice_play_request.h"

#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/mixer/audio_emitter.h"

VoicePlayRequest::VoicePlayRequest(int32_t id) : asset(Audio_LookupAsset(id)), soundId(id) {}

// Replaces the whole request, so gain, pitch and offset return to their defaults. Index 0 or above
// means an emitter, -1 a plain sound.
void VoicePlayRequest::Reset(int32_t id, int32_t index, bool looping, float prio) {
  *this = index >= 0 ? ForEmitter(index, id, looping, prio) : ForSound(id, looping, prio);
}

VoicePlayRequest VoicePlayRequest::ForSound(int32_t id, bool looping, float prio) {
  VoicePlayRequest r(id);
  r.loop = looping;
  r.priority = prio;
  return r;
}

VoicePlayRequest VoicePlayRequest::ForEmitter(int32_t index, int32_t id, bool looping, float prio) {
  VoicePlayRequest r = ForSound(id, looping, prio);
  r.positioning = kOnEmitter;
  r.emitterIndex = index;
  r.emitter = Audio_GetActiveEmitter(index);
  r.listenerMask = r.emitter ? uint32_t(r.emitter->listenerMask) : 1;
  return r;
}

namespace {

// The place and falloff of a positioned play, from a position or the play parameters.
template <class Position>
void TakePosition(VoicePlayRequest& r, const Position& p) {
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  r.falloffReference = p.falloffReference;
  r.falloffMaximum = p.falloffMaximum;
  r.falloffFactor = p.falloffFactor;
}

}  // namespace

VoicePlayRequest VoicePlayRequest::AtPosition(int32_t id, bool looping, const VoicePosition& p, float prio) {
  VoicePlayRequest r = ForSound(id, looping, prio);
  r.positioning = kAtPosition;
  TakePosition(r, p);
  return r;
}

VoicePlayRequest VoicePlayRequest::FromPlayParams(const AudioPlayParams& p) {
  VoicePlayRequest r = ForSound(p.sound, p.loop, float(p.priority));
  // The number is copied as it is, so the parameters' 0, 1 and 2 must keep matching the
  // Positioning values.
  r.positioning = p.positioning;
  r.emitterIndex = p.emitter;
  r.emitter = Audio_GetActiveEmitter(p.emitter);
  r.gain = float(p.gain);
  r.offset = float(p.offset);
  r.pitch = float(p.pitch);
  r.listenerMask = p.listenerMask;
  TakePosition(r, p);
  return r;
}

bool VoicePlayRequest::IsUnplayable() const {
  if (!asset) return true;
  if (!AudioGroupManager::Get().IsLoaded(asset->groupId)) {
    const AudioLibrary& lib = Audio_Library();
    // An id outside the name table logs an empty name instead of reading past the end.
    const char* name = soundId >= 0 && size_t(soundId) < lib.assetNames.size() ? lib.assetNames[size_t(soundId)].c_str() : "";
    QkAL_Log(2, "Error: Audio group for %s (%d) is not loaded\n", name, asset->groupId);
    return true;
  }
  // Looked up again by index, not taken from the stored pointer, so an emitter that has become
  // inactive since the request was built is noticed.
  if (positioning == kOnEmitter && !Audio_GetActiveEmitter(emitterIndex)) {
    QkAL_Log(2, "Error: No emitter found for index %d\n", emitterIndex);
    return true;
  }
  return false;
}
