// Screenshots and pixel reads of the back buffer: screen_save, screen_save_part,
// draw_getpixel and draw_getpixel_ext.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Screen_Builtins();
