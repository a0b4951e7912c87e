// The convex hull of a sprite frame: the outermost opaque pixel of each row,
// sorted by angle about the lowest row's rightmost pixel and walked keeping
// left turns only; optionally reduced to a number of points by merging the
// shortest edges.
#include "runtime/sprite/builtins/sprite_hull_builtins.h"

#include <algorithm>
#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"

namespace {

// Coordinates are relative to the sprite's origin. The angle about the pivot serves the sort
// alone; merged points carry 0 there.
struct HullPoint {
  float x, y, angle;
};

// Lengths are only compared with each other, so the square root can be left out.
float SquaredLength(const HullPoint& a, const HullPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// Each pass merges the two ends of the shortest edge into one midpoint, so the hull loses one
// point a pass. All edges are measured again every time, since a merge changes both neighbouring
// edges.
void Reduce(std::vector<HullPoint>* hull, size_t maxPoints) {
  std::vector<HullPoint>& h = *hull;
  while (h.size() > maxPoints && h.size() > 1) {
    const size_t n = h.size();
    size_t shortest = 0;
    float best = SquaredLength(h[0], h[1 % n]);
    for (size_t i = 1; i < n; ++i) {
      const float d = SquaredLength(h[i], h[(i + 1) % n]);
      // The strict comparison keeps the first of several equally short edges.
      if (d < best) best = d, shortest = i;
    }
    const size_t next = (shortest + 1) % n;
    const HullPoint mid{(h[shortest].x + h[next].x) / 2, (h[shortest].y + h[next].y) / 2, 0};
    if (next == 0) {
      // The closing edge: the midpoint takes the last point's place.
      h[n - 1] = mid;
      h.erase(h.begin());
    } else {
      // The midpoint replaces the start of the edge and the end is erased, which keeps the order
      // around the hull.
      h[shortest] = mid;
      h.erase(h.begin() + std::ptrdiff_t(next));
    }
  }
}

}  // namespace

std::vector<float> SpriteHull_Compute(const CBitmap32& b, int32_t xOrigin, int32_t yOrigin, int32_t maxPoints) {
  std::vector<HullPoint> points;
  for (int32_t y = b.GetHeight() - 1; y >= 0 && b.HasPixels(); --y) {
    const uint32_t* row = b.Pixels() + size_t(y) * size_t(b.GetWidth());
    int32_t left = -1, right = -1;
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      // Alpha is the top byte, and even an alpha of 1 counts as opaque.
      if ((row[x] & 0xFF000000u) == 0) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) continue;
    // The right end goes in before the left and rows run from the bottom up, so points[0] is the
    // rightmost pixel of the lowest opaque row. A row with one opaque pixel adds one point.
    if (right != left) points.push_back({float(right - xOrigin), float(y - yOrigin), 0});
    points.push_back({float(left - xOrigin), float(y - yOrigin), 0});
  }
  std::vector<float> out;
  if (points.empty()) return out;
  const HullPoint pivot = points[0];
  // The sort is descending and atan2 never exceeds pi, so 8 keeps the pivot first. The other rows
  // lie above it and get angles between -pi and 0; the pivot row's left end gets -2 pi and comes
  // last.
  points[0].angle = 8.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    HullPoint& p = points[i];
    p.angle = p.y == pivot.y ? -6.2831855f
                             : float(std::atan2(double(p.y) - double(pivot.y), double(p.x) - double(pivot.x)));
  }
  // Equal angles keep the scan order: nearest first.
  std::stable_sort(points.begin(), points.end(),
                   [](const HullPoint& a, const HullPoint& b) { return a.angle > b.angle; });
  std::vector<HullPoint> hull;
  for (const HullPoint& q : points) {
    while (hull.size() >= 2) {
      const HullPoint& a = hull[hull.size() - 2];
      const HullPoint& c = hull.back();
      // With y pointing down, a negative value is a left turn on screen. For a (0,0), c (1,-1) and
      // q (2,-2) it is 1 * -1 - 1 * -1 = 0, so the middle point of a straight line is dropped.
      const float cross = (c.x - a.x) * (q.y - c.y) - (q.x - c.x) * (c.y - a.y);
      if (!(cross >= 0)) break;
      hull.pop_back();
    }
    hull.push_back(q);
  }
  // Zero or a negative maximum, such as the -1 passed when a script gives none, leaves the hull
  // whole.
  if (maxPoints >= 1) Reduce(&hull, size_t(maxPoints));
  for (const HullPoint& p : hull) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
  return out;
}

namespace {

void F_SpriteGetConvexHull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The row below registers -1 as its count, so the number of arguments is checked here.
  if (argc < 1 || argc > 3) {
    Code_Error("sprite_get_convex_hull takes 1,2 or 3 parameters, called with %d\n", argc);
    return;
  }
  const int32_t index = SpriteArg(args, 0, true);
  const bool hasMax = argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED;
  const bool hasFrame = argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED;
  const int32_t maxPoints = hasMax ? QkGetInt32(args, 1) : -1;
  const int32_t frame = hasFrame ? QkGetInt32(args, 2) : 0;
  std::vector<float> hull;
  CSprite* s = Sprite_Get(index);
  if (s != nullptr && frame >= 0 && frame < s->frameCount) {
    // Frames on pages are read back once and kept.
    if (s->frameBitmaps.empty() && s->kind == SPRITE_KIND_BITMAP) s->GenerateAllFrameBitmaps();
    // Tested again because the bitmaps may still be missing, or fewer than frameCount, at this
    // point.
    if (size_t(frame) < s->frameBitmaps.size()) {
      hull = SpriteHull_Compute(s->frameBitmaps[size_t(frame)], s->originX, s->originY, maxPoints);
    }
  }
  // A missing sprite, a frame out of range or a fully transparent frame all end in an array of
  // length 0.
  ArrayRef* array = Array_NewValue(&result, int32_t(hull.size()));
  for (size_t i = 0; i < hull.size(); ++i) RValue_SetReal(&array->items[i], hull[i]);
}

const BuiltinRow kRows[] = {
    {"sprite_get_convex_hull", F_SpriteGetConvexHull, -1},
};

}  // namespace

BuiltinGroup Sprite_HullBuiltins() { return BuiltinGroup_Of(kRows); }
