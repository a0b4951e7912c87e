/*
 * Turns 2D shape calls into vertices written straight into blocks that Graphics::AllocVerts
 * reserves, and clears the current target. The plain calls fetch the draw colour and hand on to
 * the _Colour or Gradient forms, which build the corners; a null block ends a call with whatever
 * it had already written. Clears flush the batch first, so shapes queued earlier are drawn before
 * the target is wiped. User primitives take another path: GR_Draw_PrimitiveBegin resets the shared
 * s_prim, the GR_Draw_Vertex calls append to it, and GR_Draw_PrimitiveEnd copies the result into
 * the batch, so the calls must come in that order.
 */
#include "runtime/gfx/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/code_error.h"

namespace {

// The user primitive being built. `entry` is non-null only when the texture was given as a page
// entry, and then texture coordinates are relative to that entry; `texture` stays -1 for an
// untextured primitive. The size fields start at 1 and are divisors in MapEntryUV, so they must
// never be 0.
struct UserPrimitive {
  int32_t type = 0;
  int32_t texture = -1;
  bool fromEntry = false;
  const TPageEntry* entry = nullptr;
  float textureWidth = 1, textureHeight = 1;
  int32_t count = 0;
  VertexTCP vertices[kMaxPrimitiveVertices];
};
// One shared instance, so two primitives cannot be built at the same time: a second begin discards
// the vertices of the first.
UserPrimitive s_prim;

// Looked up afresh for each block, so no texture pointer is held between calls; null when the
// lookup finds no page.
Texture* White() {
  const TexturePage* p = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  return p != nullptr ? p->texture : nullptr;
}
// Null when the batch could not take them (its block could not grow).
VertexPC* PC(int32_t type, int32_t n) {
  return static_cast<VertexPC*>(Graphics::AllocVerts(type, White(), kLayoutPositionColour, n));
}
// Same contract as PC, with room for texture coordinates: the result is null when no block was
// given, and callers must test it before writing.
VertexTCP* TCP(int32_t type, int32_t n) {
  return static_cast<VertexTCP*>(Graphics::AllocVerts(type, White(), kLayoutTextureColourPosition, n));
}
// X and Y move a caller's coordinate by the drawing offset. Y also adds a hundredth of the line
// factor, so a factor of 1 shifts y by 0.01. Apply them once per point; code that adds the offsets
// itself must not call them too.
float X(float x) { return x + GR_Draw_OffsetX(); }
float Y(float y) { return y + GR_Draw_OffsetY() + GR_Draw_GetLineFactor() * 0.01f; }
uint32_t WithAlpha(uint32_t colour) { return Colour_WithAlpha(colour, GR_Draw_GetAlphaByte()); }
VertexPC Pc(float x, float y, uint32_t c) { return {x, y, GR_Draw_GetDepth(), c}; }
// Texture coordinates can stay 0, 0 because every texel of a 1 x 1 texture is the same.
VertexTCP Tcp(float x, float y, uint32_t c) { return {0, 0, c, x, y, GR_Draw_GetDepth()}; }
bool Whole(float v) { return std::floor(v) == v; }

// The line quad around (x1, y1)-(x2, y2) with half width h, first-end colour a,
// second-end colour b.
void WideLine(uint32_t a, uint32_t b, float x1, float y1, float x2, float y2, float width) {
  // Length is taken from the raw points, since the offsets cancel in a difference. A zero length
  // must leave here, as it is the divisor below.
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;
  const float h = width / 2;
  // (dx, dy) is the line's direction turned by a right angle and scaled to h. For (0, 0)-(10, 0)
  // with width 4, h is 2, dx is 0 and dy is 10 * 2 / 10 = 2, so the quad reaches 2 to each side of
  // the line.
  const float dx = (Y(y2) - Y(y1)) * h / length;
  const float dy = (X(x2) - X(x1)) * h / length;
  VertexPC* v = PC(kPrimTriangleList, 6);
  if (v == nullptr) return;
  v[0] = Pc(X(x1) - dx, Y(y1) + dy, a);
  v[1] = Pc(X(x2) - dx, Y(y2) + dy, b);
  v[2] = Pc(X(x2) + dx, Y(y2) - dy, b);
  v[3] = Pc(X(x2) + dx, Y(y2) - dy, b);
  v[4] = Pc(X(x1) + dx, Y(y1) - dy, a);
  v[5] = Pc(X(x1) - dx, Y(y1) + dy, a);
}

// Number of complete primitives that n vertices make: 5 vertices give 3 triangles in a strip but 1
// in a list. Strips and fans go negative when nearly empty (-2 for no vertices), so callers must
// test for <= 0 and not for 0. An unknown type gives 0 and is never drawn.
int32_t WholePrimitives(int32_t type, int32_t n) {
  switch (type) {
    case kPrimPointList: return n;
    case kPrimLineList: return n / 2;
    case kPrimLineStrip: return n - 1;
    case kPrimTriangleList: return n / 3;
    case kPrimTriangleStrip:
    case kPrimTriangleFan: return n - 2;
    default: return 0;
  }
}

void AddVertex(float x, float y, float u, float v, uint32_t colour) {
  // Vertices past the fixed array are dropped without a message; the primitive is still drawn with
  // those that fitted.
  if (s_prim.count >= kMaxPrimitiveVertices) return;
  s_prim.vertices[s_prim.count++] = {u, v, colour, x, y, GR_Draw_GetDepth()};
}

// Maps 0..1 across the entry's crop to 0..1 across the whole texture page. With cropWidth 32, x 64
// and a page 256 wide, u = 0 becomes 64 / 256 = 0.25 and u = 1 becomes 96 / 256 = 0.375. Without
// an entry the coordinates pass through unchanged.
void MapEntryUV(float* u, float* v) {
  if (s_prim.entry == nullptr) return;
  *u = (float(s_prim.entry->cropWidth) * *u + float(s_prim.entry->x)) / s_prim.textureWidth;
  *v = (float(s_prim.entry->cropHeight) * *v + float(s_prim.entry->y)) / s_prim.textureHeight;
}

}  // namespace

