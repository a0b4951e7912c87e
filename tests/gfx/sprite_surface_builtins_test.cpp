// Sprites made and edited at run time on the live device: frames taken from a
// surface, a duplicate of a data-file sprite whose pixels are read back from its
// page, and both drawn onto the window from their own textures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kSpriteSurfaceRed = 0xFF0000FFu, kSpriteSurfaceBlue = 0xFFFF0000u, kSpriteSurfaceGreen = 0xFF00FF00u;
constexpr int32_t kRefTagSurface = 0x08000004;

RValue NumValue(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

RValue SurfaceRef(int32_t tag, int32_t index) {
  RValue v;
  RValue_SetUndefined(&v);
  Result_SetRef(v, tag, index);
  return v;
}

// Slot 0: a 4 x 4 data-file sprite, green with a red top-left pixel.
class SpriteSurfaceBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    orvbuild::GameFileBuilder b;
    b.header().project = "SpriteSurfaces";
    orvbuild::Image f(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) f.set(x, y, x == 0 && y == 0 ? 0xFF0000FFu : 0x00FF00FFu);  // 0xRRGGBBAA
    b.add_sprite(0, "spr_paged", 4, 4).frames.push_back(f);
    b.add_object(0, "obj_a");
    b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    ASSERT_TRUE(m_game.Load(b.build()));
  }
  void TearDown() override {
    if (m_surface >= 0) GR_Surface_Free(m_surface, true);
    if (m_game.loaded) m_game.Unload();
    GLTest::TearDown();
  }
  double Call(const char* name, std::vector<RValue> args) {
    RValue result;
    RValue_SetUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
    // Builtins without a result leave it undefined.
    const double value = RValue_Kind(&result) == VALUE_UNDEFINED ? -1 : RValue_ToReal(&result);
    RValue_Free(&result);
    return value;
  }
  // A 6 x 4 surface: red left half, blue right half.
  int32_t Surface() {
    m_surface = GR_Surface_Create(6, 4, -1, kSurfaceRGBA8);
    EXPECT_TRUE(GR_Surface_SetTarget(0, m_surface, -1));
    GR_Draw_Clear(kSpriteSurfaceBlue);
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 0, 0, 3, 4);  // pixels 0..2 by 0..3
    GR_Draw_SetColour(0);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    return m_surface;
  }
  static void ExpectShown(int x, int y, uint32_t rgba) {
    const uint32_t p = Pixel(x, y);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(p, c), Channel(rgba, c)) << x << "," << y << " channel " << c;
  }

  LoadedGame m_game;
  int32_t m_surface = -1;
};

TEST_F(SpriteSurfaceBuiltinsTest, FramesFromASurfaceAreItsPixelsAndDrawAsThem) {
  const int32_t surface = Surface();
  const double made = Call("sprite_create_from_surface", {SurfaceRef(kRefTagSurface, surface), NumValue(0), NumValue(0), NumValue(6),
                                                          NumValue(4), NumValue(0), NumValue(0), NumValue(0), NumValue(0)});
  ASSERT_GE(made, 1);
  const int32_t index = int32_t(made);
  CSprite* s = Sprite_Get(index);
  ASSERT_EQ(s->frameBitmaps.size(), 1u);
  EXPECT_EQ(s->width, 6);
  EXPECT_EQ(s->frameBitmaps[0].Pixels()[0], kSpriteSurfaceRed);
  EXPECT_EQ(s->frameBitmaps[0].Pixels()[5], kSpriteSurfaceBlue);
  // A second frame from a 3 x 2 part is scaled to the sprite's size.
  Call("sprite_add_from_surface", {SurfaceRef(kRefTagSprite, index), SurfaceRef(kRefTagSurface, surface), NumValue(3), NumValue(0), NumValue(3),
                                   NumValue(2), NumValue(0), NumValue(0)});
  ASSERT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->frameBitmaps[1].GetWidth(), 6);
  EXPECT_EQ(s->frameBitmaps[1].Pixels()[0], kSpriteSurfaceBlue);
  ASSERT_GE(s->frameTextures[1], 0);
  s->DrawSimple(0, 40, 30);
  s->DrawSimple(1, 60, 30);
  Graphics::Flush();
  ExpectShown(40, 30, kSpriteSurfaceRed);
  ExpectShown(45, 33, kSpriteSurfaceBlue);
  ExpectShown(60, 30, kSpriteSurfaceBlue);
}

