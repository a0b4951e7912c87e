/*
 * Turns strings into glyph quads. The GR_Text functions split the text, shift the start for the
 * vertical alignment and give Passes a callback, which it runs first for a drop shadow, if one is
 * wanted, and then for the text itself. The callback calls a CFontKw::DrawLine form for each line
 * with text; that form hands sprite fonts to the SpriteFont functions, and otherwise gets the
 * texture from Source, walks a pen along the glyphs and submits cells through Quad.
 * GR_Text_DrawLayout takes lines already split and positioned, so it does no aligning.
 */
#include "runtime/text/text_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "runtime/text/sprite_font_draw.h"
#include "runtime/text/text_lines.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// One code per corner in the order of Rect: top-left, top-right, bottom-right, bottom-left. Only
// bits 0 and 16 are used, so each colour channel changes by at most one step.
constexpr uint32_t kCornerCodes[4] = {0x000000, 0x000001, 0x010000, 0x010001};

// What one font draws from: the texture and where its glyph cells start.
struct GlyphSource {
  Texture* texture = nullptr;
  float texelW = 0, texelH = 0;
  // Stays 0 when the font has no page entry and its glyphs are addressed from the corner of its
  // own texture.
  float pageX = 0, pageY = 0;
  float spread = 0;
};

// Fills s and returns true only when there is a texture to draw from; on false the line drawers
// return without drawing anything. The font gets the chance to make its sheet texture before any
// id is read.
bool Source(CFontKw* font, GlyphSource* s) {
  // A page entry takes precedence over the font's own texture, and a negative id means there is
  // neither.
  font->EnsureSheetTexture();
  const TPageEntry* e = font->GetPageEntry();
  const int32_t id = e != nullptr ? e->texture : font->OwnTexture();
  if (id < 0) return false;
  TexturePage* p = GR_Texture_Get(id, false, false, false, true);
  if (p == nullptr || p->texture == nullptr) return false;
  s->texture = p->texture;
  s->texelW = p->texelWidth;
  s->texelH = p->texelHeight;
  if (e != nullptr) {
    s->pageX = e->x;
    s->pageY = e->y;
  }
  // 0 for a font without distance fields, so the placement code can subtract the spread without
  // asking which kind of font it has.
  s->spread = font->IsSDF() ? static_cast<float>(font->GetSDFSpread()) : 0.0f;
  return true;
}

// A script's alpha may be NaN: it draws as 0.
uint32_t AlphaByte(float alpha) { return static_cast<uint32_t>(std::clamp(Real_ToInt32(alpha * 255.0f), 0, 255)); }

void Colours(const uint32_t in[4], float alpha, uint32_t out[4]) {
  // The clamp in AlphaByte matters for this shift: a value of 256 would lose its only set bit and
  // turn an over-bright alpha fully transparent.
  const uint32_t a = AlphaByte(alpha) << 24;
  const bool cornerId = GR_Draw_CornerIdMode();
  for (int i = 0; i < 4; ++i) {
    // The top byte of the incoming colour is dropped; opacity comes from alpha alone.
    const uint32_t c = a | (in[i] & 0xFFFFFFu);
    // Both marker bits are cleared before the code goes in, so the colour cannot disturb it:
    // 0xFFFFFFFF at corner 1 becomes 0xFFFEFFFE, then 0xFFFEFFFF.
    out[i] = cornerId ? ((c & ~0x010001u) | kCornerCodes[i]) : c;
  }
}

// The glyph cell grown by one pixel on every side, onto four corners.
void Quad(const GlyphSource& s, const CFontGlyph* g, const float corners[8], const uint32_t colours[4]) {
  if (g->x < 0 || g->y < 0) return;  // not in the glyph cache
  // Texel positions become texture coordinates: with pageX 100, g->x 10 and width 8, the quad
  // covers texels 109 to 119, which is the 8 of the glyph plus one on each side. The corners
  // passed in must be grown to match, or the glyph would be squeezed.
  const float u0 = (s.pageX + g->x - 1) * s.texelW;
  const float v0 = (s.pageY + g->y - 1) * s.texelH;
  const float u1 = (s.pageX + g->x + g->width + 1) * s.texelW;
  const float v1 = (s.pageY + g->y + g->height + 1) * s.texelH;
  GR_Texture_DrawDevice(s.texture, colours, corners, u0, v0, u1, v1);
}

