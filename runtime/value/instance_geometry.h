// Exact tests on an instance's rotated collision rectangle, by separating axes
// (intervals that merely touch still overlap). The instance operations that use
// them are CInstance members (instance.h, instance_geometry.cpp).
#pragma once

#include "runtime/value/instance.h"

bool OrientedBox_Overlap(const OrientedBox& a, const OrientedBox& b);
bool OrientedBox_ContainsPoint(const OrientedBox& box, float x, float y);
// The ellipse with centre (cx, cy) and radii rx, ry.
bool OrientedBox_OverlapsEllipse(const OrientedBox& box, float cx, float cy, float rx, float ry);
bool OrientedBox_OverlapsLine(const OrientedBox& box, float x1, float y1, float x2, float y2);
// The four corners of an axis-aligned rectangle.
OrientedBox OrientedBox_FromRect(float left, float top, float right, float bottom);

// While one lives, a box that is none (from a position, scale or angle that is
// no number or an infinity) stays out of the trees without the error the running
// game raises for it. A load puts back such an instance as the game saved it;
// only that error is held back, not one raised by code a pose's keys run.
class InstanceBoxQuietScope {
 public:
  InstanceBoxQuietScope();
  ~InstanceBoxQuietScope();
  InstanceBoxQuietScope(const InstanceBoxQuietScope&) = delete;
  InstanceBoxQuietScope& operator=(const InstanceBoxQuietScope&) = delete;

 private:
  bool m_was;
};
