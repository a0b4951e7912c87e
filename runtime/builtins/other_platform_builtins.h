// Builtins of the Windows 8 and Windows UWP services (live tiles, secondary
// tiles, the app bar, sharing, the settings charm, search, the touch-screen
// query). None exists on this platform: each family shares one body that says
// so on the console and returns 0, so that game data naming them runs on.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The win8_* rows, then the uwp_* rows, in registration order.
BuiltinGroup OtherPlatform_Win8Builtins();
BuiltinGroup OtherPlatform_UwpBuiltins();
