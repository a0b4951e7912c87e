/*
 * Each query against a tilemap fills a TileGrid through Prepare, which also filters out maps that
 * cannot collide. Apart from the point query, which computes its single cell directly, a query
 * turns its bounds into a clamped CellRange and lets AnyTile run a per-tile test until one answers
 * true. Precise tests carry room points into the tile's mask image, through MaskAt for a point and
 * through a TileQuad and QuadMap for the other shapes. A hit ends in Hit, which appends the
 * tilemap's reference if there is a list. The instance query moves its instance for the duration
 * of the test and puts it back on every return.
 */
#include "runtime/run/tilemap_collision.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/real_to_int.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/world/background.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/run/tilemap_access.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/value/value_operators.h"

namespace {

// Fills the upper 32 bits of the reference built in Hit, above the element id.
constexpr int32_t kTilemapTag = 0x0100000C;

// What every test needs of one tilemap.
struct TileGrid {
  CLayerTilemapElement* map = nullptr;
  const TilesetAnimation* set = nullptr;
  const CSprite* image = nullptr;
  const uint8_t* mask = nullptr;  // frame 0 of the image
  bool imagePrecise = false;
  float ox = 0, oy = 0;  // top-left corner in the room
  float tw = 0, th = 0;  // tile size

  // Cells are stored row by row: in a map 10 wide, column 3 of row 2 is cells[23]. Nothing is
  // checked here, so the caller must pass a column and row inside the grid, as CellsUnder and the
  // range test in Tilemap_PointPlace ensure.
  uint32_t Tile(int32_t column, int32_t row) const {
    return Tilemap_ShownTile(map, set, map->cells[size_t(row) * size_t(map->width) + size_t(column)]);
  }
  uint32_t Bits(int32_t column, int32_t row) const {
    return Tilemap_MaskedCell(map, map->cells[size_t(row) * size_t(map->width) + size_t(column)]);
  }
  float CellLeft(int32_t column) const { return ox + float(column) * tw; }
  float CellTop(int32_t row) const { return oy + float(row) * th; }

