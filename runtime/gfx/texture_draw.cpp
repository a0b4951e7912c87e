/*
 * Turns draw calls for whole textures and for page entries into coloured, textured triangles in
 * the vertex batch. A draw first finds the texture record, through WholeTexture for an id or
 * EntryTexture for an entry, then lays out four corners, a texture rectangle and corner colours,
 * and hands them to WriteQuad, which takes six vertices. The two tiled draws write their own
 * vertices and so go without the point-sampling nudge. A missing texture gives false, while a draw
 * with nothing to show, or one the batch has no room for, still gives true. No state is kept here
 * between calls, but sizes of zero are corrected in the shared records and entries themselves.
 */
#include "runtime/gfx/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tile_bound.h"
#include "runtime/gfx/tile_grid.h"
#include "runtime/platform/real_to_int.h"

namespace {
// The texture rectangle is upright: u0, v0 belong to corner 0 and u1, v1 to corner 2, so rotation
// and stretching touch only the positions. Colour arrays and kCornerCodes use the same corner
// order.
struct Quad {
  float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
  float u0, v0, u1, v1;
};

// Indexed by corner in Quad order. The codes use only bits 0 and 16, the lowest bits of the red
// and the blue byte, which GeneralColours clears before setting them.
constexpr uint32_t kCornerCodes[4] = {0x000000, 0x000001, 0x010000, 0x010001};

// One axis of a whole-texture tiling: the first tile's position and the number
// of tiles. Untiled, one tile at the rounded position when it starts before the
// region's end; tiled, the position wrapped to the tile before 0 and moved on by
// whole tiles to the last one starting before the region, then as many tiles as
// reach its end. A count of 0 draws nothing.
struct TileRun {
  int64_t first = 0;
  double count = 0;
};
// The tile size must be above 0, since it is a divisor here. Example, tiled: at 10, tile 32,
// region from 100 for 50. The wrapped start is -22, moving on by three tiles gives 74, and
// ceil((150 - 74) / 32) = 3 tiles start at 74, 106 and 138, reaching 170.
TileRun WholeTextureRun(float at, int64_t tile, bool tiled, float regionStart, float regionSize) {
  TileRun run;
  int64_t first = Real_ToInt64(std::nearbyint(at));
  if (tiled) {
    // The remainder takes the sign of the position, so -10 with tile 32 stays -10, while 10 has to
    // go back one tile to -22.
    const int64_t r = first % tile;
    first = r > 0 ? r - tile : r;
    if (regionStart > static_cast<float>(first + tile)) {
      // One division replaces stepping tile by tile from a far position. The loop below only makes
      // up for rounding that left the result short.
      const double moved = double(first) + (std::ceil((double(regionStart) - double(first)) / double(tile)) - 1) * double(tile);
      // Written as a negated test so that NaN and infinity fail it too. The bound also keeps the
      // conversion to a 64-bit integer within range.
      if (!(std::fabs(moved) < 0x1p52)) return run;  // beyond every tile a position can name
      first = int64_t(moved);
      while (regionStart > static_cast<float>(first + tile)) first += tile;
    }
  }
  const float end = regionStart + regionSize;
  // A region whose end is NaN, or lies at or before the first tile, leaves the count at 0.
  if (!(end > static_cast<float>(first))) return run;
  run.first = first;
  run.count = tiled ? std::ceil((double(end) - double(first)) / double(tile)) : 1;
  return run;
}

// With point sampling, a quad placed on a half pixel (a text centred on an odd
// width) puts every pixel centre exactly on a texel edge, where rounding picks
// either texel and scrambles the picture. Each corner is moved a sliver of the
// target's pixel up and left, measured after the transforms, so that each
// centre falls inside its texel while no draw (a whole-target filter quad under
// identity matrices, a zoomed view) moves by more than that sliver.
constexpr double kPointSamplingNudge = 1.0 / 64.0;  // of a target pixel

// Samples the filter, viewport and matrix once when built, so it holds only for the state at that
// moment. WriteQuad builds one per quad and drops it at once. The matrix is borrowed, not copied.
class PointSamplingNudge {
 public:
  PointSamplingNudge() {
    // Leaving here keeps m_matrix null, which turns Apply into a no-op for other filters.
    if (g_States.GetSamplerState(0, kSS_MagFilter) != 0) return;
    int32_t x, y, width, height;
    Graphics::GetViewport(&x, &y, &width, &height);
    // An empty viewport has no pixels to measure by and would be a division by zero below.
    if (width <= 0 || height <= 0) return;
    m_matrix = GR_GetMatrixPointer(kMatrixWorldViewProjection);
    // In normalised device units: left, and up the target's rows (device y
    // runs up the back buffer and down a surface).
    m_nx = -2.0 * kPointSamplingNudge / width;
    // Device space is 2 units across the viewport, so a pixel of a 1280 wide one is 2 / 1280, and
    // the shift left is 1/64 of that, about 0.0000244.
    m_ny = 2.0 * kPointSamplingNudge * Graphics::TargetFlip() / height;
  }
  // The corner moved so that it lands the sliver away on the target: the
  // device-space shift taken back through the transform's slope there.
  void Apply(float* x, float* y, float z) const {
    if (m_matrix == nullptr) return;
    const float* m = m_matrix;
    const double px = *x, py = *y, pz = z;
    // The position is a row vector, so the translation sits in elements 12 to 15. The clip-space z
    // has no part in where the corner lands on the target and is not worked out.
    const double cx = px * m[0] + py * m[4] + pz * m[8] + m[12];
    const double cy = px * m[1] + py * m[5] + pz * m[9] + m[13];
    const double cw = px * m[3] + py * m[7] + pz * m[11] + m[15];
    // A corner level with or behind the eye has no place on the target to measure a shift from, so
    // it stays as it is. NaN stops here as well.
    if (!(cw > 0)) return;
    // The slopes of cx / cw and cy / cw by the quotient rule: a and b are how device x changes
    // with x and y, c and d how device y does. Under an identity matrix a and d are 1, b and c are
    // 0, and the shift is exactly m_nx, m_ny.
    const double a = (m[0] * cw - cx * m[3]) / (cw * cw), b = (m[4] * cw - cx * m[7]) / (cw * cw);
    const double c = (m[1] * cw - cy * m[3]) / (cw * cw), d = (m[5] * cw - cy * m[7]) / (cw * cw);
    const double det = a * d - b * c;
    // With a determinant of 0 the quad is seen edge-on, and no shift in its plane gives the wanted
    // one on the target.
    if (!(std::fabs(det) > 0)) return;
    // Solves a * dx + b * dy = m_nx and c * dx + d * dy = m_ny by Cramer's rule.
    const double dx = (d * m_nx - b * m_ny) / det, dy = (a * m_ny - c * m_nx) / det;
    // A determinant just above 0 can still overflow the quotients, and an infinite corner would
    // ruin the quad.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    *x = float(px + dx);
    *y = float(py + dy);
  }

