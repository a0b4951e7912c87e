// Sprites loaded from a built data file: the table and the precise masks the
// instance collision tests now read.
#include <gtest/gtest.h>

#include "runtime/platform/command_line.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

class SpriteGame : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  }
  void TearDown() override {
    m_game.Unload();
    g_FirstRoomStarted = false;
    g_NewRoom = ROOM_PENDING_NONE;
    g_RunRoom = nullptr;
    g_GameRunning = false;
  }
  void Start(const orvbuild::GameFileBuilder& b) {
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(m_game.Start());
  }
  LoadedGame m_game;
};

TEST_F(SpriteGame, LoadedMasksDecideInstanceCollisions) {
  orvbuild::GameFileBuilder b;
  b.header().project = "SpriteGame";
  b.add_sprite(0, "spr_ball", 16, 16, 2, {orvbuild::Shape::Ellipse}).precise();
  b.add_sprite(1, "spr_box", 16, 16, 1, {orvbuild::Shape::Ellipse});  // box collision
  b.add_object(0, "obj_ball").sprite = 0;
  b.add_object(1, "obj_box").sprite = 1;
  b.add_room(0, "room0", 320, 240);
  Start(b);
  ASSERT_EQ(Sprite_Find("spr_ball"), 0);
  const CSprite* ball = Sprite_Get(0);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->frameCount, 2);
  EXPECT_NE(ball->GetMaskData(1), nullptr);
  EXPECT_TRUE(ball->separateMasks);
  EXPECT_EQ(Sprite_Get(1)->GetMaskData(0), nullptr);

  CInstance* a = Instance_CreateDepth(0, 0, nullptr, nullptr, 100, 100);
  CInstance* corner = Instance_CreateDepth(0, 0, nullptr, nullptr, 114, 114);
  CInstance* side = Instance_CreateDepth(0, 0, nullptr, nullptr, 110, 100);
  CInstance* box = Instance_CreateDepth(1, 0, nullptr, nullptr, 114, 114);
  // Boxes overlap at the corners, the discs do not.
  EXPECT_FALSE(a->CollisionInstance(corner, true));
  EXPECT_TRUE(a->CollisionInstance(side, true));
  // Against a box sprite only the disc's own mask counts: its corner is clear.
  EXPECT_FALSE(a->CollisionInstance(box, true));
  box->SetPosition(108, 108);
  EXPECT_TRUE(a->CollisionInstance(box, true));
  // Points: the disc's corner is empty, its middle solid; a box sprite is solid.
  EXPECT_FALSE(a->CollisionPoint(100.5f, 100.5f, true));
  EXPECT_TRUE(a->CollisionPoint(108, 108, true));
  EXPECT_TRUE(a->CollisionPoint(100.5f, 100.5f, false));
  EXPECT_TRUE(box->CollisionPoint(108.5f, 108.5f, true));
  // Rectangles and lines that only cut the corner miss.
  EXPECT_FALSE(a->CollisionRectangle(90, 90, 101, 101, true));
  EXPECT_TRUE(a->CollisionRectangle(90, 104, 101, 110, true));
  EXPECT_FALSE(a->CollisionLine(99, 102, 102, 99, true));
  EXPECT_TRUE(a->CollisionLine(95, 108, 120, 108, true));
}

}  // namespace