  // The mask bit under fractions (u, v) of a cell showing `tile` with the cell's
  // mirror, flip and rotate bits.
  bool MaskAt(uint32_t tile, uint32_t bits, float u, float v) const {
    const TileSource src = Tileset_TileSource(set, image->width, tile);
    float xa = float(src.left), xb = float(src.right), ya = float(src.top), yb = float(src.bottom);
    // Swapping the edges makes the interpolation below run backwards. A mirrored source from 0 to
    // 16 at u = 0.25 gives 16 + 0.25 * (0 - 16) = 12.
    if ((bits & TILE_CELL_MIRROR) != 0) std::swap(xa, xb);
    if ((bits & TILE_CELL_FLIP) != 0) std::swap(ya, yb);
    float fx, fy;
    if ((bits & TILE_CELL_ROTATE) != 0) {
      // Quarter turn: the image's x follows the cell's v and its y runs against u, so the cell's
      // top-left corner reads the image's bottom-left one. QuadOf has to order its corners the
      // same way, or point tests would disagree with the other shapes.
      fx = xa + v * (xb - xa);
      fy = yb - u * (yb - ya);
    } else {
      fx = xa + u * (xb - xa);
      fy = ya + v * (yb - ya);
    }
    // Rounding can land on the exclusive edge: u = 0.99 in a source from 0 to 16 gives 15.84,
    // which rounds to 16 and is clamped back to 15. Without the clamp the sample would come from
    // the neighbouring tile's pixels.
    const int32_t sx = std::clamp(Real_ToInt32(std::rint(fx)), src.left, src.right - 1);
    const int32_t sy = std::clamp(Real_ToInt32(std::rint(fy)), src.top, src.bottom - 1);
    return image->TestMaskPixel(mask, false, float(sx), float(sy));
  }
};

// Finds and checks the tilemap; false when nothing can collide. A missing tile
// set is an error with the caller's message.
bool Prepare(int32_t elementId, const char* noTileset, TileGrid* g) {
  CLayerTilemapElement* map = Tilemap_Find(Layer_GetTargetRoom(), elementId);
  // These cases return quietly and come before the tile set lookup, so the error below is raised
  // only for an existing map that has a layer and cells.
  if (map == nullptr || map->layer == nullptr || !Tilemap_EnsureCells(map)) return false;
  const TilesetAnimation* set = Background_Get(map->tileset);
  if (set == nullptr) {
    Code_ErrorText(noTileset);
    return false;
  }
  // A collisionMask of -1 stands for no override, so the tile set's own sprite serves as the
  // collision image.
  const CSprite* image = Sprite_Get(map->collisionMask != -1 ? map->collisionMask : set->spriteIndex);
  // The tile sizes must be positive because CellsUnder, QuadMap and Tilemap_PointPlace divide by
  // them. The grid is filled only after this last check, so a false return leaves it untouched.
  if (image == nullptr || image->frameCount <= 0 || set->tileWidth <= 0 || set->tileHeight <= 0) return false;
  g->map = map;
  g->set = set;
  g->image = image;
  g->mask = image->GetMaskData(0);
  g->imagePrecise = image->collisionKind == SPRITE_COLLISION_PRECISE;
  Tilemap_Origin(map, &g->ox, &g->oy);
  g->tw = float(set->tileWidth);
  g->th = float(set->tileHeight);
  return true;
}

// Returns true even without a list, so callers can end with "hit && Hit(...)" and pass the result
// on as their answer.
bool Hit(CollisionList* list, int32_t elementId) {
  if (list != nullptr) {
    RValue ref;
    // The id goes through uint32_t so that a negative one cannot sign-extend over the tag. Id 5
    // gives 0x0100000C00000005.
    ref.i64 = int64_t((uint64_t(uint32_t(kTilemapTag)) << 32) | uint32_t(elementId));
    ref.flags = 0;
    ref.kind = VALUE_REF;
    list->Add(&ref);
  }
  return true;
}

struct CellRange {
  int32_t c0, c1, r0, r1;  // inclusive; empty when c0 > c1 or r0 > r1
};

// The cells under a rectangle of the room, clamped to the grid.
CellRange CellsUnder(const TileGrid& g, float minX, float minY, float maxX, float maxY) {
  // With the origin at 0 and tiles 16 wide, a rectangle from x = 20 to 40 gives 20 / 16 = 1.25 and
  // 40 / 16 = 2.5, so columns 1 to 2. A rectangle right of the map gets a c0 above c1, which is an
  // empty range.
  CellRange r;
  // Rectangles may reach anywhere: the cell numbers saturate.
  r.c0 = Real_ToInt32(std::max(0.0f, (minX - g.ox) / g.tw));
  r.r0 = Real_ToInt32(std::max(0.0f, (minY - g.oy) / g.th));
  const float c1 = (maxX - g.ox) / g.tw, r1 = (maxY - g.oy) / g.th;
  // A rectangle wholly left of the map gets -1, which is below any c0 and leaves the range empty.
  // The last column is inclusive, so a right edge at exactly 32 with tiles 16 wide still takes in
  // column 2; the callers' own overlap tests decide whether such a touch counts.
  r.c1 = c1 < 0 ? -1 : Real_ToInt32(std::min(float(g.map->width - 1), std::floor(c1)));
  r.r1 = r1 < 0 ? -1 : Real_ToInt32(std::min(float(g.map->height - 1), std::floor(r1)));
  return r;
}

// Visits the non-empty tiles of a range, column by column; stops at a true answer.
template <class F>
bool AnyTile(const TileGrid& g, const CellRange& r, F f) {
  for (int32_t c = r.c0; c <= r.c1; ++c) {
    for (int32_t row = r.r0; row <= r.r1; ++row) {
      // Tile 0 is an empty cell and is skipped here, so the per-tile tests never see one and need
      // no check of their own.
      const uint32_t tile = g.Tile(c, row);
      if (tile != 0 && f(c, row, tile)) return true;
    }
  }
  return false;
}

// First pixel column (floor) and column bound (ceil) of an overlap, by shifting
// (exact for values above -32768).
float FloorShifted(float v) { return std::trunc(v + 32768.0f) - 32768.0f; }
// Subtracting from 32768 turns truncation into rounding up: 2.25 gives 32768 - trunc(32765.75) =
// 3, while 3 stays 3.
float CeilShifted(float v) { return 32768.0f - std::trunc(32768.0f - v); }

// Pixel centres of [l, r) x [t, b) column by column; stops at a true answer.
template <class F>
bool AnyPixelCentre(float l, float t, float r, float b, F f) {
  // Partly covered pixels count as well: from l = 3.7 to r = 5.2 the centres are 3.5, 4.5 and 5.5.
  // An inverted overlap such as l = 5, r = 4 starts at 5.5, past its bound, and visits nothing.
  const float columnEnd = CeilShifted(r), rowEnd = CeilShifted(b), firstRow = FloorShifted(t) + 0.5f;
  for (float px = FloorShifted(l) + 0.5f; px < columnEnd; px += 1) {
    for (float py = firstRow; py < rowEnd; py += 1) {
      if (f(px, py)) return true;
    }
  }
  return false;
}

// The cell's rectangle and the mask-space corners of one tile (mirror, flip and
// rotate applied by the corners' order).
TileQuad QuadOf(const TileGrid& g, int32_t column, int32_t row) {
  // Corners run clockwise from the top-left. QuadMap relies on this, taking its x direction from
  // corners 0 and 1 and its y direction from corners 0 and 3.
  TileQuad q;
  q.left = g.CellLeft(column);
  q.top = g.CellTop(row);
  q.right = q.left + g.tw;
  q.bottom = q.top + g.th;
  const uint32_t bits = g.Bits(column, row);
  const TileSource src = Tileset_TileSource(g.set, g.image->width, g.Tile(column, row));
  float uL = float(src.left), uR = float(src.right), vT = float(src.top), vB = float(src.bottom);
  if ((bits & TILE_CELL_MIRROR) != 0) std::swap(uL, uR);
  if ((bits & TILE_CELL_FLIP) != 0) std::swap(vT, vB);
  if ((bits & TILE_CELL_ROTATE) != 0) {
    q.u[0] = uL, q.v[0] = vB;  // the image's left column becomes the top row
    q.u[1] = uL, q.v[1] = vT;
    q.u[2] = uR, q.v[2] = vT;
    q.u[3] = uR, q.v[3] = vB;
  } else {
    q.u[0] = uL, q.v[0] = vT;
    q.u[1] = uR, q.v[1] = vT;
    q.u[2] = uR, q.v[2] = vB;
    q.u[3] = uL, q.v[3] = vB;
  }
  return q;
}

// Mask-space mapping of a quad: (U, V) of a room point and the corners' range.
struct QuadMap {
  // Mask pixels moved per room pixel along each axis. For a rotated 16 by 16 tile dudx and dvdy
  // are 0, dvdx is -1 and dudy is 1.
  float dudx, dvdx, dudy, dvdy;
  float umin, umax, vmin, vmax;
  // Borrowed, not copied: the quad has to outlive the map, which is why callers keep it in a named
  // local.
  const TileQuad* q;

