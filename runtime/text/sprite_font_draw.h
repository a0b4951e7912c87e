// The line drawers of sprite fonts: each glyph is a frame of the font's sprite
// drawn through the sprite drawing core, never kerned; spaces advance without
// drawing. Nothing is drawn when the sprite is gone.
#pragma once

#include <cstdint>

class CFontKw;

void SpriteFont_DrawLine(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float alpha);
void SpriteFont_DrawLineSpaced(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float alpha,
                               float cs);
void SpriteFont_DrawLineTransformed(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float xs,
                                    float ys, float angle, float alpha);
void SpriteFont_DrawLineColour(CFontKw* font, const uint32_t* line, const uint32_t c[4], float x, float y,
                               float alpha);
void SpriteFont_DrawLineTransformedColour(CFontKw* font, const uint32_t* line, const uint32_t c[4], float x, float y,
                                          float xs, float ys, float angle, float alpha);
