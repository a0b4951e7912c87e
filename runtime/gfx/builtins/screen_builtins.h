// Screenshots and pixel reads of the back buffer: screen_save, screen_save_part,
// draw_getpixel and draw_getpixel_ext.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Screen_Builtins();

// The run loop's screen-save command: the whole back buffer as it holds it,
// written as a PNG to the named file of the save area; an empty name is an
// error.
void Command_ScreenShot(const char* name);