 private:
  const float* m_matrix = nullptr;  // world-view-projection; null: no nudge
  double m_nx = 0, m_ny = 0;
};

// The common end of the single-quad draws. Only the positions are nudged; the texture coordinates
// stay put, as it is their offset from the pixel centres that has to change.
void WriteQuad(Texture* texture, const Quad& q, const uint32_t colours[4]) {
  auto* v = static_cast<VertexTCP*>(Graphics::AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, 6));
  if (v == nullptr) return;  // the batch could not grow
  const float z = GR_Draw_GetDepth();
  const PointSamplingNudge nudge;
  float xs[4], ys[4];
  // Each corner is nudged on its own because under perspective the slope differs from corner to
  // corner.
  for (int c = 0; c < 4; ++c) {
    xs[c] = q.x[c], ys[c] = q.y[c];
    nudge.Apply(&xs[c], &ys[c], z);
  }
  const float us[4] = {q.u0, q.u1, q.u1, q.u0};
  const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
  // Two triangles that share the diagonal from top-left to bottom-right.
  static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    const int c = kOrder[i];
    v[i] = VertexTCP{us[c], vs[c], colours[c], xs[c], ys[c], z};
  }
}

// Corner offsets (dx, dy) from (x, y), rotated when the angle is not negligible.
void Place(Quad& q, float x, float y, const float dx[4], const float dy[4], float angle, float threshold) {
  // Skipping the rotation keeps unrotated corners free of sine and cosine rounding. The callers
  // choose the threshold: 0.001 for the plain draws, 0.0001 for the general ones.
  if (std::fabs(angle) < threshold) {
    for (int i = 0; i < 4; ++i) {
      q.x[i] = x + dx[i];
      q.y[i] = y + dy[i];
    }
    return;
  }
  // With y growing downwards a positive angle turns anticlockwise on the target: the offset (10,
  // 0) at a quarter turn lands at (0, -10), above the anchor.
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  for (int i = 0; i < 4; ++i) {
    q.x[i] = x + dx[i] * c + dy[i] * s;
    q.y[i] = y - dx[i] * s + dy[i] * c;
  }
}