TEST_F(SpriteSurfaceBuiltinsTest, RectanglesLargerThanAnyImageAreRefusedBeforeTheyAreRead) {
  const int32_t surface = Surface();
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  const double made = Call("sprite_create_from_surface", {SurfaceRef(kRefTagSurface, surface), NumValue(0), NumValue(0),
                                                          NumValue(100000), NumValue(100000), NumValue(0), NumValue(0), NumValue(0), NumValue(0)});
  const double good = Call("sprite_create_from_surface", {SurfaceRef(kRefTagSurface, surface), NumValue(0), NumValue(0), NumValue(6),
                                                          NumValue(4), NumValue(0), NumValue(0), NumValue(0), NumValue(0)});
  Call("sprite_add_from_surface", {SurfaceRef(kRefTagSprite, int32_t(good)), SurfaceRef(kRefTagSurface, surface), NumValue(0), NumValue(0),
                                   NumValue(4), NumValue(70000), NumValue(0), NumValue(0)});
  g_ConsoleLogHook = nullptr;
  // The sprite is made, and stays empty; the other gets no frame.
  ASSERT_GE(made, 1);
  EXPECT_EQ(Sprite_Get(int32_t(made))->frameCount, 0);
  EXPECT_EQ(Sprite_Get(int32_t(good))->frameCount, 1);
  EXPECT_NE(gfxtest::g_console.find(
                "sprite_add_from_surface: the rectangle (4 x 70000) is larger than 16384 pixels a side"),
            std::string::npos);
  EXPECT_NE(gfxtest::g_console.find(
                "sprite_create_from_surface: the rectangle (100000 x 100000) is larger than 16384 pixels a side"),
            std::string::npos)
      << gfxtest::g_console;
}

TEST_F(SpriteSurfaceBuiltinsTest, DuplicateOfADataFileSpriteReadsItsPageBack) {
  const double copy = Call("sprite_duplicate", {SurfaceRef(kRefTagSprite, 0)});
  ASSERT_GE(copy, 1);
  CSprite* s = Sprite_Get(int32_t(copy));
  ASSERT_EQ(s->frameBitmaps.size(), 1u);
  EXPECT_FALSE(s->onDataPages);
  EXPECT_EQ(s->frameBitmaps[0].Pixels()[0], kSpriteSurfaceRed);
  EXPECT_EQ(s->frameBitmaps[0].Pixels()[15], kSpriteSurfaceGreen);
  // Editable now: a merge of the original adds its frame read back the same way.
  Call("sprite_merge", {SurfaceRef(kRefTagSprite, int32_t(copy)), SurfaceRef(kRefTagSprite, 0)});
  ASSERT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->frameBitmaps[1].Pixels()[0], kSpriteSurfaceRed);
  s->DrawSimple(1, 100, 80);
  Graphics::Flush();
  ExpectShown(100, 80, kSpriteSurfaceRed);
  ExpectShown(103, 83, kSpriteSurfaceGreen);
  // The hull of the paged frame: its four corners.
  RValue result;
  RValue_SetUndefined(&result);
  RValue arg = SurfaceRef(kRefTagSprite, 0);
  Function_CallBuiltin(Function_FindBuiltin("sprite_get_convex_hull"), result, nullptr, nullptr, 1, &arg);
  ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(result.arr->length, 8);
  RValue_Free(&result);
}