void GR_Draw_ClearExt(bool colourOn, uint32_t colour, bool depthOn, bool stencilOn, int32_t stencil, float depth) {
  Graphics::Flush();
  // Bit 1 selects colour, 2 depth and 4 stencil; a buffer whose bit is clear keeps its contents.
  const uint32_t flags = (colourOn ? 1u : 0u) | (depthOn ? 2u : 0u) | (stencilOn ? 4u : 0u);
  Graphics::Clear(colour, stencil, flags, depth);
}

void GR_Draw_Clear(uint32_t colour) {
  Graphics::Flush();
  // A surface whose texture is larger than the surface: the clear covers the
  // texture's spare edge too, so filtering at the edge reads the clear colour.
  int32_t vx, vy, vw, vh;
  GR_D3D_GetViewport(&vx, &vy, &vw, &vh);
  const Texture* t = GR_Surface_GetDeviceTexture(GR_Surface_GetTarget());
  const int32_t sw = GR_Surface_GetWidth(GR_Surface_GetTarget());
  const int32_t sh = GR_Surface_GetHeight(GR_Surface_GetTarget());
  // Widened only when the viewport covers the whole surface, so a clear inside a smaller view
  // stays inside it. A 100 x 100 surface on a 128 x 128 texture is cleared at 101 x 101: one spare
  // column and row, limited by the texture's own size.
  const bool widen = t != nullptr && vx == 0 && vy == 0 && vw == sw && vh == sh && (t->width > sw || t->height > sh);
  if (widen) GR_D3D_SetViewport(0, 0, std::min(t->width, sw + 1), std::min(t->height, sh + 1));
  // 7 is all three bits together: colour, stencil to 0 and depth to 1.
  Graphics::Clear(colour, 0, 7, 1.0f);
  // The caller's viewport must come back, or later drawing would use the widened one.
  if (widen) GR_D3D_SetViewport(vx, vy, vw, vh);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) { GR_Draw_Clear(Colour_WithAlpha(colour, Colour_AlphaToByte(alpha))); }

void GR_Draw_ClearStencil(int32_t value) {
  Graphics::Flush();
  // Only the stencil bit is set, so the colour and depth passed here have no effect.
  Graphics::Clear(0, value, 4, 0.0f);
}

void GR_Draw_Point(float x, float y) { GR_Draw_Point_Colour(GR_Draw_GetColour(), x, y); }

