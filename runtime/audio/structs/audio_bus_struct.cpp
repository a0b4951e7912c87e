/*
 * Presents mixing buses to scripts as structs with bypass, gain and effect slots, and carries each
 * change to the audio library through the bus handle. Property setters go through SetParameter and
 * SetEffect, while the getters for bypass and gain ask the library. The main bus has handle 0 and
 * is kept alive as a collector root; buses made by Audio_BusCreate sit in g_BusMap, which finds
 * them by handle but does not keep them alive. Destroying a struct releases its library bus and
 * its map entry, and Audio_DetachBusStructs cuts the structs loose from a library run that ended.
 */
#include "runtime/audio/structs/audio_bus_struct.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

namespace {

// Row order is the parameter index used by the getters, the setters and the library calls: 0 is
// bypass, 1 is gain. The counts in SetParameter and GetParameterDescriptors are written out by
// hand and must follow any change here.
constexpr EffectParameterDescriptor kBusParameters[] = {
    {"bypass", 0.0, 1.0, 0.0, true},
    {"gain", 0.0, DBL_MAX, 1.0, false},
};

AudioBusStruct* g_MainBus = nullptr;
// Buses scripts made, by handle (the collector owns the structs; an entry goes
// when its struct dies).
std::unordered_map<int32_t, AudioBusStruct*> g_BusMap;
// Every bus passes its address to the base constructor; Audio_DetachBusStructs sets it back to
// null.
QkObjectBase* g_BusPrototype = nullptr;

AudioBusStruct* Self(CInstance* self) { return reinterpret_cast<AudioBusStruct*>(self); }

void InvalidIndex(int64_t index) {
  Code_Error("Invalid index %d for array of size %d.", int32_t(index), AudioBusStruct::kSlots);
}

void GetBypass(CInstance* self, CInstance*, RValue* result, int, RValue**) {
  Result_SetBool(*result, Audio_BusGetParameter(Self(self), 0) != 0);
}
void SetBypass(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  // Whatever the script assigns is first reduced to true or false, so the library sees exactly 1.0
  // or 0.0.
  Self(self)->SetParameter(0, RValue_ToBool(args[0]) ? 1.0 : 0.0);
}
void GetGain(CInstance* self, CInstance*, RValue* result, int, RValue**) {
  Result_SetReal(*result, Audio_BusGetParameter(Self(self), 1));
}
void SetGain(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  const RValue* v = args[0];
  Self(self)->SetParameter(1, RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v));
}

void SetSlotValue(RValue* out, AudioEffectStruct* effect) {
  if (effect != nullptr) Result_SetObject(*out, effect);
  else {
    // The old value is freed before the overwrite, so a reference it held is not lost.
    RValue_Free(out);
    RValue_SetUndefined(out);
  }
}

void GetEffects(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const AudioBusStruct* bus = Self(self);
  const int64_t index = AudioProperty_Index(args[0]);
  // INT_MIN marks access to the property as a whole, without an index.
  if (index == INT_MIN) {
    // A copy: writing into it changes no slot.
    ArrayRef* array = Array_NewValue(result, AudioBusStruct::kSlots);
    if (array == nullptr) return;
    for (int32_t i = 0; i < AudioBusStruct::kSlots; ++i) {
      RValue element;
      SetSlotValue(&element, bus->GetEffect(i));
      ArrayRef_StoreCopy(array, i, &element);
    }
    return;
  }
  if (index >= AudioBusStruct::kSlots) {
    InvalidIndex(index);
    return;
  }
  // Other negative indices read as undefined without an error, while an index of kSlots or more
  // raises one.
  SetSlotValue(result, index >= 0 ? bus->GetEffect(int32_t(index)) : nullptr);
}

