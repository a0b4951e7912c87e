// The display, frame-pacing, vector-sprite and window builtins: thin calls into
// the X11 window and display, the run loop's pacing and draw-pass switches and
// the vector-sprite cache settings.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Graphics family's display rows, window rows and vector-sprite rows (which
// the family registers apart, after the skeleton builtins).
BuiltinGroup Display_Builtins();
BuiltinGroup Window_Builtins();
BuiltinGroup Display_VectorBuiltins();
