// Shapes and user primitives: points, lines, rectangles, rounded rectangles,
// triangles, circles, ellipses, arrows, buttons, health bars and paths
// (shape_builtins.cpp), the circle precision, and primitives built vertex by
// vertex (primitive_builtins.cpp). Each draws through one back-end operation
// (primitives.h).
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Shape_Builtins();
BuiltinGroup Primitive_Builtins();