  explicit QuadMap(const TileQuad& quad) : q(&quad) {
    const float w = quad.right - quad.left, h = quad.bottom - quad.top;
    dudx = (quad.u[1] - quad.u[0]) / w;
    dvdx = (quad.v[1] - quad.v[0]) / w;
    dudy = (quad.u[3] - quad.u[0]) / h;
    dvdy = (quad.v[3] - quad.v[0]) / h;
    // Corners 0 and 2 are opposite, so the first three already hold both extremes on each axis,
    // whatever the mirror, flip or rotate.
    umin = std::min({quad.u[0], quad.u[1], quad.u[2]});
    umax = std::max({quad.u[0], quad.u[1], quad.u[2]});
    vmin = std::min({quad.v[0], quad.v[1], quad.v[2]});
    vmax = std::max({quad.v[0], quad.v[1], quad.v[2]});
  }
  void At(float px, float py, float* u, float* v) const {
    *u = q->u[0] + dudx * (px - q->left) + dudy * (py - q->top);
    *v = q->v[0] + dvdx * (px - q->left) + dvdy * (py - q->top);
  }
  // A sample inside the quad's range (far edges excluded) on a set mask pixel.
  bool Solid(const CSprite* sprite, const uint8_t* mask, float px, float py) const {
    float u, v;
    At(px, py, &u, &v);
    // The half-open range suits pixel centres: in a mirrored 16-pixel tile the first centre, 0.5
    // from the cell's left edge, maps to u = 15.5 and stays inside.
    return u >= umin && u < umax && v >= vmin && v < vmax && sprite->TestMaskPixel(mask, false, u, v, 1, 1);
  }
};

// Squared normalised distance of a point from the centre of an ellipse.
float EllipseMeasure(float px, float py, float cx, float cy, float rx, float ry) {
  // A value up to 1 is inside or on the ellipse. With radii 4 and 2, a point 2 across and 1 down
  // from the centre measures 0.25 + 0.25 = 0.5.
  auto term = [](float d, float radius) {
    // A rectangle without width or height gives a zero radius. Only points exactly on the centre
    // line then count, and the division 0 / 0 is avoided.
    if (radius > 0) return (d / radius) * (d / radius);
    return d == 0 ? 0.0f : INFINITY;
  };
  return term(px - cx, rx) + term(py - cy, ry);
}

}  // namespace

