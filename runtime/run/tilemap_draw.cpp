/*
 * Draws a whole tilemap or a single tile value. Tileset_GetTextureParams first finds the texture
 * and the tile spacing, and reports whether plain quads can be written for it. If so, TileOf picks
 * the animated tile, CornersOf its texture corners, and WriteQuad fills vertices obtained from
 * Graphics::AllocVerts. Otherwise each tile goes through DrawTilePart. The cell's mirror, flip and
 * rotate bits are applied separately on both paths, which therefore have to agree.
 */
#include "runtime/run/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/layer.h"
#include "runtime/run/tilemap.h"
#include "runtime/world/background.h"

namespace {


// The tile shown for a cell value in an animation frame (0: nothing). Cells and
// frames outside the tile set's table draw nothing.
uint32_t TileOf(const TilesetAnimation* t, uint32_t index, int32_t frame) {
  // The index is widened to 64 bits so that a large unsigned value cannot turn negative in the
  // comparison with tileCount.
  if (index == 0 || t->tileFrames == nullptr || int64_t(index) >= t->tileCount || frame < 0 || frame >= t->frameCount) {
    return 0;
  }
  // The table holds all frames of one tile together: with 4 frames, tile 3 in frame 2 is entry 3 *
  // 4 + 2 = 14.
  return t->tileFrames[size_t(index) * size_t(t->frameCount) + size_t(frame)];
}

// Texture edges after mirror and flip, so uL may be greater than uR. Rotation is left to
// WriteQuad, as it exchanges corners rather than edges.
struct Corners {
  float uL, uR, vT, vB;
};

Corners CornersOf(const TileTextureParams& p, const TilesetAnimation* t, uint32_t tile, uint32_t cell) {
  // A tile set without a column count is treated as one column, which avoids a division by zero.
  // With 8 columns, tile 10 lies in column 2 of row 1.
  const uint32_t columns = t->columns > 0 ? t->columns : 1;
  Corners c;
  c.uL = float(tile % columns) * p.uStride + p.uOffset;
  c.uR = c.uL + p.tileU;
  c.vT = float(tile / columns) * p.vStride + p.vOffset;
  c.vB = c.vT + p.tileV;
  if ((cell & TILE_CELL_MIRROR) != 0) std::swap(c.uL, c.uR);
  if ((cell & TILE_CELL_FLIP) != 0) std::swap(c.vT, c.vB);
  return c;
}

// Six vertices: top-left, top-right, bottom-left, bottom-left, top-right, bottom-right.
void WriteQuad(VertexTCP* v, const Corners& c, uint32_t cell, float x0, float y0, float x1, float y1, float z,
               const uint32_t colours[4]) {
  float tl[2], tr[2], bl[2], br[2];
  if ((cell & TILE_CELL_ROTATE) == 0) {
    tl[0] = c.uL; tl[1] = c.vT;
    tr[0] = c.uR; tr[1] = c.vT;
    bl[0] = c.uL; bl[1] = c.vB;
    br[0] = c.uR; br[1] = c.vB;
  } else {
    // A clockwise quarter turn: the image's bottom-left corner lands at the cell's top-left, and
    // its top-left at the top-right.
    tl[0] = c.uL; tl[1] = c.vB;
    tr[0] = c.uL; tr[1] = c.vT;
    bl[0] = c.uR; bl[1] = c.vB;
    br[0] = c.uR; br[1] = c.vT;
  }
  // The colours run clockwise from the top-left while the vertices do not, so the bottom-left
  // vertex takes colours[3] and the bottom-right colours[2].
  v[0] = {tl[0], tl[1], colours[0], x0, y0, z};
  v[1] = {tr[0], tr[1], colours[1], x1, y0, z};
  v[2] = {bl[0], bl[1], colours[3], x0, y1, z};
  v[3] = v[2];
  v[4] = v[1];
  v[5] = {br[0], br[1], colours[2], x1, y1, z};
}

// One tile through the page-entry drawing (a cropped or not yet loaded page).
void DrawTilePart(const CBackground* t, const TileTextureParams& p, uint32_t tile, uint32_t cell, float x,
                  float y, const uint32_t colours[4], float alpha) {
  const uint32_t columns = t->columns > 0 ? t->columns : 1;
  const float rx = p.xRatio, ry = p.yRatio;
  const float tw = float(t->tileWidth), th = float(t->tileHeight);
  const float bx = float(t->borderX), by = float(t->borderY);
  // Every tile has a border on both sides, all scaled to the page. With tiles 16 wide, borders of
  // 2 and a ratio of 1, column 2 starts at 2 * 20 + 2 = 42; at a ratio of 0.5 it starts at 21.
  const float left = float(tile % columns) * (tw * rx + 2 * bx * rx) + bx * rx;
  const float top = float(tile / columns) * (th * ry + 2 * by * ry) + by * ry;
  const int mirror = (cell & TILE_CELL_MIRROR) != 0 ? 1 : 0;
  const int flip = (cell & TILE_CELL_FLIP) != 0 ? 1 : 0;
  const int rotate = (cell & TILE_CELL_ROTATE) != 0 ? 1 : 0;
  if (rotate == 0) {
    // A negative scale draws back from the anchor, so a mirrored or flipped tile is anchored at
    // its far edge to stay in its cell.
    x += tw * float(mirror);
    y += th * float(flip);
  } else {
    // After the turn the image's height lies along x and its width along y, so flip now decides
    // the x shift and mirror the y shift.
    x += th * float(1 - flip);
    y += tw * float(mirror);
  }
  // The sign carries mirror or flip, and dividing by the ratio restores the full tile size from
  // the scaled part.
  const float xs = float(1 - 2 * mirror) / rx;
  const float ys = float(1 - 2 * flip) / ry;
  t->DrawPart(colours[0], colours[1], colours[2], colours[3], left, top, tw * rx, th * ry, x, y, xs, ys,
              -90.0f * float(rotate), alpha);
}

}  // namespace

