/*
 * Prepares a shape once for many point tests. The constructor takes sizes or a convex hull, boxes
 * them in the local frame, then boxes the placed corners for the world bounds. Contains carries a
 * world point back into the local frame, so the same tests serve any placement. The bounds mean
 * something only when the region is not empty.
 */
#include "runtime/physics/particles/particle_shape.h"

#include <algorithm>
#include <cmath>

namespace {

// Positive when b lies left of the line from o to a, zero when the three are in line.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

// Monotone chain: sort, then the lower and the upper chain.
int32_t Particle_ConvexHull(const b2Vec2* points, int32_t count, b2Vec2* hull) {
  if (count <= 0) return 0;
  b2Vec2 sorted[kParticlePolygonMaxPoints];
  const int32_t n = std::min(count, kParticlePolygonMaxPoints);
  std::copy(points, points + n, sorted);
  std::sort(sorted, sorted + n, [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  b2Vec2 chain[2 * kParticlePolygonMaxPoints];
  int32_t k = 0;
  // A point is dropped unless the chain turns left there: for (0,0), (1,0), (2,0) the cross
  // product is 0, so the middle one goes.
  for (int32_t i = 0; i < n; ++i) {
    while (k >= 2 && Cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0) --k;
    chain[k++] = sorted[i];
  }
  // The rightmost point already ends the lower chain, so this starts one before it; `lower` keeps
  // the pops from eating into that chain.
  for (int32_t i = n - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && Cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0) --k;
    chain[k++] = sorted[i];
  }
  const int32_t size = k > 1 ? k - 1 : k;  // the last point repeats the first
  std::copy(chain, chain + size, hull);
  return size;
}

ParticleRegion::ParticleRegion(const ParticleShape& shape, const b2Transform& placement)
    : m_kind(shape.kind), m_placement(placement) {
  switch (shape.kind) {
    case ParticleShape::Kind::None:
      m_empty = true;
      break;
    case ParticleShape::Kind::Circle:
      // A negative radius would put the lower bound above the upper one.
      m_radius = std::fabs(shape.radius);
      m_local.lowerBound.Set(-m_radius, -m_radius);
      m_local.upperBound.Set(m_radius, m_radius);
      break;
    case ParticleShape::Kind::Box:
      m_halfWidth = std::fabs(shape.halfWidth);
      m_halfHeight = std::fabs(shape.halfHeight);
      m_local.lowerBound.Set(-m_halfWidth, -m_halfHeight);
      m_local.upperBound.Set(m_halfWidth, m_halfHeight);
      break;
    case ParticleShape::Kind::Polygon:
      m_count = Particle_ConvexHull(shape.points, shape.count, m_hull);
      // Points exactly on one line come back as at most two, so flat polygons end here too.
      if (m_count < 3) {
        m_empty = true;
        break;
      }
      m_local.lowerBound = m_local.upperBound = m_hull[0];
      for (int32_t i = 1; i < m_count; ++i) {
        m_local.lowerBound = b2Min(m_local.lowerBound, m_hull[i]);
        m_local.upperBound = b2Max(m_local.upperBound, m_hull[i]);
      }
      break;
  }
  if (m_empty) return;
  // The world bounds of the local box's four corners.
  const b2Vec2 corners[4] = {m_local.lowerBound,
                             {m_local.upperBound.x, m_local.lowerBound.y},
                             m_local.upperBound,
                             {m_local.lowerBound.x, m_local.upperBound.y}};
  m_bounds.lowerBound = m_bounds.upperBound = b2Mul(placement, corners[0]);
  // Rotation can make any corner the extreme one: a 2 x 2 box turned 45 degrees spans about 2.83
  // each way.
  for (const b2Vec2& c : corners) {
    const b2Vec2 w = b2Mul(placement, c);
    m_bounds.lowerBound = b2Min(m_bounds.lowerBound, w);
    m_bounds.upperBound = b2Max(m_bounds.upperBound, w);
  }
}

bool ParticleRegion::ContainsLocal(b2Vec2 p) const {
  switch (m_kind) {
    case ParticleShape::Kind::None:
      return false;
    case ParticleShape::Kind::Circle:
      return p.x * p.x + p.y * p.y <= m_radius * m_radius;
    case ParticleShape::Kind::Box:
      return std::fabs(p.x) <= m_halfWidth && std::fabs(p.y) <= m_halfHeight;
    case ParticleShape::Kind::Polygon:
      // With no hull points the loop below would reject nothing.
      if (m_empty) return false;
      for (int32_t i = 0; i < m_count; ++i) {
        if (Cross(m_hull[i], m_hull[(i + 1) % m_count], p) < 0) return false;
      }
      return true;
  }
  return false;
}

bool ParticleRegion::Contains(b2Vec2 point) const {
  return !m_empty && ContainsLocal(b2MulT(m_placement, point));
}
