#include "runtime/run/tilemap_collision.h"

#include <algorithm>
#include <cmath>

#include "runtime/run/collision_queries.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/world/background.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/run/tilemap_access.h"

namespace {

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
    if ((bits & TILE_CELL_MIRROR) != 0) std::swap(xa, xb);
    if ((bits & TILE_CELL_FLIP) != 0) std::swap(ya, yb);
    float fx, fy;
    if ((bits & TILE_CELL_ROTATE) != 0) {
      fx = xa + v * (xb - xa);
      fy = yb - u * (yb - ya);
    } else {
      fx = xa + u * (xb - xa);
      fy = ya + v * (yb - ya);
    }
    const int32_t sx = std::clamp(int32_t(std::lrint(fx)), src.left, src.right - 1);
    const int32_t sy = std::clamp(int32_t(std::lrint(fy)), src.top, src.bottom - 1);
    return image->TestMaskPixel(mask, false, float(sx), float(sy));
  }
  // The same for a room point inside the cell.
  bool MaskAtPoint(int32_t column, int32_t row, float x, float y) const {
    return MaskAt(Tile(column, row), Bits(column, row), (x - CellLeft(column)) / tw, (y - CellTop(row)) / th);
  }
};

// Finds and checks the tilemap; false when nothing can collide. A missing tile
// set is an error with the caller's message.
bool Prepare(int32_t elementId, const char* noTileset, TileGrid* g) {
  CLayerTilemapElement* map = Tilemap_Find(Layer_GetTargetRoom(), elementId);
  if (map == nullptr || map->layer == nullptr || !Tilemap_EnsureCells(map)) return false;
  const TilesetAnimation* set = Background_Get(map->tileset);
  if (set == nullptr) {
    Code_ErrorText(noTileset);
    return false;
  }
  const CSprite* image = Sprite_Get(map->collisionMask != -1 ? map->collisionMask : set->spriteIndex);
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

bool Hit(CollisionList* list, int32_t elementId) {
  if (list != nullptr) {
    RValue ref;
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
  CellRange r;
  r.c0 = int32_t(std::trunc(std::max(0.0f, (minX - g.ox) / g.tw)));
  r.r0 = int32_t(std::trunc(std::max(0.0f, (minY - g.oy) / g.th)));
  const float c1 = (maxX - g.ox) / g.tw, r1 = (maxY - g.oy) / g.th;
  r.c1 = c1 < 0 ? -1 : int32_t(std::min(float(g.map->width - 1), std::floor(c1)));
  r.r1 = r1 < 0 ? -1 : int32_t(std::min(float(g.map->height - 1), std::floor(r1)));
  return r;
}

// Visits the non-empty tiles of a range, column by column; stops at a true answer.
template <class F>
bool AnyTile(const TileGrid& g, const CellRange& r, F f) {
  for (int32_t c = r.c0; c <= r.c1; ++c) {
    for (int32_t row = r.r0; row <= r.r1; ++row) {
      const uint32_t tile = g.Tile(c, row);
      if (tile != 0 && f(c, row, tile)) return true;
    }
  }
  return false;
}

// Pixels of the overlap of a cell and a rectangle, by their centres; stops at a true answer.
template <class F>
bool AnyPixel(float l, float t, float r, float b, F f) {
  for (float py = std::floor(t); py < b; py += 1) {
    for (float px = std::floor(l); px < r; px += 1) {
      const float cx = px + 0.5f, cy = py + 0.5f;
      if (cx >= l && cx <= r && cy >= t && cy <= b && f(cx, cy)) return true;
    }
  }
  return false;
}

// Squared normalised distance of a point from the centre of an ellipse.
float EllipseMeasure(float px, float py, float cx, float cy, float rx, float ry) {
  auto term = [](float d, float radius) {
    if (radius > 0) return (d / radius) * (d / radius);
    return d == 0 ? 0.0f : INFINITY;
  };
  return term(px - cx, rx) + term(py - cy, ry);
}

// Liang-Barsky: whether the segment meets the closed rectangle.
bool SegmentMeetsRect(float x1, float y1, float x2, float y2, float l, float t, float r, float b) {
  float lo = 0, hi = 1;
  const float dx = x2 - x1, dy = y2 - y1;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {x1 - l, r - x1, y1 - t, b - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float u = q[i] / p[i];
    if (p[i] < 0) lo = std::max(lo, u);
    else hi = std::min(hi, u);
    if (lo > hi) return false;
  }
  return true;
}

}  // namespace

bool Tilemap_PointPlace(int32_t elementId, CollisionList* list, float x, float y) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_PointPlace() - could not find tileset for this map", &g)) return false;
  const float cx = (x - g.ox) / g.tw, cy = (y - g.oy) / g.th;
  if (cx < 0 || cy < 0 || cx >= float(g.map->width) || cy >= float(g.map->height)) return false;
  const int32_t column = int32_t(cx), row = int32_t(cy);
  const uint32_t tile = g.Tile(column, row);
  if (tile == 0) return false;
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
    if (!pixels) return true;
    const float l = g.CellLeft(c), t = g.CellTop(r);
    if (!(l <= maxX && l + g.tw > minX && t <= maxY && t + g.th > minY)) return false;
    return AnyPixel(std::max(l, minX), std::max(t, minY), std::min(l + g.tw, maxX), std::min(t + g.th, maxY),
                    [&](float px, float py) { return g.MaskAtPoint(c, r, px, py); });
  });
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
    if (pixels) {
      return AnyPixel(l, t, right, bottom, [&](float px, float py) {
        return EllipseMeasure(px, py, cx, cy, rx, ry) <= 1 && g.MaskAtPoint(c, r, px, py);
      });
    }
    // The whole pixel position of the overlap nearest the centre decides.
    const float lo = std::ceil(l), hi = std::floor(right), top = std::ceil(t), low = std::floor(bottom);
    if (lo > hi || top > low) return false;
    const float px = std::clamp(std::nearbyint(cx), lo, hi), py = std::clamp(std::nearbyint(cy), top, low);
    return EllipseMeasure(px, py, cx, cy, rx, ry) <= 1;
  });
  return hit && Hit(list, elementId);
}

