// Geometry test builtins: points and axis-aligned rectangles against rectangles,
// triangles and circles. Point tests give 1 or 0; rectangle tests 0 (apart), 1
// (wholly inside) or 2 (overlapping otherwise).
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kGeometryBuiltins[];
extern const size_t kGeometryBuiltinCount;