// Corners run clockwise from the top left as x, y pairs, the order in which the colour arrays are
// filled.
void Rect(float left, float top, float right, float bottom, float out[8]) {
  const float c[8] = {left, top, right, top, right, bottom, left, bottom};
  for (int i = 0; i < 8; ++i) out[i] = c[i];
}

// An unrotated glyph: its cell grown by a pixel, offsets and size scaled.
void PlaceGlyph(const GlyphSource& s, const CFontGlyph* g, float pen, float y, float sx, float sy,
                const uint32_t colours[4]) {
  // A glyph without area, such as a blank, gets no quad; the caller still advances the pen by its
  // shift.
  if (g->width * g->height <= 0) return;
  // The spread moves the cell out so that the shape, not the field's margin, sits at the offset.
  // With pen 50, xOffset 3, width 8, sx 1 and no spread, the quad runs from 52 to 62 and the glyph
  // itself starts at 53.
  const float left = pen + (g->xOffset - s.spread) * sx - 1.0f;
  const float top = y + (g->yOffset - s.spread) * sy - 1.0f;
  float corners[8];
  Rect(left, top, left + (g->width + 2) * sx, top + (g->height + 2) * sy, corners);
  Quad(s, g, corners, colours);
}

void SolidColours(uint32_t colour, float alpha, uint32_t out[4]) {
  const uint32_t in[4] = {colour, colour, colour, colour};
  Colours(in, alpha, out);
}

// Local (dx, dy) of a rotated, scaled line to the screen.
struct Frame {
  float x, y, xs, ys, c, s;
  void Map(float dx, float dy, float* ox, float* oy) const {
    *ox = x + dx * c * xs + dy * s * ys;
    *oy = y - dx * s * xs + dy * c * ys;
  }
};

// In degrees. Smaller angles of either sign take the axis-aligned path in DrawLineTransformed; 360
// still counts as rotated.
bool Rotated(float angle) { return std::fabs(angle) >= 0.001f; }

// Calls fn(code point, glyph, kern) for each code point that has a glyph. The kern is only
// reported: fn has to add it to its pen before placing the glyph, and the shift after.
template <typename Fn>
void EachGlyph(CFontKw* font, const uint32_t* line, Fn fn) {
  uint32_t previous = 0;
  bool havePrevious = false;
  for (const uint32_t* p = line; *p != 0; ++p) {
    CFontGlyph* g = font->GetGlyph(*p, true);
    // A missing glyph leaves `previous` alone, so the glyphs on either side of it are kerned as
    // neighbours.
    if (g == nullptr) continue;
    // The pair is looked up in the right-hand glyph with the code point before it as the key; the
    // first glyph of a line has no pair and gets 0.
    const int32_t kern = havePrevious && g->kerningCount > 0 ? CFontKw::Kerning(g, previous) : 0;
    fn(*p, g, kern);
    previous = *p;
    havePrevious = true;
  }
}

// Runs the drop-shadow pass (when the font's effects ask for one) and then the
// main pass, each wrapped in the SDF shader set-up for an SDF font.
template <typename Fn>
void Passes(CFontKw* font, const FontEffects* block, Fn draw) {
  // Without a block the font's own effects supply the shadow offset. Since draw may run twice, it
  // must not change what it captures: a start position moved in the shadow pass would displace the
  // text.
  const FontEffects& fx = block != nullptr ? *block : font->Effects();
  if (Font_UseSDFDropShadow(font, block)) {
    Font_BeginSDFDraw(font, true, block);
    draw(fx.dropShadowOffsetX, fx.dropShadowOffsetY);
    Font_EndSDFDraw();
  }
  if (font->IsSDF()) Font_BeginSDFDraw(font, false, block);
  // The main pass comes second so that the text lies over its shadow.
  draw(0.0f, 0.0f);
  if (font->IsSDF()) Font_EndSDFDraw();
}

// Only a negative value asks for the font's line height; 0 is kept and puts all lines on top of
// each other.
int32_t Separation(CFontKw* font, int32_t separation) { return separation < 0 ? font->LineHeight() : separation; }

