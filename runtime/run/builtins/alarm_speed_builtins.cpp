/*
 * Gives scripts access to instance alarms, the game speed and the data of extension packages.
 * Handlers read their arguments, pass the work to the instance, the game timer or the extension
 * functions, and put any answer into result. A failed check raises a script error and returns
 * before result is written. The extension handlers test argc themselves, whereas the alarm and
 * speed handlers ignore it and need their arguments to be present. Three small functions at the
 * end hand out the row tables as groups.
 */
#include "runtime/run/builtins/alarm_speed_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/game_timer.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"

namespace {

// ---- Alarms --------------------------------------------------------------------
// Indices outside 0..11 are ignored by the instance itself (get gives -1).

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* instance = Instance_Cast(Instance_AsObject(self));
  // The caller need not be an instance. The return after the error keeps the null pointer from
  // being used below.
  if (instance == nullptr) {
    Code_Error("alarm_set() can only be called from an instance\n");
    return;
  }
  const int32_t index = QkGetInt32(args, 0);
  instance->SetAlarm(index, QkGetInt32(args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* instance = Instance_Cast(Instance_AsObject(self));
  if (instance == nullptr) {
    Code_Error("alarm_get() can only be called from an instance\n");
    return;
  }
  Result_SetReal(result, instance->GetAlarm(QkGetInt32(args, 0)));
}

// ---- Game speed ----------------------------------------------------------------
// Type 0 counts frames per second, type 1 microseconds per frame.

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const double value = QkGetReal(args, 0);
  const int32_t type = QkGetInt32(args, 1);
  if (value < 0) {
    Code_Error("game_set_speed() - game time can't run backwards");
    return;
  }
  // Zero is handled before the type is looked at, which keeps the division for type 1 from ever
  // seeing it.
  if (value == 0) {
    g_GameTimer.SetFPS(0);
  } else if (type == 0) {
    g_GameTimer.SetFPS(value);
  } else if (type == 1) {
    g_GameTimer.SetFPS(1000000.0 / value);
  }
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const double fps = g_GameTimer.GetFPS();
  // Any type other than 0 gives microseconds per frame: at 50 frames per second the answer is
  // 20000.
  Result_SetReal(result, QkGetInt32(args, 0) == 0 ? fps : 1000000.0 / fps);
}

// ---- Extension packages ------------------------------------------------------------
// Each checks its argument count first; a package that does not exist leaves
// the result undefined.

bool OneArgument(int argc, const char* message) {
  // The count must match exactly; extra arguments are refused as well as missing ones.
  if (argc == 1) return true;
  // The message is passed as data for "%s", so a percent sign in it would not be read as a format.
  Code_Error("%s", message);
  return false;
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!OneArgument(argc, "extension_exists() - requires one argument to be passed in")) return;
  // Index 0 is a valid package, so only negative results mean that none was found. The answer is
  // the number 1 or 0.
  Result_SetReal(result, Extension_FindPackage(QkGetString(args, 0)) >= 0 ? 1 : 0);
}

// The reading function is a template argument, so the wrappers below differ only in that function
// and their message. The package index goes to Read as found, even when negative, so Read has to
// deal with a missing package.
template <void (*Read)(int32_t, RValue*)>
void F_ExtensionRead(RValue& result, int argc, RValue* args, const char* message) {
  if (!OneArgument(argc, message)) return;
  Read(Extension_FindPackage(QkGetString(args, 0)), &result);
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  F_ExtensionRead<Extension_GetVersion>(result, argc, args,
                                        "extension_get_version() - requires one argument to be passed in");
}

void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  F_ExtensionRead<Extension_GetOptions>(result, argc, args,
                                        "extension_get_options() - requires one argument to be passed in");
}

void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  F_ExtensionRead<Extension_GetOptionCount>(result, argc, args,
                                            "extension_get_option_count() - requires one argument to be passed in");
}

void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  F_ExtensionRead<Extension_GetOptionNames>(result, argc, args,
                                            "extension_get_option_names() - requires one argument to be passed in");
}

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Takes two arguments, so it cannot share F_ExtensionRead and makes its own exact check before
  // touching args.
  if (argc != 2) {
    Code_Error("extension_get_option_value() - requires two arguments to be passed in");
    return;
  }
  const int32_t package = Extension_FindPackage(QkGetString(args, 0));
  Extension_GetOptionValue(package, QkGetString(args, 1), &result);
}

// Each row holds the script name, the handler and an argument count. F_AlarmSet reads args[0] and
// args[1] unchecked, so its count must not drop below 2.
const BuiltinRow kAlarmRows[] = {
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
};

// game_get_speed is registered with two arguments and reads one.
const BuiltinRow kSpeedRows[] = {
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
};

// These counts agree with the ones the handlers test; changing a handler's arguments means
// changing its row, its check and its message together.
const BuiltinRow kExtensionRows[] = {
    {"extension_exists", F_ExtensionExists, 1},
    {"extension_get_version", F_ExtensionGetVersion, 1},
    {"extension_get_options", F_ExtensionGetOptions, 1},
    {"extension_get_option_count", F_ExtensionGetOptionCount, 1},
    {"extension_get_option_names", F_ExtensionGetOptionNames, 1},
    {"extension_get_option_value", F_ExtensionGetOptionValue, 2},
};

}  // namespace

// The tables are local to this file, so other code reaches the rows through these three functions.
BuiltinGroup Alarm_Builtins() { return BuiltinGroup_Of(kAlarmRows); }
BuiltinGroup GameSpeed_Builtins() { return BuiltinGroup_Of(kSpeedRows); }
BuiltinGroup Extension_Builtins() { return BuiltinGroup_Of(kExtensionRows); }
