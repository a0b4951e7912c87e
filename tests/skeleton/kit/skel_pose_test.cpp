/*
 * Poses small skeletons read from inline JSON and compares bone transforms, attachment vertices
 * and point conversions with values worked out by hand. Each test takes the same path: the text
 * becomes skeleton data, a Skeleton is built on that data, and UpdateWorldTransform runs before
 * world values are read. The Y direction is a global switch and not part of a skeleton, so tests
 * whose numbers depend on it set it first, and the table fixture puts it back.
 */
#include "runtime/skeleton/kit/skel_skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "skeleton/kit/skel_fixture.h"

namespace {

using skel::Skeleton;

struct PoseCase {
  const char* what;
  const char* root;   // JSON fields of the root bone
  const char* child;  // JSON fields of the child bone (parent "root")
  // Negates the y offsets and angles of the data: a root at y 10 with a child at x 10 turned by 30
  // is expected at (10, -10), with its x axis at -30 and its y axis at -120.
  bool yDown;
  float skelX, skelY, skelScaleX, skelScaleY;
  // Expected child world values, worked out by hand.
  float worldX, worldY, rotationX, rotationY, scaleX, scaleY;
};

// rotationY is the angle of the bone's y axis: 90 more than rotationX unless
// sheared or reflected.
const PoseCase kPoses[] = {
    {"rotated parent carries the child round", R"("rotation": 90)", R"("x": 10)", false, 0, 0, 1, 1,
     0, 10, 90, 180, 1, 1},
    {"parent scale stretches child offset and size", R"("scaleX": 2)", R"("x": 10, "y": 5)", false, 0, 0, 1, 1,
     20, 5, 0, 90, 2, 1},
    {"parent shearY leans the child's y offset", R"("shearY": 45)", R"("y": 10)", false, 0, 0, 1, 1,
     -7.0710678f, 7.0710678f, 0, 135, 1, 1},
    {"child rotation adds to the parent's", R"("rotation": 30)", R"("x": 10, "rotation": 15)", false, 0, 0, 1, 1,
     8.6602540f, 5, 45, 135, 1, 1},
    {"onlyTranslation keeps only the position", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
     R"("x": 10, "transform": "onlyTranslation")", false, 0, 0, 1, 1, 0, 20, 0, 90, 1, 1},
    {"noRotationOrReflection keeps the parent's scales", R"("rotation": 90, "scaleX": 2, "scaleY": 3)",
     R"("x": 10, "transform": "noRotationOrReflection")", false, 0, 0, 1, 1, 0, 20, 0, 90, 2, 3},
    {"noScale keeps the parent's angle", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
     R"("x": 10, "transform": "noScale")", false, 0, 0, 1, 1, 0, 20, 90, 180, 1, 1},
    {"noScale keeps a reflection", R"("scaleY": -1)", R"("transform": "noScale")", false, 0, 0, 1, 1,
     0, 0, 0, -90, 1, 1},
    {"noScaleOrReflection drops it", R"("scaleY": -1)", R"("transform": "noScaleOrReflection")", false, 0, 0, 1, 1,
     0, 0, 0, 90, 1, 1},
    {"skeleton position and scale move the whole pose", R"("x": 5)", R"("x": 10)", false, 100, 50, 2, 2,
     130, 50, 0, 90, 2, 2},
    {"Y-down turns the data over", R"("y": 10)", R"("x": 10, "rotation": 30)", true, 0, 0, 1, 1,
     10, -10, -30, -120, 1, 1},
    {"Y-down with a rotated parent", R"("rotation": 90)", R"("x": 10)", true, 0, 0, 1, 1,
     0, -10, -90, -180, 1, 1},
};

class PoseTable : public testing::TestWithParam<PoseCase> {
 protected:
  // The switch outlives the test, so a case that turned Y-down on would otherwise leave it on for
  // tests that don't set it themselves. TearDown also runs when an ASSERT ends the body early.
  void TearDown() override { skel::Kit_SetYDown(false); }
};

// Brings an angle into (-180, 180], so that two ways of writing one direction compare equal. A y
// axis reported as 180 where the table says -180 differs by 360, which wraps to 0.
float WrapDegrees(float a) {
  while (a > 180) a -= 360;
  while (a <= -180) a += 360;
  return a;
}

TEST_P(PoseTable, ChildWorldTransform) {
  const PoseCase& c = GetParam();
  // Both field strings follow a comma, so neither may be empty. The root is written first, which
  // makes the child bones[1].
  const std::string json = std::string(R"({"bones": [{"name": "root", )") + c.root +
                           R"(}, {"name": "child", "parent": "root", )" + c.child + "}]}";
  auto data = skel_test::ReadSkeleton(json);
  ASSERT_NE(data, nullptr);
  skel::Kit_SetYDown(c.yDown);
  // The skeleton is built from a raw pointer while data keeps ownership. Declared earlier, data is
  // destroyed after the skeleton.
  Skeleton s(data.get());
  // Position and scale belong to the skeleton and apply on top of the root: with x 100, scale 2, a
  // root at 5 and a child at 10, the child lands at 100 + 2 * (5 + 10) = 130.
  s.x = c.skelX;
  s.y = c.skelY;
  s.scaleX = c.skelScaleX;
  s.scaleY = c.skelScaleY;
  s.UpdateWorldTransform();
  const skel::Bone& b = s.bones[1];
  EXPECT_NEAR(b.worldX, c.worldX, 1e-4) << c.what;
  EXPECT_NEAR(b.worldY, c.worldY, 1e-4) << c.what;
  // The difference is wrapped, not the two angles, so values on either side of the 180 seam still
  // compare as close.
  EXPECT_NEAR(WrapDegrees(b.WorldRotationX() - c.rotationX), 0, 1e-3) << c.what;
  EXPECT_NEAR(WrapDegrees(b.WorldRotationY() - c.rotationY), 0, 1e-3) << c.what;
  EXPECT_NEAR(b.WorldScaleX(), c.scaleX, 1e-4) << c.what;
  EXPECT_NEAR(b.WorldScaleY(), c.scaleY, 1e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Skeleton, PoseTable, testing::ValuesIn(kPoses));

// Rotation, uneven scale, shear and offset are all present, so undoing only some of them would
// miss the starting point. Its coordinates differ, which also shows up swapped axes.
TEST(SkeletonPose, WorldToLocalUndoesLocalToWorld) {
  auto data = skel_test::ReadSkeleton(
      R"({"bones": [{"name": "root", "rotation": 37, "scaleX": 1.5, "shearY": 10, "x": 3, "y": -2}]})");
  ASSERT_NE(data, nullptr);
  skel::Kit_SetYDown(false);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  float wx = 0, wy = 0, lx = 0, ly = 0;
  s.bones[0].LocalToWorld(4, 7, &wx, &wy);
  s.bones[0].WorldToLocal(wx, wy, &lx, &ly);
  EXPECT_NEAR(lx, 4, 1e-4);
  EXPECT_NEAR(ly, 7, 1e-4);
}

// With scaleX 0 the bone's x axis collapses and its matrix has no inverse. The expected answer is
// exactly (0, 0), not a division by zero; lx and ly start at 1 to prove that both are written.
TEST(SkeletonPose, DegenerateBoneMapsWorldToOrigin) {
  auto data = skel_test::ReadSkeleton(R"({"bones": [{"name": "root", "scaleX": 0}]})");
  ASSERT_NE(data, nullptr);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  float lx = 1, ly = 1;
  s.bones[0].WorldToLocal(5, 5, &lx, &ly);
  EXPECT_EQ(lx, 0);
  EXPECT_EQ(ly, 0);
}

TEST(SkeletonPose, WeightedMeshVerticesBlendTheirBones) {
  // One vertex half on the root (at 0, 0) and half on a bone 10 to the right:
  // the same local point lands midway.
  auto data = skel_test::ReadSkeleton(R"({
    "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10}],
    "slots": [{"name": "s", "bone": "root", "attachment": "box"}],
    "skins": [{"name": "default", "attachments": {"s": {"box": {"type": "boundingbox", "vertexCount": 1,
      "vertices": [2, 0, 1, 2, 0.5, 1, 1, 2, 0.5]}}}}]})");
  ASSERT_NE(data, nullptr);
  skel::Kit_SetYDown(false);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  ASSERT_NE(s.slots[0].attachment, nullptr);
  float out[2] = {};
  skel::Attachment_ComputeWorldVertices(s, s.slots[0], *s.slots[0].attachment, out);
  // The list reads as a bone count of 2, then bone index, x, y and weight for each. The root gives
  // 0.5 * (1, 2) and the other bone 0.5 * (11, 2), which add up to (6, 2).
  EXPECT_NEAR(out[0], 6, 1e-5);
  EXPECT_NEAR(out[1], 2, 1e-5);
}

TEST(SkeletonPose, RegionCornersFollowBoneAndPlacement) {
  // 20 x 10 region turned 90 degrees on a bone at (5, 0): corners bottom-left,
  // upper-left, upper-right, bottom-right of the turned picture.
  auto data = skel_test::ReadSkeleton(R"({
    "bones": [{"name": "root", "x": 5}],
    "slots": [{"name": "s", "bone": "root", "attachment": "r"}],
    "skins": {"default": {"s": {"r": {"width": 20, "height": 10, "rotation": 90}}}}})");
  ASSERT_NE(data, nullptr);
  skel::Kit_SetYDown(false);
  Skeleton s(data.get());
  s.UpdateWorldTransform();
  float out[8] = {};
  skel::Attachment_ComputeRegionCorners(s.bones[0], *s.slots[0].attachment, out);
  // Bottom-left starts at (-10, -5) from the centre, turns to (5, -10) and moves with the bone to
  // (10, -10). The others follow in the same way.
  const float want[8] = {10, -10, 0, -10, 0, 10, 10, 10};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], want[i], 1e-4) << i;
}

}  // namespace