// draw(text, x offset, y offset) for each line with text, aligned by halign
// (1 centred, 2 right) and `sep` apart.
template <typename Fn>
void EachAlignedLine(CFontKw* font, const TextLineList& lines, int32_t halign, int32_t sep, Fn draw) {
  int32_t k = 0;
  // k also steps for empty lines, which `continue` does not prevent, so a blank line keeps its
  // height: with sep 20, lines "A", "" and "B" draw A at 0 and B at 40.
  for (const TextLine* line = lines.first; line != nullptr; line = line->next, ++k) {
    if (line->text[0] == 0) continue;
    const int32_t w = font->LineWidth(line->text, 0.0f);
    // Integer division rounds toward zero, keeping offsets on whole pixels: a width of 51 gives
    // -25 when centred and -51 when right-aligned.
    const int32_t offset = halign == 1 ? w / -2 : halign == 2 ? -w : 0;
    draw(line->text, static_cast<float>(offset), static_cast<float>(k * sep));
  }
}

}  // namespace

void CFontKw::DrawLine(const uint32_t* line, uint32_t colour, float x, float y, float alpha) {
  if (IsSpriteFont()) return SpriteFont_DrawLine(this, line, colour, x, y, alpha);
  GlyphSource s;
  if (!Source(this, &s)) return;
  const float sx = ScaleX();
  const float sy = ScaleY();
  // Offsets, shifts and kerning are in unscaled font units and are multiplied by the font scale
  // when used.
  y -= static_cast<float>(TopOffset()) * sy;
  uint32_t colours[4];
  SolidColours(colour, alpha, colours);
  float pen = x;
  EachGlyph(this, line, [&](uint32_t, const CFontGlyph* g, int32_t kern) {
    // Kerning moves this glyph, the shift only the next one: from pen 100 with kern -1, shift 10
    // and sx 2, the glyph is placed from 98 and the next starts from 118.
    pen += static_cast<float>(kern) * sx;
    PlaceGlyph(s, g, pen, y, sx, sy, colours);
    pen += g->shift * sx;
  });
}

void CFontKw::DrawLineSpaced(const uint32_t* line, uint32_t colour, bool baseline, float x, float y,
                             float alpha, float cs, float ws) {
  const float sx = ScaleX();
  const float sy = ScaleY();
  // Done before the sprite branch so that both kinds of font get it. A raw line height of 20, top
  // offset 2 and baseline 15 move the line down by 3 times sy.
  if (baseline) y += static_cast<float>(RawLineHeight() - TopOffset() - Baseline()) * sy;
  if (IsSpriteFont()) return SpriteFont_DrawLineSpaced(this, line, colour, x, y, alpha, cs);
  GlyphSource s;
  if (!Source(this, &s)) return;
  uint32_t colours[4];
  SolidColours(colour, alpha, colours);
  float pen = x;
  uint32_t previous = 0;
  bool havePrevious = false;
  // EachGlyph is not used here because it passes over code points without a glyph, and those must
  // still add their spacing to the pen.
  for (const uint32_t* p = line; *p != 0; ++p) {
    CFontGlyph* g = GetGlyph(*p, true);
    if (g != nullptr) {
      if (havePrevious && g->kerningCount > 0) pen += CFontKw::Kerning(g, previous) * sx;
      PlaceGlyph(s, g, pen, y, sx, sy, colours);
      pen += g->shift * sx;
      previous = *p;
      havePrevious = true;
    }
    // cs and ws are added as they are, not multiplied by the font scale. For "a b" with cs 2 and
    // ws 5 the pen gains 3 * 2 + 5 = 11 beyond the glyph shifts.
    pen += cs;
    if (*p == ' ') pen += ws;
  }
}

