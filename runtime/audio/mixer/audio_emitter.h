// A positioned sound origin. It is attached to exactly one bus; the sources of its
// voices play through that bus.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/al/audio_gain.h"

struct AudioNoise;
class AudioBus;

class AudioEmitter {
 public:
  AudioEmitter();
  ~AudioEmitter();
  AudioEmitter(const AudioEmitter&) = delete;
  AudioEmitter& operator=(const AudioEmitter&) = delete;

  // Back to the values of a new emitter, on the main bus.
  void Reset();
  void AddVoice(AudioNoise* voice);
  void RemoveVoice(AudioNoise* voice);
  AudioBus* GetBus() const { return m_bus; }
  // Stores the bus and routes the sources of the voices to it.
  void SetBus(AudioBus* bus);
  const std::vector<AudioNoise*>& GetVoices() const { return m_voices; }
  // The bus is being deleted with its registry: the emitter no longer names it.
  void ForgetBus() { m_bus = nullptr; }

  float position[3] = {};
  float velocity[3] = {};
  bool active = false;
  float falloffReference = 100.0f;
  float falloffMaximum = 100000.0f;
  float falloffFactor = 1.0f;
  AudioGain gain{1.0f};
  float pitch = 1.0f;
  int32_t listenerMask = 1;

 private:
  void SetDefaults();
  std::vector<AudioNoise*> m_voices;
  AudioBus* m_bus = nullptr;
};
