// sprite_get_convex_hull: the convex outline of a frame's opaque pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/sprite/sprite.h"

// The hull of the bitmap's pixels with a non-zero alpha, relative to the origin,
// as x, y pairs in hull order; at most maxPoints points when that is 1 or more
// (the shortest edges merged into their midpoints first).
std::vector<float> SpriteHull_Compute(const CBitmap32& bitmap, int32_t xOrigin, int32_t yOrigin,
                                      int32_t maxPoints);

BuiltinGroup Sprite_HullBuiltins();
