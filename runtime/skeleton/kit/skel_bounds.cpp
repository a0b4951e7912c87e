/*
 * Collects the world polygons of the bounding boxes a skeleton currently shows and answers hit
 * tests against them. Update takes a snapshot, so it has to run again after the pose or the
 * attachments change; the queries read only the stored polygons. They test the polygons directly
 * and do not consult the min/max box, which may be stale if Update ran without updateBox.
 */
#include "runtime/skeleton/kit/skel_bounds.h"

#include <algorithm>

namespace skel {

void SkeletonBounds::Update(const Skeleton& skeleton, bool updateBox) {
  polygons.clear();
  for (const Slot& slot : skeleton.slots) {
    const Attachment* a = slot.attachment;
    if (a == nullptr || a->kind != AttachmentKind::kBoundingBox) continue;
    BoundsPolygon polygon;
    polygon.name = a->name;
    polygon.vertices.resize(static_cast<size_t>(a->worldVerticesLength));
    Attachment_ComputeWorldVertices(skeleton, slot, *a, polygon.vertices.data());
    polygons.push_back(std::move(polygon));
  }
  if (updateBox) RecomputeBox();
}

void SkeletonBounds::RecomputeBox() {
  // The first vertex seeds all four limits, so the previous box has no influence on the new one.
  bool first = true;
  for (const BoundsPolygon& p : polygons) {
    for (size_t i = 0; i + 1 < p.vertices.size(); i += 2) {
      const float x = p.vertices[i], y = p.vertices[i + 1];
      if (first) {
        minX = maxX = x;
        minY = maxY = y;
        first = false;
        continue;
      }
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
}

bool SkeletonBounds::PolygonContainsPoint(const BoundsPolygon& polygon, float x, float y) const {
  const std::vector<float>& v = polygon.vertices;
  const size_t n = v.size() / 2;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = v[i * 2], yi = v[i * 2 + 1], xj = v[j * 2], yj = v[j * 2 + 1];
    // The one-sided comparison skips horizontal edges, which keeps the divisor from being 0, and
    // counts a vertex shared by two edges consistently. Example: for the square 0..10 and point
    // (5, 5), the right edge flips inside (5 < 10) and the left does not (5 < 0), so the point is
    // inside.
    if ((yi < y) != (yj < y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
  }
  return inside;
}

int SkeletonBounds::ContainsPoint(float x, float y) const {
  for (size_t i = 0; i < polygons.size(); ++i) {
    if (PolygonContainsPoint(polygons[i], x, y)) return static_cast<int>(i);
  }
  return -1;
}

// Solves for where the segment and each edge meet: t is the fraction along the segment, u along
// the edge, and both must lie in 0..1. A segment from (-5, 5) to (5, 5) meets an edge from (0, 10)
// to (0, 0) at t = 0.5, u = 0.5. A segment wholly inside the polygon crosses no edge and gives
// false.
bool SkeletonBounds::PolygonIntersectsSegment(const BoundsPolygon& polygon, float x1, float y1, float x2,
                                              float y2) const {
  const std::vector<float>& v = polygon.vertices;
  const size_t n = v.size() / 2;
  const float dx = x2 - x1, dy = y2 - y1;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float ax = v[j * 2], ay = v[j * 2 + 1], bx = v[i * 2], by = v[i * 2 + 1];
    const float ex = bx - ax, ey = by - ay;
    const float denom = dx * ey - dy * ex;
    if (denom == 0) continue;  // parallel edges do not count as crossing
    const float t = ((ax - x1) * ey - (ay - y1) * ex) / denom;
    const float u = ((ax - x1) * dy - (ay - y1) * dx) / denom;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
  }
  return false;
}

int SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  for (size_t i = 0; i < polygons.size(); ++i) {
    if (PolygonIntersectsSegment(polygons[i], x1, y1, x2, y2)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace skel
