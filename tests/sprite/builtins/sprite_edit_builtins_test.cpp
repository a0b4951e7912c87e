// Sprite origin and deletion builtins: a new origin moves the boxes of the
// running room's instances that use the sprite (as mask, or as sprite without
// one) and no others; only sprites made at run time can be deleted.
#include "value/instance_fixture.h"
#include "builtins/builtin_test_support.h"

using namespace builtin_test;

namespace {

class SpriteEditBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
  }
};

TEST_F(SpriteEditBuiltins, NewOriginMovesTheBoxesOfInstancesUsingTheSprite) {
  AddSprite(0, 16, 8);
  AddSprite(1, 4, 4);
  struct Placed {
    const char* what;
    int32_t sprite, mask;
    bool deactivated;
    bool refreshed;
  };
  const Placed placed[] = {
      {"shows the sprite", 0, -1, false, true},
      {"deactivated, shows the sprite", 0, -1, true, true},
      {"masked with it", 1, 0, false, true},
      {"shows it but masked with another", 0, 1, false, false},
      {"another sprite", 1, -1, false, false},
  };
  std::vector<CInstance*> instances;
  for (const Placed& p : placed) {
    CInstance* in = Make(-1, 100, 50);
    in->i_spriteindex = p.sprite;
    in->i_maskindex = p.mask;
    in->ComputeBoundingBox(false);
    in->i_flags &= ~uint32_t(INSTANCE_FLAG_BBOX_DIRTY);
    if (p.deactivated) InDeactivatedList(in);
    else InRoom(in);
    instances.push_back(in);
  }
  EXPECT_EQ(ErrorOf("sprite_set_offset", {Real(0), Real(8), Real(4)}), "");
  EXPECT_EQ(Sprite_Get(0)->originX, 8);
  EXPECT_EQ(Sprite_Get(0)->originY, 4);
  // The farthest corner from the centre of a 16 x 8 frame.
  EXPECT_EQ(Sprite_Get(0)->boundingRadius, 9);
  for (size_t i = 0; i < instances.size(); ++i) {
    EXPECT_EQ((instances[i]->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0, placed[i].refreshed) << placed[i].what;
  }
  // The box the first instance measures next is about its new origin.
  instances[0]->ComputeBoundingBox(false);
  EXPECT_EQ(instances[0]->i_bbox[0], 92.0f);
  EXPECT_EQ(instances[0]->i_bbox[1], 46.0f);
  // A missing sprite is the reference error.
  EXPECT_EQ(ErrorOf("sprite_set_offset", {Real(5), Real(0), Real(0)}),
            "sprite_set_offset argument 1 invalid reference to (sprite) - requested 5 max is 2");
}

TEST_F(SpriteEditBuiltins, OnlySpritesMadeAtRunTimeAreDeleted) {
  AddSprite(0, 4, 4);
  AddSprite(1, 4, 4);
  Sprite_SetLoadedCount(1);  // sprite 0 came with the game
  EXPECT_EQ(RValue_ToReal(Call("sprite_delete", {Real(0)}).get()), -1);
  EXPECT_TRUE(Sprite_Exists(0));
  EXPECT_EQ(RValue_ToReal(Call("sprite_delete", {Real(1)}).get()), 1);
  EXPECT_FALSE(Sprite_Exists(1));
  // Deleted, its slot is an invalid reference.
  EXPECT_EQ(ErrorOf("sprite_delete", {Real(1)}),
            "sprite_delete argument 1 invalid reference to (sprite) - requested 1 max is 2");
  CodeErrorSwallowScope swallow;
  EXPECT_EQ(RValue_ToReal(Call("sprite_delete", {Real(1)}).get()), -1);
}

}  // namespace
