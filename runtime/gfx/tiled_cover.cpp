#include "runtime/gfx/tiled_cover.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tile_bound.h"
#include "runtime/gfx/tile_grid.h"
#include "runtime/gfx/vertex_format.h"

namespace {

// The pixel's old value neither shows through nor survives: the default blend
// of an opaque source (or none), every channel written, no test that could drop
// the fragment, no face culled, no lighting, no script shader.
bool WritesOverwhelm() {
  const RenderStateManager& s = g_States;
  const bool defaultBlend = s.GetRenderState(kRS_SrcBlend) == 5 && s.GetRenderState(kRS_DestBlend) == 6 &&
                            s.GetRenderState(kRS_SrcBlendAlpha) == 5 && s.GetRenderState(kRS_DestBlendAlpha) == 6 &&
                            s.GetRenderState(kRS_BlendEquation) == 0 && s.GetRenderState(kRS_BlendEquationAlpha) == 0;
  return Shader_GetRequested() < 0 && (s.GetRenderState(kRS_BlendEnable) == 0 || defaultBlend) &&
         (s.GetRenderState(kRS_ColourWriteEnable) & 0xF) == 0xF && s.GetRenderState(kRS_AlphaTestEnable) == 0 &&
         s.GetRenderState(kRS_ZTestEnable) == 0 && s.GetRenderState(kRS_StencilEnable) == 0 &&
         s.GetRenderState(kRS_CullMode) == 0 && s.GetRenderState(kRS_Lighting) == 0;
}

// Every texel the draw samples has alpha 255, and every vertex colour: the
// region and its ring (what a linear filter reads at the region's edge) or the
// region alone under nearest-texel sampling, at level 0 of a page without mip
// levels that its next bind will not make again.
bool SamplesOpaque(const TPageEntry* e, const TexturePage* p, uint32_t colour, float alpha) {
  const Texture* t = p->texture;
  uint32_t colours[4];
  GR_Draw_QuadColours(colour, alpha, colours);
  for (uint32_t c : colours) {
    if ((c >> 24) != 0xFF) return false;
  }
  if (t->width <= 0 || t->height <= 0 || p->texelWidth != 1.0f / float(t->width) ||
      p->texelHeight != 1.0f / float(t->height)) {
    return false;
  }
  const int32_t stage = 0;  // no script shader moves the base texture
  if ((t->flags & kTexHasMips) != 0 || t->NeedsUpload(int32_t(g_States.GetSamplerState(stage, kSS_MipEnable)))) {
    return false;
  }
  const int32_t opaque = OpaqueRegions_Find(e, t);
  const bool nearest =
      g_States.GetSamplerState(stage, kSS_MagFilter) == 0 && g_States.GetSamplerState(stage, kSS_MinFilter) == 0;
  return opaque == 2 || (opaque == 1 && nearest);
}

// The room point that the world, view and projection matrices take to the
// normalised device point (nx, ny) at depth z: false when the transform is not
// an invertible affine one or the point lies outside the depth range.
bool RoomPointAt(const float* m, float nx, float ny, float z, double* x, double* y) {
  if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || !(m[15] > 0.0f)) return false;
  const double a = m[0], b = m[4], c = m[1], d = m[5];
  const double det = a * d - b * c;
  if (!(std::fabs(det) > 1e-12)) return false;
  const double rx = double(nx) * m[15] - double(z) * m[8] - m[12];
  const double ry = double(ny) * m[15] - double(z) * m[9] - m[13];
  *x = (d * rx - b * ry) / det;
  *y = (a * ry - c * rx) / det;
  const double nz = (*x * m[2] + *y * m[6] + double(z) * m[10] + m[14]) / m[15];
  return std::isfinite(*x) && std::isfinite(*y) && nz > -0.999 && nz < 0.999;
}

}  // namespace

