/*
 * Runs a block in place through a bus's effects, in slot order, and then its gain stage. The slots
 * are swapped under the registry's lock, so a pass holding it sees no change midway. The emitter
 * list takes no lock here; AddEmitter and RemoveEmitter leave that to their callers.
 */
#include "runtime/audio/mixer/audio_bus.h"

#include <algorithm>

#include "runtime/audio/mixer/audio_emitter.h"
#include "runtime/audio/mixer/bus_registry.h"

AudioBus::AudioBus(uint32_t handle, AudioBusRegistry* registry, bool isMain)
    : m_handle(handle), m_registry(registry), m_isMain(isMain) {}

AudioBus::~AudioBus() {
  for (AudioEmitter* emitter : m_emitters)
    if (emitter->GetBus() == this) emitter->ForgetBus();
}

std::shared_ptr<AudioEffect> AudioBus::GetEffect(int slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return m_slots[slot];
}

void AudioBus::SetEffect(int slot, std::shared_ptr<AudioEffect> effect) {
  if (slot < 0 || slot >= kSlots) return;
  std::shared_ptr<AudioEffect> old;
  {
    QkALLock hold(m_registry->GetLock());
    old = std::move(m_slots[slot]);
    m_slots[slot] = std::move(effect);
  }
  // The old effect is released outside the lock: its destruction needs no mixer.
}

void AudioBus::AddEmitter(AudioEmitter* emitter) {
  if (std::find(m_emitters.begin(), m_emitters.end(), emitter) == m_emitters.end()) m_emitters.push_back(emitter);
}

void AudioBus::RemoveEmitter(AudioEmitter* emitter) { std::erase(m_emitters, emitter); }

void AudioBus::Process(int32_t channels, int32_t frames) {
  if (m_bypass) return;
  // A further bus without emitters does no effect work; the main bus runs even then, because the
  // other buses add into it.
  if (!m_isMain && m_emitters.empty()) return;
  float* samples = m_input.GetData();
  for (const std::shared_ptr<AudioEffect>& effect : m_slots)
    if (effect) effect->Process(samples, channels, frames);
  m_gainStage.Process(samples, channels, frames);
}