// A sprite loaded through the texture loader keeps its frames only in its
// texture, each an entry trimmed to its pixels: copies and merges read that
// texture back instead of losing the frames.
TEST_F(SpriteSurfaceBuiltinsTest, FramesKeptOnlyInATextureSurviveCopiesAndMerges) {
  // A 4 x 2 texture: red left half, blue right half; two 4 x 4 frames, each
  // one half placed at (1, 1).
  const uint32_t texels[8] = {kSpriteSurfaceRed, kSpriteSurfaceRed, kSpriteSurfaceBlue, kSpriteSurfaceBlue, kSpriteSurfaceRed, kSpriteSurfaceRed, kSpriteSurfaceBlue, kSpriteSurfaceBlue};
  const int32_t texture = GR_Texture_CreateFromPixels(4, 2, texels, int32_t(sizeof texels), kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  CSprite* loaded = Sprite_Put(5, nullptr, "spr_loaded", true);
  loaded->width = loaded->height = 4;
  loaded->frameCount = 2;
  loaded->onDataPages = false;
  loaded->frameTextures.assign(1, texture);
  const TPageEntry entries[2] = {{0, 0, 2, 2, 1, 1, 2, 2, 4, 4, 0}, {2, 0, 2, 2, 1, 1, 2, 2, 4, 4, 0}};
  loaded->TakeOwnedEntries(entries, 2, texture);

  const double copy = Call("sprite_duplicate", {SurfaceRef(kRefTagSprite, 5)});
  ASSERT_GE(copy, 6);
  Call("sprite_assign", {SurfaceRef(kRefTagSprite, 0), SurfaceRef(kRefTagSprite, 5)});
  GR_Draw_Clear(0);
  Sprite_Get(int32_t(copy))->DrawSimple(0, 100, 80);
  Sprite_Get(int32_t(copy))->DrawSimple(1, 110, 80);
  Sprite_Get(0)->DrawSimple(1, 120, 80);
  Graphics::Flush();
  ExpectShown(101, 81, kSpriteSurfaceRed);
  ExpectShown(100, 80, 0);  // outside the trimmed part
  ExpectShown(112, 82, kSpriteSurfaceBlue);
  ExpectShown(121, 82, kSpriteSurfaceBlue);

  // Merged into itself: four frames, the first two its own.
  Call("sprite_merge", {SurfaceRef(kRefTagSprite, 5), SurfaceRef(kRefTagSprite, 5)});
  ASSERT_EQ(loaded->frameCount, 4);
  GR_Draw_Clear(0);
  for (int f = 0; f < 4; ++f) loaded->DrawSimple(f, 100.0f + 10 * f, 80);
  Graphics::Flush();
  ExpectShown(101, 81, kSpriteSurfaceRed);
  ExpectShown(111, 81, kSpriteSurfaceBlue);
  ExpectShown(121, 81, kSpriteSurfaceRed);
  ExpectShown(132, 82, kSpriteSurfaceBlue);
}

// Masks are made from pixels read back from the frame's page, which must hold
// 8-bit RGBA; a shape mask reads them too, so it is refused alike.
TEST_F(SpriteSurfaceBuiltinsTest, MasksRefuseAFramePageInAnotherFormat) {
  builtin_test::SetUpBuiltins();
  m_surface = GR_Surface_Create(4, 4, -1, kSurfaceR8);
  TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(GR_Surface_GetTexture(m_surface))};
  CSprite* s = Sprite_Put(5, nullptr, nullptr, true);
  s->kind = SPRITE_KIND_BITMAP;
  s->width = s->height = 4;
  s->frameCount = 1;
  s->frameEntries.assign(1, &entry);
  s->onDataPages = false;
  const char* const refused =
      "GenerateBitmapDataForFrame() - can't use texture with format surface_r8unorm, must be surface_rgba8unorm";
  for (int32_t kind : {MASK_KIND_PRECISE, MASK_KIND_ELLIPSE}) {
    EXPECT_EQ(builtin_test::ErrorOf("sprite_collision_mask",
                                    {NumValue(5), NumValue(1), NumValue(SPRITE_BBOX_MANUAL), NumValue(0), NumValue(0), NumValue(3), NumValue(3),
                                     NumValue(kind), NumValue(0)}),
              refused)
        << kind;
  }
  // A rectangle over a given box reads nothing.
  EXPECT_EQ(builtin_test::ErrorOf("sprite_collision_mask", {NumValue(5), NumValue(1), NumValue(SPRITE_BBOX_MANUAL), NumValue(0), NumValue(0),
                                                            NumValue(3), NumValue(3), NumValue(MASK_KIND_RECTANGLE), NumValue(0)}),
            "");
  s->frameEntries.clear();
  s->frameCount = 0;
}

}  // namespace
