// The buses and the library's effect objects. The renderer holds the registry's
// lock for a whole pass, before the AL context's lock; bus and slot changes take it
// too. The effect table is only touched by the game thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/audio/host/qkal_sync.h"
#include "runtime/audio/mixer/audio_bus.h"

class AudioEmitter;

class AudioBusRegistry {
 public:
  AudioBusRegistry();
  ~AudioBusRegistry();
  AudioBusRegistry(const AudioBusRegistry&) = delete;
  AudioBusRegistry& operator=(const AudioBusRegistry&) = delete;

  QkALMutex& GetLock() { return m_lock; }
  AudioBus* GetMainBus() const { return m_main; }
  const std::vector<AudioBus*>& GetBuses() const { return m_buses; }
  uint32_t CreateBus();
  AudioBus* FindBus(uint32_t handle) const;
  void DestroyBus(AudioBus* bus);
  void MoveEmitter(AudioEmitter* emitter, AudioBus* bus);
  void AddEmitter(AudioEmitter* emitter);

  // Id of the new effect; -1 when the factory makes nothing for the kind.
  int32_t AddEffect(uint32_t kind, const double* values);
  void RemoveEffect(int32_t id);
  std::shared_ptr<AudioEffect> FindEffect(int32_t id) const;
  void OnDeviceChanged(const struct AudioDeviceProperties& properties);

  // Mix pass (lock held by the caller): sizes and clears the buffers (false when
  // one of them could not get the room: nothing may be mixed into them then);
  // runs every bus and writes their sum into output (C x N floats).
  bool Prepare(int32_t sourceChannels, int32_t outputChannels, int32_t frames);
  void ProcessBuses(float* output, int32_t outputChannels, int32_t frames);
  AudioBuffer& GetScratch() { return m_scratch; }

 private:
  QkALMutex m_lock;
  AudioBus* m_main;
  std::vector<AudioBus*> m_buses;
  AudioBuffer m_scratch;
  std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> m_effects;
};

// The library's registry (null before the library makes it).
AudioBusRegistry* AudioBusRegistry_Get();
AudioBusRegistry* AudioBusRegistry_Create();
void AudioBusRegistry_Destroy();
