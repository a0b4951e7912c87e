// sprite_collision_mask on sprites made at run time and on data-file sprites:
// the box each mode gives, the shape masks, and the errors.
#include <gtest/gtest.h>

#include <memory>

#include "builtins/builtin_test_support.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"

using namespace builtin_test;

namespace {

// Each test starts and ends with a freshly initialised sprite table. A test puts its sprite in
// with Made, runs the builtin through Mask, then reads the outcome from the CSprite itself with
// Box and Bit.
class SpriteCollisionMask : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    Sprite_Init();
  }
  void TearDown() override { Sprite_Init(); }
  // A frame-bearing sprite made at run time (its one frame has no page, so no
  // pixels can be read back), or one from the data file.
  CSprite* Made(int32_t index, int32_t w, int32_t h, bool fromData = false, int32_t kind = SPRITE_KIND_BITMAP) {
    CSprite* s = Sprite_Put(index, nullptr, nullptr, true);
    s->width = w, s->height = h;
    s->frameCount = 2;
    // Two null entries match the frame count of 2, so the sprite counts as having frames although
    // none has pixels to read.
    s->frameEntries.assign(2, nullptr);
    s->kind = kind;
    s->fromGameData = s->onDataPages = fromData;
    // Box edges are inclusive pixel positions: a sprite 10 wide gets a right edge of 9, not 10.
    s->bboxRight = float(w - 1), s->bboxBottom = float(h - 1);
    return s;
  }
  static Held Mask(int32_t sprite, double separate, int32_t mode, double l, double t, double r, double b,
                   int32_t kind, int32_t tolerance = 0) {
    return Call("sprite_collision_mask", {Real(sprite), Real(separate), Real(mode), Real(l), Real(t), Real(r),
                                          Real(b), Real(kind), Real(tolerance)});
  }
  // Edges are cut to whole numbers before printing, so a fraction in a box would not show in these
  // comparisons.
  static std::string Box(const CSprite* s) {
    return std::to_string(int(s->bboxLeft)) + "," + std::to_string(int(s->bboxTop)) + "," +
           std::to_string(int(s->bboxRight)) + "," + std::to_string(int(s->bboxBottom));
  }
  static bool Bit(const CSprite* s, int32_t frame, float x, float y) {
    return s->TestMaskPixel(s->GetMaskData(frame), false, x, y);
  }
};

TEST_F(SpriteCollisionMask, ShapeMasksFollowTheBoxNotThePixels) {
  CSprite* s = Made(0, 10, 10);
  // Separate is 1 here, and the sprite has two frames, hence the two owned masks expected below.
  Mask(0, 1, SPRITE_BBOX_MANUAL, 0, 0, 9, 9, MASK_KIND_ELLIPSE);
  EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_PRECISE);
  EXPECT_EQ(s->bboxMode, SPRITE_BBOX_MANUAL);
  ASSERT_EQ(s->ownedMasks.size(), 2u);
  // Frame -1 is asked too, so GetMaskData must cope with an index below zero. Both frames carry
  // the same shape, so this does not settle which one it picks.
  for (int32_t f : {0, 1, -1}) {
    EXPECT_TRUE(Bit(s, f, 4, 4));
    // By the plain ellipse equation with centre 4.5 and half width 5, the corner (0,0) gives 0.81
    // + 0.81 = 1.62, over 1 and so outside, while (0,4) gives 0.81 + 0.01 = 0.82 and is inside.
    EXPECT_FALSE(Bit(s, f, 0, 0));
    EXPECT_FALSE(Bit(s, f, 9, 9));
    EXPECT_TRUE(Bit(s, f, 0, 4));  // the ellipse reaches the box's sides
  }
  // A diamond over the full image: the corners go, the axes stay.
  Mask(0, 0, SPRITE_BBOX_FULL_IMAGE, 3, 3, 4, 4, MASK_KIND_DIAMOND);
  // The box passed in, 3,3,4,4, is ignored in full-image mode; the 10 x 10 frame gives 0 to 9.
  EXPECT_EQ(Box(s), "0,0,9,9");
  // A diamond adds the distances from the centre 4.5: (4,1) gives 0.5 + 3.5 = 4 and is in, (1,1)
  // gives 3.5 + 3.5 = 7 and is out.
  EXPECT_TRUE(Bit(s, 1, 4, 1));
  EXPECT_FALSE(Bit(s, 1, 1, 1));
}

