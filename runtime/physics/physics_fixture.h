// Reusable fixture definitions: a shape with its points plus the material and body
// settings, kept in a registry under ids that are never reused. Binding a
// definition never consumes it.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsFixture {
 public:
  // Polygons hold at most this many points. The physics library takes fewer
  // in one shape: a larger polygon binds as several convex pieces.
  static constexpr int32_t kMaxPolygonPoints = 32;

  static CPhysicsFixture* Create();
  static CPhysicsFixture* Find(int32_t id);
  static bool Delete(int32_t id);

  void SetCircleShape(float radius);
  void SetBoxShape(float halfWidth, float halfHeight);
  void SetEdgeShape(float x1, float y1, float x2, float y2);
  void SetPolygonShape();
  void SetChainShape(bool loop);
  // Appends a point (metres). False: no shape (raises), polygon full, or the
  // polygon is no longer convex and clockwise in room terms (raises; the point stays).
  bool AddPoint(float x, float y);
  bool CheckConvex() const;
  // Builds the polygon or chain from the points. False when a polygon has too
  // few, or when its points span no area (a failed physics check).
  bool Finalise(const char* objectName);
  void ClearShape();

  b2Shape* Shape() const { return m_shape.get(); }
  // What a binding makes fixtures of: the shape, or the pieces of a polygon
  // (its convex hull cut into fans the library takes); empty when none.
  std::vector<b2Shape*> Shapes() const;
  const std::vector<b2Vec2>& Points() const { return m_points; }

  int32_t id = 0;
  float linearDamping = 0, angularDamping = 0;
  bool awake = true, kinematic = false, loop = false;
  float friction = 0.2f, restitution = 0, density = 0;
  bool sensor = false;
  int32_t group = 0;

 private:
  std::unique_ptr<b2Shape> m_shape;
  std::vector<b2Vec2> m_points;
  std::vector<std::unique_ptr<b2PolygonShape>> m_pieces;
  bool m_hasPointList = false;  // polygon and chain shapes build from the points
};

// The convex hull of points (metres) in the library's winding, welded as the
// library welds them and without collinear points, cut into convex pieces of at
// most b2_maxPolygonVertices points sharing the first hull point. Empty when
// the points span no area the library accepts.
std::vector<std::vector<b2Vec2>> Physics_PolygonPieces(const std::vector<b2Vec2>& points);

// Moves a shape's geometry by d (metres).
void Physics_OffsetShape(b2Shape* shape, b2Vec2 d);
