// The sprite drawing builtins on the live device, read back: each form puts the
// frame where its arguments say, with its colour and alpha rules; draw_self and
// a negative frame take the instance's image; the frame UVs a script reads match
// the frame's place on its page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/gfx_test_support.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/text_draw.h"
#include "runtime/value/instance.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kSpriteRed = 0xFF0000FFu, kSpriteGreen = 0x00FF00FFu, kSpriteBlue = 0x0000FFFFu, kSpriteWhite = 0xFFFFFFFFu;

struct SpriteProbe {
  int x, y;
  int r, g, b;
};

class SpriteBuiltinsDrawTest : public GLTest {
 protected:
  // Sprite 0: 8 x 8 in quadrants (red, green / blue, white), origin 0, 0.
  // Sprite 1: 4 x 4, four frames coloured red, green, blue, white.
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    orvbuild::GameFileBuilder b;
    b.header().project = "SpriteBuiltins";
    orvbuild::Image quad(8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) quad.set(x, y, y < 4 ? (x < 4 ? kSpriteRed : kSpriteGreen) : (x < 4 ? kSpriteBlue : kSpriteWhite));
    }
    b.add_sprite(0, "spr_quad", 8, 8).frames.push_back(quad);
    auto& frames = b.add_sprite(1, "spr_frames", 4, 4);
    for (uint32_t c : {kSpriteRed, kSpriteGreen, kSpriteBlue, kSpriteWhite}) {
      orvbuild::Image f(4, 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) f.set(x, y, c);
      frames.frames.push_back(f);
    }
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    ASSERT_TRUE(m_game.Load(b.build()));
  }
  void TearDown() override {
    delete m_instance;
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    if (m_game.loaded) m_game.Unload();
    GLTest::TearDown();
  }
  void Call(const char* name, std::vector<double> values, CInstance* self = nullptr) {
    std::vector<RValue> args(values.size());
    for (size_t i = 0; i < values.size(); ++i) RValue_SetReal(&args[i], values[i]);
    RValue result;
    RValue_SetUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    Function_CallBuiltin(index, result, self, nullptr, int(args.size()), args.data());
    RValue_Free(&result);
  }
  static void Expect(const SpriteProbe& p, const char* what) {
    const uint32_t px = Pixel(p.x, p.y);
    EXPECT_LE(std::abs(Channel(px, 0) - p.r), 2) << what << " at " << p.x << "," << p.y;
    EXPECT_LE(std::abs(Channel(px, 1) - p.g), 2) << what << " at " << p.x << "," << p.y;
    EXPECT_LE(std::abs(Channel(px, 2) - p.b), 2) << what << " at " << p.x << "," << p.y;
  }
  CInstance* Instance(float x, float y, int32_t sprite, float imageIndex) {
    m_instance = new CInstance(x, y, 100001, 0, false);
    m_instance->i_spriteindex = sprite;
    m_instance->i_imageindex = imageIndex;
    return m_instance;
  }

  LoadedGame m_game;
  CInstance* m_instance = nullptr;
};

