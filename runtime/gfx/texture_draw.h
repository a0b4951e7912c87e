// Textured-quad drawing by texture id (whole texture or a part of it) and by
// texture-page entry (a cropped image placed on a page). Everything goes into the
// vertex batch. Angles are radians; colours 24-bit (red lowest); alpha 0..1.
// Each returns false when the texture is not available.
#pragma once

#include <cstdint>

class Texture;
struct TPageEntry;

bool GR_Texture_Draw_Simple(int32_t id, float x, float y);
bool GR_Texture_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float width, float height, float alpha);
bool GR_Texture_Draw(int32_t id, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                     float yScale, float angle, float alpha);
bool GR_Texture_Draw_Part(int32_t id, uint32_t colour, float left, float top, float width, float height, float x,
                          float y, float xScale, float yScale, float alpha);
bool GR_Texture_Draw_General(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                             float width, float height, float x, float y, float xScale, float yScale, float angle,
                             float alpha);
bool GR_Texture_Draw_Tiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float xOrigin, float yOrigin,
                           float x, float y, float xScale, float yScale, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, float alpha);

bool GR_TPE_Draw_Simple(TPageEntry* entry, float x, float y);
// Corners top-left, top-right, bottom-right, bottom-left.
bool GR_TPE_Draw_Pos(TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3,
                     float x4, float y4, float alpha);
bool GR_TPE_Draw(TPageEntry* entry, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                 float yScale, float angle, float alpha);
bool GR_TPE_Draw_Part(TPageEntry* entry, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float xScale, float yScale, float alpha);
bool GR_TPE_Draw_General(TPageEntry* entry, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                         float width, float height, float x, float y, float xScale, float yScale, float angle,
                         float alpha);
bool GR_TPE_Draw_Tiled(TPageEntry* entry, bool horizontal, bool vertical, uint32_t colour, float xOrigin,
                       float yOrigin, float x, float y, float xScale, float yScale, float alpha);
// A device texture drawn directly: four colours, four corners (x, y pairs from
// top-left clockwise) and the texture rectangle (left u, top v, right u, bottom v).
bool GR_Texture_DrawDevice(Texture* texture, const uint32_t colours[4], const float corners[8], float u0, float v0,
                           float u1, float v1);
