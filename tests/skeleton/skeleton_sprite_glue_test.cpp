// Instances of skeleton sprites: their pose made on first use and dropped with
// the sprite, image_number from the animation, the bounding box and the
// instance collision tests through the pose's polygons.
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/platform/game_timer.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "support/capture_console.h"

namespace {

// A 10 x 10 box on the root; "idle" turns it 90 degrees over 1 s.
const char* const kGlueJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0,0, 10,0, 10,10, 0,10]}}}}],
  "animations": {"idle": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}}},
                 "spin": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 180}]}}},
                 "slow": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 2, "angle": 90}]}}}}})";

class SkeletonInstances : public testing::Test {
 protected:
  void SetUp() override {
    g_GameTimer.SetFPS(10);
    Sprite_Init();
    skeletal.kind = SPRITE_KIND_SKELETON;
    skeletal.collisionKind = SPRITE_COLLISION_SKELETON;
    skeletal.skeleton = new CSkeletonSprite();
    ASSERT_TRUE(skeletal.skeleton->LoadFromText("", kGlueJson, "")) << console.text;
    Sprite_Put(0, &plain, "spr_plain", false);
    Sprite_Put(1, &skeletal, "spr_skeleton", false);
    a = new CInstance(100, 100, 100001, 0, false);
    b = new CInstance(105, 95, 100002, 0, false);
    a->SetSpriteIndex(1);
    b->SetSpriteIndex(1);
  }
  void TearDown() override {
    delete a;
    delete b;
    Sprite_Init();
    g_GameTimer.SetFPS(0);
  }

  CaptureConsole console;
  CSprite plain, skeletal;
  CInstance* a = nullptr;
  CInstance* b = nullptr;
};

TEST_F(SkeletonInstances, PoseImageNumberAndBox) {
  CSkeletonInstance* pose = a->GetSkeletonInstance();
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(a->GetSkeletonInstance(), pose);  // kept between calls
  // Frames at the sprite's own speed, or at the game's for frames per game frame.
  skeletal.playbackSpeed = 20;
  EXPECT_FLOAT_EQ(a->GetImageNumber(), 20);
  skeletal.playbackSpeedType = 1;
  EXPECT_FLOAT_EQ(a->GetImageNumber(), 10);
  a->ComputeBoundingBox(false);
  // The box turned over by Y-down: (0..10, -10..0) at (100, 100).
  EXPECT_NEAR(a->i_bbox[0], 100, 1e-3);
  EXPECT_NEAR(a->i_bbox[1], 90, 1e-3);
  EXPECT_NEAR(a->i_bbox[2], 110, 1e-3);
  EXPECT_NEAR(a->i_bbox[3], 100, 1e-3);
  // Another sprite drops the pose.
  a->SetSpriteIndex(0);
  EXPECT_EQ(a->GetSkeletonInstance(), nullptr);
}

// An animation of another length keeps image_index at the same share of it.
TEST_F(SkeletonInstances, ImageIndexFollowsTheAnimationsLength) {
  CSkeletonInstance* pose = a->GetSkeletonInstance();
  ASSERT_NE(pose, nullptr);
  pose->SetAnimation("idle", true, a);
  const float frames = a->GetImageNumber();
  ASSERT_GT(frames, 0);
  a->GetImageIndex();
  a->i_imageindex = 6;
  pose->SetAnimation("slow", true, a);  // twice as long
  EXPECT_FLOAT_EQ(a->GetImageIndex(), 12);
  EXPECT_FLOAT_EQ(a->i_lastframecount, 2 * frames);
}

TEST_F(SkeletonInstances, ANewSkeletonOnTheSpriteGivesANewPose) {
  ASSERT_NE(a->GetSkeletonInstance(), nullptr);
  SkeletonSprite_Free(skeletal.skeleton);
  skeletal.skeleton = new CSkeletonSprite();
  ASSERT_TRUE(skeletal.skeleton->LoadFromText("", kGlueJson, ""));
  CSkeletonInstance* pose = a->GetSkeletonInstance();
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->Source(), skeletal.skeleton);
  EXPECT_EQ(pose->GetNumBounds(), 1);
}

