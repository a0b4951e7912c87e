/*
 * Draws physics shapes in room pixels by two routes. CPhysicsDebugRender receives the library's
 * debug-draw calls in metres and divides by the world's scale, restoring the caller's draw colour
 * afterwards. Physics_DrawObjectDebug walks one body's fixtures and joints itself, multiplies by k
 * and keeps the current colour. Its polygon outlines come from Physics_DebugPolygonEdges, which
 * first collects the edges shared by pieces of one bound fixture and then leaves them out.
 */
#include "runtime/physics/physics_debug_draw.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/primitives.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/physics/physics_object.h"

namespace {

uint32_t EngineColour(const b2Color& c) {
  return Colour_FromBytes(uint32_t(int(c.r * 256)) & 0xFF, uint32_t(int(c.g * 256)) & 0xFF,
                          uint32_t(int(c.b * 256)) & 0xFF);
}

// Draws in the engine's colour and puts the caller's colour back.
class ColourScope {
 public:
  // The old colour is read in the initialiser, before the body replaces it. Copying is disabled so
  // that the restore happens once per scope.
  explicit ColourScope(uint32_t colour) : m_saved(GR_Draw_GetColour()) { GR_Draw_SetColour(colour); }
  ~ColourScope() { GR_Draw_SetColour(m_saved); }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;

 private:
  uint32_t m_saved;
};

}  // namespace

// Bits are translated one at a time because the two layouts differ: 4 means centres of mass to a
// script but bounding boxes to the library. Flags of 12 therefore give 0x14.
uint32_t Physics_DebugDrawBits(uint32_t flags) {
  uint32_t bits = 0;
  if (flags & 1) bits |= b2Draw::e_shapeBit;
  if (flags & 2) bits |= b2Draw::e_jointBit;
  if (flags & 4) bits |= b2Draw::e_centerOfMassBit;
  if (flags & 8) bits |= b2Draw::e_aabbBit;
  if (flags & 64) bits |= b2Draw::e_pairBit;
  return bits;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  const ColourScope scope(EngineColour(colour));
  // The scale is read through the pointer on each call, so a change in the world's scale takes
  // effect at once. It must not be zero: at 0.1 metres per pixel, 3.2 metres becomes 32 pixels.
  const float s = *m_scale;
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    // The modulo joins the last vertex back to the first, closing the outline.
    const b2Vec2& b = v[(i + 1) % count];
    GR_Draw_Line(a.x / s, a.y / s, b.x / s, b.y / s);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  if (count < 3) return;
  const ColourScope scope(EngineColour(colour));
  const float s = *m_scale;
  // Fans out from vertex 0, which fills the outline correctly only for convex polygons. Five
  // vertices give the triangles 0-1-2, 0-2-3 and 0-3-4.
  for (int32 k = 0; k + 2 < count; ++k) {
    GR_Draw_Triangle(false, v[0].x / s, v[0].y / s, v[k + 1].x / s, v[k + 1].y / s, v[k + 2].x / s, v[k + 2].y / s);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
  const ColourScope scope(EngineColour(colour));
  const float s = *m_scale;
  GR_Draw_Ellipse(true, (c.x - r) / s, (c.y - r) / s, (c.x + r) / s, (c.y + r) / s);
}

// The axis argument is ignored, so a body's rotation does not show on its filled circles.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) {
  const ColourScope scope(EngineColour(colour));
  const float s = *m_scale;
  GR_Draw_Ellipse(false, (c.x - r) / s, (c.y - r) / s, (c.x + r) / s, (c.y + r) / s);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  const ColourScope scope(EngineColour(colour));
  const float s = *m_scale;
  GR_Draw_Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
}

// Two colours are needed here, so the caller's colour is saved and restored by hand. Each axis is
// 0.4 metres long, which is 4 pixels at a scale of 0.1.
void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const uint32_t saved = GR_Draw_GetColour();
  const float s = *m_scale;
  const b2Vec2 p = xf.p;
  const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
  const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
  GR_Draw_SetColour(0x0000FF);
  GR_Draw_Line(p.x / s, p.y / s, x.x / s, x.y / s);
  GR_Draw_SetColour(0xFF0000);
  GR_Draw_Line(p.x / s, p.y / s, y.x / s, y.y / s);
  GR_Draw_SetColour(saved);
}

// Centres of mass arrive as transforms; points (contact markers) are not drawn.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