// The edges are not sorted. A negative width or height puts right before left or bottom above top,
// and the image comes out mirrored because the texture coordinates stay with their corners.
void Rectangle(Quad& q, float left, float top, float right, float bottom) {
  q.x[0] = q.x[3] = left;
  q.x[1] = q.x[2] = right;
  q.y[0] = q.y[1] = top;
  q.y[2] = q.y[3] = bottom;
}

// NaN gives 0, as below 0 does.
uint32_t AlphaByteTruncated(float alpha) {
  // Cuts the fraction off: 0.5 gives 127.5 and so 127. The range is tested before the cast because
  // converting an out-of-range float to an integer is undefined.
  const float a = alpha * 255.0f;
  return !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<uint32_t>(a);
}

// Rounds instead, with halves going to the even number in the default rounding mode: 0.5 gives
// 127.5 and so 128, one more than AlphaByteTruncated.
uint32_t AlphaByteRounded(float alpha) {
  const float a = std::nearbyint(alpha * 255.0f);
  return !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<uint32_t>(a);
}

// Puts one alpha byte over four separate corner colours; whatever the inputs hold in their top
// byte is dropped.
void GeneralColours(const uint32_t in[4], uint32_t alphaByte, uint32_t out[4]) {
  const bool cornerId = GR_Draw_CornerIdMode();
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (alphaByte << 24) | (in[i] & 0xFFFFFFu);
    // Clearing both bits first lets the code be read back whatever the colour was, and moves red
    // and blue by one step at most. White at corner 1 becomes 0xFEFFFF.
    out[i] = cornerId ? ((c & ~0x010001u) | kCornerCodes[i]) : c;
  }
}

// The record of a whole-texture draw: only resident pages are drawn.
TexturePage* WholeTexture(int32_t id) {
  if (!GR_Texture_RequestLoad(id, false, false, false, true)) return nullptr;
  TexturePage* p = GR_Texture_Get(id, false, false, false, true);
  if (p == nullptr) return nullptr;
  // A record without a size is made 8 by 8 in place, so later users of the record see that size
  // too. With texels of 0.125 the texture rectangle comes out as 0 to 1.
  if (p->pageWidth == 0 || p->pageHeight == 0) {
    p->pageWidth = p->pageHeight = 8;
    p->texelWidth = p->texelHeight = 0.125f;
    p->textureWidth = p->textureHeight = 8;
  }
  return p;
}

// A crop size of 0 is raised to 1 in the entry itself. GR_TPE_Draw_Part divides by the crop size
// and relies on this having run first.
TexturePage* EntryTexture(TPageEntry* e) {
  if (e == nullptr) return nullptr;
  TexturePage* p = GR_Texture_Get(e->texture, false, false, false, true);
  if (p == nullptr) return nullptr;
  if (e->cropWidth == 0) e->cropWidth = 1;
  if (e->cropHeight == 0) e->cropHeight = 1;
  return p;
}

// The rectangle on the page, in texels, times the size of one texel: x 64 and w 32 with texels of
// 1/1024 give 0.0625 to 0.09375. It uses w and h, which may differ from the crop size that the
// quad is measured by.
void EntryUV(const TexturePage* p, const TPageEntry* e, Quad& q) {
  q.u0 = e->x * p->texelWidth;
  q.v0 = e->y * p->texelHeight;
  q.u1 = (e->x + e->w) * p->texelWidth;
  q.v1 = (e->y + e->h) * p->texelHeight;
}
}  // namespace

