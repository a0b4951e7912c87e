// The "Gamepad.." builtin family. A slot outside the table answers the builtin's
// default without an error; buttons and axes go through the script constants.
#include "runtime/input/builtins/gamepad_builtins.h"

#include <string>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

CGamepad* Pad(const RValue* args) { return Gamepad_Get(QkGetInt32(args, 0)); }

// The pad of a builtin that reads pad values: the layer is started first when
// start-up did not start it.
CGamepad* ReadPad(const RValue* args) {
  if (!Gamepad_IsInitialised()) Gamepad_LazyInit();
  return Pad(args);
}

// The family answers its booleans as the reals 0 and 1.
void Result_SetTruth(RValue& result, bool truth) { Result_SetReal(result, truth ? 1 : 0); }

void F_IsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, Gamepad_IsInitialised() ? 1 : 0);
}
void F_DeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, g_GamepadCount); }

void F_IsConnected(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetTruth(result, pad != nullptr && pad->IsConnected());
}

void F_GetDescription(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = Pad(args);
  Result_SetText(result, pad != nullptr ? pad->GetDescription() : "");
}

// The threshold and the dead zone: a value from 0 to 1, else a runtime error.
template <float CGamepad::*Setting>
void F_GetSetting(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = Pad(args);
  Result_SetReal(result, pad != nullptr ? pad->*Setting : 0);
}

template <float CGamepad::*Setting>
void SetSetting(RValue& result, const RValue* args, const char* rangeError) {
  RValue_SetUndefined(&result);
  CGamepad* pad = Pad(args);
  if (pad == nullptr) return;
  const double value = QkGetReal(args, 1);
  if (value < 0 || value > 1) {
    Code_Error("%s", rangeError);
    return;
  }
  pad->*Setting = float(value);
}

void F_SetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetSetting<&CGamepad::buttonThreshold>(result, args, "Button threshold is outside the accepted range");
}

void F_SetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetSetting<&CGamepad::axisDeadZone>(result, args, "Axis dead zone is outside the accepted range");
}

template <int (CGamepad::*Count)() const>
void F_Count(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetReal(result, pad != nullptr ? (pad->*Count)() : 0);
}

template <bool (CGamepad::*Check)(int32_t) const>
void F_ButtonCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetTruth(result, pad != nullptr && (pad->*Check)(Gamepad_MapButtonConstant(QkGetInt32(args, 1))));
}

void F_ButtonValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetReal(result, pad != nullptr ? pad->ButtonValue(Gamepad_MapButtonConstant(QkGetInt32(args, 1))) : 0);
}

void F_AxisValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetReal(result, pad != nullptr ? pad->AxisValue(Gamepad_MapAxisConstant(QkGetInt32(args, 1))) : 0);
}

void F_HatValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = ReadPad(args);
  Result_SetReal(result, pad != nullptr ? pad->HatValue(QkGetInt32(args, 1)) : 0);
}

void F_RemoveMapping(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  if (CGamepad* pad = Pad(args)) pad->RemoveMapping();
}

void F_TestMapping(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  if (CGamepad* pad = Pad(args)) pad->TestMapping(QkGetString(args, 1));
}

void F_GetMapping(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = Pad(args);
  if (pad == nullptr) return Result_SetText(result, "device index out of range");
  char* text = pad->GetMappingString();
  Result_SetText(result, text != nullptr ? text : "no mapping");
  MemoryManager::Free(text);
}

void F_GetGuid(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGamepad* pad = Pad(args);
  if (pad == nullptr) return Result_SetText(result, "device index out of range");
  Result_SetText(result, pad->GetGUID() != nullptr ? pad->GetGUID() : "none");
}

void F_SetVibration(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CGamepad* pad = Pad(args)) pad->SetVibration(QkGetFloat(args, 1), QkGetFloat(args, 2));
  Result_SetReal(result, 0);
}

void F_Enumerate(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetUndefined(&result); }

void F_GetHardwareMappings(RValue& result, CInstance*, CInstance*, int, RValue*) {
  TextBuilder text;
  for (GamepadMapping* m = GamepadMapping_ListHead(); m != nullptr; m = m->next) {
    char* line = GamepadMapping_ToString(m);
    text.Append(line);
    text.AppendByte('\n');
    MemoryManager::Free(line);
  }
  text.MoveToResult(result);
}

// Lights on some pads; none reach the device here.
void F_SetColour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  (void)QkGetInt32(args, 0);
  (void)QkGetInt32(args, 1);
  Result_SetReal(result, 0);
}

