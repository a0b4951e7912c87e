/*
 * Owns the buses and the effect table and mixes the buses down to the output. For each pass
 * Prepare sizes and clears the buffers, the sources are mixed in, and ProcessBuses runs the
 * further buses before the main one, whose effects thus work on the full sum. Changes to the bus
 * list and to an emitter's bus take m_lock, which keeps them out of a running pass.
 */
#include "runtime/audio/mixer/bus_registry.h"

#include <algorithm>

#include "runtime/audio/device/output_device.h"
#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/mixer/audio_emitter.h"

namespace {
uint32_t g_NextBusHandle = 0;
AudioBusRegistry* g_Registry = nullptr;

void AddInto(float* destination, const float* source, long count) {
  for (long i = 0; i < count; ++i) destination[i] += source[i];
}
}  // namespace

// Handle 0 names the main bus of every registry: the numbering starts again with
// each one, so a library started a second time still finds its main bus at 0.
AudioBusRegistry::AudioBusRegistry() {
  g_NextBusHandle = 0;
  // The main bus takes handle 0, so the first CreateBus returns 1; handles of destroyed buses are
  // not given out again by the same registry.
  m_main = new AudioBus(g_NextBusHandle++, this, true);
  m_effects.max_load_factor(1.0f);
}

// Further buses still listed are deleted with the registry, so nothing leaks.
AudioBusRegistry::~AudioBusRegistry() {
  delete m_main;
  for (AudioBus* bus : m_buses) delete bus;
}

uint32_t AudioBusRegistry::CreateBus() {
  QkALLock hold(m_lock);
  auto* bus = new AudioBus(g_NextBusHandle++, this, false);
  m_buses.push_back(bus);
  return bus->GetId();
}

AudioBus* AudioBusRegistry::FindBus(uint32_t handle) const {
  if (m_main->GetId() == handle) return m_main;
  for (AudioBus* bus : m_buses)
    if (bus->GetId() == handle) return bus;
  return nullptr;
}

void AudioBusRegistry::DestroyBus(AudioBus* bus) {
  auto it = std::find(m_buses.begin(), m_buses.end(), bus);
  // The main bus is not in m_buses, so a request to destroy it ends here.
  if (it == m_buses.end()) return;
  QkALLock hold(m_lock);
  for (AudioEmitter* emitter : bus->GetEmitters()) emitter->SetBus(m_main);
  m_buses.erase(it);
  delete bus;
}

void AudioBusRegistry::MoveEmitter(AudioEmitter* emitter, AudioBus* bus) {
  // Without this test a move to the same bus would take the lock and reroute sources for nothing.
  if (!emitter || emitter->GetBus() == bus) return;
  QkALLock hold(m_lock);
  if (AudioBus* old = emitter->GetBus()) old->RemoveEmitter(emitter);
  bus->AddEmitter(emitter);
  emitter->SetBus(bus);
}

void AudioBusRegistry::AddEmitter(AudioEmitter* emitter) { MoveEmitter(emitter, m_main); }

int32_t AudioBusRegistry::AddEffect(uint32_t kind, const double* values) {
  AudioDeviceProperties device;
  Audio_GetOutputFormat(&device.sampleRate, &device.channels);
  std::shared_ptr<AudioEffect> effect = AudioEffect_Create(kind, values, &device);
  if (!effect) return -1;
  int32_t id = int32_t(effect->GetId());
  m_effects[id] = std::move(effect);
  return id;
}

// Drops only the table's reference: an effect still set in a bus slot lives on and keeps
// processing there.
void AudioBusRegistry::RemoveEffect(int32_t id) { m_effects.erase(id); }

std::shared_ptr<AudioEffect> AudioBusRegistry::FindEffect(int32_t id) const {
  auto it = m_effects.find(id);
  return it == m_effects.end() ? nullptr : it->second;
}

void AudioBusRegistry::OnDeviceChanged(const AudioDeviceProperties& properties) {
  QkALLock hold(m_lock);
  for (auto& [id, effect] : m_effects) {
    std::shared_ptr<AudioEffect> held = effect;
    held->OnDeviceChanged(&properties);
  }
}

bool AudioBusRegistry::Prepare(int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
  bool room = m_scratch.Resize(std::max(sourceChannels, 1), std::max(frames, 1)) != nullptr;
  // Resize stands left of && so that it runs even after an earlier failure; the other way round,
  // one failure would leave the remaining buffers neither sized nor cleared.
  room = m_main->GetBuffer().Resize(outputChannels, frames) != nullptr && room;
  for (AudioBus* bus : m_buses) room = bus->GetBuffer().Resize(outputChannels, frames) != nullptr && room;
  return room;
}

void AudioBusRegistry::ProcessBuses(float* output, int32_t channels, int32_t frames) {
  const long count = long(channels) * frames;
  for (AudioBus* bus : m_buses) {
    bus->Process(channels, frames);
    // The buffer is added even when Process returned early, so a bypassed bus is still heard,
    // without its effects and gain.
    if (channels >= 1 && frames >= 1) AddInto(m_main->GetBuffer().GetData(), bus->GetBuffer().GetData(), count);
  }
  m_main->Process(channels, frames);
  // Added, not stored: whatever output already holds stays in the mix.
  if (count > 0) AddInto(output, m_main->GetBuffer().GetData(), count);
}

AudioBusRegistry* AudioBusRegistry_Get() { return g_Registry; }
// A second call returns the existing registry. Emitters made before the first call found none and
// have no bus until Reset or MoveEmitter gives them one.
AudioBusRegistry* AudioBusRegistry_Create() {
  if (!g_Registry) g_Registry = new AudioBusRegistry;
  return g_Registry;
}
void AudioBusRegistry_Destroy() {
  delete g_Registry;
  g_Registry = nullptr;
}
