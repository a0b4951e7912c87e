// Drawing vector sprites (the frames are CSprite members, vector_draw.cpp): the
// anti-aliasing settings and their reset.
#pragma once

#include <cstdint>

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
