/*
 * Draws text as sprite frames: each function fetches the font's sprite, works out a start
 * position, then lets EachGlyph walk the zero-terminated line while a pen adds up the glyph
 * shifts. The single-colour forms draw through CSprite::Draw, the two gradient forms through
 * DrawShaded. The rotated forms keep the pen in unscaled line units and let Frame::Map scale and
 * turn it. A sprite glyph carries its frame number in the width field.
 */
#include "runtime/text/sprite_font_draw.h"

#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// Calls fn(glyph) for every code point the font has a glyph for; spaces are
// passed with draw = false.
template <typename Fn>
void EachGlyph(CFontKw* font, const uint32_t* line, Fn fn) {
  // A code point without a glyph is skipped whole: fn is not called, so the pen stays put and no
  // extra spacing is added for it.
  for (const uint32_t* p = line; *p != 0; ++p) {
    const CFontGlyph* g = font->GetGlyph(*p, false);
    if (g != nullptr) fn(*g, *p != ' ');
  }
}

// Local (dx, dy) of a rotated, scaled line to the screen.
struct Frame {
  float x, y, xs, ys, c, s;
  // Screen y grows downward, so a positive angle turns the line counter-clockwise: at 90 degrees c
  // is 0 and s is 1, and local (10, 0) with xs 1 lands at (x, y - 10).
  void Map(float dx, float dy, float* ox, float* oy) const {
    *ox = x + dx * c * xs + dy * s * ys;
    *oy = y - dx * s * xs + dy * c * ys;
  }
};

// A glyph's whole frame, its corners coloured for the span [s0, s0 + step] of a
// line w wide (top-left, top-right, bottom-right, bottom-left); a line that
// measures 0 takes its left colours.
void DrawShaded(const CSprite* s, const CFontGlyph& g, const uint32_t c[4], float s0, float step, float w, float x,
                float y, float xs, float ys, float angle, float alpha) {
  // With w 40, s0 20 and a step of 10, t0 is 0.5 and t1 is 0.75. The bottom corners blend c[3] to
  // c[2] by the same two fractions, and the next glyph starts at 0.75, so neighbours meet in one
  // colour.
  const float t0 = w > 0 ? s0 / w : 0, t1 = w > 0 ? (s0 + step) / w : 0;
  s->DrawGeneral(GR_MergeColour(c[0], c[1], t0), GR_MergeColour(c[0], c[1], t1), GR_MergeColour(c[3], c[2], t1),
                 GR_MergeColour(c[3], c[2], t0), g.width, 0, 0, float(s->width), float(s->height), x, y, xs, ys, angle,
                 alpha);
}

}  // namespace

void SpriteFont_DrawLine(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float alpha) {
  const CSprite* s = Sprite_Get(font->SpriteIndex());
  if (s == nullptr) return;
  const float sx = font->ScaleX(), sy = font->ScaleY();
  y -= float(font->TopOffset()) * sy;
  float pen = x;
  EachGlyph(font, line, [&](const CFontGlyph& g, bool draw) {
    if (draw) s->Draw(colour, g.width, pen + g.xOffset * sx, y + g.yOffset * sy, sx, sy, 0, alpha);
    pen += g.shift * sx;
  });
}

void SpriteFont_DrawLineSpaced(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float alpha,
                               float cs) {
  const CSprite* s = Sprite_Get(font->SpriteIndex());
  if (s == nullptr) return;
  const float sx = font->ScaleX(), sy = font->ScaleY();
  // Each frame's top-left corner lands at the pen.
  float pen = x + float(s->originX) * sx;
  // Draw puts the frame's origin at the given point, so adding the origin first cancels it:
  // originX 4, sx 2 and x 100 give a pen of 108 and a left edge at 100.
  y += float(s->originY) * sy;
  EachGlyph(font, line, [&](const CFontGlyph& g, bool draw) {
    if (draw) s->Draw(colour, g.width, pen + g.xOffset * sx, y + g.yOffset * sy, sx, sy, 0, alpha);
    pen += g.shift * sx + cs;
  });
}

void SpriteFont_DrawLineTransformed(CFontKw* font, const uint32_t* line, uint32_t colour, float x, float y, float xs,
                                    float ys, float angle, float alpha) {
  const CSprite* s = Sprite_Get(font->SpriteIndex());
  if (s == nullptr) return;
  const float a = angle * kDegToRad;
  const Frame f{x, y, xs, ys, std::cos(a), std::sin(a)};
  const float top = -float(font->TopOffset());
  float pen = 0;
  EachGlyph(font, line, [&](const CFontGlyph& g, bool draw) {
    if (draw) {
      float px, py;
      f.Map(pen + g.xOffset, top + g.yOffset, &px, &py);
      s->Draw(colour & 0xFFFFFF, g.width, px, py, xs, ys, angle, alpha);
    }
    pen += g.shift;
  });
}

void SpriteFont_DrawLineColour(CFontKw* font, const uint32_t* line, const uint32_t c[4], float x, float y,
                               float alpha) {
  const CSprite* s = Sprite_Get(font->SpriteIndex());
  if (s == nullptr) return;
  const float sx = font->ScaleX(), sy = font->ScaleY();
  const float w = float(font->LineWidth(line, 0.0f));
  // Frames are drawn whole from their top-left corner: the origin moves the pen.
  float pen = x - float(s->originX) * sx;
  // DrawShaded places the corner, not the origin, so the origin is subtracted to land the frame
  // where Draw would have put it.
  y -= float(s->originY) * sy;
  float sum = 0;
  EachGlyph(font, line, [&](const CFontGlyph& g, bool draw) {
    const float step = g.shift * sx;
    if (draw) DrawShaded(s, g, c, sum, step, w, pen + g.xOffset * sx, y + g.yOffset * sy, sx, sy, 0, alpha);
    sum += step;
    pen += step;
  });
}

void SpriteFont_DrawLineTransformedColour(CFontKw* font, const uint32_t* line, const uint32_t c[4], float x, float y,
                                          float xs, float ys, float angle, float alpha) {
  const CSprite* s = Sprite_Get(font->SpriteIndex());
  if (s == nullptr) return;
  const float sx = font->ScaleX();
  const float w = float(font->LineWidth(line, 0.0f));
  const float a = angle * kDegToRad;
  const Frame f{x, y, xs, ys, std::cos(a), std::sin(a)};
  float pen = -float(s->originX);
  const float top = -float(font->TopOffset()) - float(s->originY);
  float sum = 0;
  EachGlyph(font, line, [&](const CFontGlyph& g, bool draw) {
    // The gradient is measured in scaled width to match w, while the pen stays unscaled because
    // Map multiplies by xs: a shift of 10 at sx 2 adds 20 to sum and 10 to pen.
    const float step = g.shift * sx;
    if (draw) {
      float px, py;
      f.Map(pen + g.xOffset, top + g.yOffset, &px, &py);
      DrawShaded(s, g, c, sum, step, w, px, py, xs, ys, angle, alpha);
    }
    sum += step;
    pen += g.shift;
  });
}
