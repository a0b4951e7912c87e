// One pixel of a surface format as a script value: the packed integer formats
// as a real, the float formats as an array of four reals. Shared by the screen
// and surface pixel reads.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

// Sets `result` from the pixel bytes of `format`: 1 converted, -1 an unsupported
// format (result real 0), 0 no pixel data (result real 0).
int32_t RValue_FromPixel(RValue* result, const uint8_t* pixel, int32_t format);
// Bytes one pixel of the format takes (0 for an unknown format).
int32_t Pixel_BytesOf(int32_t format);
// The colour without alpha: a real keeps its low 24 bits, an array its first
// three items.
void Pixel_DropAlpha(RValue* value);