bool Tilemap_TestInstanceAgainstTile(const CSprite* sprite, float imageIndex, const float box[4],
                                     const TileQuad& cell, const uint8_t* tileMask, float x, float y, float xscale,
                                     float yscale, float angle, const CSprite* tileSprite) {
  const ProfileScope section(kProfileEngine, kProfPreciseCollision);
  const float l = std::max(box[0], cell.left), t = std::max(box[1], cell.top);
  const float r = std::min(box[2], cell.right), b = std::min(box[3], cell.bottom);
  // The part of the frame the instance's mask covers.
  float bl = sprite->bboxLeft, bt = sprite->bboxTop, br = sprite->bboxRight + 1, bb = sprite->bboxBottom + 1;
  // A nine-slice sprite takes its whole frame here rather than its bounding box.
  if (sprite->NineSliceActive()) bl = 0, bt = 0, br = float(sprite->width), bb = float(sprite->height);
  // Clips the covered part to the frame, so that the mask lookups below stay within its pixels.
  if (sprite->collisionKind == SPRITE_COLLISION_PRECISE) {
    bl = std::max(bl, 0.0f), bt = std::max(bt, 0.0f);
    br = std::min(br, float(sprite->width)), bb = std::min(bb, float(sprite->height));
  }
  const uint8_t* mask = nullptr;
  if (sprite->frameCount > 0) {
    // The index wraps in both directions. With 4 frames, -1.5 floors to -2, the remainder is -2,
    // and adding 4 selects frame 2.
    int32_t frame = Real_ToInt32(std::floor(imageIndex)) % sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;
    mask = sprite->GetMaskData(frame);
  }
  const bool rotated = std::fabs(angle) > float(g_MathEpsilon);
  // The angle is negated because the lambda undoes the instance's rotation. At 90 degrees s = -1
  // and c = 0, so a room point 5 above the instance maps, at scale 1, to 5 right of the sprite's
  // origin.
  const float radians = -angle * float(M_PI) / 180.0f, s = std::sin(radians), c = std::cos(radians);
  const QuadMap map(cell);
  return AnyPixelCentre(l, t, r, b, [&](float px, float py) {
    float mx, my;
    if (rotated) {
      // Placement is undone in reverse: position first, then rotation, then scale, and last the
      // origin is added.
      mx = (c * (px - x) + s * (py - y)) / xscale + float(sprite->originX);
      my = (c * (py - y) - s * (px - x)) / yscale + float(sprite->originY);
    } else {
      mx = (px - x) / xscale + float(sprite->originX);
      my = (py - y) / yscale + float(sprite->originY);
    }
    // Both far edges are exclusive, which works because the box edges had 1 added above. This test
    // precedes the mask lookup so that no pixel outside the covered part is read.
    if (mx < bl || mx >= br || my < bt || my >= bb) return false;
    if (!sprite->TestMaskPixel(mask, false, mx, my, xscale, yscale)) return false;
    return map.Solid(tileSprite, tileMask, px, py);
  });
}