// xs and ys are final scales: the caller has already multiplied in the font's own, so ScaleX and
// ScaleY must not be applied again here.
void CFontKw::DrawLineTransformed(const uint32_t* line, uint32_t colour, float x, float y, float xs,
                                  float ys, float angle, float alpha) {
  if (IsSpriteFont()) return SpriteFont_DrawLineTransformed(this, line, colour, x, y, xs, ys, angle, alpha);
  GlyphSource s;
  if (!Source(this, &s)) return;
  uint32_t colours[4];
  SolidColours(colour, alpha, colours);
  const float top = static_cast<float>(TopOffset());
  if (!Rotated(angle)) {
    // Only this branch may move y directly. When the line is rotated, the top offset has to turn
    // with it and goes into the local coordinates instead.
    y -= top * ys;
    float pen = x;
    EachGlyph(this, line, [&](uint32_t, const CFontGlyph* g, int32_t kern) {
      pen += kern * xs;
      if (g->width * g->height > 0) {
        const float left = pen + (g->xOffset - 1 - s.spread) * xs;
        const float t = y + (g->yOffset - 1 - s.spread) * ys;
        float corners[8];
        Rect(left, t, left + (g->width + 2) * xs, t + (g->height + 2) * ys, corners);
        Quad(s, g, corners, colours);
      }
      pen += g->shift * xs;
    });
    return;
  }
  const float a = angle * kDegToRad;
  const Frame f{x, y, xs, ys, std::cos(a), std::sin(a)};
  // The local margin around a glyph: the distance field's spread plus the one pixel by which Quad
  // grows the cell.
  const float b = s.spread + 1.0f;
  // Unscaled and relative to (x, y); Map applies scale and rotation once, when the corners are
  // made.
  float pen = 0.0f;
  EachGlyph(this, line, [&](uint32_t, const CFontGlyph* g, int32_t kern) {
    pen += kern;
    if (g->width * g->height > 0) {
      // With pen 0, xOffset 3, width 8 and b 1, l is 2 and r is 12, the same ten units that Quad
      // takes from the texture.
      const float l = pen + g->xOffset - b;
      const float t = -top + g->yOffset - b;
      const float r = l + g->width + 2;
      const float bt = t + g->height + 2;
      float corners[8];
      // Same corner order as Rect; another order would twist the quad or pair corners with the
      // wrong texture coordinates.
      f.Map(l, t, &corners[0], &corners[1]);
      f.Map(r, t, &corners[2], &corners[3]);
      f.Map(r, bt, &corners[4], &corners[5]);
      f.Map(l, bt, &corners[6], &corners[7]);
      Quad(s, g, corners, colours);
    }
    pen += g->shift;
  });
}

namespace {

// Corner colours of a glyph spanning [S0, S1] of a line W wide.
void GradientColours(const uint32_t c[4], float s0, float s1, float w, float alpha, uint32_t out[4]) {
  // A line that measures 0 wide (only zero-width glyphs) takes its left colours.
  const float t0 = w > 0.0f ? s0 / w : 0.0f;
  const float t1 = w > 0.0f ? s1 / w : 0.0f;
  const uint32_t in[4] = {GR_MergeColour(c[0], c[1], t0), GR_MergeColour(c[0], c[1], t1), GR_MergeColour(c[3], c[2], t1),
                          GR_MergeColour(c[3], c[2], t0)};
  Colours(in, alpha, out);
}

}  // namespace

void CFontKw::DrawLineColour(const uint32_t* line, const uint32_t c[4], float x, float y, float alpha) {
  if (IsSpriteFont()) return SpriteFont_DrawLineColour(this, line, c, x, y, alpha);
  GlyphSource s;
  if (!Source(this, &s)) return;
  const float sx = ScaleX();
  const float sy = ScaleY();
  // Measured once per line, since every glyph's share of the gradient is a fraction of this width.
  const float w = static_cast<float>(LineWidth(line, 0.0f));
  y -= static_cast<float>(TopOffset()) * sy;
  float sum = 0.0f;
  float pen = x;
  EachGlyph(this, line, [&](uint32_t, const CFontGlyph* g, int32_t kern) {
    pen += kern * sx;
    const float step = g->shift * sx;
    if (g->width * g->height > 0) {
      uint32_t colours[4];
      GradientColours(c, sum, sum + step, w, alpha, colours);
      const float left = pen + g->xOffset - s.spread - 1.0f;
      const float top = y + g->yOffset - s.spread - 1.0f;
      float corners[8];
      Rect(left, top, left + (g->width + 2) * sx, top + (g->height + 2) * sy, corners);
      Quad(s, g, corners, colours);
    }
    // The gradient position advances by shifts alone, without kerning, so one glyph's right edge
    // has the same blend as the next one's left edge.
    sum += step;
    pen += step;
  });
}

