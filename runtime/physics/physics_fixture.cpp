#include "runtime/physics/physics_fixture.h"

#include <map>

#include "runtime/script/code_error.h"

namespace {
std::map<int32_t, std::unique_ptr<CPhysicsFixture>>& Registry() {
  static auto* registry = new std::map<int32_t, std::unique_ptr<CPhysicsFixture>>();
  return *registry;
}
int32_t g_LastFixtureId = 0;
}  // namespace

CPhysicsFixture* CPhysicsFixture::Create() {
  auto def = std::make_unique<CPhysicsFixture>();
  def->id = ++g_LastFixtureId;
  CPhysicsFixture* raw = def.get();
  Registry()[raw->id] = std::move(def);
  return raw;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second.get();
}

bool CPhysicsFixture::Delete(int32_t id) { return Registry().erase(id) != 0; }

void CPhysicsFixture::ClearShape() {
  m_shape.reset();
  m_points.clear();
  m_hasPointList = false;
}

void CPhysicsFixture::SetCircleShape(float radius) {
  ClearShape();
  auto circle = std::make_unique<b2CircleShape>();
  circle->m_radius = radius;
  m_shape = std::move(circle);
}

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

bool CPhysicsFixture::Finalise(const char* objectName) {
  if (!m_hasPointList || m_shape == nullptr) return true;
  if (m_shape->GetType() == b2Shape::e_chain) {
    // The library refuses chains of fewer than two (or, looped, three) points.
    const size_t least = loop ? 3 : 2;
    if (m_points.size() < least) {
      Code_Error("Too few vertices in chain shape fixture for %s", objectName);
      return false;
    }
    auto chain = std::make_unique<b2ChainShape>();
    if (loop) {
      chain->CreateLoop(m_points.data(), int32(m_points.size()));
    } else {
      chain->CreateChain(m_points.data(), int32(m_points.size()), m_points.front(), m_points.back());
    }
    m_shape = std::move(chain);
    return true;
  }
  if (m_points.size() <= 2 || !CheckConvex()) {
    Code_Error("Too few vertices in polygon shape fixture for %s", objectName);
    return false;
  }
  static_cast<b2PolygonShape*>(m_shape.get())->Set(m_points.data(), int32(m_points.size()));
  return true;
}

void Physics_OffsetShape(b2Shape* shape, b2Vec2 d) {
  if (shape == nullptr || (d.x == 0 && d.y == 0)) return;
  switch (shape->GetType()) {
    case b2Shape::e_circle:
      static_cast<b2CircleShape*>(shape)->m_p += d;
      break;
    case b2Shape::e_edge: {
      auto* e = static_cast<b2EdgeShape*>(shape);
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