namespace {

// The unit-step walk along a segment (x1 <= x2) shared by the two line tests:
// `hit` decides each sample. The rectangle test also needs the sample inside
// the cell; the mask test clips to it and leaves the range checks to `hit`.
bool RectWalk(const TileQuad& cell, float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  // A segment of no length has no direction to walk, so it is tested as a point, with the right
  // and bottom edges excluded.
  if (dx == 0 && dy == 0) return cell.left <= x1 && x1 < cell.right && cell.top <= y1 && y1 < cell.bottom;
  // The longer axis is picked by whole-pixel length: spans of 3.9 and 3.2 both count as 3, and a
  // tie walks along x.
  if (std::fabs(std::trunc(dx)) >= std::fabs(std::trunc(dy))) {
    const float xs = std::trunc(std::max(cell.left, x1)), xe = std::trunc(std::min(cell.right, x2));
    if (xs > xe || cell.left > xs) return false;
    // Truncation can put the first sample just before x1, so y is extrapolated. From (2.5, 0) to
    // (10.5, 4) over a cell starting at 0, xs is 2 and y starts at -0.25. A vertical segment
    // shorter than one pixel also comes this way, hence the guards against dx being 0.
    float y = dx != 0 ? dy * (xs - x1) / dx + y1 : y1;
    const float step = x1 != x2 ? (y1 - y2) / (x1 - x2) : 0;
    for (float x = xs; x <= xe; x += 1, y += step) {
      if (x <= cell.right && cell.top <= y && y <= cell.bottom) return true;
    }
    return false;
  }
  float xa = x1, ya = y1, xb = x2, yb = y2;
  // The walk below goes downwards, so the ends are ordered by y. x may then run leftwards, with a
  // negative step.
  if (yb < ya) std::swap(xa, xb), std::swap(ya, yb);
  const float ys = std::trunc(std::max(cell.top, ya)), ye = std::trunc(std::min(cell.bottom, yb));
  if (ys > ye || cell.top > ys || ys > cell.bottom) return false;
  // The division cannot be by zero: this branch needs a whole-pixel height greater than the
  // width's, so yb - ya is at least 1.
  float x = (ys - ya) / (yb - ya) * (xb - xa) + xa;
  const float step = (xb - xa) / (yb - ya);
  for (float y = ys; y <= ye; y += 1, x += step) {
    if (cell.left <= x && x <= cell.right) return true;
  }
  return false;
}

}  // namespace

bool Tilemap_TestLineAgainstCell(const TileQuad& cell, float x1, float y1, float x2, float y2) {
  return RectWalk(cell, x1, y1, x2, y2);
}

bool Tilemap_TestLineAgainstTileMask(const CSprite* tileSprite, const uint8_t* tileMask, const TileQuad& cell,
                                     float x1, float y1, float x2, float y2) {
  const QuadMap map(cell);
  const float ulast = std::trunc(map.umax), vlast = std::trunc(map.vmax);
  // A sample inside the corners' range (both ends included) on a set pixel; a
  // sample on the far border tests the last column or row.
  const auto solid = [&](float px, float py) {
    float u, v;
    map.At(px, py, &u, &v);
    if (v < map.vmin || v > map.vmax || u < map.umin || u > map.umax) return false;
    float tu = std::trunc(u), tv = std::trunc(v);
    // A sample exactly on the far border, such as u = 16 of a tile ending at 16, is moved to the
    // last column, 15, instead of reading the next tile.
    if (tu == ulast) tu = map.umax - 1;
    if (tv == vlast) tv = map.vmax - 1;
    return tileSprite->TestMaskPixel(tileMask, false, tu, tv, 1, 1);
  };
  const float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return solid(x2, y2);
  if (std::fabs(std::trunc(dx)) < std::fabs(std::trunc(dy))) {
    float xa = x1, ya = y1, xb = x2, yb = y2;
    if (yb < ya) std::swap(xa, xb), std::swap(ya, yb);
    const float slope = (xb - xa) / (yb - ya);
    const float end = std::min(cell.bottom, yb);
    // Starts at the cell's top when the segment begins above it, with x advanced to match. From
    // (1, -3) at slope 0.5 and a top of 0, x starts at 1 + 3 * 0.5 = 2.5.
    float y = std::max(cell.top, ya);
    for (float x = xa + (y - ya) * slope; y <= end; y += 1, x += slope) {
      if (solid(x, y)) return true;
    }
    return false;
  }
  // A truncated start may lie left of a cell that begins at a fraction; the range check in solid
  // turns that sample down.
  const float xs = std::trunc(std::max(cell.left, x1)), xe = std::trunc(std::min(cell.right, x2));
  float y = dx != 0 ? dy * (xs - x1) / dx + y1 : y1;
  const float step = x1 != x2 ? (y1 - y2) / (x1 - x2) : 0;
  for (float x = xs; x <= xe; x += 1, y += step) {
    if (solid(x, y)) return true;
  }
  return false;
}

