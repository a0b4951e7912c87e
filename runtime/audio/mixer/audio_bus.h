// A bus: the sum of the sources routed to it for the current block, run through up
// to eight effects and a gain stage. Further buses add into the main bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/effects/gain_effect.h"
#include "runtime/audio/mixer/audio_buffer.h"

class AudioEmitter;
class AudioBusRegistry;

class AudioBus {
 public:
  static constexpr int kSlots = 8;

  AudioBus(uint32_t handle, AudioBusRegistry* registry, bool isMain);
  ~AudioBus();
  AudioBus(const AudioBus&) = delete;
  AudioBus& operator=(const AudioBus&) = delete;

  uint32_t GetId() const { return m_handle; }
  bool GetBypass() const { return m_bypass; }
  void SetBypass(bool bypass) { m_bypass = bypass; }
  double GetGain() const { return m_gainStage.GetGain(); }
  void SetGain(double value) { m_gainStage.SetGain(value); }
  std::shared_ptr<AudioEffect> GetEffect(int slot) const;
  void SetEffect(int slot, std::shared_ptr<AudioEffect> effect);
  AudioBuffer& GetBuffer() { return m_input; }
  const std::vector<AudioEmitter*>& GetEmitters() const { return m_emitters; }
  void AddEmitter(AudioEmitter* emitter);
  void RemoveEmitter(AudioEmitter* emitter);
  // Runs the effects and the gain stage over the input, in place.
  void Process(int32_t channels, int32_t frames);

 private:
  uint32_t m_handle;
  AudioBusRegistry* m_registry;
  bool m_isMain;
  bool m_bypass = false;
  GainEffect m_gainStage;
  std::shared_ptr<AudioEffect> m_slots[kSlots];
  AudioBuffer m_input;
  std::vector<AudioEmitter*> m_emitters;
};
