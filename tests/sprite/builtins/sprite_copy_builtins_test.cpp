// Sprite copies and combinations through their builtins: duplicates that own
// their frames, assignment into empty and filled slots, merging, transparency
// from another sprite, the refusals of vector, skeleton and data-file sprites,
// and the bounding-box setters moving the boxes of instances using the sprite.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../value/instance_fixture.h"
#include "builtins/builtin_test_support.h"
#include "runtime/sprite/sprite.h"

using namespace builtin_test;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kClear = 0;

class SpriteCopyBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
  }
  // A run-time sprite of `frames` frames of w x h, pixel (1, 1) of each clear,
  // with precise masks (as a sprite loaded with its background removed has).
  int32_t Made(int32_t w, int32_t h, int32_t frames, uint32_t colour = kRed) {
    std::vector<uint32_t> px(size_t(w * frames) * size_t(h), colour);
    for (int32_t f = 0; f < frames; ++f) px[size_t(w * frames + f * w + 1)] = kClear;
    const int32_t index = Sprite_New(nullptr);
    CSprite* s = Sprite_Get(index);
    s->LoadFromPixels(reinterpret_cast<const uint8_t*>(px.data()), w * frames, h, frames, true, false, false, 0, 0,
                      true);
    s->transparent = true;
    s->ComputeBoundingBox();
    s->BuildMasks();
    return index;
  }
  // A sprite as the data file gives it: its frames on the pages.
  int32_t FromData(int32_t kind = SPRITE_KIND_BITMAP) {
    const int32_t index = Sprite_New(nullptr);
    CSprite* s = Sprite_Get(index);
    s->width = s->height = 16;
    s->frameCount = 1;
    s->kind = kind;
    s->fromGameData = s->onDataPages = true;
    return index;
  }
  static RValue S(int32_t index) { return Ref(kRefTagSprite, index); }
};

TEST_F(SpriteCopyBuiltins, DuplicateOwnsItsFramesAndName) {
  const int32_t source = Made(4, 3, 2);
  Sprite_Get(source)->originX = 2;
  Held ref = Call("sprite_duplicate", {S(source)});
  const int32_t copy = int32_t(RValue_ToReal(&ref.v));
  ASSERT_EQ(copy, source + 1);
  EXPECT_EQ(std::string(Sprite_GetName(copy)), "__newsprite" + std::to_string(copy));
  const CSprite* c = Sprite_Get(copy);
  EXPECT_EQ(c->frameCount, 2);
  EXPECT_EQ(c->originX, 2);
  ASSERT_EQ(c->frameBitmaps.size(), 2u);
  // Changing the source later leaves the copy alone.
  Sprite_Get(source)->frameBitmaps[0].Pixels()[0] = kClear;
  EXPECT_EQ(c->frameBitmaps[0].Pixels()[0], kRed);
  EXPECT_NE(c->frameEntries[0], Sprite_Get(source)->frameEntries[0]);
  EXPECT_FALSE(c->TestMaskPixel(c->GetMaskData(1), false, 1, 1));
  EXPECT_TRUE(c->TestMaskPixel(c->GetMaskData(1), false, 0, 1));
}