void CFontKw::DrawLineTransformedColour(const uint32_t* line, const uint32_t c[4], float x, float y,
                                        float xs, float ys, float angle, float alpha) {
  if (IsSpriteFont()) {
    return SpriteFont_DrawLineTransformedColour(this, line, c, x, y, xs, ys, angle, alpha);
  }
  GlyphSource s;
  if (!Source(this, &s)) return;
  // Used only to measure the gradient against w; the geometry takes its scale from xs and ys
  // through Map.
  const float sx = ScaleX();
  const float w = static_cast<float>(LineWidth(line, 0.0f));
  const float a = angle * kDegToRad;
  const Frame f{x, y, xs, ys, std::cos(a), std::sin(a)};
  const float b = s.spread + 1.0f;
  const float top = static_cast<float>(TopOffset());
  float sum = 0.0f;
  float pen = 0.0f;
  EachGlyph(this, line, [&](uint32_t, const CFontGlyph* g, int32_t kern) {
    pen += kern;
    const float step = g->shift * sx;
    if (g->width * g->height > 0) {
      uint32_t colours[4];
      GradientColours(c, sum, sum + step, w, alpha, colours);
      const float l = pen + g->xOffset - b;
      const float t = -top + g->yOffset - b;
      float corners[8];
      f.Map(l, t, &corners[0], &corners[1]);
      f.Map(l + g->width + 2, t, &corners[2], &corners[3]);
      f.Map(l + g->width + 2, t + g->height + 2, &corners[4], &corners[5]);
      f.Map(l, t + g->height + 2, &corners[6], &corners[7]);
      Quad(s, g, corners, colours);
    }
    // Also reached for glyphs without area, so a space uses up its part of the gradient.
    sum += step;
    pen += g->shift;
  });
}

void GR_Text_Draw(const char* text, int32_t separation, int32_t wrapWidth, float x, float y) {
  CFontKw* font = Font_Current();
  TextLineList lines;
  GR_Text_SplitLines(text, wrapWidth, &lines);
  if (lines.count == 0) return;
  const int32_t sep = Separation(font, separation);
  const int32_t n = lines.count;
  const int32_t lh = font->LineHeight();
  switch (GR_Text_GetVAlign()) {
    // The block is one line height plus n - 1 separations tall, halved in whole pixels: with lh
    // 21, sep 20 and 3 lines, centring lifts it by 10 + 20 = 30 and bottom alignment by 21 + 40 =
    // 61.
    case 1:
      y -= static_cast<float>(lh / 2);
      y -= static_cast<float>(((n - 1) * sep) / 2);
      break;
    case 2:
      y -= static_cast<float>(lh);
      y -= static_cast<float>((n - 1) * sep);
      break;
    default:
      break;
  }
  const int32_t halign = GR_Text_GetHAlign();
  // Colour and alpha are read once, ahead of the passes, so shadow and text are drawn with the
  // same values.
  const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
  const float alpha = GR_Draw_GetAlpha();
  Passes(font, nullptr, [&](float dx, float dy) {
    EachAlignedLine(font, lines, halign, sep, [&](const uint32_t* text, float offset, float line) {
      font->DrawLine(text, colour, x + dx + offset, y + dy + line, alpha);
    });
  });
}

void GR_Text_DrawColour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1, uint32_t c2, uint32_t c3,
                        float x, float y, float alpha, uint32_t c4) {
  CFontKw* font = Font_Current();
  TextLineList lines;
  GR_Text_SplitLines(text, wrapWidth, &lines);
  if (lines.count == 0) return;
  const int32_t sep = Separation(font, separation);
  const int32_t n = lines.count;
  // Here the block counts as n full separations, unlike in GR_Text_Draw: with lh 20, sep 30 and 3
  // lines, bottom alignment lifts by 90 rather than 80.
  if (GR_Text_GetVAlign() == 1) y -= static_cast<float>((n * sep) / 2);
  if (GR_Text_GetVAlign() == 2) y -= static_cast<float>(n * sep);
  const int32_t halign = GR_Text_GetHAlign();
  // Top-left, top-right, bottom-right, bottom-left. The gradient restarts on each line, since
  // DrawLineColour measures one line at a time.
  const uint32_t colours[4] = {c1, c2, c3, c4};
  Passes(font, nullptr, [&](float dx, float dy) {
    EachAlignedLine(font, lines, halign, sep, [&](const uint32_t* text, float offset, float line) {
      font->DrawLineColour(text, colours, x + dx + offset, y + dy + line, alpha);
    });
  });
}

