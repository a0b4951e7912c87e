/*
 * Ties a group of voices to one bus: a new or reset emitter joins the main bus through the
 * registry, and SetBus sends the sources of its voices there. SetBus changes no bus's emitter
 * list; the registry's MoveEmitter keeps lists and pointer in step.
 */
#include "runtime/audio/mixer/audio_emitter.h"

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/mixer/bus_registry.h"

AudioEmitter::AudioEmitter() {
  SetDefaults();
  if (AudioBusRegistry* registry = AudioBusRegistry_Get()) registry->AddEmitter(this);
}

// An emitter that goes leaves its bus's list, which would otherwise name it when
// the bus is destroyed or the emitter moved.
AudioEmitter::~AudioEmitter() {
  // Comes before the early return so that an emitter without a bus has its fade cancelled too.
  AudioGain_CancelFade(&gain);
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!m_bus || !registry) return;
  QkALLock hold(registry->GetLock());
  m_bus->RemoveEmitter(this);
}

void AudioEmitter::SetDefaults() {
  for (int i = 0; i < 3; ++i) position[i] = velocity[i] = 0.0f;
  active = false;
  falloffReference = 100.0f;
  falloffMaximum = 100000.0f;
  falloffFactor = 1.0f;
  gain.Set(0, 1.0f);
  pitch = 1.0f;
  listenerMask = Audio_GetGlobalListenerMask();
  m_voices.clear();
}

void AudioEmitter::Reset() {
  SetDefaults();
  // The voice list is already empty here, so this move reroutes no source.
  if (AudioBusRegistry* registry = AudioBusRegistry_Get()) registry->AddEmitter(this);
}

void AudioEmitter::AddVoice(AudioNoise* voice) {
  for (AudioNoise*& slot : m_voices) {
    if (!slot || !slot->active) {
      slot = voice;
      return;
    }
  }
  m_voices.push_back(voice);
}

void AudioEmitter::RemoveVoice(AudioNoise* voice) {
  for (AudioNoise*& slot : m_voices) {
    if (slot != voice) continue;
    // The entry is nulled rather than erased, so users of GetVoices must expect nulls; AddVoice
    // fills such gaps first.
    slot = nullptr;
    voice->emitter = nullptr;
    return;
  }
}

void AudioEmitter::SetBus(AudioBus* bus) {
  m_bus = bus;
  const std::vector<int32_t>& sourceIds = Audio_SourceIdTable();
  for (AudioNoise* voice : m_voices) {
    if (!voice || voice->sourceSlot < 0 || size_t(voice->sourceSlot) >= sourceIds.size()) continue;
    qkalSourcePointer(sourceIds[size_t(voice->sourceSlot)], al::kBus, bus);
  }
}