bool Tilemap_PointPlace(int32_t elementId, CollisionList* list, float x, float y) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_PointPlace() - could not find tileset for this map", &g)) return false;
  const float cx = (x - g.ox) / g.tw, cy = (y - g.oy) / g.th;
  // The range is checked on the floats, because converting an out-of-range float to int32_t is
  // undefined.
  if (cx < 0 || cy < 0 || cx >= float(g.map->width) || cy >= float(g.map->height)) return false;
  // A point that is no number passes the test above: it is in no cell.
  if (cx != cx || cy != cy) return false;
  const int32_t column = int32_t(cx), row = int32_t(cy);
  const uint32_t tile = g.Tile(column, row);
  if (tile == 0) return false;
  // The fractions within the cell select the mask pixel: x = 40 with tiles 16 wide is 2.5 cells,
  // so column 2 at u = 0.5. There is no precise argument here; the image alone decides.
  if (g.imagePrecise && !g.MaskAt(tile, g.Bits(column, row), cx - float(column), cy - float(row))) return false;
  return Hit(list, elementId);
}

bool Tilemap_CollisionRect(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &g)) return false;
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const bool pixels = precise && g.imagePrecise;
  const bool hit = AnyTile(g, CellsUnder(g, minX, minY, maxX, maxY), [&](int32_t c, int32_t r, uint32_t) {
    // Without pixel tests, any non-empty tile in the range is a hit, even one that the rectangle's
    // right or bottom edge only touches.
    if (!pixels) return true;
    const float l = g.CellLeft(c), t = g.CellTop(r);
    if (!(l <= maxX && l + g.tw > minX && t <= maxY && t + g.th > minY)) return false;
    const ProfileScope section(kProfileEngine, kProfPreciseCollision);
    const TileQuad quad = QuadOf(g, c, r);
    const QuadMap map(quad);
    return AnyPixelCentre(std::max(l, minX), std::max(t, minY), std::min(l + g.tw, maxX), std::min(t + g.th, maxY),
                          [&](float px, float py) { return map.Solid(g.image, g.mask, px, py); });
  });
  // Hit runs once after the search, so a query adds at most one reference however many tiles are
  // covered.
  return hit && Hit(list, elementId);
}

bool Tilemap_CollisionEllipse(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                              float y2) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &g)) return false;
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, rx = (maxX - minX) / 2, ry = (maxY - minY) / 2;
  const bool pixels = precise && g.imagePrecise;
  const bool hit = AnyTile(g, CellsUnder(g, minX, minY, maxX, maxY), [&](int32_t c, int32_t r, uint32_t) {
    const float l = std::max(g.CellLeft(c), minX), t = std::max(g.CellTop(r), minY);
    const float right = std::min(g.CellLeft(c) + g.tw, maxX), bottom = std::min(g.CellTop(r) + g.th, maxY);
    if (l > right || t > bottom) return false;
    const ProfileScope section(kProfileEngine, kProfPreciseCollision);
    if (pixels) {
      const TileQuad quad = QuadOf(g, c, r);
      const QuadMap map(quad);
      return AnyPixelCentre(l, t, right, bottom, [&](float px, float py) {
        return EllipseMeasure(px, py, cx, cy, rx, ry) <= 1 && map.Solid(g.image, g.mask, px, py);
      });
    }
    // Whole pixel positions of the overlap, ends included.
    for (float px = std::floor(l); px <= std::ceil(right); px += 1) {
      // Samples can fall slightly outside the overlap: from 3.2 to 5.5 the positions are 3, 4, 5
      // and 6.
      for (float py = std::floor(t); py <= std::ceil(bottom); py += 1) {
        if (EllipseMeasure(px, py, cx, cy, rx, ry) <= 1) return true;
      }
    }
    return false;
  });
  return hit && Hit(list, elementId);
}