namespace {

// The edges two pieces of one bound fixture share: inside the polygon the script
// gave, so the outline leaves them out.
using Edge = std::pair<std::pair<float, float>, std::pair<float, float>>;
using PieceEdge = std::pair<const b2Fixture*, Edge>;

// Orders the end points so that an edge has the same key in both directions; neighbouring pieces
// run along their common edge in opposite ways. Exact float comparison is enough because both
// pieces take that edge's ends from the same hull points.
Edge EdgeOf(const b2Vec2& u, const b2Vec2& v) {
  std::pair<float, float> a{u.x, u.y}, b{v.x, v.y};
  if (b < a) std::swap(a, b);
  return {a, b};
}

// Counts each edge per lead fixture and keeps those seen more than once. A ten-point polygon cut
// into pieces of at most eight points has one such edge, the cut between hull points 0 and 7.
// Fixtures without a lead are skipped, so their edges are never hidden.
std::set<PieceEdge> SharedEdges(const b2Body* body) {
  std::map<PieceEdge, int> seen;
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f->GetShape()->GetType() != b2Shape::e_polygon) continue;
    const b2Fixture* lead = Physics_FilterOf(f).lead;
    if (lead == nullptr) continue;
    const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
    for (int32 i = 0; i < p->m_count; ++i) ++seen[{lead, EdgeOf(p->m_vertices[i], p->m_vertices[(i + 1) % p->m_count])}];
  }
  std::set<PieceEdge> shared;
  for (const auto& [edge, count] : seen) {
    if (count > 1) shared.insert(edge);
  }
  return shared;
}

}  // namespace

std::vector<PhysicsDebugSegment> Physics_DebugPolygonEdges(const CPhysicsObject& object, float k) {
  std::vector<PhysicsDebugSegment> edges;
  const b2Body* body = object.Body();
  const b2Transform& xf = body->GetTransform();
  const auto shared = SharedEdges(body);
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f->GetShape()->GetType() != b2Shape::e_polygon) continue;
    const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
    for (int32 i = 0; i < p->m_count; ++i) {
      const b2Vec2& u = p->m_vertices[i];
      const b2Vec2& v = p->m_vertices[(i + 1) % p->m_count];
      // The lead is part of the key, so coinciding edges of two separately bound fixtures are
      // still drawn.
      if (shared.count({Physics_FilterOf(f).lead, EdgeOf(u, v)}) != 0) continue;
      // Shape vertices are local to the body; the transform takes them to world metres before k
      // turns them into pixels.
      const b2Vec2 a = b2Mul(xf, u), b = b2Mul(xf, v);
      edges.push_back({a.x * k, a.y * k, b.x * k, b.y * k});
    }
  }
  return edges;
}

void Physics_DrawObjectDebug(const CPhysicsObject& object, float k) {
  const b2Body* body = object.Body();
  const b2Transform& xf = body->GetTransform();
  for (const PhysicsDebugSegment& e : Physics_DebugPolygonEdges(object, k)) GR_Draw_Line(e.x1, e.y1, e.x2, e.y2);
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    const b2Shape* shape = f->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const auto* c = static_cast<const b2CircleShape*>(shape);
      const b2Vec2 centre = b2Mul(xf, c->m_p);
      const float r = c->m_radius;
      GR_Draw_Ellipse(true, (centre.x - r) * k, (centre.y - r) * k, (centre.x + r) * k, (centre.y + r) * k);
    }
  }
  for (const b2JointEdge* e = const_cast<b2Body*>(body)->GetJointList(); e != nullptr; e = e->next) {
    b2Joint* j = e->joint;
    const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
    // Joint kinds without a case here draw nothing.
    switch (PhysicsJoint_Kind(j)) {
      case e_revoluteJoint:
        // The offsets of 2 are added after scaling, so the cross keeps its pixel size whatever k
        // is.
        GR_Draw_Line(a.x * k - 2, a.y * k - 2, a.x * k + 2, a.y * k + 2);
        GR_Draw_Line(a.x * k - 2, a.y * k + 2, a.x * k + 2, a.y * k - 2);
        break;
      case e_prismaticJoint: {
        const b2Vec2 o = body->GetPosition();
        GR_Draw_Line(a.x * k, a.y * k, o.x * k, o.y * k);
        break;
      }
      case e_distanceJoint:
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
        break;
      case e_pulleyJoint: {
        const auto* p = static_cast<const b2PulleyJoint*>(j);
        const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
        // Only this body's rope is drawn, from its own anchor to its ground anchor. The line
        // between the two ground anchors is drawn from either body's view.
        if (j->GetBodyA() == body) {
          GR_Draw_Line(a.x * k, a.y * k, ga.x * k, ga.y * k);
        } else {
          GR_Draw_Line(b.x * k, b.y * k, gb.x * k, gb.y * k);
        }
        GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
        break;
      }
      default:
        break;
    }
  }
}