// Takes the texture as given, with no record lookup or load request, so it answers true whatever
// happens to the vertices.
bool GR_Texture_DrawDevice(Texture* texture, const uint32_t colours[4], const float corners[8], float u0, float v0,
                           float u1, float v1) {
  Quad q;
  for (int i = 0; i < 4; ++i) {
    q.x[i] = corners[2 * i];
    q.y[i] = corners[2 * i + 1];
  }
  q.u0 = u0;
  q.v0 = v0;
  q.u1 = u1;
  q.v1 = v1;
  WriteQuad(texture, q, colours);
  return true;
}

// Uses white, the current drawing alpha and the page's own size. The texture rectangle stops at
// the page's edge, which may be short of 1: a page 100 wide with texels of 1/128 ends at 0.78125.
bool GR_Texture_Draw_Simple(int32_t id, float x, float y) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  Quad q;
  Rectangle(q, x, y, x + p->pageWidth, y + p->pageHeight);
  q.u0 = q.v0 = 0.0f;
  q.u1 = p->pageWidth * p->texelWidth;
  q.v1 = p->pageHeight * p->texelHeight;
  uint32_t colours[4];
  GR_Draw_QuadColours(0xFFFFFF, GR_Draw_GetAlpha(), colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// Gives all four corners the same colour without going through GR_Draw_QuadColours, and cuts the
// alpha down to a whole byte.
bool GR_Texture_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float width, float height, float alpha) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  Quad q;
  Rectangle(q, x, y, x + width, y + height);
  q.u0 = q.v0 = 0.0f;
  q.u1 = p->pageWidth * p->texelWidth;
  q.v1 = p->pageHeight * p->texelHeight;
  const uint32_t c = (AlphaByteTruncated(alpha) << 24) | (colour & 0xFFFFFFu);
  const uint32_t colours[4] = {c, c, c, c};
  WriteQuad(p->texture, q, colours);
  return true;
}