bool Tilemap_CollisionLine(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_CollisionLine() - could not find tileset for this map", &g)) return false;
  // The line tests require x1 <= x2. Both coordinates are swapped together so that the segment
  // stays the same.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const bool pixels = precise && g.imagePrecise;
  // The range covers the segment's bounding rectangle, so it includes cells that a diagonal never
  // crosses. The tests below have to reject those.
  const bool hit = AnyTile(g, CellsUnder(g, x1, minY, x2, maxY), [&](int32_t c, int32_t r, uint32_t) {
    const TileQuad quad = QuadOf(g, c, r);
    if (!pixels) return Tilemap_TestLineAgainstCell(quad, x1, y1, x2, y2);
    if (quad.left > x2 || quad.right < x1 || quad.top > maxY || quad.bottom < minY) return false;
    // The part of the segment over the cell's column.
    const float ax = std::max(quad.left, x1), bx = std::min(quad.right, x2);
    const auto yAt = [&](float x) { return x2 == x1 ? y1 : y1 + (y2 - y1) * (x - x1) / (x2 - x1); };
    // A vertical segment keeps both its y values, since clipping by column cannot shorten it and
    // yAt would return y1 for either end.
    const float ay = x2 == x1 ? y1 : yAt(ax), by = x2 == x1 ? y2 : yAt(bx);
    if ((ay < quad.top && by < quad.top) || (ay >= quad.bottom && by >= quad.bottom)) return false;
    return Tilemap_TestLineAgainstTileMask(g.image, g.mask, quad, ax, ay, bx, by);
  });
  return hit && Hit(list, elementId);
}

bool Tilemap_InstancePlace(CInstance* self, int32_t elementId, CollisionList* list, bool precise, float x, float y) {
  if (self == nullptr) return false;
  // The box must be current before it is saved, because Restore puts it back and marks it as up to
  // date.
  if ((self->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
  float savedBox[4];
  std::copy(self->i_bbox, self->i_bbox + 4, savedBox);
  const float savedX = self->i_x, savedY = self->i_y;
  self->SetPosition(x, y);
  self->ComputeBoundingBox(false);
  // Restore's destructor runs on each return below, including the early ones. It clears the dirty
  // flag last, after the position and box are back. savedBox is declared earlier and so is still
  // alive at that point.
  struct Restore {
    CInstance* self;
    const float* box;
    float x, y;
    ~Restore() {
      self->SetPosition(x, y);
      std::copy(box, box + 4, self->i_bbox);
      self->i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    }
  } restore{self, savedBox, savedX, savedY};

  const CSprite* own = Sprite_Get(self->i_maskindex >= 0 ? self->i_maskindex : self->i_spriteindex);
  if (own == nullptr || own->frameCount <= 0) return false;
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_InstancePlace() - could not find tileset for this map", &g)) return false;
  const float left = self->i_bbox[0], top = self->i_bbox[1], right = self->i_bbox[2], bottom = self->i_bbox[3];
  // One precise side is enough to need the pixel test, which then consults both masks.
  const bool pixels = precise && (g.imagePrecise || own->collisionKind == SPRITE_COLLISION_PRECISE);
  const bool hit = AnyTile(g, CellsUnder(g, left, top, right, bottom), [&](int32_t c, int32_t r, uint32_t) {
    const TileQuad quad = QuadOf(g, c, r);
    if (pixels) {
      return Tilemap_TestInstanceAgainstTile(own, self->i_imageindex, self->i_bbox, quad, g.mask, self->i_x, self->i_y,
                                             self->i_imagescalex, self->i_imagescaley, self->i_imageangle, g.image);
    }
    const float maxLeft = std::max(left, quad.left), minRight = std::min(right, quad.right);
    const float maxTop = std::max(top, quad.top), minBottom = std::min(bottom, quad.bottom);
    // The overlap has to contain a pixel centre on each axis. From 10.2 to 10.6 gives 10 < 11, a
    // hit on centre 10.5; from 10.2 to 10.4 gives 10 < 10, a miss. Boxes that only touch at 16
    // also miss.
    return std::floor(maxLeft + 0.49999f) < std::floor(minRight + 0.5f) &&
           std::floor(maxTop + 0.49999f) < std::floor(minBottom + 0.5f);
  });
  return hit && Hit(list, elementId);
}