void GR_Draw_Point_Colour(uint32_t colour, float x, float y) {
  if (VertexPC* v = PC(kPrimPointList, 1)) *v = Pc(X(x), Y(y), WithAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  GR_Draw_Line_Colour(GR_Draw_GetColour(), GR_Draw_GetColour(), x1, y1, x2, y2);
}

void GR_Draw_Line_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2) {
  VertexPC* v = PC(kPrimLineList, 2);
  if (v == nullptr) return;
  v[0] = Pc(X(x1), Y(y1), WithAlpha(c1));
  v[1] = Pc(X(x2), Y(y2), WithAlpha(c2));
}

void GR_Draw_LineStrip(const float* points, int32_t count) {
  // Batches share their end point so the strip stays joined.
  constexpr int32_t kChunk = 1024;
  const uint32_t c = GR_Draw_GetColour();
  // Stepping by one less than kChunk repeats the last point of a batch as the first of the next.
  // For 2000 points the batches are 0..1023 and 1023..1999. The start + 1 < count test stops a
  // final batch of a single point, and also makes a count of 0 or 1 draw nothing.
  for (int32_t start = 0; start + 1 < count; start += kChunk - 1) {
    const int32_t n = std::min(kChunk, count - start);
    VertexPC* v = PC(kPrimLineStrip, n);
    if (v == nullptr) return;
    for (int32_t k = 0; k < n; ++k) v[k] = Pc(points[2 * (start + k)], points[2 * (start + k) + 1], c);
  }
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  WideLine(GR_Draw_GetColour(), GR_Draw_GetColour(), x1, y1, x2, y2, width);
}

void GR_Draw_LineWidth_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width) {
  WideLine(WithAlpha(c1), WithAlpha(c2), x1, y1, x2, y2, width);
}

void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3) {
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_Triangle_Colour(c, c, c, outline, x1, y1, x2, y2, x3, y3);
}

void GR_Draw_Triangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2, float y2,
                             float x3, float y3) {
  c1 = WithAlpha(c1);
  c2 = WithAlpha(c2);
  c3 = WithAlpha(c3);
  // The outline is a strip of four vertices, the last repeating the first to close the loop; the
  // filled form is one list triangle.
  VertexTCP* v = TCP(outline ? kPrimLineStrip : kPrimTriangleList, outline ? 4 : 3);
  if (v == nullptr) return;
  v[0] = Tcp(X(x1), Y(y1), c1);
  v[1] = Tcp(X(x2), Y(y2), c2);
  v[2] = Tcp(X(x3), Y(y3), c3);
  if (outline) v[3] = v[0];
}

void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2) {
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_Rectangle_Colour(c, c, c, c, outline, x1, y1, x2, y2);
}

void GR_Draw_Rectangle_Colour(uint32_t cTL, uint32_t cTR, uint32_t cBR, uint32_t cBL, bool outline, float x1, float y1,
                              float x2, float y2) {
  const float offX = GR_Draw_OffsetX();
  const float offY = GR_Draw_OffsetY();
  const float lf = GR_Draw_GetLineFactor() * 0.01f;
  const float x2o = x2 + offX;
  const float y2o = y2 + offY;
  float right = std::max(x1, x2o);
  // A right or bottom edge on a whole coordinate is pushed out by a hundredth of the drawing
  // offset; a fractional edge is left alone. The line factor is added to the bottom only after
  // this test, since it could make a whole value fractional.
  if (Whole(right)) right += offX * 0.01f;
  float bottom = std::max(y1, y2o);
  if (Whole(bottom)) bottom += offY * 0.01f;
  const float left = std::min(x1, x2o);
  const float top = std::min(y1, y2o) + lf;
  bottom += lf;
  const VertexTCP tl = Tcp(left, top, WithAlpha(cTL)), tr = Tcp(right, top, WithAlpha(cTR));
  const VertexTCP br = Tcp(right, bottom, WithAlpha(cBR)), bl = Tcp(left, bottom, WithAlpha(cBL));
  if (!outline) {
    VertexTCP* v = TCP(kPrimTriangleList, 6);
    if (v == nullptr) return;
    // Two triangles sharing the diagonal from top-left to bottom-right, so with four different
    // corner colours the blend creases along that diagonal.
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
    return;
  }
  VertexTCP* v = TCP(kPrimLineStrip, 5);
  if (v == nullptr) return;
  v[0] = tl;
  v[1] = tr;
  v[2] = br;
  v[3] = bl;
  v[4] = tl;
  // The four corners are drawn again as points on top of the strip. The strip is fully written
  // before this second block is requested, and it stays in the batch if the request fails.
  VertexTCP* p = TCP(kPrimPointList, 4);
  if (p == nullptr) return;
  p[0] = tl;
  p[1] = tr;
  p[2] = br;
  p[3] = bl;
}

