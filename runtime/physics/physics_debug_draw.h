// Debug views of physics: the whole world through the engine's debug-draw
// callback, and one body's fixtures and joints, in room pixels with the current
// draw colour.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CPhysicsObject;

// Script flags (1 shapes, 2 joints, 4 centres of mass, 8 bounding boxes, 64
// broad-phase pairs) to the engine's debug-draw bits; other bits are ignored.
uint32_t Physics_DebugDrawBits(uint32_t flags);

class CPhysicsDebugRender final : public b2Draw {
 public:
  explicit CPhysicsDebugRender(const float* scale) : m_scale(scale) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

 private:
  const float* m_scale;  // the world's metres per pixel
};

// The instance view: polygons and circles of the body, then its joints, with
// every point multiplied by k (pixels per metre).
void Physics_DrawObjectDebug(const CPhysicsObject& object, float k);

// The polygon edges the instance view draws: each polygon's closed outline,
// without the edges two pieces of one large polygon share.
struct PhysicsDebugSegment {
  float x1, y1, x2, y2;
};
std::vector<PhysicsDebugSegment> Physics_DebugPolygonEdges(const CPhysicsObject& object, float k);