TEST_F(SpriteBuiltinsDrawTest, EachFormPlacesTintsAndFadesAsItsArgumentsSay) {
  // The draw colour tints none of the forms that take white or their own colour.
  GR_Draw_SetColour(0x0000FF);
  struct Case {
    const char* name;
    std::vector<double> args;
    std::vector<SpriteProbe> probes;
  };
  const Case cases[] = {
      {"draw_sprite", {0, 0, 10, 10}, {{11, 11, 255, 0, 0}, {15, 11, 0, 255, 0}, {15, 15, 255, 255, 255}, {18, 11, 0, 0, 0}}},
      // Scale 2, tinted red: white turns red, green turns black; 16 wide.
      {"draw_sprite_ext",
       {0, 0, 40, 10, 2, 2, 0, 0x0000FF, 1},
       {{41, 11, 255, 0, 0}, {50, 11, 0, 0, 0}, {50, 20, 255, 0, 0}, {42, 20, 0, 0, 0}, {56, 11, 0, 0, 0}}},
      // Turned 90 degrees counter-clockwise about its origin at half alpha: the
      // frame's x axis points up the screen.
      {"draw_sprite_ext",
       {0, 0, 100, 30, 1, 1, 90, 0xFFFFFF, 0.5},
       {{101, 28, 128, 0, 0}, {101, 24, 0, 128, 0}, {105, 28, 0, 0, 128}, {101, 31, 0, 0, 0}}},
      // The top-right quadrant alone.
      {"draw_sprite_part", {0, 0, 4, 0, 4, 4, 130, 10}, {{131, 11, 0, 255, 0}, {133, 13, 0, 255, 0}, {135, 11, 0, 0, 0}}},
      // The bottom-left quadrant at scale 2, half alpha.
      {"draw_sprite_part_ext",
       {0, 0, 0, 4, 4, 4, 160, 10, 2, 2, 0xFFFFFF, 0.5},
       {{161, 11, 0, 0, 128}, {167, 17, 0, 0, 128}, {169, 11, 0, 0, 0}}},
      // Stretched to 16 x 8: each quadrant 8 wide, 4 high.
      {"draw_sprite_stretched",
       {0, 0, 10, 50, 16, 8},
       {{11, 51, 255, 0, 0}, {19, 51, 0, 255, 0}, {11, 55, 0, 0, 255}, {25, 57, 255, 255, 255}, {26, 51, 0, 0, 0}}},
      {"draw_sprite_stretched_ext",
       {0, 0, 40, 50, 8, 8, 0xFF0000, 0.5},
       {{41, 51, 0, 0, 0}, {45, 55, 0, 0, 128}, {41, 55, 0, 0, 128}}},
      // Corners given clockwise from the top left: the frame stretched to 16 x 8.
      {"draw_sprite_pos",
       {0, 0, 70, 50, 86, 50, 86, 58, 70, 58, 1},
       {{71, 51, 255, 0, 0}, {79, 51, 0, 255, 0}, {85, 57, 255, 255, 255}, {87, 51, 0, 0, 0}}},
      // A part with four corner colours all blue, scale 1, half alpha.
      {"draw_sprite_general",
       {0, 0, 4, 4, 4, 4, 100, 50, 1, 1, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0.5},
       {{101, 51, 0, 0, 128}, {103, 53, 0, 0, 128}, {105, 51, 0, 0, 0}}},
  };
  for (const Case& c : cases) Call(c.name, c.args);
  Graphics::Flush();
  for (const Case& c : cases) {
    for (const SpriteProbe& p : c.probes) Expect(p, c.name);
  }
}

TEST_F(SpriteBuiltinsDrawTest, InstancesDrawTheirOwnFrame) {
  // image_index 0 with one wrapped frame pending: draw_self shows frame 1 once,
  // then frame 0.
  CInstance* in = Instance(20, 100, 1, 0);
  in->i_imageindexdelta = 1;
  Call("draw_self", {}, in);
  in->i_x = 30;
  Call("draw_self", {}, in);
  // A negative frame is the instance's image_index, whatever sprite it shows.
  in->i_imageindex = 2;
  in->i_spriteindex = 0;
  Call("draw_sprite", {1, -1, 40, 100}, in);
  Graphics::Flush();
  Expect({21, 101, 0, 255, 0}, "draw_self after a wrap");
  Expect({31, 101, 255, 0, 0}, "draw_self again");
  Expect({41, 101, 0, 0, 255}, "draw_sprite with frame -1");
  EXPECT_EQ(in->i_imageindexdelta, 0);
}