TEST_F(SkeletonInstances, CollisionTestsUseThePolygons) {
  EXPECT_TRUE(a->CollisionPoint(105, 95, true));
  EXPECT_FALSE(a->CollisionPoint(105, 105, true));
  EXPECT_TRUE(a->CollisionRectangle(95, 92, 104, 98, true));   // across the left side
  EXPECT_FALSE(a->CollisionRectangle(102, 92, 108, 98, true));  // inside, touching no side
  EXPECT_TRUE(a->CollisionLine(90, 95, 120, 95, true));
  EXPECT_TRUE(a->CollisionInstance(b, true));
  b->i_x = 300;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_FALSE(a->CollisionInstance(b, true));
  // A skeleton sprite whose skeleton did not load meets nothing.
  SkeletonSprite_Free(skeletal.skeleton);
  skeletal.skeleton = nullptr;
  EXPECT_FALSE(a->CollisionPoint(105, 95, true));
}

// The pose's box stands in for a mask: precise tests use the polygons, the
// others stop at the box.
TEST_F(SkeletonInstances, OnlyPreciseTestsReachThePolygons) {
  a->ComputeBoundingBox(false);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_PRECISE_BBOX, 0u);
  EXPECT_FALSE(a->CollisionRectangle(102, 92, 108, 98, true));  // inside, touching no side
  EXPECT_TRUE(a->CollisionRectangle(102, 92, 108, 98, false));
  EXPECT_FALSE(a->CollisionPoint(105, 105, true));
  // b's box ends half a pixel left of a's: within the one-pixel margin the
  // skeleton test gives the other instance.
  b->i_x = 89.5f;
  b->i_y = 100;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_TRUE(a->CollisionSkeleton(b, false));
  EXPECT_FALSE(a->CollisionSkeleton(b, true));
  b->i_x = 88;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_FALSE(a->CollisionSkeleton(b, false));
}

// A pose with no bounding-box attachment covers its position alone.
TEST_F(SkeletonInstances, APoseWithoutBoundsHasThePointBox) {
  SkeletonSprite_Free(skeletal.skeleton);
  skeletal.skeleton = new CSkeletonSprite();
  ASSERT_TRUE(skeletal.skeleton->LoadFromText("", R"({"bones": [{"name": "root"}]})", "")) << console.text;
  skeletal.bboxLeft = 0;
  skeletal.bboxRight = 31;
  skeletal.bboxTop = 0;
  skeletal.bboxBottom = 31;
  a->ComputeBoundingBox(false);
  EXPECT_EQ(a->i_bbox[0], 100);
  EXPECT_EQ(a->i_bbox[1], 100);
  EXPECT_EQ(a->i_bbox[2], 100);
  EXPECT_EQ(a->i_bbox[3], 100);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_PRECISE_BBOX, 0u);
}

TEST_F(SkeletonInstances, CollisionPosesAtTheSpritesRate) {
  // image_index counts the sprite's frames (30 a second here, the game runs at
  // 10): frame 6 is 0.2 s into the animation whichever test poses first.
  a->CollisionPoint(105, 95, true);
  a->i_imageindex = 6;
  a->CollisionPoint(105, 95, true);
  EXPECT_NEAR(a->GetSkeletonInstance()->GetSkeleton()->bones[0].rotation, 18, 1e-3);
  b->i_imageindex = 6;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  a->CollisionInstance(b, true);
  EXPECT_NEAR(b->GetSkeletonInstance()->GetSkeleton()->bones[0].rotation, 18, 1e-3);
}

TEST_F(SkeletonInstances, AgainstAFramedSpriteItsMaskPixelsCount) {
  // An 8 x 8 sprite at (97, 92) whose only solid pixel is one corner: the boxes
  // overlap either way, the pose's square (100..110, 90..100) holds only the
  // bottom-right corner.
  CSprite framed;
  framed.width = framed.height = 8;
  framed.frameCount = 1;
  framed.bboxRight = framed.bboxBottom = 7;
  framed.collisionKind = SPRITE_COLLISION_PRECISE;
  uint8_t mask[8] = {};
  framed.storedMasks = mask;
  framed.storedMaskCount = 1;
  framed.separateMasks = false;
  Sprite_Put(2, &framed, "spr_framed", false);
  b->SetSpriteIndex(2);
  b->i_x = 97;
  b->i_y = 92;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  mask[7] = 0x01;  // pixel (7, 7): room (104, 99)
  EXPECT_TRUE(a->CollisionInstance(b, true));
  EXPECT_TRUE(b->CollisionInstance(a, true));
  mask[7] = 0;
  mask[0] = 0x80;  // pixel (0, 0): room (97, 92), left of the square
  EXPECT_FALSE(a->CollisionInstance(b, true));
  // A framed sprite without a precise mask meets the pose wherever the boxes do.
  framed.collisionKind = SPRITE_COLLISION_RECT;
  EXPECT_TRUE(a->CollisionInstance(b, true));
  b->SetSpriteIndex(0);
  Sprite_Put(2, nullptr, nullptr, false);
}

