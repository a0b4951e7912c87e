// Drawing vector sprites: one frame at a placement, tiled frames, and one shape
// under a matrix (the render cache is used where it can be).
#pragma once

#include <cstdint>

class CSprite;
struct VectorShape;
struct VectorMatrix;

// Anti-aliasing of the two vector forms (fringe width in pixels); the graphics
// builtins set them.
struct VectorDrawSettings {
  bool swfAntialias = false;
  float swfLevel = 1.0f;
  bool svgAntialias = false;
  float svgLevel = 1.0f;
};
extern VectorDrawSettings g_VectorDraw;

// Empties the render cache and puts the anti-aliasing and cache settings back to
// their defaults (the game ends; tests).
void VectorSprites_Reset();

// The frame (wrapped) with the origin at (x, y), scaled and turned (degrees).
void Vector_DrawFrame(const CSprite* sprite, int32_t frame, uint32_t colour, float originX, float originY, float x,
                      float y, float xscale, float yscale, float angle, float alpha);
// Tiles of the frame covering the area on the tiled axes.
void Vector_DrawTiled(const CSprite* sprite, int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x,
                      float y, float xscale, float yscale, float areaLeft, float areaTop, float areaWidth,
                      float areaHeight, float alpha);
// One shape under matrix M with a colour transform (multipliers, 256 = as is;
// additions); returns the triangles submitted.
int32_t VectorShape_Draw(const CSprite* sprite, VectorShape* shape, const VectorMatrix& m, uint32_t colour,
                         bool antialias, float level, const int32_t multiply[4], const int32_t add[4]);