// Options: a name that is not a string matches none (no back end here offers
// any, so both report failure in practice).
GamepadOption* OptionArg(RValue* args, int32_t* slot, const char** name) {
  *slot = QkGetInt32(args, 0);
  const bool text = RValue_Kind(&args[1]) == VALUE_STRING;
  *name = text ? QkGetString(args, 1) : "";
  CGamepad* pad = Gamepad_Get(*slot);
  return pad != nullptr && text ? pad->FindOption(*name) : nullptr;
}

void F_SetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t slot = 0;
  const char* name = "";
  if (OptionArg(args, &slot, &name) != nullptr && Gamepad_Get(slot)->SetOption(name, &args[2])) {
    Result_SetTruth(result, true);
    return;
  }
  g_Console->Output("Failed to set option '%s' for gamepad %d.\n", name, slot);
  Result_SetTruth(result, false);
}

void F_GetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t slot = 0;
  const char* name = "";
  if (const GamepadOption* option = OptionArg(args, &slot, &name)) {
    RValue_Assign(&result, &option->value);
    return;
  }
  g_Console->Output("Could not get option '%s' for gamepad %d.\n", name, slot);
  RValue_SetUndefined(&result);
}

void F_AddMappingFromString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  const char* text = QkGetString(args, 0);
  GamepadMapping* mapping = GamepadMapping_Parse(text);
  if (mapping == nullptr) {
    g_Console->Output("Unable to parse mapping string - %s\n", text);
    return;
  }
  GamepadMapping_Add(mapping);
}

void F_AddMappingFromFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  size_t size = 0;
  char* file = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    file = LoadSave_ReadSaveFile(name, &size);
  } else if (LoadSave_BundleFileExists(name)) {
    file = LoadSave_ReadBundleFile(name, &size);
  }
  const int added = file != nullptr ? GamepadMapping_ParseText(file, size) : 0;
  MemoryManager::Free(file);
  Result_SetReal(result, added);
}

const BuiltinRow kRows[] = {
    {"gamepad_is_supported", F_IsSupported, 0},
    {"gamepad_get_device_count", F_DeviceCount, 0},
    {"gamepad_is_connected", F_IsConnected, 1},
    {"gamepad_get_description", F_GetDescription, 1},
    {"gamepad_get_button_threshold", F_GetSetting<&CGamepad::buttonThreshold>, 1},
    {"gamepad_set_button_threshold", F_SetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GetSetting<&CGamepad::axisDeadZone>, 1},
    {"gamepad_set_axis_deadzone", F_SetAxisDeadzone, 2},
    {"gamepad_button_count", F_Count<&CGamepad::ButtonCount>, 1},
    {"gamepad_button_check", F_ButtonCheck<&CGamepad::ButtonDown>, 2},
    {"gamepad_button_check_pressed", F_ButtonCheck<&CGamepad::ButtonPressed>, 2},
    {"gamepad_button_check_released", F_ButtonCheck<&CGamepad::ButtonReleased>, 2},
    {"gamepad_button_value", F_ButtonValue, 2},
    {"gamepad_axis_count", F_Count<&CGamepad::AxisCount>, 1},
    {"gamepad_axis_value", F_AxisValue, 2},
    {"gamepad_hat_value", F_HatValue, 2},
    {"gamepad_hat_count", F_Count<&CGamepad::HatCount>, 1},
    {"gamepad_remove_mapping", F_RemoveMapping, 1},
    {"gamepad_test_mapping", F_TestMapping, 2},
    {"gamepad_get_mapping", F_GetMapping, 1},
    {"gamepad_get_guid", F_GetGuid, 1},
    {"gamepad_set_vibration", F_SetVibration, 3},
    {"gamepad_enumerate", F_Enumerate, 0},
    {"gamepad_get_hardware_mappings", F_GetHardwareMappings, 0},
    {"gamepad_set_color", F_SetColour, 2},
    {"gamepad_set_colour", F_SetColour, 2},
    {"gamepad_set_option", F_SetOption, 3},
    {"gamepad_get_option", F_GetOption, 2},
    {"gamepad_add_hardware_mapping_from_string", F_AddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile, 1},
};

}  // namespace

void Gamepad_RegisterBuiltins() {
  const BuiltinGroup groups[] = {BuiltinGroup_Of(kRows)};
  Builtin_RegisterFamily("Gamepad", groups);
  GamepadMapping_BuildList();
}