// The origin is in unscaled page pixels and lands on (x, y), which is also the pivot. For a page
// 32 wide, origin 16 and scale 2, the corners run from -32 to 32 around it.
bool GR_Texture_Draw(int32_t id, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                     float yScale, float angle, float alpha) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  const float left = -(xOrigin * xScale);
  const float top = -(yOrigin * yScale);
  const float right = p->pageWidth * xScale + left;
  const float bottom = p->pageHeight * yScale + top;
  const float dx[4] = {left, right, right, left};
  const float dy[4] = {top, top, bottom, bottom};
  Quad q;
  Place(q, x, y, dx, dy, angle, 0.001f);
  q.u0 = q.v0 = 0.0f;
  q.u1 = p->pageWidth * p->texelWidth;
  q.v1 = p->pageHeight * p->texelHeight;
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// The part is not clipped to the page, unlike in GR_TPE_Draw_Part. A rectangle past the edge gives
// texture coordinates past it.
bool GR_Texture_Draw_Part(int32_t id, uint32_t colour, float left, float top, float width, float height, float x,
                          float y, float xScale, float yScale, float alpha) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  Quad q;
  Rectangle(q, x, y, x + width * xScale, y + height * yScale);
  q.u0 = left * p->texelWidth;
  q.u1 = (left + width) * p->texelWidth;
  q.v0 = top * p->texelHeight;
  q.v1 = (top + height) * p->texelHeight;
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// There is no origin here: (x, y) is both the top-left corner of the part and the pivot. The
// colours go clockwise from the top-left.
bool GR_Texture_Draw_General(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                             float width, float height, float x, float y, float xScale, float yScale, float angle,
                             float alpha) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  const float w = width * xScale;
  const float h = height * yScale;
  const float dx[4] = {0, w, w, 0};
  const float dy[4] = {0, 0, h, h};
  Quad q;
  Place(q, x, y, dx, dy, angle, 0.0001f);
  q.u0 = left * p->texelWidth;
  q.u1 = (left + width) * p->texelWidth;
  q.v0 = top * p->texelHeight;
  q.v1 = (top + height) * p->texelHeight;
  const uint32_t in[4] = {c1, c2, c3, c4};
  uint32_t colours[4];
  GeneralColours(in, AlphaByteTruncated(alpha), colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

bool GR_Texture_Draw_Tiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float xOrigin, float yOrigin,
                           float x, float y, float xScale, float yScale, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, float alpha) {
  TexturePage* p = WholeTexture(id);
  if (p == nullptr) return false;
  // Tiles are stepped by whole numbers but drawn at their exact size: a page 10 wide at scale 1.25
  // is 12.5 wide. Sizes of 0 or less stop here, before WholeTextureRun divides by them.
  const int32_t tileW = Real_ToInt32(p->pageWidth * xScale);
  const int32_t tileH = Real_ToInt32(p->pageHeight * yScale);
  if (tileW <= 0 || tileH <= 0) return false;
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  const float u1 = p->pageWidth * p->texelWidth;
  const float v1 = p->pageHeight * p->texelHeight;

  const TileRun columns = WholeTextureRun(x, tileW, horizontal, regionLeft, regionWidth);
  const TileRun rows = WholeTextureRun(y, tileH, vertical, regionTop, regionHeight);
  // The counts are multiplied as doubles, so a huge grid cannot overflow before it is judged. The
  // casts to integers below depend on this check.
  if (columns.count <= 0 || rows.count <= 0 || !GR_TilesFitOneDraw(columns.count * rows.count, "Tiled drawing")) {
    return true;
  }
  for (int64_t i = 0; i < int64_t(columns.count); ++i) {
    const int64_t X = columns.first + i * tileW;
    for (int64_t j = 0; j < int64_t(rows.count); ++j) {
      const int64_t Y = rows.first + j * tileH;
      const float left = static_cast<float>(X) - xOrigin * xScale;
      const float right = left + p->pageWidth * xScale;
      const float top = static_cast<float>(Y) - yOrigin * yScale;
      const float bottom = top + p->pageHeight * yScale;
      // Each tile is a fan of its own with four vertices, so the batch is asked once per tile.
      auto* v = static_cast<VertexTCP*>(
          Graphics::AllocVerts(kPrimTriangleFan, p->texture, kLayoutTextureColourPosition, 4));
      // Tiles already written stay in the batch, so the draw may be partial and still count as
      // done.
      if (v == nullptr) return true;
      const float z = GR_Draw_GetDepth();
      v[0] = {0.0f, 0.0f, colours[0], left, top, z};
      v[1] = {u1, 0.0f, colours[1], right, top, z};
      v[2] = {u1, v1, colours[2], right, bottom, z};
      v[3] = {0.0f, v1, colours[3], left, bottom, z};
    }
  }
  return true;
}

