// The display, frame-pacing, vector-sprite and window builtins: thin calls into
// the X11 window and display, the run loop's pacing and draw-pass switches and
// the vector-sprite cache settings.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Graphics family's display and window rows.
BuiltinGroup Display_Builtins();
