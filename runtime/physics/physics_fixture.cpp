/*
 * Keeps fixture definitions in a registry and turns their settings into library shapes. A shape
 * setter clears the previous geometry and chooses the type; polygons and chains then gather points
 * through AddPoint, and Finalise must succeed before Shapes gives usable geometry for them.
 * Circles, boxes and edges are complete as soon as they are set. Large polygons go through
 * Physics_PolygonPieces, which cleans the points, takes their hull and cuts it to the library's
 * vertex limit.
 */
#include "runtime/physics/physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "runtime/physics/physics_checks.h"
#include "runtime/script/code_error.h"

namespace {
// Allocated on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
std::map<int32_t, std::unique_ptr<CPhysicsFixture>>& Registry() {
  static auto* registry = new std::map<int32_t, std::unique_ptr<CPhysicsFixture>>();
  return *registry;
}
int32_t g_LastFixtureId = 0;
}  // namespace

CPhysicsFixture* CPhysicsFixture::Create() {
  auto def = std::make_unique<CPhysicsFixture>();
  // The increment comes first, so ids start at 1 and 0 never names a definition.
  def->id = ++g_LastFixtureId;
  CPhysicsFixture* raw = def.get();
  Registry()[raw->id] = std::move(def);
  return raw;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second.get();
}

// Destroys the definition with its shapes; pointers to it from Create or Find dangle afterwards.
bool CPhysicsFixture::Delete(int32_t id) { return Registry().erase(id) != 0; }

// Drops geometry only. Material and body settings survive a change of shape.
void CPhysicsFixture::ClearShape() {
  m_shape.reset();
  m_points.clear();
  m_pieces.clear();
  m_hasPointList = false;
}

// The pointers are borrowed and last until the shape is cleared or finalised again. Pieces come
// first because the m_shape of a point-list polygon is just an empty marker of its type.
std::vector<b2Shape*> CPhysicsFixture::Shapes() const {
  std::vector<b2Shape*> shapes;
  if (!m_pieces.empty()) {
    for (const auto& piece : m_pieces) shapes.push_back(piece.get());
  } else if (m_shape != nullptr) {
    shapes.push_back(m_shape.get());
  }
  return shapes;
}

void CPhysicsFixture::SetCircleShape(float radius) {
  ClearShape();
  auto circle = std::make_unique<b2CircleShape>();
  circle->m_radius = radius;
  m_shape = std::move(circle);
}

