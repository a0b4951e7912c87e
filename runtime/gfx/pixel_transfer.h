// Moving pixels between the GPU and the CPU and between textures: reading back
// the screen, a texture, a surface or a depth target, writing texels and depths
// into textures, and drawing part of a texture into a render target. Every
// operation flushes the batch first. Returned blocks are tightly packed rows of
// the texture's format from the memory manager (the caller frees them).
#pragma once

#include <cstdint>

class Texture;

namespace Graphics {
// (x, y, w, h) of the current target, y from the top of the window, rows top down.
uint8_t* ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* format);
// Rows in GL order (row 0 at texture y 0: the top row of a surface's content).
uint8_t* ReadTexturePixels(Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// The whole texture as ReadTexturePixels reads it, with the size read: a page
// reduced by the texture scale comes from its full-size image, at that size.
uint8_t* ReadWholeTexturePixels(Texture* texture, int32_t* width, int32_t* height);
uint8_t* ReadSurfacePixels(Texture* target, int32_t x, int32_t y, int32_t width, int32_t height);
// The whole depth texture as floats in -1..1, or null.
float* ReadDepthPixels(Texture* depthTarget);
// Writes a rectangle of texels into a texture, clipped to it.
void WriteSurfacePixels(const void* pixels, Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
bool WriteDepthPixels(const float* depths, Texture* depthTexture);
// Draws (sx, sy, w, h) of `source` into `destination` at (x, y).
void CopyTextureToTarget(Texture* destination, int32_t x, int32_t y, Texture* source, int32_t sx, int32_t sy,
                         int32_t width, int32_t height);
// Draws (sx, sy, w, h) of `source` one texel to one pixel into the current
// target with its top-left at (x, y), through the states as they are (the
// caller turns blending off for a plain copy). A source that is itself a
// current target is copied first.
void CopySurfaceRegion(Texture* source, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t x, int32_t y);
// Six 24-byte vertices of a rectangle with one colour.
void DrawTexturedQuad(Texture* texture, uint32_t colour, float x1, float y1, float x2, float y2, float u1, float v1,
                      float u2, float v2);
}  // namespace Graphics