bool Tilemap_CollisionLine(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2) {
  TileGrid g;
  if (!Prepare(elementId, "Tilemap_CollisionLine() - could not find tileset for this map", &g)) return false;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  const bool pixels = precise && g.imagePrecise;
  const bool hit = AnyTile(g, CellsUnder(g, x1, minY, x2, maxY), [&](int32_t c, int32_t r, uint32_t) {
    const float l = g.CellLeft(c), t = g.CellTop(r), right = l + g.tw, bottom = t + g.th;
    if (!pixels) return SegmentMeetsRect(x1, y1, x2, y2, l, t, right, bottom);
    if (l > x2 || right < x1 || t > maxY || bottom < minY) return false;
    // The part of the segment over the cell's column.
    const float ax = std::max(l, x1), bx = std::min(right, x2);
    const auto yAt = [&](float x) { return x2 == x1 ? y1 : y1 + (y2 - y1) * (x - x1) / (x2 - x1); };
    const float ay = x2 == x1 ? y1 : yAt(ax), by = x2 == x1 ? y2 : yAt(bx);
    if ((ay < t && by < t) || (ay >= bottom && by >= bottom)) return false;
    const int32_t steps = std::max(1, int32_t(std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay)))));
    for (int32_t k = 0; k <= steps; ++k) {
      const float px = ax + (bx - ax) * float(k) / float(steps), py = ay + (by - ay) * float(k) / float(steps);
      if (px >= l && px < right && py >= t && py < bottom && g.MaskAtPoint(c, r, px, py)) return true;
    }
    return false;
  });
  return hit && Hit(list, elementId);
}

bool Tilemap_InstancePlace(CInstance* self, int32_t elementId, CollisionList* list, bool precise, float x, float y) {
  if (self == nullptr) return false;
  if ((self->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
  float savedBox[4];
  std::copy(self->i_bbox, self->i_bbox + 4, savedBox);
  const float savedX = self->i_x, savedY = self->i_y;
  self->SetPosition(x, y);
  self->ComputeBoundingBox(false);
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
  const bool pixels = precise && (g.imagePrecise || own->collisionKind == SPRITE_COLLISION_PRECISE);
  const bool hit = AnyTile(g, CellsUnder(g, left, top, right, bottom), [&](int32_t c, int32_t r, uint32_t) {
    const float l = g.CellLeft(c), t = g.CellTop(r);
    const float maxLeft = std::max(left, l), minRight = std::min(right, l + g.tw);
    const float maxTop = std::max(top, t), minBottom = std::min(bottom, t + g.th);
    if (!pixels) {
      return std::floor(maxLeft + 0.49999f) < std::floor(minRight + 0.5f) &&
             std::floor(maxTop + 0.49999f) < std::floor(minBottom + 0.5f);
    }
    return AnyPixel(maxLeft, maxTop, minRight, minBottom, [&](float px, float py) {
      return g.MaskAtPoint(c, r, px, py) && self->CollisionPoint(px, py, true);
    });
  });
  return hit && Hit(list, elementId);
}