TEST_F(SpriteBuiltinsDrawTest, FrameUvsWrapAndFollowTheInstance) {
  const CSprite* s = Sprite_Get(1);
  ASSERT_NE(s, nullptr);
  auto uvsOf = [&](double frame, CInstance* self) {
    RValue args[2];
    RValue_SetReal(&args[0], 1);
    RValue_SetReal(&args[1], frame);
    RValue result;
    RValue_SetUndefined(&result);
    Function_CallBuiltin(Function_FindBuiltin("sprite_get_uvs"), result, self, nullptr, 2, args);
    std::vector<double> out;
    if (RValue_Kind(&result) == VALUE_ARRAY) {
      for (int32_t i = 0; i < result.arr->length; ++i) out.push_back(RValue_ToReal(&result.arr->items[i]));
    }
    RValue_Free(&result);
    return out;
  };
  auto expected = [&](int32_t frame) {
    const TPageEntry* e = s->GetFrameTPE(frame);
    const TexturePage* page = GR_Texture_Get(e->texture, false, false, false, true);
    const float tw = 1.0f / float(page->textureWidth), th = 1.0f / float(page->textureHeight);
    return std::vector<double>{float(e->x) * tw, float(e->y) * th, float(e->x + e->w) * tw, float(e->y + e->h) * th,
                               0, 0, 1, 1};
  };
  EXPECT_EQ(uvsOf(6, nullptr), expected(2));
  EXPECT_EQ(uvsOf(1.9, nullptr), expected(1));
  EXPECT_NE(expected(1), expected(2));
  CInstance* in = Instance(0, 0, 0, 5.7f);
  EXPECT_EQ(uvsOf(-1, in), expected(1));
}

TEST_F(SpriteBuiltinsDrawTest, SpriteFontTextDrawsFramesAndSkipsSpaces) {
  // Frames red, green, blue, white for A to D, 5 apart; the space draws nothing.
  RValue args[4];
  RValue_SetReal(&args[0], 1);
  RValue_SetReal(&args[1], 'A');
  RValue_SetReal(&args[2], 0);
  RValue_SetReal(&args[3], 1);
  RValue font;
  RValue_SetUndefined(&font);
  Function_CallBuiltin(Function_FindBuiltin("font_add_sprite"), font, nullptr, nullptr, 4, args);
  ASSERT_EQ(RValue_Kind(&font), uint32_t(VALUE_REF));
  const int32_t index = int32_t(uint32_t(font.i64));
  ASSERT_GE(index, 0);
  // Text takes the draw colour: white leaves the frames' own colours.
  GR_Draw_SetColour(0xFFFFFF);
  GR_Draw_SetAlpha(1);
  GR_Text_SetFont(index);
  GR_Text_Draw("AB D", -1, -1, 10, 150);
  GR_Text_DrawTransformed("AB", -1, -1, 10, 170, 2, 2, 0);
  GR_Text_DrawColour("D", -1, -1, 0xFF0000, 0xFF0000, 0xFF0000, 40, 150, 1.0f, 0xFF0000);
  Graphics::Flush();
  GR_Text_SetFont(-1);
  const SpriteProbe probes[] = {
      {11, 151, 255, 0, 0},   {16, 151, 0, 255, 0}, {21, 151, 0, 0, 0},   {26, 151, 255, 255, 255},
      {29, 151, 0, 0, 0},     {17, 177, 255, 0, 0}, {19, 171, 0, 0, 0},   {21, 171, 0, 255, 0},
      {41, 151, 0, 0, 255},
  };
  for (const SpriteProbe& p : probes) Expect(p, "sprite font");
}

// sphere_is_visible tests a sphere against the view the device draws with.
TEST_F(SpriteBuiltinsDrawTest, SphereIsVisibleAgainstTheViewOfARectangle) {
  GR_SetOrthoView(0, 0, 320, 240, 0);
  const struct {
    double x, y, radius;
    bool visible;
  } cases[] = {
      {160, 120, 1, true},  {-5, 120, 10, true},  {-20, 120, 10, false},
      {330, 120, 5, false}, {160, 250, 20, true}, {160, -100, 50, false},
  };
  for (const auto& c : cases) {
    RValue args[4];
    for (int i = 0; i < 4; ++i) RValue_SetReal(&args[i], i == 0 ? c.x : i == 1 ? c.y : i == 2 ? 0 : c.radius);
    RValue result;
    RValue_SetUndefined(&result);
    Function_CallBuiltin(Function_FindBuiltin("sphere_is_visible"), result, nullptr, nullptr, 4, args);
    EXPECT_EQ(RValue_ToReal(&result) != 0, c.visible) << c.x << "," << c.y << " r " << c.radius;
  }
}

}  // namespace