// The offsets say where the crop sits in the full image, so (x, y) is the corner of the full image
// and not of the visible pixels.
bool GR_TPE_Draw_Simple(TPageEntry* e, float x, float y) {
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  Quad q;
  const float left = x + e->xOffset;
  const float top = y + e->yOffset;
  Rectangle(q, left, top, left + e->cropWidth, top + e->cropHeight);
  EntryUV(p, e, q);
  uint32_t colours[4];
  GR_Draw_QuadColours(0xFFFFFF, GR_Draw_GetAlpha(), colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// The corners are used as given and always show the whole entry. As the quad is two flat
// triangles, a shape that is not a parallelogram shows a bend along the top-left to bottom-right
// diagonal.
bool GR_TPE_Draw_Pos(TPageEntry* e, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3,
                     float x4, float y4, float alpha) {
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, 0, 0, 0, 0};
  EntryUV(p, e, q);
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// The origin counts from the full image's corner, so the crop offset is taken off before scaling:
// origin 16, offset 4 and scale 2 put the left edge at -24.
bool GR_TPE_Draw(TPageEntry* e, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                 float yScale, float angle, float alpha) {
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  const float left = -((xOrigin - e->xOffset) * xScale);
  const float top = -((yOrigin - e->yOffset) * yScale);
  const float right = e->cropWidth * xScale + left;
  const float bottom = e->cropHeight * yScale + top;
  const float dx[4] = {left, right, right, left};
  const float dy[4] = {top, top, bottom, bottom};
  Quad q;
  Place(q, x, y, dx, dy, angle, 0.001f);
  EntryUV(p, e, q);
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

// The part is given in full-image pixels and cut down to the crop, since the trimmed margin has no
// texels.
bool GR_TPE_Draw_Part(TPageEntry* e, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float xScale, float yScale, float alpha) {
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  float l;
  // Cutting the left side moves the target by the scaled amount so that the rest stays in place:
  // left 0, width 20, offset 5 and scale 2 become width 15, x + 10 and l = 0.
  if (left < e->xOffset) {
    width -= e->xOffset - left;
    x += (e->xOffset - left) * xScale;
    l = 0.0f;
  } else {
    l = left - e->xOffset;
  }
  float t;
  if (top < e->yOffset) {
    height -= e->yOffset - top;
    y += (e->yOffset - top) * yScale;
    t = 0.0f;
  } else {
    t = top - e->yOffset;
  }
  const float w = width + l > e->cropWidth ? e->cropWidth - l : width;
  const float h = height + t > e->cropHeight ? e->cropHeight - t : height;
  // A part that lies wholly in the trimmed margin is empty, which counts as drawn.
  if (w <= 0.0f || h <= 0.0f) return true;
  // Page texels per crop pixel, for images stored at another size on the page: w 50 for a crop of
  // 100 gives 0.5, so a part 40 wide reads 20 texels.
  const float kx = static_cast<float>(e->w) / e->cropWidth;
  const float ky = static_cast<float>(e->h) / e->cropHeight;
  Quad q;
  Rectangle(q, x, y, x + w * xScale, y + h * yScale);
  q.u0 = (e->x + l * kx) * p->texelWidth;
  q.u1 = (e->x + l * kx + w * kx) * p->texelWidth;
  q.v0 = (e->y + t * ky) * p->texelHeight;
  q.v1 = (e->y + t * ky + h * ky) * p->texelHeight;
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

bool GR_TPE_Draw_General(TPageEntry* e, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                         float width, float height, float x, float y, float xScale, float yScale, float angle,
                         float alpha) {
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  // The threshold must match the one given to Place below, or the anchor and the corners would
  // disagree on whether the part is turned.
  const bool rotated = std::fabs(angle) >= 0.0001f;
  const float c = rotated ? std::cos(angle) : 1.0f;
  const float s = rotated ? std::sin(angle) : 0.0f;
  // The anchor moves by the rotated offset of what is clipped away.
  auto move = [&](float dx, float dy) {
    // The same rotation as in Place: cutting 10 target pixels off the left at a quarter turn moves
    // the anchor by (0, -10).
    x += dx * c + dy * s;
    y += -dx * s + dy * c;
  };
  if (left < e->xOffset) {
    const float d = e->xOffset - left;
    width -= d;
    move(d * xScale, 0.0f);
    left = e->xOffset;
  }
  if (top < e->yOffset) {
    const float d = e->yOffset - top;
    height -= d;
    move(0.0f, d * yScale);
    top = e->yOffset;
  }
  const float l = left - e->xOffset;
  const float t = top - e->yOffset;
  // The right and bottom need only a shorter size, as the anchor is the top-left corner and does
  // not move.
  const float w = std::min(width, e->cropWidth - l);
  const float h = std::min(height, e->cropHeight - t);
  if (w <= 0.0f || h <= 0.0f) return true;
  const float dx[4] = {0, w * xScale, w * xScale, 0};
  const float dy[4] = {0, 0, h * yScale, h * yScale};
  Quad q;
  Place(q, x, y, dx, dy, angle, 0.0001f);
  q.u0 = (e->x + l) * p->texelWidth;
  q.u1 = (e->x + l + w) * p->texelWidth;
  q.v0 = (e->y + t) * p->texelHeight;
  q.v1 = (e->y + t + h) * p->texelHeight;
  const uint32_t in[4] = {c1, c2, c3, c4};
  uint32_t colours[4];
  // Rounds the alpha, so 0.5 gives 128 here and 127 in GR_Texture_Draw_General.
  GeneralColours(in, AlphaByteRounded(alpha), colours);
  WriteQuad(p->texture, q, colours);
  return true;
}

bool GR_TPE_Draw_Tiled(TPageEntry* e, bool horizontal, bool vertical, uint32_t colour, float xOrigin, float yOrigin,
                       float x, float y, float xScale, float yScale, float alpha) {
  if (e == nullptr) return false;
  // Tiles this thin show nothing. The test comes before the texture lookup, so the answer is true
  // even when the texture is missing.
  if (std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f) return true;
  TexturePage* p = EntryTexture(e);
  if (p == nullptr) return false;
  // Under a perspective camera the tiling is dropped and a single image is drawn at (x, y).
  if (GR_ActiveCameraIsPerspective()) horizontal = vertical = false;
  if (!horizontal && !vertical) {
    GR_TPE_Draw(e, colour, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, alpha);
    return true;
  }
  float view[4];
  GR_D3D_GetCullArea(&view[0], &view[1], &view[2], &view[3]);
  const TileGrid grid = TileGrid_Over(e, horizontal, vertical, x, y, xScale, yScale, view);
  const float W = grid.stepX, H = grid.stepY, startX = grid.startX, startY = grid.startY;
  if (W <= 0.0f || H <= 0.0f) return true;
  // The negated tests turn away NaN counts along with 0, and the limit is checked before the
  // counts become 32-bit integers.
  if (!(grid.columns > 0) || !(grid.rows > 0) || !GR_TilesFitOneDraw(grid.columns * grid.rows, "Tiled drawing")) {
    return true;
  }
  const auto columns = int32_t(grid.columns);
  const auto rows = int32_t(grid.rows);

  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  Quad uv;
  EntryUV(p, e, uv);
  // Opaque tiles may be drawn unblended: the region's texels are those found
  // only while the page maps one texel to one texel of the texture.
  const int32_t opaque = (colours[0] >> 24) == 0xFF && p->texture != nullptr && p->texture->width > 0 &&
                                 p->texture->height > 0 && p->texelWidth == 1.0f / float(p->texture->width) &&
                                 p->texelHeight == 1.0f / float(p->texture->height)
                             ? OpaqueRegions_Find(e, p->texture)
                             : 0;
  const float tileW = e->cropWidth * xScale;
  const float tileH = e->cropHeight * yScale;
  const float z = GR_Draw_GetDepth();
  // Vertices still to be asked for, six per tile, in 64 bits because the product of rows and
  // columns is formed before any chunking.
  int64_t remaining = int64_t(rows) * columns * 6;
  VertexTCP* v = nullptr;
  int32_t room = 0;
  for (int32_t row = 0; row < rows; ++row) {
    const float top = startY + row * H + e->yOffset * std::fabs(yScale);
    for (int32_t column = 0; column < columns; ++column) {
      if (room == 0) {
        // Takes as many vertices as one allocation may hold, in whole tiles: a limit of 1000
        // becomes 996, or 166 tiles. That way room comes down to exactly 0 between tiles and never
        // within one.
        int64_t chunk = std::min<int64_t>(Graphics::GetMaxVerts(), remaining);
        if (chunk > 6) chunk -= chunk % 6;
        v = static_cast<VertexTCP*>(
            opaque != 0 ? Graphics::AllocOpaqueVerts(kPrimTriangleList, p->texture, kLayoutTextureColourPosition,
                                                     static_cast<int32_t>(chunk), opaque == 2)
                        : Graphics::AllocVerts(kPrimTriangleList, p->texture, kLayoutTextureColourPosition,
                                               static_cast<int32_t>(chunk)));
        if (v == nullptr) return true;  // the batch could not grow
        room = static_cast<int32_t>(chunk);
        remaining -= chunk;
      }
      const float left = startX + column * W + e->xOffset * std::fabs(xScale);
      const VertexTCP tl{uv.u0, uv.v0, colours[0], left, top, z};
      const VertexTCP tr{uv.u1, uv.v0, colours[1], left + tileW, top, z};
      const VertexTCP br{uv.u1, uv.v1, colours[2], left + tileW, top + tileH, z};
      const VertexTCP bl{uv.u0, uv.v1, colours[3], left, top + tileH, z};
      // The same two triangles and diagonal as in WriteQuad. All tiles share the one depth, colour
      // set and texture rectangle worked out before the loop.
      v[0] = tl;
      v[1] = tr;
      v[2] = br;
      v[3] = tl;
      v[4] = br;
      v[5] = bl;
      v += 6;
      room -= 6;
    }
  }
  return true;
}
