// What the audio area lends the sequences' audio-effect tracks: buses and
// effects as its script structs (sequence_audio_bus).
#include "runtime/audio/structs/audio_sequence_hooks.h"

#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/sequence/sequence_audio_bus.h"

namespace {

QkObjectBase* CreateBus() { return Audio_BusCreate(); }

int32_t BusHandle(const QkObjectBase* bus) {
  return AudioBusStruct_Is(bus) ? static_cast<const AudioBusStruct*>(bus)->GetHandle() : -1;
}

QkObjectBase* CreateEffect(int32_t kind) {
  return kind >= 0 && uint32_t(kind) < kAudioEffectKindCount ? AudioEffectStruct_Create(uint32_t(kind), nullptr)
                                                              : nullptr;
}

bool PushEffect(QkObjectBase* bus, QkObjectBase* effect) {
  if (!AudioBusStruct_Is(bus) || effect == nullptr || effect->m_objectKind != kObjectKindAudioEffect) return false;
  auto* b = static_cast<AudioBusStruct*>(bus);
  for (int32_t slot = AudioBusStruct::kSlots - 1; slot >= 0; --slot) {
    if (b->GetEffect(slot) == nullptr) {
      b->SetEffect(slot, static_cast<AudioEffectStruct*>(effect));
      return true;
    }
  }
  return false;
}

const std::vector<double>* Parameters(const QkObjectBase* object) {
  if (AudioBusStruct_Is(object)) return &static_cast<const AudioBusStruct*>(object)->GetParameterValues();
  if (object != nullptr && object->m_objectKind == kObjectKindAudioEffect)
    return &static_cast<const AudioEffectStruct*>(object)->GetParameterValues();
  return nullptr;
}

void SetParameter(QkObjectBase* object, int32_t index, double value) {
  if (AudioBusStruct_Is(object))
    static_cast<AudioBusStruct*>(object)->SetParameter(index, value);
  else if (object != nullptr && object->m_objectKind == kObjectKindAudioEffect)
    static_cast<AudioEffectStruct*>(object)->SetParameter(index, value);
}

}  // namespace

void Audio_InstallSequenceHooks() {
  g_SequenceAudioBusHooks = {CreateBus, BusHandle, CreateEffect, PushEffect, Parameters, SetParameter};
}
