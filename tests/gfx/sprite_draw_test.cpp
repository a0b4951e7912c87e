// Sprite frames drawn on the live device and read back: origin, scale,
// rotation and partial alpha; a frame cropped on its texture page; culling.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/sprite/sprite.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0x00FF00FFu, kBlue = 0x0000FFFFu, kWhite = 0xFFFFFFFFu;

class SpriteDrawTest : public GLTest {
 protected:
  void TearDown() override {
    if (m_game.loaded) m_game.Unload();
    GR_SetSpriteCulling(true);
    GLTest::TearDown();
  }
  // Sprite 0: an 8 x 8 frame in four coloured quadrants, origin at its centre.
  // Sprite 1: a 16 x 16 frame, transparent but for a 4 x 4 block at (10, 2).
  void Load() {
    orvbuild::GameFileBuilder b;
    b.header().project = "SpriteDraw";
    orvbuild::Image quad(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) quad.set(x, y, y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite));
    }
    b.add_sprite(0, "spr_quad", 8, 8).origin(4, 4).frames.push_back(quad);
    orvbuild::Image block(16, 16);
    for (int y = 2; y < 6; ++y) {
      for (int x = 10; x < 14; ++x) block.set(x, y, kGreen);
    }
    b.add_sprite(1, "spr_block", 16, 16).frames.push_back(block);
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    ASSERT_TRUE(m_game.Load(b.build()));
  }
  static void ExpectColour(int x, int y, int r, int g, int bl) {
    const uint32_t p = Pixel(x, y);
    EXPECT_LE(std::abs(Channel(p, 0) - r), 2) << x << "," << y;
    EXPECT_LE(std::abs(Channel(p, 1) - g), 2) << x << "," << y;
    EXPECT_LE(std::abs(Channel(p, 2) - bl), 2) << x << "," << y;
  }
  LoadedGame m_game;
};

TEST_F(SpriteDrawTest, OriginScaleRotationAndAlpha) {
  Load();
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  // Scale 2 about the centre (100, 100), turned 90 degrees counter-clockwise,
  // half transparent over black: the top-right quadrant (green) now lies top
  // left, red bottom left, blue bottom right, white top right.
  s->Draw(0xFFFFFF, 0, 100, 100, 2, 2, 90, 0.5f);
  Graphics::Flush();
  ExpectColour(96, 96, 0, 128, 0);
  ExpectColour(96, 104, 128, 0, 0);
  ExpectColour(104, 104, 0, 0, 128);
  ExpectColour(104, 96, 128, 128, 128);
  // The quad ends 8 pixels from the centre.
  ExpectColour(91, 100, 0, 0, 0);
  ExpectColour(109, 100, 0, 0, 0);
  ExpectColour(92, 92, 0, 128, 0);

  // The blend colour tints; sub-image -1 wraps to the (only) frame.
  s->Draw(0x0000FF, -1, 200, 100, 1, 1, 0, 1);
  Graphics::Flush();
  ExpectColour(202, 102, 255, 0, 0);  // white quadrant tinted red
  ExpectColour(197, 97, 255, 0, 0);   // red stays red
  ExpectColour(202, 97, 0, 0, 0);     // green loses its green
}

TEST_F(SpriteDrawTest, CroppedFrameLandsWhereItStoodInTheFrame) {
  Load();
  const CSprite* s = Sprite_Get(1);
  ASSERT_NE(s, nullptr);
  const TPageEntry* e = s->GetFrameTPE(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->xOffset, 10);  // the page holds only the block
  EXPECT_EQ(e->cropWidth, 4);
  s->DrawSimple(0, 50, 40);
  Graphics::Flush();
  ExpectColour(60, 42, 0, 255, 0);
  ExpectColour(63, 45, 0, 255, 0);
  ExpectColour(59, 42, 0, 0, 0);
  ExpectColour(64, 45, 0, 0, 0);
  ExpectColour(60, 46, 0, 0, 0);
}

TEST_F(SpriteDrawTest, OffViewSpritesAreCulledUnlessCullingIsOff) {
  Load();
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  gfxtest::InstallCounters();
  auto drawsOf = [&](float x, float scale) {
    gfxtest::g_calls.Reset();
    s->Draw(0xFFFFFF, 0, x, 20, scale, scale, 0, 1);
    Graphics::Flush();
    return gfxtest::g_calls.count[gfxtest::kDrawArrays];
  };
  // Bounding radius 6 (corner distance from the centre, rounded up).
  EXPECT_EQ(s->boundingRadius, 6);
  EXPECT_EQ(drawsOf(-7, 1), 0);   // sphere wholly left of the view
  EXPECT_GT(drawsOf(-5, 1), 0);   // sphere reaches in
  EXPECT_EQ(drawsOf(-20, 3), 0);  // radius 18: still outside
  EXPECT_GT(drawsOf(-20, -4), 0); // radius 24 by the absolute scale: reaches in
  GR_SetSpriteCulling(false);
  EXPECT_GT(drawsOf(-100, 1), 0);
}

}  // namespace