void SetEffectsElement(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  AudioBusStruct* bus = Self(self);
  // The setter receives the value first and the index second, whereas the getter has the index in
  // args[0].
  const RValue* value = args[0];
  const int64_t index = AudioProperty_Index(args[1]);
  if (index == INT_MIN) {
    Code_Error("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
    return;
  }
  if (index >= AudioBusStruct::kSlots) {
    InvalidIndex(index);
    return;
  }
  if (RValue_Kind(value) == VALUE_UNDEFINED) {
    // Assigning undefined empties the slot. A negative index is ignored here and for effects
    // below, but a value of the wrong type still raises the error whatever the negative index.
    if (index >= 0) bus->SetEffect(int32_t(index), nullptr);
    return;
  }
  if (RValue_Kind(value) == VALUE_OBJECT && AudioEffectStruct_Is(value->obj)) {
    if (index >= 0) bus->SetEffect(int32_t(index), static_cast<AudioEffectStruct*>(value->obj));
    return;
  }
  Code_Error("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
}

// The constructor passes the row count 3 as a literal, so adding a row means changing it there
// too.
const ClassPropertyRow kBusMembers[] = {
    {"bypass", GetBypass, SetBypass},
    {"gain", GetGain, SetGain},
    {"effects", GetEffects, SetEffectsElement},
};

}  // namespace

// ---- AudioBusStruct --------------------------------------------------------------

AudioBusStruct::AudioBusStruct(int32_t handle)
    : AudioScriptStruct(3, kObjectKindAudioBus, &g_BusPrototype, "AudioBus", "AudioBusPrototype", kBusMembers, 3),
      m_handle(handle),
      m_values{kBusParameters[0].defaultValue, kBusParameters[1].defaultValue} {}

AudioBusStruct::~AudioBusStruct() { ReleaseLibraryObjects(); }

// The m_released flag makes a second call do nothing, so the destructor can follow an earlier
// release without destroying the library bus twice.
void AudioBusStruct::ReleaseLibraryObjects() {
  if (m_released) return;
  m_released = true;
  // Clears the pointer only if it is this struct: an old main bus that dies after being replaced
  // must not wipe out its successor.
  if (g_MainBus == this) g_MainBus = nullptr;
  Audio_BusDestroy(this);
}

bool AudioBusStruct::Mark(uint32_t* markBits, int32_t bitCount) {
  // When the base reports false, the effects are not queued.
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  // The slots hold plain pointers, so an effect referenced only from a bus stays alive because it
  // is queued here.
  for (AudioEffectStruct* effect : m_effects)
    if (effect != nullptr) GC_QueueMark(effect, false);
  return true;
}

const EffectParameterDescriptor* AudioBusStruct::GetParameterDescriptors(int32_t* count) {
  *count = 2;
  return kBusParameters;
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const {
  return slot >= 0 && slot < kSlots ? m_effects[slot] : nullptr;
}

void AudioBusStruct::SetParameter(int32_t index, double value) {
  if (index < 0 || index > 1) return;
  const EffectParameterDescriptor& d = kBusParameters[index];
  // Clamps first, then floors integer parameters: a gain of -3 becomes 0, and a bypass of 0.7
  // becomes 0.
  double v = value > d.maximum ? d.maximum : value;
  v = v > d.minimum ? v : d.minimum;  // NaN becomes the minimum
  if (d.integer) v = std::floor(v);
  m_values[size_t(index)] = v;
  Audio_BusSetParameter(this, index, v);
}

void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect) {
  if (slot < 0 || slot >= kSlots) return;
  // The library is asked which effect sits in the slot, as its handle is not stored here. If the
  // query leaves -1, there is nothing to take down.
  int32_t placed = -1;
  Audio_ReportResult(QkAL_BusGetEffect(uint32_t(m_handle), slot, &placed));
  if (placed >= 0) {
    // The slot is cleared before the library effect is destroyed, so the bus does not refer to a
    // destroyed one. Assigning the same struct again also takes this path and then gets a fresh
    // library effect.
    Audio_ReportResult(QkAL_BusClearEffect(uint32_t(m_handle), slot));
    if (m_effects[slot] != nullptr) m_effects[slot]->DestroyLibraryEffect(placed);
  }
  m_effects[slot] = effect;
  if (effect == nullptr) return;
  // Tells the collector about the new reference from this struct to the effect.
  GC_WriteBarrier(this, effect);
  const int32_t handle = effect->CreateLibraryEffect();
  QkAL_BusSetEffect(uint32_t(m_handle), slot, handle);
}

// ---- Front end ----------------------------------------------------------------------

AudioBusStruct* Audio_GetMainBusStruct() { return g_MainBus; }

void Audio_CreateMainBusStruct() {
  // The old main bus loses its root and is left to the collector. Its later destruction does not
  // destroy the library's bus, since handle 0 is skipped in Audio_BusDestroy.
  if (g_MainBus != nullptr) GCRootContainer_Remove(g_MainBus);
  g_MainBus = new AudioBusStruct(0);
  GCRootContainer_Add(g_MainBus);
}

void Audio_DetachBusStructs() {
  // Detaching comes before the map is cleared, while the structs can still be reached. A struct
  // that dies later must not destroy a bus of a new run that happens to have the same handle.
  for (auto& [handle, bus] : g_BusMap) bus->Detach();
  g_BusMap.clear();
  if (g_MainBus != nullptr) g_MainBus->Detach();
  g_BusPrototype = nullptr;
  AudioEffectStruct_ForgetClasses();
}

AudioBusStruct* Audio_BusCreate() {
  if (!Audio_Guard("Audio_BusCreate")) return nullptr;
  uint32_t handle = uint32_t(-1);
  // The struct is made only once the library bus exists, so a failure leaves nothing to undo.
  if (Audio_ReportResult(QkAL_BusCreate(&handle)) != Ok) return nullptr;
  auto* bus = new AudioBusStruct(int32_t(handle));
  // This entry does not root the struct; the caller must make it reachable for the collector.
  g_BusMap[int32_t(handle)] = bus;
  return bus;
}

void Audio_BusDestroy(AudioBusStruct* bus) {
  if (bus == nullptr) return;
  const int32_t handle = bus->GetHandle();
  // After shutdown (or without audio, or once detached from a library run that
  // ended) a freed struct does nothing and says nothing.
  if (g_NoAudio || Audio_GetState() == AudioState::ShutDown || handle < 0) {
    Audio_ForgetBusStruct(handle);
    return;
  }
  if (Audio_GetState() != AudioState::Running) {
    Code_Warning("Warning: Prevented call into an uninitialised qkal from %s\n", "Audio_BusDestroy");
  } else if (handle != 0) {
    // The library never frees its main bus.
    Audio_ReportResult(QkAL_BusDestroy(uint32_t(handle)));
  }
  // The map never keeps a struct that is going away, whichever way this went: a
  // freed struct left there would be answered by Audio_FindBusStruct.
  Audio_ForgetBusStruct(handle);
}

// Erasing a handle that is not in the map does nothing, so the main bus and detached structs can
// come through here as well.
void Audio_ForgetBusStruct(int32_t handle) { g_BusMap.erase(handle); }

AudioBusStruct* Audio_FindBusStruct(int32_t handle) {
  // The main bus is checked separately because it is not entered in g_BusMap.
  if (g_MainBus != nullptr && g_MainBus->GetHandle() == handle) return g_MainBus;
  auto it = g_BusMap.find(handle);
  return it != g_BusMap.end() ? it->second : nullptr;
}

double Audio_BusGetParameter(const AudioBusStruct* bus, int32_t parameter) {
  return Audio_Query<double>("Audio_BusGetParameter", 0.0, [&](double* v) {
    return QkAL_BusGetParameter(uint32_t(bus->GetHandle()), parameter, v);
  });
}

void Audio_BusSetParameter(const AudioBusStruct* bus, int32_t parameter, double value) {
  Audio_Command("Audio_BusSetParameter",
                [&] { return QkAL_BusSetParameter(uint32_t(bus->GetHandle()), parameter, value); });
}

std::vector<int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* bus) {
  std::vector<int32_t> ids;
  if (!Audio_Guard("Audio_BusGetEmitterIds")) return ids;
  int32_t count = 0;
  Audio_ReportResult(QkAL_BusGetNumEmitters(uint32_t(bus->GetHandle()), &count));
  if (count <= 0) return ids;
  // The count takes in emitters freed since; the list holds active ones only.
  ids.assign(size_t(count), -1);
  Audio_ReportResult(QkAL_BusGetEmitterIds(uint32_t(bus->GetHandle()), ids.data()));
  // Entries the library did not fill still hold -1 and are dropped: a count of 3 with the list {4,
  // 7, -1} returns {4, 7}.
  ids.erase(std::remove(ids.begin(), ids.end(), -1), ids.end());
  return ids;
}

void Audio_BusClearEmitters(const AudioBusStruct* bus) {
  Audio_Command("Audio_BusClearEmitters", [&] { return QkAL_BusClearEmitters(uint32_t(bus->GetHandle())); });
}

AudioBusStruct* Audio_EmitterGetBus(int32_t emitter) {
  const int32_t handle = Audio_EmitterGetBusHandle(emitter);
  // Null means either that no bus handle came back or that no struct is registered for it.
  return handle >= 0 ? Audio_FindBusStruct(handle) : nullptr;
}

void Audio_EmitterSetBus(int32_t emitter, const AudioBusStruct* bus) {
  // The bus is dereferenced without a check, so it must not be null.
  Audio_EmitterSetBusHandle(emitter, uint32_t(bus->GetHandle()));
}
