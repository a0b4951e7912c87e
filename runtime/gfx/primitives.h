// 2D primitives: points, lines, wide lines, triangles, rectangles, ellipses,
// rounded rectangles, arrows, buttons, health bars, user-built primitives and the
// target clears, all as vertices of the dynamic batch drawn with the 1 x 1 white
// texture in the current draw colour and alpha at the current drawing depth.
// Colours are 0xBBGGRR (the draw alpha is added) unless a full 0xAABBGGRR is named.
#pragma once

#include <cstdint>

// Clears of the current target (each flushes the batch first).
void GR_Draw_Clear(uint32_t colourWithAlpha);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_ClearStencil(int32_t value);
void GR_Draw_ClearExt(bool colourOn, uint32_t colourWithAlpha, bool depthOn, bool stencilOn, int32_t stencil,
                      float depth);

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(uint32_t colour, float x, float y);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidth_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width);
void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3);
void GR_Draw_Triangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2, float y2,
                             float x3, float y3);
void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2);
// Corner colours top-left, top-right, bottom-right, bottom-left.
void GR_Draw_Rectangle_Colour(uint32_t cTL, uint32_t cTR, uint32_t cBR, uint32_t cBL, bool outline, float x1, float y1,
                              float x2, float y2);
void GR_Draw_Circle(bool outline, float x, float y, float r);
void GR_Draw_Circle_Colour(uint32_t centre, uint32_t edge, bool outline, float x, float y, float r);
void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_Ellipse_Colour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_EllipseGradient(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight);
void GR_Draw_RoundRect_Colour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                              float cornerWidth, float cornerHeight);
void GR_Draw_RoundRectGradient(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                               float cornerWidth, float cornerHeight);
// A line strip through `count` points (x, y pairs) in the packed draw colour, at
// the points as given (no drawing offsets). Long strips go in several batches.
void GR_Draw_LineStrip(const float* points, int32_t count);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// direction: 1 keeps the right edge, 2 the top, 3 the bottom, else the left.
void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, float x1, float y1, float x2, float y2, float amount, bool showBorder);

// User primitives. `texture`: -1 none, a texture id, or (above 0x4000) the
// address of a texture-page entry. False (after the script error) for another value.
bool GR_Draw_PrimitiveBegin(int32_t type, intptr_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Colour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();
constexpr int32_t kMaxPrimitiveVertices = 1001;