bool GR_TPE_TiledCoversViewport(const TPageEntry* e, bool horizontal, bool vertical, uint32_t colour, float x,
                                float y, float xScale, float yScale, float alpha, float depth) {
  if (e == nullptr || (!horizontal && !vertical) || GR_ActiveCameraIsPerspective()) return false;
  if (!(std::fabs(xScale) >= 0.0001f) || !(std::fabs(yScale) >= 0.0001f)) return false;
  // A cropped frame leaves its margins undrawn.
  if (e->xOffset != 0 || e->yOffset != 0 || e->cropWidth != e->frameWidth || e->cropHeight != e->frameHeight ||
      e->w != e->cropWidth || e->h != e->cropHeight) {
    return false;
  }
  const TexturePage* p = GR_Texture_Lookup(e->texture);
  if (p == nullptr || p->borrowed != 0 || p->texture == nullptr || !p->texture->HasGLTexture()) return false;
  if (!WritesOverwhelm() || !SamplesOpaque(e, p, colour, alpha)) return false;

  float view[4];
  GR_D3D_GetCullArea(&view[0], &view[1], &view[2], &view[3]);
  const TileGrid grid = TileGrid_Over(e, horizontal, vertical, x, y, xScale, yScale, view);
  if (!(grid.stepX > 0.0f) || !(grid.stepY > 0.0f) || !(grid.columns > 0) || !(grid.rows > 0) ||
      grid.columns * grid.rows > kMostTilesOfOneDraw ||
      !Graphics::BatchHolds(kLayoutTextureColourPosition, int32_t(std::min<double>(
                                                               grid.columns * grid.rows * 6, Graphics::GetMaxVerts())))) {
    return false;
  }
  int32_t vx, vy, vw, vh;
  GR_D3D_GetViewport(&vx, &vy, &vw, &vh);
  if (vw <= 0 || vh <= 0) return false;
  // The outermost pixel centres, each taken a quarter of a pixel further out
  // so that no rounding of the tiles' corners can uncover one.
  const float nx = 1.0f - 0.5f / float(vw), ny = 1.0f - 0.5f / float(vh);
  const float corners[4][2] = {{-nx, -ny}, {nx, -ny}, {nx, ny}, {-nx, ny}};
  const float* m = GR_GetMatrixPointer(kMatrixWorldViewProjection);
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    if (!RoomPointAt(m, corners[i][0], corners[i][1], depth, &px[i], &py[i])) return false;
  }
  // One tile holds them all (two triangles on one diagonal, whose shared edge
  // leaves no pixel out): tiles side by side might not meet exactly.
  const double W = grid.stepX, H = grid.stepY;
  const double tileW = double(e->cropWidth) * xScale, tileH = double(e->cropHeight) * yScale;
  const double column = std::floor((px[0] - grid.startX) / W), row = std::floor((py[0] - grid.startY) / H);
  for (double c = column - 1; c <= column + 1; ++c) {
    for (double r = row - 1; r <= row + 1; ++r) {
      if (c < 0 || r < 0 || c >= grid.columns || r >= grid.rows) continue;
      const float left = grid.startX + float(c) * grid.stepX, top = grid.startY + float(r) * grid.stepY;
      const double x0 = std::min<double>(left, left + float(tileW)), x1 = std::max<double>(left, left + float(tileW));
      const double y0 = std::min<double>(top, top + float(tileH)), y1 = std::max<double>(top, top + float(tileH));
      bool all = true;
      for (int i = 0; i < 4 && all; ++i) all = px[i] >= x0 && px[i] <= x1 && py[i] >= y0 && py[i] <= y1;
      if (all) return true;
    }
  }
  return false;
}

bool GR_TPE_TiledDrawIsQuiet(const TPageEntry* e, bool horizontal, bool vertical, float x, float y, float xScale,
                             float yScale) {
  if (e == nullptr || std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f) return true;
  if (GR_ActiveCameraIsPerspective() || (!horizontal && !vertical)) return true;
  float view[4];
  GR_D3D_GetCullArea(&view[0], &view[1], &view[2], &view[3]);
  const TileGrid grid = TileGrid_Over(e, horizontal, vertical, x, y, xScale, yScale, view);
  return grid.stepX <= 0.0f || grid.stepY <= 0.0f || !(grid.columns > 0) || !(grid.rows > 0) ||
         !(grid.columns * grid.rows > kMostTilesOfOneDraw);
}
