// Drawing text with the current font (the draw_text family) and laid-out text
// items, into the vertex batch as one quad per glyph.
#pragma once

#include <cstdint>

class CFontKw;
struct FontEffects;
struct TextLineList;

void GR_Text_Draw(const char* text, int32_t separation, int32_t wrapWidth, float x, float y);
void GR_Text_DrawTransformed(const char* text, int32_t separation, int32_t wrapWidth, float x, float y, float xScale,
                             float yScale, float angle);
void GR_Text_DrawColour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1, uint32_t c2,
                        uint32_t c3, float x, float y, float alpha, uint32_t c4);
void GR_Text_DrawTransformedColour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1, uint32_t c2,
                                   uint32_t c3, float x, float y, float xScale, float yScale, float angle, float alpha,
                                   uint32_t c4);
// A text item's lines (from GR_Text_Layout) with the current font.
void GR_Text_DrawLayout(const TextLineList* lines, const FontEffects* effects, bool baseline, float x, float y,
                        float charSpacing);