// instance_copy: the copy goes on from the source's pose (its animation, frame
// and slot attachments), and the two poses are separate from then on.
TEST_F(SkeletonInstances, ACopiedInstanceTakesItsOwnCopyOfThePose) {
  CSkeletonInstance* pose = a->GetSkeletonInstance();
  ASSERT_NE(pose, nullptr);
  pose->SetAnimation("spin", true, nullptr);
  pose->SetAttachment("hit", nullptr);
  skeletal.playbackSpeedType = 1;  // frames of the game: 10 a second
  pose->Update(nullptr, &skeletal, 5, 1, 1, 0);
  const float turned = pose->GetSkeleton()->bones[0].rotation;
  EXPECT_NEAR(turned, 90, 1e-3);
  CInstance copy(0, 0, 100003, 0, false);
  copy.CopyFrom(a, false);
  CSkeletonInstance* copied = copy.GetSkeletonInstance();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, pose);
  EXPECT_EQ(copied->GetAnimationName(0), "spin");
  EXPECT_NEAR(copied->GetSkeleton()->bones[0].rotation, turned, 1e-3);
  EXPECT_EQ(pose->GetAttachment("hit"), "");
  EXPECT_EQ(copied->GetAttachment("hit"), "");
  // Separate poses: changing the copy leaves the source alone.
  copied->SetAnimation("idle", true, nullptr);
  EXPECT_EQ(pose->GetAnimationName(0), "spin");
  copy.SetSpriteIndex(0);  // drops the copy's pose; the source keeps its own
  EXPECT_EQ(a->GetSkeletonInstance(), pose);
}

// A skeleton sprite as the mask of an instance showing another sprite: the mask
// gets a pose of its own, held at its first frame, for the box and every test;
// the instance's own sprite and image index do not move it.
TEST_F(SkeletonInstances, ASkeletonMaskOfAnotherSpriteCollidesThroughItsOwnPose) {
  CInstance c(100, 100, 100003, 0, false);
  c.SetSpriteIndex(0);
  c.SetMaskIndex(1);
  c.i_imageindex = 5;  // would turn the skeleton 45 degrees were it posed at the image index
  c.UpdateBoundingBox(false);
  CSkeletonInstance* mask = c.GetMaskSkeleton();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(c.GetSkeletonInstance(), nullptr);  // the plain sprite has no pose
  EXPECT_NEAR(c.i_bbox[0], 100, 1e-3);
  EXPECT_NEAR(c.i_bbox[1], 90, 1e-3);
  EXPECT_NEAR(c.i_bbox[2], 110, 1e-3);
  EXPECT_NEAR(c.i_bbox[3], 100, 1e-3);
  EXPECT_TRUE(c.CollisionPoint(109, 91, true));
  EXPECT_FALSE(c.CollisionPoint(111, 91, true));
  EXPECT_TRUE(c.CollisionRectangle(108, 80, 120, 92, true));
  b->i_x = 112;  // b's square (112..122, 85..95) just misses
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_FALSE(c.CollisionInstance(b, true));
  b->i_x = 108;
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_TRUE(c.CollisionInstance(b, true));
  EXPECT_TRUE(b->CollisionInstance(&c, true));
  // instance_copy takes a pose of its own for the mask too.
  CInstance copy(0, 0, 100004, 0, false);
  copy.CopyFrom(&c, false);
  EXPECT_NE(copy.i_maskskeleton, nullptr);
  EXPECT_NE(copy.i_maskskeleton, mask);
  // No mask drops the mask pose.
  c.SetMaskIndex(-1);
  EXPECT_EQ(c.GetMaskSkeleton(), nullptr);
  EXPECT_EQ(c.i_maskskeleton, nullptr);
}

}  // namespace