TEST_F(SpriteCollisionMask, BoxesAreOrderedAndClampedByKind) {
  CSprite* s = Made(0, 20, 20);
  struct Case {
    int32_t kind;
    double l, t, r, b;
    const char* box;
  } cases[] = {
      {MASK_KIND_RECTANGLE, 10, 5, 2, 1, "2,1,10,5"},      // swapped into order
      {MASK_KIND_RECTANGLE, -5, -5, 40, 8, "0,0,19,8"},    // clamped into the frame
      {MASK_KIND_PRECISE, -5, 2, 25, 3, "0,2,19,3"},
      {MASK_KIND_ELLIPSE, -5, -5, 40, 8, "-5,-5,40,8"},    // shapes keep the box as given
  };
  // The cases share one sprite, so each call has to replace the box and kind left by the one
  // before.
  for (const Case& c : cases) {
    Mask(0, 1, SPRITE_BBOX_MANUAL, c.l, c.t, c.r, c.b, c.kind);
    EXPECT_EQ(Box(s), c.box) << c.kind;
    EXPECT_EQ(s->collisionKind, c.kind == MASK_KIND_RECTANGLE ? SPRITE_COLLISION_RECT : SPRITE_COLLISION_PRECISE);
    // A rectangle needs no mask because the box alone decides; the precise and shape kinds must
    // leave masks behind, even though no pixels can be read.
    EXPECT_EQ(s->ownedMasks.empty(), c.kind == MASK_KIND_RECTANGLE) << c.kind;
  }
  // Automatic with no pixels to read: an empty box.
  Mask(0, 1, SPRITE_BBOX_AUTOMATIC, 0, 0, 5, 5, MASK_KIND_PRECISE);
  EXPECT_EQ(Box(s), "0,0,0,0");
}

TEST_F(SpriteCollisionMask, DataFileSpritesKeepTheirStoredMasks) {
  // The sprite is given only a pointer to these bytes, so they are static and still exist when
  // TearDown resets the table.
  static const uint8_t stored[2] = {0xFF, 0x00};
  CSprite* s = Made(0, 8, 2, true);
  s->storedMasks = stored;
  s->storedMaskCount = 1;
  Mask(0, 1, SPRITE_BBOX_MANUAL, 0, 0, 3, 3, MASK_KIND_ELLIPSE);
  EXPECT_TRUE(s->ownedMasks.empty());
  // This compares addresses: the stored array itself must be returned, not an equal copy.
  EXPECT_EQ(s->GetMaskData(0), stored);
  // The box is still the one Made set for 8 x 2, not the 0,0,3,3 passed in.
  EXPECT_EQ(Box(s), "0,0,7,1");
  Mask(0, 1, SPRITE_BBOX_MANUAL, 0, 0, 3, 3, MASK_KIND_RECTANGLE);
  // The rectangle kind still takes effect on a data-file sprite, since it needs no new mask.
  EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_RECT);
}

