// The images built into the runner: particle shapes and the debug overlay's
// drawing texture, kept in one table in the program's data (a 32-bit count, a
// {size, offset from the table's start} pair per image, then the image files).
// Registration at start-up fills the table once; the graphics layer decodes an
// image into a texture (Graphics_LoadBuiltinImage) and never frees bytes that
// lie inside the table.
//
// Every image is a "RAW " file: the magic, width, height and texel kind (0 =
// 8-bit RGBA) as little-endian 32-bit words, then the texels.
#pragma once

#include <cstdint>

constexpr int32_t kBuiltinImageCount = 17;
// Image 0 is a plain white square; particle shape s (0 pixel .. 13 snow) is
// image s + 1, 64 x 64 white with the shape in the alpha.
constexpr int32_t kBuiltinImageFirstShape = 1;
constexpr int32_t kBuiltinImageShapeCount = 14;
constexpr int32_t kBuiltinImageShapeSize = 64;
// The debug overlay's drawing texture (256 x 128, opaque white).
constexpr int32_t kBuiltinImageDebugDraw = 15;
// A small opaque white image (16 x 16).
constexpr int32_t kBuiltinImageSmall = 16;

// Fills the table (the first call only) and totals the sizes.
void BuiltinImages_Register();
// Image i's file bytes and their size; null and 0 outside 0..count-1 or before
// registration.
const uint8_t* BuiltinImages_Data(int32_t index);
int32_t BuiltinImages_Size(int32_t index);
// The total of the images' sizes (0 before registration).
int64_t BuiltinImages_TotalSize();
// True when the pointer lies inside the table's image data.
bool Graphics_IsBuiltinImage(const void* p);
