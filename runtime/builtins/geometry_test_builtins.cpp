/*
 * Tests whether a point lies in a rectangle, triangle or circle, and how a rectangle lies against
 * another rectangle, a triangle or a circle. Point tests give 1 or 0; rectangle tests give 1 when
 * the first rectangle is wholly inside the second shape, 2 when they merely overlap and 0 when
 * they are apart. Each handler reads its arguments, computes and stores a real, with no state kept
 * between calls. The rectangle tests try containment or a quick rejection first and turn to
 * costlier checks only if that leaves the case open.
 */
#include "runtime/builtins/geometry_test_builtins.h"

#include <algorithm>
#include <cmath>

#include "runtime/builtins/world_builtin_support.h"

namespace {

// Barycentric test: inside when u >= 0, v >= 0 and u + v < 1 (so the edge from
// p2 to p3 is outside); a degenerate triangle gives non-finite weights and fails.
bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
  const double ax = x3 - x1, ay = y3 - y1, bx = x2 - x1, by = y2 - y1, cx = px - x1, cy = py - y1;
  const double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, ac = ax * cx + ay * cy;
  const double bb = bx * bx + by * by, bc = bx * cx + by * cy;
  const double k = 1.0 / (aa * bb - ab * ab);
  // u is the weight along the edge from p1 to p3, v along the edge from p1 to p2. For the triangle
  // (0, 0), (4, 0), (0, 4), the point (1, 1) gives 0.25 and 0.25 and is inside; (2, 2) gives 0.5
  // and 0.5, whose sum of 1 puts it outside.
  const double u = k * (bb * ac - ab * bc), v = k * (aa * bc - ab * ac);
  return u >= 0 && v >= 0 && u + v < 1;
}

struct Box {
  float l, t, r, b;
  // All four edges count as inside. It needs l <= r and t <= b, which Normalised provides.
  bool Contains(float x, float y) const { return x >= l && x <= r && y >= t && y <= b; }
};