// The early returns before a page is found leave the texture unset; both drawing functions check
// for that and draw nothing.
TileTextureParams Tileset_GetTextureParams(const TilesetAnimation* t) {
  TileTextureParams p;
  if (t == nullptr) return p;
  if (t->entry == nullptr) {
    // Without a page entry the image is a texture of its own, so the fractions below are taken of
    // the whole image.
    if (t->textureId < 0 || !GR_Texture_RequestLoad(t->textureId, false, true, true, true)) return p;
    const TexturePage* page = GR_Texture_Get(t->textureId, false, true, true, true);
    if (page == nullptr || t->imageWidth <= 0 || t->imageHeight <= 0) return p;
    const float w = float(t->imageWidth), h = float(t->imageHeight);
    p.texture = page->texture;
    p.tileU = float(t->tileWidth) / w;
    p.tileV = float(t->tileHeight) / h;
    p.uOffset = float(t->borderX) / w;
    p.vOffset = float(t->borderY) / h;
    p.uStride = 2 * p.uOffset + p.tileU;
    p.vStride = 2 * p.vOffset + p.tileV;
    p.batchable = true;
    return p;
  }
  const TPageEntry* e = t->entry;
  const TexturePage* page = GR_Texture_Get(e->texture, false, true, true, true);
  if (page == nullptr) return p;
  p.texture = page->texture;
  // The texture is already set here but batchable is not, so the tiles are still drawn, through
  // DrawTilePart.
  if (page->borrowed) return p;
  const bool uncropped = e->xOffset == 0 && e->yOffset == 0 && e->cropWidth == e->frameWidth && e->cropHeight == e->frameHeight;
  if (!uncropped) {
    p.xRatio = e->frameWidth != 0 ? float(e->w) / float(e->frameWidth) : 1.0f;
    p.yRatio = e->frameHeight != 0 ? float(e->h) / float(e->frameHeight) : 1.0f;
    return p;
  }
  // The ratio of stored size to image size: a 256-pixel image held in 128 texels gives 0.5, so a
  // tile 16 wide spans 8 texels.
  p.xRatio = e->cropWidth != 0 ? float(e->w) / float(e->cropWidth) : 1.0f;
  p.yRatio = e->cropHeight != 0 ? float(e->h) / float(e->cropHeight) : 1.0f;
  const float tu = page->texelWidth, tv = page->texelHeight;
  p.tileU = float(t->tileWidth) * tu * p.xRatio;
  p.tileV = float(t->tileHeight) * tv * p.yRatio;
  const float borderU = float(t->borderX) * tu * p.xRatio;
  const float borderV = float(t->borderY) * tv * p.yRatio;
  p.uOffset = float(e->x) * tu + borderU;
  p.vOffset = float(e->y) * tv + borderV;
  // A tile's stride is its borders and itself; the page position is in the offset only.
  p.uStride = 2 * borderU + p.tileU;
  p.vStride = 2 * borderV + p.tileV;
  p.batchable = true;
  return p;
}

