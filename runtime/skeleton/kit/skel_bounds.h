// The bounding-box attachments of a posed skeleton as world polygons, with
// their box, for hit tests: a point inside a polygon (even-odd rule) and a
// segment crossing a polygon's edge.
#pragma once

#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_skeleton.h"

namespace skel {

struct BoundsPolygon {
  std::string name;  // the bounding-box attachment's name
  std::vector<float> vertices;  // x, y pairs
  int Count() const { return static_cast<int>(vertices.size() / 2); }
};

class SkeletonBounds {
 public:
  // Polygons of every slot showing a bounding box, in slot order; with
  // updateBox the box too (left as it was when there are no polygons).
  void Update(const Skeleton& skeleton, bool updateBox);
  void RecomputeBox();

  // Index of the first polygon holding the point, -1 when none.
  int ContainsPoint(float x, float y) const;
  bool PolygonContainsPoint(const BoundsPolygon& polygon, float x, float y) const;
  // Index of the first polygon an edge of which the segment crosses, -1 when none.
  int IntersectsSegment(float x1, float y1, float x2, float y2) const;
  bool PolygonIntersectsSegment(const BoundsPolygon& polygon, float x1, float y1, float x2, float y2) const;

  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<BoundsPolygon> polygons;
};

}  // namespace skel