TEST_F(SpriteCollisionMask, RefusedArgumentsSayWhy) {
  Made(0, 10, 10);
  Made(1, 10, 10, false, SPRITE_KIND_SVG);
  CSprite* empty = Made(2, 10, 10);
  // Only the count is zeroed while the two entries stay, so it is the count that marks the sprite
  // as having no frames.
  empty->frameCount = 0;
  // Left and top are fixed at 0 and bottom at 9, so the right edge alone makes a box too large or
  // not a number. An empty result means no error was raised.
  auto error = [](int32_t sprite, int32_t mode, double r, int32_t kind) {
    return ErrorOf("sprite_collision_mask",
                   {Real(sprite), Real(1), Real(mode), Real(0), Real(0), Real(r), Real(9), Real(kind), Real(0)});
  };
  EXPECT_EQ(error(0, SPRITE_BBOX_MANUAL, 9, MASK_KIND_SKELETON),
            "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
  EXPECT_EQ(error(1, SPRITE_BBOX_MANUAL, 9, MASK_KIND_ELLIPSE),
            "sprite_collision_mask: not supported for this sprite type");
  // The height reads 10 because edges are inclusive: 9 - 0 + 1.
  EXPECT_EQ(error(0, SPRITE_BBOX_MANUAL, 1e9, MASK_KIND_ELLIPSE),
            "sprite_collision_mask: the bounding box (1e+09 x 10) is larger than 32768 pixels a side");
  // NaN compares false with everything, so a size limit alone would let it through; it needs its
  // own check.
  EXPECT_EQ(error(0, SPRITE_BBOX_MANUAL, std::nan(""), MASK_KIND_ELLIPSE),
            "sprite_collision_mask: the bounding box must be given in numbers");
  EXPECT_NE(error(7, SPRITE_BBOX_MANUAL, 9, MASK_KIND_ELLIPSE), "");  // no such sprite
  // Precise and rectangle boxes of any size are clamped into the frame.
  for (int32_t kind : {MASK_KIND_PRECISE, MASK_KIND_RECTANGLE}) {
    // The size limit applies to the shape kinds, which keep their box as given; here 1e9 is simply
    // clamped to 9.
    EXPECT_EQ(error(0, SPRITE_BBOX_MANUAL, 1e9, kind), "") << kind;
    EXPECT_EQ(Box(Sprite_Get(0)), "0,0,9,9") << kind;
    EXPECT_EQ(error(0, SPRITE_BBOX_MANUAL, std::nan(""), kind),
              "sprite_collision_mask: the bounding box must be given in numbers");
  }
  // A sprite without frames is left alone.
  EXPECT_EQ(error(2, SPRITE_BBOX_MANUAL, 9, MASK_KIND_ELLIPSE), "");
  EXPECT_TRUE(empty->ownedMasks.empty());
}

// A skeleton whose one region spans 20 x 10 at the root.
TEST_F(SpriteCollisionMask, SkeletonSpritesTakeTheModeAndBoxThroughTheSprite) {
  // Capturing starts before the load so that a failed load can print its messages in the
  // assertion.
  CaptureConsole console;
  CSprite* s = Made(0, 64, 64, false, SPRITE_KIND_SKELETON);
  s->skeleton = new CSkeletonSprite();
  ASSERT_TRUE(s->skeleton->LoadFromText("page.png\nsize: 32, 32\nplate\n  xy: 0, 0\n  size: 20, 10\n",
                                        R"({"bones": [{"name": "root"}],
      "slots": [{"name": "body", "bone": "root", "attachment": "plate"}],
      "skins": [{"name": "default", "attachments": {"body": {"plate": {"width": 20, "height": 10}}}}]})", ""))
      << console.text;
  // Starting from full image makes the next call prove that the mode really changes to manual.
  s->bboxMode = SPRITE_BBOX_FULL_IMAGE;
  Mask(0, 0, SPRITE_BBOX_MANUAL, 6, 7, 1, 2, MASK_KIND_SKELETON);
  // The corners were passed as 6,7 and 1,2 and come back in order.
  EXPECT_EQ(Box(s), "1,2,6,7");
  EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_SKELETON);
  // Back to the full image: the skeleton's own bounds, not the manual box.
  Mask(0, 0, SPRITE_BBOX_FULL_IMAGE, 0, 0, 3, 3, MASK_KIND_RECTANGLE);
  EXPECT_EQ(s->bboxMode, SPRITE_BBOX_FULL_IMAGE);
  // The 20 x 10 region is centred on the root, giving -10 to 10 and -5 to 5; the sprite's own 64 x
  // 64 size plays no part.
  EXPECT_EQ(Box(s), "-10,-5,10,5");
  EXPECT_EQ(s->collisionKind, SPRITE_COLLISION_RECT);
  // This call breaks only the mode rule and the next only the kind rule, so each message has one
  // possible cause.
  EXPECT_EQ(ErrorOf("sprite_collision_mask", {Real(0), Real(0), Real(SPRITE_BBOX_AUTOMATIC), Real(0), Real(0),
                                               Real(1), Real(1), Real(MASK_KIND_SKELETON), Real(0)}),
            "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
  EXPECT_EQ(ErrorOf("sprite_collision_mask", {Real(0), Real(0), Real(SPRITE_BBOX_MANUAL), Real(0), Real(0),
                                               Real(1), Real(1), Real(MASK_KIND_ELLIPSE), Real(0)}),
            "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
  // The test frees the skeleton it made and clears the pointer, so that the table reset in
  // TearDown does not meet a freed object.
  SkeletonSprite_Free(s->skeleton);
  s->skeleton = nullptr;
}

}  // namespace