namespace {

// The instance's own skeleton sprite as its mask still makes a mask pose of its
// own, held at the first frame: the box and the tests do not follow the
// instance's image index.
TEST_F(SkeletonInstances, TheOwnSkeletonSpriteAsMaskHasASeparatePoseAtFrameZero) {
  a->i_imageindex = 15;  // half a second: the instance's pose turns 45 degrees
  a->SetMaskIndex(1);
  a->UpdateBoundingBox(false);
  CSkeletonInstance* mask = a->GetMaskSkeleton();
  ASSERT_NE(mask, nullptr);
  EXPECT_NE(mask, a->GetSkeletonInstance());
  EXPECT_NEAR(a->i_bbox[0], 100, 1e-3);
  EXPECT_NEAR(a->i_bbox[1], 90, 1e-3);
  EXPECT_NEAR(a->i_bbox[2], 110, 1e-3);
  EXPECT_NEAR(a->i_bbox[3], 100, 1e-3);
  EXPECT_TRUE(a->CollisionPoint(109, 91, true));  // outside the square turned 45 degrees
}

// A skeleton sprite whose collision kind is a rectangle collides by its sprite
// rectangle: no pose gives its box or decides its tests.
TEST_F(SkeletonInstances, ARectangularSkeletonSpriteUsesItsRectangle) {
  skeletal.collisionKind = SPRITE_COLLISION_RECT;
  skeletal.frameCount = 1;
  skeletal.bboxLeft = skeletal.bboxTop = 0;
  skeletal.bboxRight = skeletal.bboxBottom = 31;
  a->ComputeBoundingBox(false);
  EXPECT_EQ(a->i_bbox[0], 100);
  EXPECT_EQ(a->i_bbox[1], 100);
  EXPECT_EQ(a->i_bbox[2], 132);
  EXPECT_EQ(a->i_bbox[3], 132);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_PRECISE_BBOX, 0u);
  EXPECT_TRUE(a->CollisionPoint(120, 120, true));  // far outside the pose's square
  EXPECT_FALSE(a->CollisionPoint(105, 95, true));  // inside the square, outside the rectangle
}

}  // namespace

namespace {

// A 10 x 10 box on the root and a "tick" key a quarter second into "idle".
const char* const kKeyedJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0,0, 10,0, 10,10, 0,10]}}}}],
  "events": {"tick": {}},
  "animations": {"idle": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}},
                          "events": [{"time": 0, "name": "tick"}, {"time": 0.25, "name": "tick"}]}}})";

std::vector<CInstance*> g_keyTargets;
void CollectTarget(CInstance* target, const SkeletonKeyEvent&) { g_keyTargets.push_back(target); }

class SkeletonBoxKeys : public SkeletonInstances {
 protected:
  void SetUp() override {
    SkeletonInstances::SetUp();
    SkeletonSprite_Free(skeletal.skeleton);
    skeletal.skeleton = new CSkeletonSprite();
    ASSERT_TRUE(skeletal.skeleton->LoadFromText("", kKeyedJson, "")) << console.text;
    g_keyTargets.clear();
    Skeleton_SetEventHandler(CollectTarget);
  }
  void TearDown() override {
    Skeleton_SetEventHandler(nullptr);
    Skeleton_SetEventTarget(nullptr);
    SkeletonInstances::TearDown();
  }
};

// The box poses the instance's own skeleton for the instance: the keys it
// crosses go to it, and whatever target was set before is set again after.
TEST_F(SkeletonBoxKeys, TheSpriteSkeletonsKeysGoToTheInstanceWhoseBoxIsPosed) {
  a->ComputeBoundingBox(false);
  g_keyTargets.clear();
  a->i_imageindex = 12;  // 0.4 s at the sprite's 30 frames a second: crosses 0.25 s
  Skeleton_SetEventTarget(b);
  a->ComputeBoundingBox(false);
  ASSERT_EQ(g_keyTargets.size(), 1u);
  EXPECT_EQ(g_keyTargets[0], a);
  EXPECT_EQ(Skeleton_GetEventTarget(), b);
}

// An animation event whose script raises leaves the earlier target set.
TEST_F(SkeletonBoxKeys, ARaisingKeyEventLeavesTheEarlierTarget) {
  a->ComputeBoundingBox(false);
  Skeleton_SetEventHandler([](CInstance*, const SkeletonKeyEvent&) { throw std::runtime_error("raised"); });
  a->i_imageindex = 12;
  Skeleton_SetEventTarget(b);
  EXPECT_THROW(a->ComputeBoundingBox(false), std::runtime_error);
  EXPECT_EQ(Skeleton_GetEventTarget(), b);
}

// A mask pose belongs to no instance's animation: nothing it crosses is
// delivered, whoever the target was.
TEST_F(SkeletonBoxKeys, AMaskPoseDeliversNoKeys) {
  CInstance c(100, 100, 100003, 0, false);
  c.SetSpriteIndex(0);
  c.SetMaskIndex(1);
  Skeleton_SetEventTarget(b);
  c.ComputeBoundingBox(false);  // first pose at frame 0: the key at 0 s
  EXPECT_TRUE(g_keyTargets.empty());
  EXPECT_EQ(Skeleton_GetEventTarget(), b);
}

}  // namespace
