// Particle shapes prepared for use: a polygon's convex hull taken once, then
// point tests and bounds in the shape's own frame or placed by a transform.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include "runtime/physics/particles/particle_defs.h"

class ParticleRegion {
 public:
  // A polygon with fewer than three distinct hull points holds nothing.
  ParticleRegion(const ParticleShape& shape, const b2Transform& placement);

  bool Empty() const { return m_empty; }
  // Bounds in world coordinates.
  const b2AABB& Bounds() const { return m_bounds; }
  // The point (world coordinates) lies inside or on the edge.
  bool Contains(b2Vec2 point) const;
  // Bounds in the shape's own frame (the fill lattice is laid there).
  const b2AABB& LocalBounds() const { return m_local; }
  bool ContainsLocal(b2Vec2 point) const;
  const b2Transform& Placement() const { return m_placement; }

 private:
  ParticleShape::Kind m_kind;
  float m_radius = 0, m_halfWidth = 0, m_halfHeight = 0;
  int32_t m_count = 0;
  b2Vec2 m_hull[kParticlePolygonMaxPoints];  // counter-clockwise
  b2Transform m_placement;
  b2AABB m_local{}, m_bounds{};
  bool m_empty = false;
};

// Convex hull of the points, counter-clockwise, collinear and repeated points
// dropped. Returns the hull's point count (0 to count).
int32_t Particle_ConvexHull(const b2Vec2* points, int32_t count, b2Vec2* hull);
