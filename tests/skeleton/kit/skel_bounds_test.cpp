#include "runtime/skeleton/kit/skel_bounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/skeleton/kit/skel_clipping.h"
#include "skeleton/kit/skel_fixture.h"

namespace {

using skel::Skeleton;
using skel::SkeletonBounds;

// A 10 x 10 square on the root and a triangle on a bone 20 to the right; a
// third box sits on a slot that shows nothing.
const char* const kBoxes = R"({
  "bones": [{"name": "root"}, {"name": "tail", "parent": "root", "x": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "square"},
            {"name": "tip", "bone": "tail", "attachment": "tri"},
            {"name": "hidden", "bone": "root"},
            {"name": "mask", "bone": "root"}],
  "skins": [{"name": "default", "attachments": {
     "body": {"square": {"type": "boundingbox", "vertexCount": 4, "vertices": [0,0, 10,0, 10,10, 0,10]}},
     "tip": {"tri": {"type": "boundingbox", "vertexCount": 3, "vertices": [0,0, 6,0, 0,6]}},
     "hidden": {"ghost": {"type": "boundingbox", "vertexCount": 3, "vertices": [-50,-50, -40,-50, -50,-40]}},
     "mask": {"clip": {"type": "clipping", "vertexCount": 4, "vertices": [0,0, 0,10, 10,10, 10,0]}}}}]})";

class BoundsFixture : public testing::Test {
 protected:
  void SetUp() override {
    data = skel_test::ReadSkeleton(kBoxes);
    ASSERT_NE(data, nullptr);
    skel::Kit_SetYDown(false);  // the polygons below are worked out with y up
    skeleton = std::make_unique<Skeleton>(data.get());
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
  }
  std::unique_ptr<skel::SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
  SkeletonBounds bounds;
};

TEST_F(BoundsFixture, PolygonsAndBoxOfShownBoxesOnly) {
  ASSERT_EQ(bounds.polygons.size(), 2u);
  EXPECT_EQ(bounds.polygons[0].name, "square");
  EXPECT_EQ(bounds.polygons[1].name, "tri");
  EXPECT_EQ(bounds.polygons[1].Count(), 3);
  EXPECT_NEAR(bounds.polygons[1].vertices[0], 20, 1e-5);
  EXPECT_NEAR(bounds.minX, 0, 1e-5);
  EXPECT_NEAR(bounds.minY, 0, 1e-5);
  EXPECT_NEAR(bounds.maxX, 26, 1e-5);
  EXPECT_NEAR(bounds.maxY, 10, 1e-5);
}

struct Hit {
  float x1, y1, x2, y2;
  int point;    // polygon holding (x1, y1)
  int segment;  // polygon the segment crosses
};

const Hit kHits[] = {
    {5, 5, 5, 6, 0, -1},       // inside the square, touching no edge
    {21, 1, -5, 1, 1, 0},      // in the triangle; the segment crosses the square first
    {24, 4, 19, 4, -1, 1},     // past the hypotenuse, crossing the triangle's edges
    {-45, -48, -44, -48, -1, -1},  // where the hidden slot's box would be
    {15, -5, 15, 20, -1, -1},  // between the two
};

TEST_F(BoundsFixture, PointAndSegmentTests) {
  for (const Hit& h : kHits) {
    EXPECT_EQ(bounds.ContainsPoint(h.x1, h.y1), h.point) << h.x1 << "," << h.y1;
    EXPECT_EQ(bounds.IntersectsSegment(h.x1, h.y1, h.x2, h.y2), h.segment) << h.x1 << "," << h.y1;
  }
}

TEST_F(BoundsFixture, NoBoxesLeaveTheBoxAlone) {
  skeleton->slots[0].attachment = nullptr;
  skeleton->slots[1].attachment = nullptr;
  bounds.minX = -3;
  bounds.Update(*skeleton, true);
  EXPECT_TRUE(bounds.polygons.empty());
  EXPECT_EQ(bounds.minX, -3);
  EXPECT_EQ(bounds.ContainsPoint(5, 5), -1);
}

TEST_F(BoundsFixture, ClippingCutsTrianglesToThePolygon) {
  // A 30 x 30 quad from (-10, -10) with uvs 0..1, cut by the 10 x 10 clip
  // polygon (given clockwise): 100 square units remain, each uv where it was.
  skel::SkeletonClipping clipper;
  const skel::Slot& mask = skeleton->slots[3];
  clipper.ClipStart(*skeleton, mask, *skeleton->GetAttachment(3, "clip"));
  ASSERT_TRUE(clipper.IsClipping());
  const float quad[8] = {-10, -10, 20, -10, 20, 20, -10, 20};
  const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const uint16_t tris[6] = {0, 1, 2, 2, 3, 0};
  clipper.ClipTriangles(quad, 8, tris, 6, uvs);
  float area = 0;
  const auto& v = clipper.clippedVertices;
  for (size_t t = 0; t < clipper.clippedTriangles.size(); t += 3) {
    const size_t a = clipper.clippedTriangles[t], b = clipper.clippedTriangles[t + 1], c = clipper.clippedTriangles[t + 2];
    area += std::fabs((v[b * 2] - v[a * 2]) * (v[c * 2 + 1] - v[a * 2 + 1]) -
                      (v[c * 2] - v[a * 2]) * (v[b * 2 + 1] - v[a * 2 + 1])) / 2;
  }
  EXPECT_NEAR(area, 100, 1e-3);
  for (size_t i = 0; i < v.size(); i += 2) {
    EXPECT_GE(v[i], -1e-4);
    EXPECT_LE(v[i], 10 + 1e-4);
    EXPECT_NEAR(clipper.clippedUVs[i], (v[i] + 10) / 30, 1e-5);
    EXPECT_NEAR(clipper.clippedUVs[i + 1], (v[i + 1] + 10) / 30, 1e-5);
  }
  // Only the clip's end slot (none: the end of the order) or a full end stops it.
  clipper.ClipEnd(2);
  EXPECT_TRUE(clipper.IsClipping());
  clipper.ClipEnd();
  EXPECT_FALSE(clipper.IsClipping());
}

}  // namespace
