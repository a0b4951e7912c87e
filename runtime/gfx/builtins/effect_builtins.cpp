/*
 * Lets scripts create effect objects, read and change their parameters, and attach them to layers
 * of the target room. Each function first puts a default in the result, then checks its arguments,
 * and only then works on the EffectInstance or layer it found, so an early return leaves the
 * default as the answer. The setters leave -1 even when they succeed, so that value alone does not
 * signal failure. Wrong argument counts and values that are not effects raise a script error,
 * while a layer that is not found is passed over silently.
 */
#include "runtime/gfx/builtins/effect_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                                   \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// The FX object of argument 0 after the count check, or null after the error.
EffectInstance* FxArg(int argc, int wanted, const RValue* args, const char* countMessage, const char* fxMessage) {
  // The count is tested before args[0] is read, so a call with no arguments never reaches the
  // lookup.
  if (argc != wanted) {
    // The message goes through "%s", so a percent sign in it would be printed and not taken as a
    // format.
    Code_Error("%s", countMessage);
    return nullptr;
  }
  EffectInstance* fx = EffectInstance_From(&args[0]);
  if (fx == nullptr) Code_Error("%s", fxMessage);
  return fx;
}

BUILTIN(F_FxCreate) {
  Result_SetReal(result, -1.0);
  if (argc != 1) {
    Code_Error("fx_create() - wrong number of arguments");
    return;
  }
  EffectInstance* fx = EffectsManager_CreateEffect(QkGetString(args, 0));
  // If no effect comes back for the name, the answer stays -1 and no error is raised here.
  if (fx != nullptr) Result_SetObject(result, fx);
}

BUILTIN(F_FxGetName) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 1, args, "fx_get_name() - wrong number of arguments",
                             "fx_get_name() - parameter should be an FX object");
  // An effect without a description also answers -1, without an error.
  if (fx != nullptr && fx->Description() != nullptr) Result_SetText(result, fx->Description()->name.c_str());
}

BUILTIN(F_FxGetParameterNames) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 1, args, "fx_get_parameter_names() - wrong number of arguments",
                             "fx_get_parameter_names() - parameter should be an FX object");
  if (fx != nullptr) fx->GetParameterNames(result);
}

BUILTIN(F_FxGetParameter) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 2, args, "fx_get_parameter() - wrong number of arguments",
                             "fx_get_parameter() - first parameter should be an FX object");
  if (fx == nullptr) return;
  const RValue* value = fx->GetParameter(QkGetString(args, 1));
  if (value == nullptr) return;
  // The default is released before the copy is written over it; layer_get_fx does the same.
  RValue_Free(&result);
  RValue_CopyNew(&result, value);
}

BUILTIN(F_FxGetParameters) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 1, args, "fx_get_parameters() - wrong number of arguments",
                             "fx_get_parameters() - parameter should be an FX object");
  if (fx == nullptr) return;
  if (QkObjectBase* values = fx->GetParameterStruct()) Result_SetObject(result, values);
}

// The default here is 0 and not -1, so a failed call reads as "not single layer".
BUILTIN(F_FxGetSingleLayer) {
  Result_SetReal(result, 0.0);
  EffectInstance* fx = FxArg(argc, 1, args, "fx_get_single_layer() - wrong number of arguments",
                             "fx_get_single_layer() - parameter should be an FX object");
  if (fx == nullptr) return;
  const RValue* flag = fx->GetHostMember(kEffectSingleLayerMember);
  // A missing or unset member counts as off. The flag is read as if it were a one-element argument
  // list, hence index 0.
  if (flag != nullptr && !RValue_IsUnset(flag)) Result_SetReal(result, QkGetBool(flag, 0) ? 1.0 : 0.0);
}

// Checks the count itself because it takes three or more arguments, while FxArg demands an exact
// number.
BUILTIN(F_FxSetParameter) {
  Result_SetReal(result, -1.0);
  if (argc < 3) {
    Code_Error("fx_set_parameter() - wrong number of arguments");
    return;
  }
  EffectInstance* fx = EffectInstance_From(&args[0]);
  if (fx == nullptr) {
    Code_Error("fx_set_parameter() - first parameter should be an FX object");
    return;
  }
  const char* name = QkGetString(args, 1);
  // A single value is passed on as it is, not wrapped in an array of one.
  if (argc == 3) {
    fx->SetParameter(name, &args[2]);
    return;
  }
  // Several values: one array of their copies, in order.
  RValue values;
  // Gives the local a valid value before the array is made in it, and so before the RValue_Free
  // below.
  RValue_SetUndefined(&values);
  // The first two arguments are the effect and the name, so with five arguments the array holds
  // three values: arguments 2, 3 and 4 go to indexes 0, 1 and 2.
  ArrayRef* array = Array_NewValue(&values, argc - 2);
  for (int i = 2; array != nullptr && i < argc; ++i) ArrayRef_StoreCopy(array, i - 2, &args[i]);
  if (array != nullptr) fx->SetParameter(name, &values);
  RValue_Free(&values);
}

