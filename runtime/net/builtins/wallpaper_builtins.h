// The live-wallpaper link's two script functions. This platform has no
// live-wallpaper host, so both only say so: the link's configuration and
// subscription structs stay unset.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Wallpaper_Builtins();
