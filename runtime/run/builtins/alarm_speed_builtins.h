// An instance's alarms, the game speed and read access to the native extension
// packages: builtins of the miscellaneous family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// alarm_set, alarm_get.
BuiltinGroup Alarm_Builtins();
// game_set_speed, game_get_speed.
BuiltinGroup GameSpeed_Builtins();
// extension_exists and the version and option readers.
BuiltinGroup Extension_Builtins();
