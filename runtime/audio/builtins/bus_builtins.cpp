// Audio builtins for buses and effect structs.
#include <vector>

#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

namespace {

// A struct, or undefined when the front end made none.
void SetStructResult(RValue& result, QkObjectBase* object) {
  // A null object leaves result as the builtin's caller set it.
  if (object != nullptr) Result_SetObject(result, object);
}

// The bus argument: a bus struct, else a runtime error.
const AudioBusStruct* BusArg(const RValue* args, int index) {
  QkObjectBase* object = QkGetStruct(args, index);
  // Adds no error of its own when QkGetStruct gives nothing; the error below is for a struct of
  // another kind.
  if (object == nullptr) return nullptr;
  if (AudioBusStruct_Is(object)) return static_cast<const AudioBusStruct*>(object);
  // Indices count from 0 but the message counts from 1, so index 0 is reported as argument 1. A
  // struct without a class name is shown as "struct".
  Code_Error("%s argument %d incorrect type (%s) expecting a Struct.AudioBus", Function_GetName(g_CurrentBuiltin),
             index + 1, object->m_className != nullptr ? object->m_className : "struct");
  return nullptr;
}

SOUND_BUILTIN(F_AudioBusCreate) { SetStructResult(result, Audio_BusCreate()); }

SOUND_BUILTIN(F_AudioEffectCreate) {
  if (argc < 1) {
    Code_Error("audio_effect_create requires at least 1 argument");
    return;
  }
  const int32_t kind = QkGetInt32(args, 0);
  QkObjectBase* parameters = nullptr;
  // A missing second argument and an explicit undefined both pass null parameters on, while a
  // given value that yields no struct ends the builtin without a result.
  if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED) {
    parameters = QkGetStruct(args, 1);
    if (parameters == nullptr) return;
  }
  // The sign is tested before the cast: -1 would otherwise become effect kind 4294967295.
  SetStructResult(result, kind >= 0 ? Audio_EffectStructCreate(uint32_t(kind), parameters) : nullptr);
}

SOUND_BUILTIN(F_AudioEmitterBus) {
  const int32_t emitter = QkGetInt32(args, 0);
  // The emitter keeps its bus when the second argument fails the check, as the call is made for a
  // valid bus struct alone.
  if (const AudioBusStruct* bus = BusArg(args, 1)) Audio_EmitterSetBus(emitter, bus);
}

SOUND_BUILTIN(F_AudioEmitterGetBus) { SetStructResult(result, Audio_EmitterGetBus(QkGetInt32(args, 0))); }

SOUND_BUILTIN(F_AudioBusGetEmitters) {
  const AudioBusStruct* bus = BusArg(args, 0);
  if (bus == nullptr) return;
  const std::vector<int32_t> ids = Audio_BusGetEmitterIds(bus);
  // The array is built directly in result; with no emitters on the bus its requested length is 0.
  ArrayRef* array = Array_NewValue(&result, int32_t(ids.size()));
  if (array == nullptr) return;
  // Writes just the real field, so the elements keep the kind that Array_NewValue gave them.
  for (size_t i = 0; i < ids.size(); ++i) array->items[i].real = double(ids[i]);
}

SOUND_BUILTIN(F_AudioBusClearEmitters) {
  if (const AudioBusStruct* bus = BusArg(args, 0)) Audio_BusClearEmitters(bus);
}

// A count of -1 goes with a builtin that takes optional arguments and checks argc itself, as
// F_AudioEffectCreate does.
const BuiltinRow kBusRows[] = {
    {"audio_bus_create", F_AudioBusCreate, 0},
    {"audio_effect_create", F_AudioEffectCreate, -1},
    {"audio_emitter_bus", F_AudioEmitterBus, 2},
    {"audio_emitter_get_bus", F_AudioEmitterGetBus, 1},
    {"audio_bus_get_emitters", F_AudioBusGetEmitters, 1},
    {"audio_bus_clear_emitters", F_AudioBusClearEmitters, 1},
};

}  // namespace

// The table has static storage, so the group may refer to its rows for as long as the program
// runs.
BuiltinGroup Sound_BusBuiltins() { return BuiltinGroup_Of(kBusRows); }