TEST_F(SpriteCopyBuiltins, AssignAndMergeRefuseInTheirOrder) {
  const int32_t a = Made(4, 4, 1), b = Made(4, 4, 1);
  const int32_t vector = FromData(SPRITE_KIND_SVG), skeleton = FromData(SPRITE_KIND_SKELETON);
  const std::string count = std::to_string(Sprite_Count());
  const struct {
    int32_t destination, source;
    std::string error;  // %s: the builtin's name
  } cases[] = {
      {a, 99, "%s argument 2 invalid reference to (sprite) - requested 99 max is " + count},
      {vector, skeleton, "%s: not supported for vector sprites - destination sprite is a vector sprite"},
      {skeleton, vector, "%s: not supported for vector sprites - source sprite is a vector sprite"},
      {skeleton, b, "%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
      {a, skeleton, "%s: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
  };
  for (const char* verb : {"assign", "merge"}) {
    const std::string name = std::string("sprite_") + verb;
    for (const auto& c : cases) {
      char expected[160];
      std::snprintf(expected, sizeof expected, c.error.c_str(), name.c_str());
      EXPECT_EQ(ErrorOf(name.c_str(), {S(c.destination), S(c.source)}), expected);
    }
  }
  EXPECT_EQ(Sprite_Get(a)->frameCount, 1);
  // While errors are swallowed the body runs on past the reference error and
  // refuses the missing sprite itself.
  g_CodeErrorSwallow = true;
  Call("sprite_merge", {S(a), S(99)});
  Call("sprite_assign", {S(99), S(a)});
  g_CodeErrorSwallow = false;
  EXPECT_EQ(Sprite_Get(a)->frameCount, 1);
  EXPECT_FALSE(Sprite_Exists(99));
  // A destination of the data file cannot take frames and keeps what it has.
  const int32_t data = FromData();
  EXPECT_EQ(ErrorOf("sprite_merge", {S(data), S(a)}),
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  EXPECT_EQ(Sprite_Get(data)->frameCount, 1);
}

// A sprite of the data file stays one when it is cleared and filled again with
// frames of its own: it is still refused as a merge destination.
TEST_F(SpriteCopyBuiltins, ADataFileSpriteRefilledStillRefusesMerging) {
  const int32_t source = Made(4, 4, 2), other = Made(4, 4, 1);
  const struct {
    const char* what;
    std::function<void(int32_t)> refill;
  } ways[] = {
      {"assigned a run-time sprite", [&](int32_t data) { Call("sprite_assign", {S(data), S(source)}); }},
      {"cleared and loaded from pixels",
       [](int32_t data) {
         CSprite* s = Sprite_Get(data);
         const std::vector<uint32_t> px(16, kRed);
         s->Clear();
         s->index = data;
         s->LoadFromPixels(reinterpret_cast<const uint8_t*>(px.data()), 4, 4, 1, true, false, false, 0, 0, true);
       }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    const int32_t data = FromData();
    w.refill(data);
    const CSprite* s = Sprite_Get(data);
    EXPECT_FALSE(s->onDataPages);  // the frames are its own
    const int32_t frames = s->frameCount;
    EXPECT_GE(frames, 1);
    EXPECT_EQ(ErrorOf("sprite_merge", {S(data), S(other)}),
              "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    EXPECT_EQ(Sprite_Get(data)->frameCount, frames);
  }
  // A run-time sprite filled the same way merges.
  const int32_t made = Made(4, 4, 1);
  Call("sprite_assign", {S(made), S(source)});
  EXPECT_EQ(ErrorOf("sprite_merge", {S(made), S(other)}), "");
  EXPECT_EQ(Sprite_Get(made)->frameCount, 3);
}

TEST_F(SpriteCopyBuiltins, AssignCopiesIntoFilledAndDeletedSlots) {
  const int32_t source = Made(6, 2, 3), target = Made(4, 4, 1), gone = Made(4, 4, 1);
  ASSERT_TRUE(Sprite_Delete(gone));
  for (int32_t destination : {target, gone}) {
    const std::string missing = "sprite_assign argument 1 invalid reference to (sprite) - requested " +
                                std::to_string(gone) + " max is " + std::to_string(Sprite_Count());
    EXPECT_EQ(ErrorOf("sprite_assign", {S(destination), S(source)}), destination == gone ? missing : "");
  }
  EXPECT_EQ(Sprite_Get(target)->frameCount, 3);
  EXPECT_EQ(Sprite_Get(target)->width, 6);
  EXPECT_EQ(Sprite_Get(target)->index, target);
  // The table operation itself fills an empty slot; an empty source is refused.
  EXPECT_TRUE(Sprite_Assign(gone, source));
  EXPECT_EQ(Sprite_Get(gone)->frameCount, 3);
  EXPECT_FALSE(Sprite_Assign(target, 99));
  EXPECT_EQ(Sprite_Get(target)->frameCount, 3);
}

TEST_F(SpriteCopyBuiltins, AlphaFromSpriteNeedsFramesOfTheirOwn) {
  const int32_t made = Made(2, 2, 1), data = FromData(), vector = FromData(SPRITE_KIND_SWF);
  EXPECT_EQ(ErrorOf("sprite_set_alpha_from_sprite", {S(data), S(made)}),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
  EXPECT_EQ(ErrorOf("sprite_set_alpha_from_sprite", {S(made), S(data)}),
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
  EXPECT_EQ(ErrorOf("sprite_set_alpha_from_sprite", {S(vector), S(made)}),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
  // Red's mean channel is 85: every opaque pixel takes that alpha.
  EXPECT_EQ(ErrorOf("sprite_set_alpha_from_sprite", {S(made), S(made)}), "");
  EXPECT_EQ(Sprite_Get(made)->frameBitmaps[0].Pixels()[0] >> 24, 85u);
}

TEST_F(SpriteCopyBuiltins, FramesFromSurfacesNeedAnEditableSprite) {
  const int32_t data = FromData();
  EXPECT_EQ(ErrorOf("sprite_add_from_surface", {S(data), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0),
                                                Real(0)}),
            "sprite_add_from_surface() requires the destination sprite to have been duplicated");
  // No size: no sprite is made.
  const int32_t count = Sprite_Count();
  Held none = Call("sprite_create_from_surface",
                   {Real(0), Real(0), Real(0), Real(0), Real(4), Real(0), Real(0), Real(0), Real(0)});
  EXPECT_EQ(RValue_ToReal(&none.v), -1);
  EXPECT_EQ(Sprite_Count(), count);
}

TEST_F(SpriteCopyBuiltins, BoxSettersMoveTheBoxesOfInstancesUsingTheSprite) {
  const int32_t index = Made(8, 8, 1);
  CInstance* in = Make(-1, 100, 50);
  in->i_spriteindex = index;
  InRoom(in);
  in->ComputeBoundingBox(false);
  in->i_flags &= ~uint32_t(INSTANCE_FLAG_BBOX_DIRTY);
  EXPECT_EQ(ErrorOf("sprite_set_bbox_mode", {S(index), Real(SPRITE_BBOX_MANUAL)}), "");
  EXPECT_EQ(ErrorOf("sprite_set_bbox", {S(index), Real(2), Real(3), Real(5), Real(6)}), "");
  EXPECT_NE(in->i_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
  in->ComputeBoundingBox(false);
  EXPECT_EQ(in->i_bbox[0], 102.0f);
  EXPECT_EQ(in->i_bbox[1], 53.0f);
  // The masks are laid over the new box: its pixels test as the frame shows them.
  const CSprite* s = Sprite_Get(index);
  EXPECT_TRUE(s->TestMaskPixel(s->GetMaskData(0), false, 5, 6));
  // Any box is stored and read back, even one no mask can be laid over.
  EXPECT_EQ(ErrorOf("sprite_set_bbox", {S(index), Real(0), Real(0), Real(1e9), Real(4)}), "");
  EXPECT_EQ(s->bboxRight, 1e9f);
  Held right = Call("sprite_get_bbox_right", {S(index)});
  EXPECT_EQ(RValue_ToReal(&right.v), 1e9);
  EXPECT_TRUE(s->TestMaskPixel(s->GetMaskData(0), false, 40000, 2));
  const int32_t skeleton = FromData(SPRITE_KIND_SKELETON);
  EXPECT_EQ(ErrorOf("sprite_set_bbox_mode", {S(skeleton), Real(0)}),
            "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
}

}  // namespace