namespace {

// The transformed forms: the block's start, line steps and alignment offsets
// turn with the text about (x, y).
template <typename DrawFn>
void DrawTransformedLines(const char* text, int32_t separation, int32_t wrapWidth, float x, float y, float xScale,
                          float yScale, float angle, DrawFn drawLine) {
  CFontKw* font = Font_Current();
  TextLineList lines;
  GR_Text_SplitLines(text, wrapWidth, &lines);
  if (lines.count == 0) return;
  // Takes yScale but not the font's scale, which is multiplied in only for the glyphs below.
  const float sep = static_cast<float>(Separation(font, separation)) * yScale;
  const float a = angle * kDegToRad;
  const float c = std::cos(a);
  const float s = std::sin(a);
  float d = 0.0f;
  if (GR_Text_GetVAlign() == 2) d = static_cast<float>(lines.count) * sep;
  if (GR_Text_GetVAlign() == 1) d = static_cast<float>(lines.count) * sep / 2.0f;
  // Moves the start back against the direction in which the lines stack. At 90 degrees they stack
  // to the right, so two lines with sep 20 and bottom alignment start 40 to the left with y
  // unchanged.
  x -= d * s;
  y -= d * c;
  const int32_t halign = GR_Text_GetHAlign();
  const float xs = xScale * font->ScaleX();
  const float ys = yScale * font->ScaleY();
  Passes(font, nullptr, [&](float dx, float dy) {
    // The shadow offset scales and turns with the text.
    const float ox = dx * xs;
    const float oy = dy * ys;
    // lx and ly are made anew in each pass, so the steps of the shadow pass do not carry over into
    // the text.
    float lx = x + ox * c + oy * s;
    float ly = y - ox * s + oy * c;
    for (const TextLine* line = lines.first; line != nullptr; line = line->next) {
      if (line->text[0] != 0) {
        // Half the width in whole pixels (toward zero), as the plain forms take it.
        const int32_t w = font->LineWidth(line->text, 0.0f);
        // Only xScale is applied, as the measured width is taken to include the font's own scale
        // already; using xs would count that twice.
        const float off = halign == 1 ? static_cast<float>(w / -2) * xScale
                          : halign == 2 ? static_cast<float>(-w) * xScale
                                        : 0.0f;
        // The alignment offset runs along the turned baseline: at 90 degrees an offset of -50
        // moves the start 50 down, and the text rises from there.
        drawLine(font, line->text, lx + off * c, ly - off * s, xs, ys);
      }
      // Outside the test for text, so an empty line still takes up its step.
      lx += sep * s;
      ly += sep * c;
    }
  });
}

}  // namespace

void GR_Text_DrawTransformed(const char* text, int32_t separation, int32_t wrapWidth, float x, float y, float xScale,
                             float yScale, float angle) {
  const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
  const float alpha = GR_Draw_GetAlpha();
  DrawTransformedLines(text, separation, wrapWidth, x, y, xScale, yScale, angle,
                       [&](CFontKw* font, const uint32_t* line, float lx, float ly, float xs, float ys) {
                         // The angle goes on in degrees; DrawLineTransformed converts it itself.
                         font->DrawLineTransformed(line, colour, lx, ly, xs, ys, angle, alpha);
                       });
}

void GR_Text_DrawTransformedColour(const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1, uint32_t c2,
                                   uint32_t c3, float x, float y, float xScale, float yScale, float angle, float alpha,
                                   uint32_t c4) {
  const uint32_t colours[4] = {c1, c2, c3, c4};
  DrawTransformedLines(text, separation, wrapWidth, x, y, xScale, yScale, angle,
                       [&](CFontKw* font, const uint32_t* line, float lx, float ly, float xs, float ys) {
                         font->DrawLineTransformedColour(line, colours, lx, ly, xs, ys, angle, alpha);
                       });
}

void GR_Text_DrawLayout(const TextLineList* lines, const FontEffects* effects, bool baseline, float x, float y,
                        float charSpacing) {
  // A null list draws nothing, and so does one in which every line is empty, though the passes are
  // still set up for the latter.
  if (lines == nullptr) return;
  CFontKw* font = Font_Current();
  const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
  const float alpha = GR_Draw_GetAlpha();
  // A null `effects` falls back to the font's own.
  Passes(font, effects, [&](float dx, float dy) {
    for (const TextLine* line = lines->first; line != nullptr; line = line->next) {
      if (line->text[0] == 0) continue;
      // Each line carries its own position, to which only the block's start and the pass offset
      // are added. Its justify value becomes the extra width per space: a value of 3 on a line
      // with four spaces widens it by 12.
      font->DrawLineSpaced(line->text, colour, baseline, x + line->x + dx, y + line->y + dy, alpha, charSpacing,
                          line->justify);
    }
  });
}
