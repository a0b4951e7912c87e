// The device across a game's end, as the runner lives it: the pass that ends a
// game shuts the device down and says so; started again on the same window,
// the next game's sprites draw.
#include <gtest/gtest.h>

#include <utility>

#include "gfx_test_support.h"
#include "runtime/boot/area_table.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/platform/command_line.h"
#include "runtime/sprite/sprite.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

class DeviceRestartTest : public GLTest {
 protected:
  void TearDown() override {
    if (m_game.loaded) m_game.EndPass();
    // The tests after this one find the device running, as they expect.
    gfxtest::EnsureDevice();
    GLTest::TearDown();
  }
  // A game whose only sprite is an 8 x 8 square of one colour (RGBA).
  void Load(uint32_t rgba) {
    orvbuild::GameFileBuilder b;
    b.header().project = "DeviceRestart";
    orvbuild::Image square(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) square.set(x, y, rgba);
    }
    b.add_sprite(0, "spr_square", 8, 8).frames.push_back(square);
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    g_CommandLine.headless = true;
    Boot_StartAreas();
    ASSERT_TRUE(m_game.Load(b.build()));
  }
  LoadedGame m_game;
};

TEST_F(DeviceRestartTest, EachGameDrawsItsSpriteOnTheDeviceStartedForIt) {
  struct Pass {
    const char* colour;
    uint32_t rgba;
    int r, g, b;
  };
  const Pass passes[] = {
      {"red", 0xFF0000FFu, 255, 0, 0}, {"green", 0x00FF00FFu, 0, 255, 0}, {"blue", 0x0000FFFFu, 0, 0, 255}};
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.colour);
    // The runner starts the device at each pass, before the game loads.
    ASSERT_TRUE(gfxtest::EnsureDevice());
    gfxtest::ResetDeviceForTest();
    Load(pass.rgba);
    const CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    s->DrawSimple(0, 50, 40);
    Graphics::Flush();
    for (const auto& [x, y] : {std::pair{50, 40}, std::pair{57, 47}}) {
      const uint32_t p = Pixel(x, y);
      EXPECT_EQ(Channel(p, 0), pass.r) << x << "," << y;
      EXPECT_EQ(Channel(p, 1), pass.g) << x << "," << y;
      EXPECT_EQ(Channel(p, 2), pass.b) << x << "," << y;
    }
    EXPECT_EQ(Pixel(58, 40) & 0xFFFFFFu, 0u);
    // The game's end takes the device's programs with it: it must not still
    // claim to draw.
    m_game.EndPass();
    EXPECT_FALSE(Graphics::IsInitialised());
    EXPECT_FALSE(GR_D3D_Running());
  }
}

}  // namespace

namespace {

TEST_F(DeviceRestartTest, EachGameStartsDrawingWhiteOrInItsOptionColour) {
  const struct {
    const char* constant;  // "@@DrawColour", or null for none
    uint32_t colour;
  } passes[] = {{"0xFF00FF00", 0xFF00FF00u}, {nullptr, 0xFFFFFFFFu}, {"4278190335", 0xFF0000FFu}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.constant != nullptr ? pass.constant : "none");
    ASSERT_TRUE(gfxtest::EnsureDevice());
    GR_Draw_SetPackedColour(0xFF000000u);  // what the last game left
    orvbuild::GameFileBuilder b;
    b.header().project = "DrawColour";
    if (pass.constant != nullptr) b.options().constants.push_back({"@@DrawColour", pass.constant});
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    g_CommandLine.headless = true;
    Boot_StartAreas();
    ASSERT_TRUE(m_game.Load(b.build()));
    EXPECT_EQ(GR_Draw_GetColour(), pass.colour);
    // The game's end returns to it.
    GR_Draw_SetColour(0x123456);
    GR_Draw_ResetState();
    EXPECT_EQ(GR_Draw_GetColour(), pass.colour | 0xFF000000u);
    m_game.EndPass();
  }
  GR_Draw_TakeOptionColour(0xFFFFFFFFu);
}

}  // namespace