// A box is a polygon to the library, but without the point-list flag AddPoint refuses it and
// Finalise leaves it alone.
void CPhysicsFixture::SetBoxShape(float hw, float hh) {
  ClearShape();
  auto box = std::make_unique<b2PolygonShape>();
  box->SetAsBox(hw, hh);
  m_shape = std::move(box);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  ClearShape();
  auto edge = std::make_unique<b2EdgeShape>();
  edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  m_shape = std::move(edge);
  m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

void CPhysicsFixture::SetPolygonShape() {
  ClearShape();
  m_shape = std::make_unique<b2PolygonShape>();
  m_hasPointList = true;
}

void CPhysicsFixture::SetChainShape(bool closed) {
  ClearShape();
  m_shape = std::make_unique<b2ChainShape>();
  loop = closed;
  m_hasPointList = true;
}

// Requires every other point to lie on the positive side of each edge. For (0,0), (1,0), (1,1) the
// first edge gives a cross product of 1 and passes; for (0,0), (0,1), (1,1) it gives -1 and fails.
// The small negative tolerance admits collinear and repeated points, and fewer than three points
// always pass.
bool CPhysicsFixture::CheckConvex() const {
  const size_t n = m_points.size();
  if (n < 3) return true;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const b2Vec2 e = m_points[j] - m_points[i];
    for (size_t k = 0; k < n; ++k) {
      if (k == i || k == j) continue;
      const b2Vec2 d = m_points[k] - m_points[i];
      if (e.x * d.y - e.y * d.x <= -0.00001f) return false;
    }
  }
  return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  if (m_shape == nullptr) {
    Code_Error("physics_fixture_add_point called without shape having been set");
    return false;
  }
  // Chain points are neither limited in number nor tested for convexity; Finalise checks their
  // count and spacing.
  if (m_shape->GetType() == b2Shape::e_chain) {
    m_points.emplace_back(x, y);
    return true;
  }
  if (m_shape->GetType() != b2Shape::e_polygon || !m_hasPointList) return false;
  if (int32_t(m_points.size()) >= kMaxPolygonPoints) return false;
  m_points.emplace_back(x, y);
  if (!CheckConvex()) {
    Code_Error("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
    return false;
  }
  return true;
}

// The points are kept, so a definition can be extended and finalised again, which rebuilds its
// geometry.
bool CPhysicsFixture::Finalise(const char* objectName) {
  if (!m_hasPointList || m_shape == nullptr) return true;
  if (m_shape->GetType() == b2Shape::e_chain) {
    // The library refuses chains of fewer than two (or, looped, three) points.
    const size_t least = loop ? 3 : 2;
    if (m_points.size() < least) {
      Code_Error("Too few vertices in chain shape fixture for %s", objectName);
      return false;
    }
    // ...and neighbours closer than its slop.
    bool apart = true;
    for (size_t i = 1; i < m_points.size(); ++i) {
      apart = apart && b2DistanceSquared(m_points[i - 1], m_points[i]) > b2_linearSlop * b2_linearSlop;
    }
    if (!Physics_Check(apart, L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop")) return false;
    auto chain = std::make_unique<b2ChainShape>();
    if (loop) {
      chain->CreateLoop(m_points.data(), int32(m_points.size()));
    } else {
      // An open chain has no neighbours beyond its ends, so its own end points are passed as the
      // ghost vertices.
      chain->CreateChain(m_points.data(), int32(m_points.size()), m_points.front(), m_points.back());
    }
    m_shape = std::move(chain);
    return true;
  }
  if (m_points.size() <= 2) {
    Code_Error("Too few vertices in polygon shape fixture for %s", objectName);
    return false;
  }
  // Old pieces go before the new ones are checked, so a failed call leaves none behind.
  m_pieces.clear();
  const std::vector<std::vector<b2Vec2>> pieces = Physics_PolygonPieces(m_points);
  if (!Physics_Check(!pieces.empty(), L"area > b2_epsilon")) return false;
  for (const std::vector<b2Vec2>& points : pieces) {
    auto piece = std::make_unique<b2PolygonShape>();
    piece->Set(points.data(), int32(points.size()));
    m_pieces.push_back(std::move(piece));
  }
  return true;
}

namespace {

// Positive when the path o, a, b turns counter-clockwise with y pointing up.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); }

// Twice the area of a convex polygon in the library's winding.
float TwiceArea(const std::vector<b2Vec2>& p) {
  float a = 0;
  for (size_t i = 1; i + 1 < p.size(); ++i) a += Cross(p[0], p[i], p[i + 1]);
  return a;
}

}  // namespace

std::vector<std::vector<b2Vec2>> Physics_PolygonPieces(const std::vector<b2Vec2>& input) {
  // Points closer than the library's weld distance count as one.
  std::vector<b2Vec2> points;
  const float weld = 0.5f * b2_linearSlop;
  for (const b2Vec2& p : input) {
    // A NaN would also break the ordering that the sort below relies on.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    const bool near = std::any_of(points.begin(), points.end(),
                                  [&](const b2Vec2& q) { return b2DistanceSquared(p, q) < weld * weld; });
    if (!near) points.push_back(p);
  }
  if (points.size() < 3) return {};
  // The hull (monotone chain), counter-clockwise as the library keeps polygons;
  // collinear points are left out.
  std::sort(points.begin(), points.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // The lower and upper chains share this buffer, with k as the number of points in use.
  std::vector<b2Vec2> hull(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // Walks back from right to left for the upper chain. The bound "lower" stops it from popping
  // points of the finished lower chain. The walk ends on the starting point again, which the
  // resize drops.
  for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  if (hull.size() < 3 || 0.5f * TwiceArea(hull) <= b2_epsilon) return {};
  // Fans from the first point, each as many points as the library takes.
  std::vector<std::vector<b2Vec2>> pieces;
  const size_t most = b2_maxPolygonVertices;
  // Each fan ends on the point where the next begins, so neighbours share that diagonal and no gap
  // opens. With a limit of eight, a ten-point hull gives points 0 to 7, then 0, 7, 8 and 9.
  for (size_t start = 1; start + 1 < hull.size();) {
    const size_t end = std::min(start + most - 2, hull.size() - 1);
    std::vector<b2Vec2> piece{hull[0]};
    piece.insert(piece.end(), hull.begin() + std::ptrdiff_t(start), hull.begin() + std::ptrdiff_t(end) + 1);
    // A sliver too thin for the library adds nothing to the shape.
    if (0.5f * TwiceArea(piece) > b2_epsilon) pieces.push_back(std::move(piece));
    start = end;
  }
  return pieces;
}

// Polygon normals and radii do not depend on position and stay as they are.
void Physics_OffsetShape(b2Shape* shape, b2Vec2 d) {
  if (shape == nullptr || (d.x == 0 && d.y == 0)) return;
  switch (shape->GetType()) {
    case b2Shape::e_circle:
      static_cast<b2CircleShape*>(shape)->m_p += d;
      break;
    case b2Shape::e_edge: {
      auto* e = static_cast<b2EdgeShape*>(shape);
      // Vertices 0 and 3 are the ghost neighbours used for smooth collision; they must move along
      // with the edge.
      e->m_vertex0 += d;
      e->m_vertex1 += d;
      e->m_vertex2 += d;
      e->m_vertex3 += d;
      break;
    }
    case b2Shape::e_polygon: {
      auto* p = static_cast<b2PolygonShape*>(shape);
      for (int32 i = 0; i < p->m_count; ++i) p->m_vertices[i] += d;
      p->m_centroid += d;
      break;
    }
    case b2Shape::e_chain: {
      auto* c = static_cast<b2ChainShape*>(shape);
      for (int32 i = 0; i < c->m_count; ++i) c->m_vertices[i] += d;
      c->m_prevVertex += d;
      c->m_nextVertex += d;
      break;
    }
    default:
      break;
  }
}
