// What the audio area lends the sequences' audio-effect tracks: buses and
// effects as its script structs (sequence_audio_bus).
#include "runtime/audio/structs/audio_sequence_hooks.h"

#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/sequence/sequence_audio_bus.h"

namespace {

QkObjectBase* CreateBus() { return Audio_BusCreate(); }

// Gives -1 for null, for an object that is no bus and for a detached bus.
int32_t BusHandle(const QkObjectBase* bus) {
  return AudioBusStruct_Is(bus) ? static_cast<const AudioBusStruct*>(bus)->GetHandle() : -1;
}

QkObjectBase* CreateEffect(int32_t kind) {
  // The sign is tested before the cast to unsigned. Null parameters mean defaults, so an EQ made
  // here (kind 10) starts with the shaped curve, not flat.
  return kind >= 0 && uint32_t(kind) < kAudioEffectKindCount ? AudioEffectStruct_Create(uint32_t(kind), nullptr)
                                                              : nullptr;
}

QkObjectBase* GetEffect(const QkObjectBase* bus, int32_t slot) {
  return AudioBusStruct_Is(bus) ? static_cast<const AudioBusStruct*>(bus)->GetEffect(slot) : nullptr;
}

void SetEffect(QkObjectBase* bus, int32_t slot, QkObjectBase* effect) {
  // A null effect goes through and empties the slot; an object of another kind is ignored and the
  // slot keeps what it had.
  if (!AudioBusStruct_Is(bus) || (effect != nullptr && !AudioEffectStruct_Is(effect))) return;
  static_cast<AudioBusStruct*>(bus)->SetEffect(slot, static_cast<AudioEffectStruct*>(effect));
}

// Points at the struct's own vector, not a copy, so it shows later writes and is valid only while
// the struct lives.
const std::vector<double>* Parameters(const QkObjectBase* object) {
  if (AudioBusStruct_Is(object)) return &static_cast<const AudioBusStruct*>(object)->GetParameterValues();
  if (object != nullptr && object->m_objectKind == kObjectKindAudioEffect)
    return &static_cast<const AudioEffectStruct*>(object)->GetParameterValues();
  return nullptr;
}

// Goes through the struct's own SetParameter, so a value from a track is clamped, stored and sent
// just like a script's write.
void SetParameter(QkObjectBase* object, int32_t index, double value) {
  if (AudioBusStruct_Is(object))
    static_cast<AudioBusStruct*>(object)->SetParameter(index, value);
  else if (object != nullptr && object->m_objectKind == kObjectKindAudioEffect)
    static_cast<AudioEffectStruct*>(object)->SetParameter(index, value);
}

bool Describe(const QkObjectBase* object, int32_t index, double* defaultValue, bool* integer) {
  int32_t count = 0;
  const EffectParameterDescriptor* table = nullptr;
  if (AudioBusStruct_Is(object))
    table = AudioBusStruct::GetParameterDescriptors(&count);
  else if (AudioEffectStruct_Is(object))
    table = static_cast<const AudioEffectStruct*>(object)->GetParameterTable(&count);
  // Covers other objects as well, whose table stays null. On false the outputs are untouched: a
  // delay has four parameters, so index 4 fails.
  if (table == nullptr || index < 0 || index >= count) return false;
  *defaultValue = table[index].defaultValue;
  *integer = table[index].integer;
  return true;
}

void ClearEmitters(int32_t busHandle) {
  if (const AudioBusStruct* bus = Audio_FindBusStruct(busHandle)) Audio_BusClearEmitters(bus);
}

}  // namespace

void Audio_InstallSequenceHooks() {
  // Filled by position, so the order must match the hook struct's fields.
  g_SequenceAudioBusHooks = {CreateBus, BusHandle, CreateEffect, GetEffect,    SetEffect,
                             Parameters, SetParameter, Describe, ClearEmitters};
}
