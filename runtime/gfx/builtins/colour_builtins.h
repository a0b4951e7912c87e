// Colours and the draw state: the draw colour and alpha, colours from and to
// their channels and hue/saturation/value, merging, and clearing the target.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Colour_Builtins();

// Typed shortcuts of compiled code.
int32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