void GR_Draw_Circle(bool outline, float x, float y, float r) {
  GR_Draw_EllipseGradient(GR_Draw_GetColour(), GR_Draw_GetColour(), outline, x - r, y - r, x + r, y + r);
}

void GR_Draw_Circle_Colour(uint32_t centre, uint32_t edge, bool outline, float x, float y, float r) {
  GR_Draw_EllipseGradient(centre, edge, outline, x - r, y - r, x + r, y + r);
}

void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2) {
  GR_Draw_EllipseGradient(GR_Draw_GetColour(), GR_Draw_GetColour(), outline, x1, y1, x2, y2);
}

void GR_Draw_Ellipse_Colour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2) {
  GR_Draw_EllipseGradient(centre, edge, outline, x1, y1, x2, y2);
}

// Every circle and ellipse call ends here. The shape has p segments taken from the cosine and sine
// tables, centred in the box; fabs on the radii lets the corners come in either order.
void GR_Draw_EllipseGradient(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2) {
  const int32_t p = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CircleCos();
  const float* sn = GR_Draw_CircleSin();
  const float cx = (x1 + x2) / 2 + GR_Draw_OffsetX();
  const float cy = (y1 + y2) / 2 + GR_Draw_OffsetY();
  const float rx = std::fabs(x1 - x2) / 2;
  const float ry = std::fabs(y1 - y2) / 2;
  const uint32_t e = WithAlpha(edge);
  if (outline) {
    VertexPC* v = PC(kPrimLineStrip, p + 1);
    if (v == nullptr) return;
    // Runs to k = p inclusive, so the tables need p + 1 entries, the last one closing the loop.
    for (int32_t k = 0; k <= p; ++k) v[k] = Pc(cx + rx * cs[k], cy + ry * sn[k], e);
    return;
  }
  const uint32_t c = WithAlpha(centre);
  // A list of p separate triangles, each from the centre to two neighbouring edge points, so the
  // colour blends from centre to edge.
  VertexPC* v = PC(kPrimTriangleList, 3 * p);
  if (v == nullptr) return;
  for (int32_t k = 0; k < p; ++k) {
    v[3 * k] = Pc(cx, cy, c);
    v[3 * k + 1] = Pc(cx + rx * cs[k], cy + ry * sn[k], e);
    v[3 * k + 2] = Pc(cx + rx * cs[k + 1], cy + ry * sn[k + 1], e);
  }
}

void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float cw, float ch) {
  GR_Draw_RoundRect_Colour(GR_Draw_GetColour(), GR_Draw_GetColour(), outline, x1, y1, x2, y2, cw, ch);
}

void GR_Draw_RoundRect_Colour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                              float cw, float ch) {
  // Sorts the corners and nudges whole right and bottom edges before the gradient form adds the
  // offsets. With x2 = 10 and an offset of 0.5, right becomes 10.005 here and 10.505 there.
  float right = std::max(x1, x2);
  if (Whole(right)) right += GR_Draw_OffsetX() * 0.01f;
  float bottom = std::max(y1, y2);
  if (Whole(bottom)) bottom += GR_Draw_OffsetY() * 0.01f;
  GR_Draw_RoundRectGradient(centre, edge, outline, std::min(x1, x2), std::min(y1, y2), right, bottom, cw, ch);
}

