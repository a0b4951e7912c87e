// Bus structs: what scripts see of a mix bus ("bypass", "gain" and the eight
// "effects" slots). Reads ask the library, writes go to it; putting an effect
// struct in a slot makes a library effect for that slot. One struct per bus the
// engine knows: the main bus (handle 0, made at start-up, never collected) and
// one per bus a script makes, which the collector frees with its library bus.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/structs/audio_effect_struct.h"

class AudioBusStruct final : public AudioScriptStruct {
 public:
  static constexpr int kSlots = 8;

  explicit AudioBusStruct(int32_t handle);
  ~AudioBusStruct() override;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;

  int32_t GetHandle() const { return m_handle; }
  const std::vector<double>& GetParameterValues() const { return m_values; }
  // The slot's effect struct; null for an empty slot or one outside 0..7.
  AudioEffectStruct* GetEffect(int32_t slot) const;
  // Clamps, stores and sends a bus parameter (0 bypass, 1 gain).
  void SetParameter(int32_t index, double value);
  // Empties the slot (its library effect destroyed), then places the effect
  // (null: the slot stays empty). A slot outside 0..7 does nothing.
  void SetEffect(int32_t slot, AudioEffectStruct* effect);
  // A struct whose library run has ended keeps its values but names no bus.
  void Detach() { m_handle = -1; }

  static const EffectParameterDescriptor* GetParameterDescriptors(int32_t* count);

 private:
  // The library bus (never the main one) and the bus map entry.
  void ReleaseLibraryObjects() override;

  int32_t m_handle;
  std::vector<double> m_values;
  AudioEffectStruct* m_effects[kSlots] = {};
  bool m_released = false;
};

inline bool AudioBusStruct_Is(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == kObjectKindAudioBus;
}

// The main bus struct (made by Audio_Init; null before, and after the collector
// freed it at shutdown).
AudioBusStruct* Audio_GetMainBusStruct();
void Audio_CreateMainBusStruct();
// A library run ended: the structs of its buses name none from now on, so a later
// run's bus with the same handle is never touched through them, and the struct
// classes are made afresh by the next run (their old prototypes go with the
// collector's roots when the game ends).
void Audio_DetachBusStructs();

AudioBusStruct* Audio_BusCreate();
// The struct of a bus handle: the main bus struct, a made bus's struct, or null.
AudioBusStruct* Audio_FindBusStruct(int32_t handle);
// Run from a bus struct's destructor: the library bus is destroyed (never the
// main bus; a "Prevented call" warning while the library is not running) and the
// handle leaves the bus map.
void Audio_BusDestroy(AudioBusStruct* bus);
// Removes a handle from the bus map.
void Audio_ForgetBusStruct(int32_t handle);

// Bus wrappers (the guard, the call, the result reported).
double Audio_BusGetParameter(const AudioBusStruct* bus, int32_t parameter);
void Audio_BusSetParameter(const AudioBusStruct* bus, int32_t parameter, double value);
std::vector<int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* bus);
void Audio_BusClearEmitters(const AudioBusStruct* bus);
AudioBusStruct* Audio_EmitterGetBus(int32_t emitter);
void Audio_EmitterSetBus(int32_t emitter, const AudioBusStruct* bus);
