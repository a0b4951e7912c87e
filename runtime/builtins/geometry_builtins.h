// Geometry, type-query and weak-reference builtins of the maths family, and
// the typed shortcuts compiled game code calls with plain floats.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// Direction in degrees (0 right, 90 up: y grows downwards), 0 to 360.
float Math_PointDirection(float x1, float y1, float x2, float y2);
// length x cos / -(length x sin) of the direction, snapped to whole numbers
// just beyond them.
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);

BuiltinGroup Geometry_Builtins();
BuiltinGroup TypeQuery_Builtins();
BuiltinGroup WeakRef_Builtins();