void GR_Draw_RoundRectGradient(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                               float cw, float ch) {
  x1 += GR_Draw_OffsetX();
  x2 += GR_Draw_OffsetX();
  y1 += GR_Draw_OffsetY();
  y2 += GR_Draw_OffsetY();
  const float cx = (x1 + x2) / 2;
  const float cy = (y1 + y2) / 2;
  const float w = std::fabs(x2 - x1);
  const float h = std::fabs(y2 - y1);
  // A corner cannot be larger than the box. When both sizes are limited this way, ex and ey become
  // 0, the four arc centres meet and the shape is a plain ellipse.
  cw = std::min(cw, w);
  ch = std::min(ch, h);
  // Distance from the middle to the arc centres. With w = 100 and cw = 20, ex is 40 and the arc
  // radius 10, so the outermost point lies at 50, on the box's edge.
  const float ex = w / 2 - cw / 2;
  const float ey = h / 2 - ch / 2;
  const int32_t p = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CircleCos();
  const float* sn = GR_Draw_CircleSin();
  const uint32_t e = WithAlpha(edge);
  // In the same order as the quarters of the circle tables walked below; changing one order
  // without the other would cross the outline.
  const float centresX[4] = {cx + ex, cx - ex, cx - ex, cx + ex};
  const float centresY[4] = {cy + ey, cy + ey, cy - ey, cy - ey};
  // Room for a precision of 64: four arcs of 64 / 4 + 1 = 17 points, plus the closing point, make
  // 69. A higher precision needs a larger array.
  VertexTCP points[69];
  int32_t n = 0;
  for (int32_t q = 0; q < 4; ++q) {
    // Both ends are inclusive, so neighbouring arcs each use the shared table entry around their
    // own centre, and joining those two points gives the straight side. At p = 24 the first arc
    // takes k = 0..6 and the second 6..12.
    for (int32_t k = q * p / 4; k <= (q + 1) * p / 4; ++k) {
      points[n++] = Tcp(centresX[q] + cw / 2 * cs[k], centresY[q] + ch / 2 * sn[k], e);
    }
  }
  points[n++] = points[0];
  if (outline) {
    VertexTCP* v = TCP(kPrimLineStrip, n);
    if (v == nullptr) return;
    std::memcpy(v, points, sizeof(VertexTCP) * size_t(n));
    return;
  }
  const VertexTCP mid = Tcp(cx, cy, WithAlpha(centre));
  // n counts the closing point, so there are n - 1 edges and one triangle for each: 29 points at p
  // = 24 give 28 triangles.
  VertexTCP* v = TCP(kPrimTriangleList, 3 * (n - 1));
  if (v == nullptr) return;
  for (int32_t i = 0; i + 1 < n; ++i) {
    v[3 * i] = mid;
    v[3 * i + 1] = points[i];
    v[3 * i + 2] = points[i + 1];
  }
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_Line_Colour(c, c, x1, y1, x2, y2);
  // The head is never longer than the line. (a, b) is the step from the head's base to the tip;
  // its perpendicular, divided by 3, sets the half width. For (0, 0)-(10, 0) and size 3 the base
  // corners are (7, 1) and (7, -1), with the tip at (10, 0).
  const float s = std::min(size, length);
  const float a = (x2 - x1) * s / length;
  const float b = (y2 - y1) * s / length;
  VertexPC* v = PC(kPrimTriangleList, 3);
  if (v == nullptr) return;
  v[0] = Pc(X(x2 - a - b / 3), Y(y2 - b + a / 3), c);
  v[1] = Pc(X(x2), Y(y2), c);
  v[2] = Pc(X(x2 - a + b / 3), Y(y2 - b - a / 3), c);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  // Two triangles split the box into a light upper-left and a dark lower-right half, swapped when
  // the button is down. The face drawn last covers all but a 2 unit rim, so it must come after
  // them.
  const uint32_t light = WithAlpha(up ? 0xFFFFFFu : 0x808080u);
  const uint32_t dark = WithAlpha(up ? 0x808080u : 0xFFFFFFu);
  VertexPC* v = PC(kPrimTriangleList, 3);
  if (v == nullptr) return;
  v[0] = Pc(X(x1), Y(y1), light);
  v[1] = Pc(X(x2), Y(y1), light);
  v[2] = Pc(X(x1), Y(y2), light);
  v = PC(kPrimTriangleList, 3);
  if (v == nullptr) return;
  v[0] = Pc(X(x1), Y(y2), dark);
  v[1] = Pc(X(x2), Y(y1), dark);
  v[2] = Pc(X(x2), Y(y2), dark);
  const uint32_t c = GR_Draw_GetColour();
  GR_Draw_Rectangle_Colour(c, c, c, c, false, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}

void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, float x1, float y1, float x2, float y2, float amount, bool showBorder) {
  if (showBack) {
    GR_Draw_Rectangle_Colour(back, back, back, back, false, x1, y1, x2, y2);
    if (showBorder) GR_Draw_Rectangle_Colour(0, 0, 0, 0, true, x1, y1, x2, y2);
  }
  // At 0 the call stops before the bar and its border, leaving only the back if it was asked for.
  amount = std::clamp(amount, 0.0f, 100.0f);
  if (amount == 0.0f) return;
  const float f = amount / 100.0f;
  float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
  // Only the edge opposite the fixed one moves. A bar from 0 to 200 at amount 75 ends at 150 by
  // default, or starts at 50 with direction 1.
  switch (direction) {
    case 1: bx1 = x2 - (x2 - x1) * f; break;
    case 2: by2 = y1 + (y2 - y1) * f; break;
    case 3: by1 = y2 - (y2 - y1) * f; break;
    default: bx2 = x1 + (x2 - x1) * f; break;
  }
  // Two blends meeting at 50: amount 75 is halfway from midColour to maxColour, amount 25 halfway
  // from minColour to midColour. Exactly 50 uses the lower blend at its full factor of 1.
  const uint32_t c = amount > 50.0f ? GR_MergeColour(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                    : GR_MergeColour(minColour, midColour, amount / 50.0f);
  GR_Draw_Rectangle_Colour(c, c, c, c, false, bx1, by1, bx2, by2);
  // The bar's own border (the back's went round the whole box).
  if (showBorder) GR_Draw_Rectangle_Colour(0, 0, 0, 0, true, bx1, by1, bx2, by2);
}

bool GR_Draw_PrimitiveBegin(int32_t type, intptr_t texture) {
  // Everything is reset before the texture is checked, so a refused texture leaves an empty,
  // untextured primitive rather than the previous one.
  s_prim.count = 0;
  s_prim.type = type;
  s_prim.texture = -1;
  s_prim.entry = nullptr;
  if (texture == -1) return true;
  // An id whose page cannot be loaded falls through to the entry test below and, unless that
  // accepts it, ends in the script error.
  if (texture >= 0 && texture < GR_Texture_Count() && GR_Texture_RequestLoad(int32_t(texture), false, true, true, true)) {
    s_prim.texture = int32_t(texture);
    return true;
  }
  // Above 0x4000 a value names a page entry, but only one the engine handed out
  // is read: any other number is refused, never taken as an address.
  const TPageEntry* entry = texture > 0x4000 ? TextureHandle_Entry(texture) : nullptr;
  if (entry != nullptr) {
    s_prim.entry = entry;
    s_prim.texture = entry->texture;
    const TexturePage* p = GR_Texture_Get(entry->texture, false, true, true, true);
    // A missing page or zero size falls back to 1, which keeps the division in MapEntryUV defined.
    s_prim.textureWidth = p != nullptr && p->textureWidth > 0 ? float(p->textureWidth) : 1.0f;
    s_prim.textureHeight = p != nullptr && p->textureHeight > 0 ? float(p->textureHeight) : 1.0f;
    return true;
  }
  Code_Error("Illegal texture supplied.");
  return false;
}

void GR_Draw_Vertex(float x, float y) { AddVertex(x, y, 0, 0, GR_Draw_GetColour()); }

void GR_Draw_Vertex_Colour(float x, float y, uint32_t colour, float alpha) {
  AddVertex(x, y, 0, 0, Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)));
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) {
  MapEntryUV(&u, &v);
  AddVertex(x, y, u, v, GR_Draw_GetColour());
}

void GR_Draw_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  MapEntryUV(&u, &v);
  AddVertex(x, y, u, v, Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)));
}

void GR_Draw_PrimitiveEnd() {
  // Too few vertices for one whole primitive, or an unknown type, draws nothing. The count is not
  // reset here, so calling this twice without a new begin adds the same vertices again.
  if (WholePrimitives(s_prim.type, s_prim.count) <= 0) return;
  Texture* texture = nullptr;
  if (s_prim.texture >= 0) {
    const TexturePage* p = GR_Texture_Get(s_prim.texture, false, false, false, true);
    texture = p != nullptr ? p->texture : nullptr;
  }
  void* out = Graphics::AllocVerts(s_prim.type, texture, kLayoutTextureColourPosition, s_prim.count);
  // The block is requested with the same layout as VertexTCP, which is what allows the stored
  // vertices to be copied in one piece.
  if (out != nullptr) std::memcpy(out, s_prim.vertices, sizeof(VertexTCP) * size_t(s_prim.count));
}