void Tilemap_Draw(const float area[4], const CLayer* layer, const CLayerTilemapElement* el, float x, float y,
                  float depth) {
  const CBackground* t = Background_Get(el->tileset);
  if (t == nullptr || el->cells == nullptr || el->width <= 0 || el->height <= 0) return;
  const TileTextureParams p = Tileset_GetTextureParams(t);
  if (p.texture == nullptr) return;
  float X = x, Y = y, Z = depth;
  // With a layer, the position arguments and depth are replaced by the element's offset from its
  // layer and the current draw depth.
  if (layer != nullptr) {
    X = el->x + layer->x;
    Y = el->y + layer->y;
    Z = GR_Draw_GetDepth();
  }
  // A cell bit survives only if both the element's mask and the global mask keep it.
  const uint32_t mask = el->tileMask & g_TilemapGlobalMask;
  const int32_t frame = Real_ToInt32(el->animFrame);
  uint32_t colours[4];
  GR_Draw_QuadColours(0xFFFFFF, 1.0f, colours);
  const float tw = float(t->tileWidth), th = float(t->tileHeight);

  if (!p.batchable) {
    for (int32_t row = 0; row < el->height; ++row) {
      for (int32_t col = 0; col < el->width; ++col) {
        const uint32_t v = el->cells[size_t(row) * size_t(el->width) + size_t(col)] & mask;
        const uint32_t tile = TileOf(t, v & TILE_CELL_INDEX, frame);
        if (tile != 0) DrawTilePart(t, p, tile, v, float(col) * tw + X, float(row) * th + Y, colours, 1.0f);
      }
    }
    return;
  }

  int32_t firstCol = 0, endCol = el->width, firstRow = 0, endRow = el->height;
  if (GR_SpriteCulling() && tw > 0 && th > 0) {
    // The view may be anywhere (or no number): the cell range saturates.
    const float xi = std::trunc(X), yi = std::trunc(Y);
    firstCol = std::max(0, Real_ToInt32((area[0] - xi) / tw));
    // The extra tile makes the exclusive end cover a partly visible column. With X at 0, tiles 16
    // wide and a right edge of 420, 436 / 16 = 27.25 ends the range after column 26, which spans
    // 416 to 432.
    endCol = std::min(el->width, Real_ToInt32((area[2] - xi + tw) / tw));
    firstRow = std::max(0, Real_ToInt32((area[1] - yi) / th));
    endRow = std::min(el->height, Real_ToInt32((area[3] - yi + th) / th));
  }
  if (endRow <= firstRow || endCol <= firstCol) return;
  const int32_t q = Graphics::GetMaxVerts() / 6;
  int64_t remaining = int64_t(endCol - firstCol) * (endRow - firstRow);
  VertexTCP* out = nullptr;
  int32_t reserved = 0;
  for (int32_t row = firstRow; row < endRow; ++row) {
    const uint32_t* cells = el->cells + size_t(row) * size_t(el->width);
    // remaining counts down in the loop header so that skipped empty cells are counted too. It
    // stays an upper bound on the quads still to come.
    for (int32_t col = firstCol; col < endCol; ++col, --remaining) {
      const uint32_t v = cells[col] & mask;
      const uint32_t tile = TileOf(t, v & TILE_CELL_INDEX, frame);
      if (tile == 0) continue;
      if (reserved == 0) {
        // Reserves one quad for each cell left, capped at what one batch holds; when those are
        // used up, the next visible tile reserves again.
        reserved = int32_t(std::min<int64_t>(q, remaining));
        out = static_cast<VertexTCP*>(
            Graphics::AllocVerts(kPrimTriangleList, p.texture, kLayoutTextureColourPosition, reserved * 6));
        if (out == nullptr) return;  // the batch could not grow: the rest of the map is not drawn
      }
      const float x0 = float(col) * tw + X;
      const float y0 = float(row) * th + Y;
      WriteQuad(out, CornersOf(p, t, tile, v), v, x0, y0, x0 + tw, y0 + th, Z, colours);
      out += 6;
      --reserved;
    }
  }
  // Empty cells leave reserved vertices unwritten, and these must be given back or they would be
  // drawn with undefined contents. If 30 of 100 reserved quads are unused, 180 vertices are
  // returned.
  if (reserved > 0) Graphics::UnallocVerts(reserved * 6);
}

void Tilemap_DrawTileValue(const float area[4], const CBackground* t, uint32_t cell, int32_t frame, float x,
                           float y, float depth) {
  if (area == nullptr || t == nullptr) return;
  const TileTextureParams p = Tileset_GetTextureParams(t);
  if (p.texture == nullptr || t->frameCount <= 0) return;
  // The frame wraps in both directions, so with 4 frames -1 becomes 3. The frameCount check above
  // must come first, since a remainder by zero is undefined.
  frame %= t->frameCount;
  if (frame < 0) frame += t->frameCount;
  const uint32_t v = cell & g_TilemapGlobalMask;
  const uint32_t tile = TileOf(t, v & TILE_CELL_INDEX, frame);
  if (tile == 0) return;
  uint32_t colours[4];
  // A single tile takes the current draw colour and alpha, whereas Tilemap_Draw uses white at full
  // alpha.
  GR_Draw_QuadColours(GR_Draw_GetColour(), GR_Draw_GetAlpha(), colours);
  if (p.batchable) {
    auto* out = static_cast<VertexTCP*>(Graphics::AllocVerts(kPrimTriangleList, p.texture, kLayoutTextureColourPosition, 6));
    if (out == nullptr) return;  // the batch could not grow
    WriteQuad(out, CornersOf(p, t, tile, v), v, x, y, x + float(t->tileWidth), y + float(t->tileHeight), depth, colours);
  } else {
    DrawTilePart(t, p, tile, v, x, y, colours, GR_Draw_GetAlpha());
  }
}