BUILTIN(F_FxSetParameters) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 2, args, "fx_set_parameters() - wrong number of arguments",
                             "fx_set_parameters() - first parameter should be an FX object");
  if (fx == nullptr) return;
  // The kind is tested first, because obj means something only for an object value. An object
  // value with a null pointer is refused too.
  if (RValue_Kind(&args[1]) != VALUE_OBJECT || args[1].obj == nullptr) {
    Code_Error("fx_set_parameters() - second parameter should be a parameter struct");
    return;
  }
  fx->SetParameters(args[1].obj);
}

BUILTIN(F_FxSetSingleLayer) {
  Result_SetReal(result, -1.0);
  EffectInstance* fx = FxArg(argc, 2, args, "fx_set_single_layer() - wrong number of arguments",
                             "fx_set_single_layer() - first parameter should be an FX object");
  if (fx != nullptr) {
    // Writes one boolean under the same member that fx_get_single_layer reads, so the two must
    // keep using the same constant.
    fx->SetParameterValues(kEffectSingleLayerMember, EFFECT_PARAM_BOOL, 1, EffectValueBlock::One(QkGetBool(args, 1)));
  }
}

// The layer argument 0 names in the target room, or null (no error) when none.
CLayer* FxLayer(CRoom** room, const RValue* args) {
  *room = Layer_GetTargetRoom();
  // The room is handed back as well, so that callers update the room in which the layer was found.
  // They test the layer before they touch the room.
  return LayerBuiltin_Layer(*room, args, 0);
}

BUILTIN(F_LayerSetFx) {
  Result_SetReal(result, -1.0);
  if (argc != 2) {
    Code_Error("layer_set_fx() - wrong number of arguments");
    return;
  }
  // Tested before the layer is looked up, so a bad effect raises its error even when the layer
  // does not exist.
  if (!EffectInstance_IsInstance(&args[1])) {
    Code_Error("layer_set_fx() - second parameter should be an FX object");
    return;
  }
  CRoom* room = nullptr;
  CLayer* layer = FxLayer(&room, args);
  if (layer == nullptr) return;
  layer->SetEffect(args[1]);
  // The room keeps a list of the layers that have effects. It is changed together with the layer
  // here and in layer_clear_fx; changing one alone would leave the two disagreeing.
  room->AddEffectLayerId(layer->id);
}

BUILTIN(F_LayerGetFx) {
  Result_SetReal(result, -1.0);
  if (argc != 1) {
    Code_Error("layer_get_fx() - wrong number of arguments");
    return;
  }
  CRoom* room = nullptr;
  CLayer* layer = FxLayer(&room, args);
  // A layer with no effect attached gives -1, like a missing layer.
  if (layer == nullptr || !EffectInstance_IsInstance(&layer->effect)) return;
  RValue_Free(&result);
  RValue_CopyNew(&result, &layer->effect);
}

BUILTIN(F_LayerClearFx) {
  Result_SetReal(result, -1.0);
  if (argc != 1) {
    Code_Error("layer_clear_fx() - wrong number of arguments");
    return;
  }
  CRoom* room = nullptr;
  CLayer* layer = FxLayer(&room, args);
  if (layer == nullptr) return;
  RValue none;
  RValue_SetUndefined(&none);
  // Clearing is setting an undefined value as the effect. The id then leaves the room's list.
  layer->SetEffect(none);
  room->RemoveEffectLayerId(layer->id);
}

BUILTIN(F_LayerEnableFx) {
  Result_SetReal(result, -1.0);
  if (argc != 2) {
    Code_Error("layer_enable_fx() - wrong number of arguments");
    return;
  }
  CRoom* room = nullptr;
  CLayer* layer = FxLayer(&room, args);
  // Changes only the flag: the effect stays attached, and layer_get_fx still returns it.
  if (layer != nullptr) layer->effectRequested = QkGetBool(args, 1) ? 1 : 0;
}

// The default is 1, so a missing layer reports as enabled. The answer comes from the flag alone,
// whether or not an effect is attached.
BUILTIN(F_LayerFxIsEnabled) {
  Result_SetReal(result, 1.0);
  if (argc != 1) {
    Code_Error("layer_fx_is_enabled() - wrong number of arguments");
    return;
  }
  CRoom* room = nullptr;
  CLayer* layer = FxLayer(&room, args);
  if (layer != nullptr) Result_SetReal(result, layer->effectRequested != 0 ? 1.0 : 0.0);
}

// The counts match the checks inside the functions. fx_set_parameter has -1 because its number of
// values varies.
const BuiltinRow kEffectRows[] = {
    {"fx_create", F_FxCreate, 1},
    {"fx_get_name", F_FxGetName, 1},
    {"fx_get_parameter_names", F_FxGetParameterNames, 1},
    {"fx_get_parameter", F_FxGetParameter, 2},
    {"fx_get_parameters", F_FxGetParameters, 1},
    {"fx_get_single_layer", F_FxGetSingleLayer, 1},
    {"fx_set_parameter", F_FxSetParameter, -1},
    {"fx_set_parameters", F_FxSetParameters, 2},
    {"fx_set_single_layer", F_FxSetSingleLayer, 2},
    {"layer_set_fx", F_LayerSetFx, 2},
    {"layer_get_fx", F_LayerGetFx, 1},
    {"layer_clear_fx", F_LayerClearFx, 1},
    {"layer_enable_fx", F_LayerEnableFx, 2},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled, 1},
};

}  // namespace

BuiltinGroup Effect_Builtins() { return BuiltinGroup_Of(kEffectRows); }