Box Normalised(float x1, float y1, float x2, float y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int RectangleInRectangle(const Box& s, const Box& d) {
  // Only corners of s are counted, so the order of the two boxes matters: a small s in a large d
  // gives 1, the reverse gives 2.
  const int inside = int(d.Contains(s.l, s.t)) + int(d.Contains(s.r, s.t)) + int(d.Contains(s.r, s.b)) +
                     int(d.Contains(s.l, s.b));
  if (inside == 4) return 1;
  if (inside > 0) return 2;
  // No corner of s is in d here, but d may still lie inside s or reach into it.
  if (s.Contains(d.l, d.t) || s.Contains(d.r, d.t) || s.Contains(d.r, d.b) || s.Contains(d.l, d.b)) return 2;
  // Crossings of one's vertical edges with the other's horizontal edges.
  auto crossing = [](const Box& v, const Box& h) {
    for (float x : {v.l, v.r}) {
      for (float y : {h.t, h.b}) {
        if (v.Contains(x, y) && h.Contains(x, y)) return true;
      }
    }
    return false;
  };
  return crossing(d, s) || crossing(s, d) ? 2 : 0;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float px = QkGetFloat(args, 0), py = QkGetFloat(args, 1);
  const float x1 = QkGetFloat(args, 2), y1 = QkGetFloat(args, 3), x2 = QkGetFloat(args, 4), y2 = QkGetFloat(args, 5);
  // The corners are used as given, so a point can be found inside only if x1 <= x2 and y1 <= y2.
  // Points on the edges count.
  RValue_SetReal(&result, px >= x1 && px <= x2 && py >= y1 && py <= y2 ? 1 : 0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double v[8];
  for (int i = 0; i < 8; ++i) v[i] = QkGetReal(args, i);
  RValue_SetReal(&result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float dx = QkGetFloat(args, 0) - QkGetFloat(args, 2), dy = QkGetFloat(args, 1) - QkGetFloat(args, 3);
  RValue_SetReal(&result, QkGetFloat(args, 4) >= std::sqrt(dx * dx + dy * dy) ? 1 : 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = QkGetFloat(args, i);
  RValue_SetReal(&result, RectangleInRectangle(Normalised(v[0], v[1], v[2], v[3]), Normalised(v[4], v[5], v[6], v[7])));
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double v[10];
  for (int i = 0; i < 10; ++i) v[i] = QkGetReal(args, i);
  const double corners[4][2] = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
  int inside = 0;
  for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], v[4], v[5], v[6], v[7], v[8], v[9]) ? 1 : 0;
  // A triangle is convex, so four corners inside mean the whole rectangle is. A corner on the edge
  // from p2 to p3 does not count, which turns a 1 into a 2.
  if (inside == 4) {
    RValue_SetReal(&result, 1);
    return;
  }
  if (inside > 0) {
    RValue_SetReal(&result, 2);
    return;
  }
  // Separating axes in single precision: the two box axes and the edge normals.
  const float tri[3][2] = {{float(v[4]), float(v[5])}, {float(v[6]), float(v[7])}, {float(v[8]), float(v[9])}};
  // Each edge (ex, ey) gives the normal (-ey, ex). The axes are not scaled to length 1, which does
  // no harm because both shapes are projected on the same axis and only their order is compared.
  const float axes[5][2] = {{0, 1},
                            {1, 0},
                            {-(tri[1][1] - tri[0][1]), tri[1][0] - tri[0][0]},
                            {-(tri[2][1] - tri[1][1]), tri[2][0] - tri[1][0]},
                            {-(tri[0][1] - tri[2][1]), tri[0][0] - tri[2][0]}};
  for (const auto& axis : axes) {
    float triMin = INFINITY, triMax = -INFINITY, boxMin = INFINITY, boxMax = -INFINITY;
    for (const auto& p : tri) {
      const float d = p[0] * axis[0] + p[1] * axis[1];
      triMin = std::min(triMin, d);
      triMax = std::max(triMax, d);
    }
    for (const auto& c : corners) {
      const float d = float(c[0]) * axis[0] + float(c[1]) * axis[1];
      boxMin = std::min(boxMin, d);
      boxMax = std::max(boxMax, d);
    }
    // One axis on which the two ranges do not overlap proves the shapes apart. Ranges that merely
    // touch count as apart too.
    if (triMax <= boxMin || triMin >= boxMax) {
      RValue_SetReal(&result, 0);
      return;
    }
  }
  // No axis separates them, so they overlap although no rectangle corner is inside, as when the
  // triangle lies within the rectangle.
  RValue_SetReal(&result, 2);
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const float sx1 = QkGetFloat(args, 0), sy1 = QkGetFloat(args, 1), sx2 = QkGetFloat(args, 2), sy2 = QkGetFloat(args, 3);
  const float cx = QkGetFloat(args, 4), cy = QkGetFloat(args, 5), r = QkGetFloat(args, 6);
  // Clamping the centre to the rectangle gives its nearest point to the circle, provided sx1 <=
  // sx2 and sy1 <= sy2. For a rectangle from (0, 0) to (10, 10), centre (13, 14) and radius 5,
  // that is (10, 10), at squared distance 25. This equals r * r, so touching is not rejected below
  // and the result is 2.
  const float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
  const float dx = nx - cx, dy = ny - cy;
  if (r * r < dx * dx + dy * dy) {
    RValue_SetReal(&result, 0);
    return;
  }
  const float corners[4][2] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
  bool all = true;
  for (const auto& c : corners) {
    const float ex = c[0] - cx, ey = c[1] - cy;
    // Squared distances are compared, which needs no root. A circle is convex, so four corners
    // within it mean the whole rectangle is.
    all = all && ex * ex + ey * ey <= r * r;
  }
  RValue_SetReal(&result, all ? 1 : 2);
}

}  // namespace

// The number given to Builtin_AtLeast equals the count of arguments the handler reads and the
// row's own count; keep all three in step when a handler changes.
const BuiltinRow kGeometryBuiltins[] = {
    {"point_in_rectangle", Builtin_AtLeast<F_PointInRectangle, 6>, 6},
    {"point_in_triangle", Builtin_AtLeast<F_PointInTriangle, 8>, 8},
    {"point_in_circle", Builtin_AtLeast<F_PointInCircle, 5>, 5},
    {"rectangle_in_rectangle", Builtin_AtLeast<F_RectangleInRectangle, 8>, 8},
    {"rectangle_in_triangle", Builtin_AtLeast<F_RectangleInTriangle, 10>, 10},
    {"rectangle_in_circle", Builtin_AtLeast<F_RectangleInCircle, 7>, 7},
};
const size_t kGeometryBuiltinCount = sizeof(kGeometryBuiltins) / sizeof(kGeometryBuiltins[0]);
