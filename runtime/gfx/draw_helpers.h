// Small shared pieces of 2D drawing beside the drawing state (draw_state.h):
// colours from bytes, the box of a turned rectangle, a 2D view pointed at a
// rectangle, and PNG output of 32-bit pixels for the screenshot and
// surface/sprite saving builtins.
#pragma once

#include <cstdint>

class CBitmap32;

// (red, green, blue) packed red lowest; alpha bits 0.
inline uint32_t Colour_FromBytes(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}

// The box of the rectangle (0, 0)..(w, h) turned by `angle` degrees about the
// pivot; an angle within the maths epsilon leaves it unturned.
void GR_RotatedRectBounds(float width, float height, float pivotX, float pivotY, float angle, float* minX,
                          float* minY, float* maxX, float* maxY);

// Points the view and projection at the rectangle (turned by `angle`), flipped
// while drawing goes to the back buffer, and turns sprite culling off.
void GR_SetOrthoView(float x, float y, float width, float height, float angle);

// Writes the pixels (R, G, B, A bytes, rows top first, tightly packed) as an
// 8-bit RGBA PNG: into the file `name` of the save area, or, with a null name,
// appended to the engine buffer `buffer`. False after the failing stage's
// console message (a file that cannot be opened fails without one).
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t buffer);
// The bitmap as an 8-bit RGBA PNG in the file `path` of the save area, its
// pixel words' bytes in memory order. False after the failing step's console
// message, "[write_png_file] File %s could not be opened for writing" among them.
bool write_png_file(const CBitmap32& bitmap, const char* path);
