#include "runtime/skeleton/skeleton_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/matrix.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/builtins/sprite_draw_builtins.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "support/capture_console.h"
#include "support/live_device.h"
#include "support/skeleton_scramble.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// One 20 x 20 region on the root, its picture red above and blue below; "flip"
// moves the root 40 to the right and turns it half round. A box and a clip
// polygon sit on two more slots.
const char* const kCardJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "card"},
            {"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
     "body": {"card": {"width": 20, "height": 20}},
     "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-10,-10, 10,-10, 10,10, -10,10]}}}}],
  "animations": {"idle": {},
                 "flip": {"bones": {"root": {"rotate": [{"angle": 180}], "translate": [{"x": 40}]}}},
                 "slide": {"bones": {"root": {"translate": [{"time": 0}, {"time": 1, "x": 40}]}}}}})";
const char* const kCardAtlas = "card.png\nsize: 4, 4\ncard\n  xy: 0, 0\n  size: 4, 4\n";

uint32_t Pixel(int x, int y) {
  uint32_t value = 0;
  GR_D3D_GetPixel(x, y, &value);
  return value & 0xFFFFFF;  // red in the low byte
}

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0;

// Textures, device and window go before the program's X connection.
class DeviceEnvironment : public testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
[[maybe_unused]] testing::Environment* const s_env = testing::AddGlobalTestEnvironment(new DeviceEnvironment);

class SkeletonDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::EnsureLiveDevice("Orvolith Skeleton Test", kWidth, kHeight)) GTEST_SKIP() << "no X display";
    testsupport::ResetLiveDevice(kWidth, kHeight);

    // The page: a 4 x 4 texture, top two rows red, bottom two blue (RGBA bytes).
    std::vector<uint8_t> pixels(64);
    for (int i = 0; i < 16; ++i) {
      const bool top = i < 8;
      pixels[size_t(i) * 4 + 0] = top ? 255 : 0;
      pixels[size_t(i) * 4 + 2] = top ? 0 : 255;
      pixels[size_t(i) * 4 + 3] = 255;
    }
    texture = GR_Texture_CreateFromPixels(4, 4, pixels.data(), 64, kSurfaceRGBA8, 0);
    ASSERT_GE(texture, 0);
    entry.texture = static_cast<int16_t>(texture);
    sprite.frameEntries = {&entry};
    Load(kCardAtlas);
  }
  // Embedded form: scrambled texts, one page record on the sprite's entry.
  void Load(const std::string& atlas) { LoadInto(&skeleton, atlas); }
  void LoadInto(CSkeletonSprite* into, const std::string& atlas, const std::string& json = kCardJson) {
    std::string block = testsupport::ScrambleSkeletonText(json) + testsupport::ScrambleSkeletonText(atlas);
    const int32_t record[3] = {4, 4, 0};
    block.append(reinterpret_cast<const char*>(record), sizeof record);
    ASSERT_TRUE(into->LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                   int32_t(json.size()), int32_t(atlas.size()), 1, &sprite))
        << console.text;
  }
  // `shown` becomes sprite 0, "spr_card": a skeleton sprite on the test's page.
  void PutSkeletonSprite(CSprite* shown) {
    shown->kind = SPRITE_KIND_SKELETON;
    shown->frameCount = INT32_MAX;  // as the loaders count a skeleton sprite's frames
    shown->skeleton = new CSkeletonSprite();
    LoadInto(shown->skeleton, kCardAtlas);
    Sprite_Put(0, shown, "spr_card", false);
  }
  void TearDown() override {
    sprite.frameEntries.clear();
    if (texture >= 0) GR_Texture_Free(texture);
  }
  void Draw(const char* animation, float angle) {
    SkeletonDraw_Animation(&skeleton, animation, nullptr, 0xFFFFFF, nullptr, nullptr, 0, 100, 100, 1, 1, angle, 1);
    Graphics::Flush();
  }

  CaptureConsole console;
  CSprite sprite;
  TPageEntry entry{};
  int32_t texture = -1;
  CSkeletonSprite skeleton;
};

TEST_F(SkeletonDrawTest, TwoPosesReadBack) {
  Draw("idle", 0);
  // Upright: the picture's top above the root, its bottom below.
  EXPECT_EQ(Pixel(100, 94), kRed);
  EXPECT_EQ(Pixel(100, 106), kBlue);
  EXPECT_EQ(Pixel(100, 112), kBlack);
  EXPECT_EQ(Pixel(140, 94), kBlack);

  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  Draw("flip", 0);
  // Moved 40 right and turned half round: blue above, red below.
  EXPECT_EQ(Pixel(100, 94), kBlack);
  EXPECT_EQ(Pixel(140, 94), kBlue);
  EXPECT_EQ(Pixel(140, 106), kRed);
}

TEST_F(SkeletonDrawTest, PositiveAngleTurnsCounterClockwise) {
  Draw("idle", 90);
  // A quarter turn counter-clockwise on screen puts the top on the left.
  EXPECT_EQ(Pixel(94, 100), kRed);
  EXPECT_EQ(Pixel(106, 100), kBlue);
}

TEST_F(SkeletonDrawTest, ColourAndAlphaTintTheSlot) {
  SkeletonDraw_Animation(&skeleton, "idle", nullptr, 0x00FF00, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 1);
  Graphics::Flush();
  // Green times red and blue leaves black; the draw colour is multiplied in.
  EXPECT_EQ(Pixel(100, 94), kBlack);
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  SkeletonDraw_Animation(&skeleton, "idle", nullptr, 0xFFFFFF, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 0);
  Graphics::Flush();
  EXPECT_EQ(Pixel(100, 94), kBlack);  // fully transparent
}

uint32_t Red(uint32_t pixel) { return pixel & 0xFF; }

TEST_F(SkeletonDrawTest, PremultipliedPagesUnderTheOverride) {
  Load("card.png\nsize: 4, 4\npma: true\ncard\n  xy: 0, 0\n  size: 4, 4\n");
  // Normal blend in force: the page's premultiplied blend (one, inverse source
  // alpha) with the colour multiplied by alpha: red 255 at alpha 0.5 gives 128.
  SkeletonDraw_Animation(&skeleton, "idle", nullptr, 0xFFFFFF, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 0.5f);
  Graphics::Flush();
  EXPECT_NEAR(double(Red(Pixel(100, 94))), 128, 2);
  EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlend), 5u);  // put back afterwards
  // Another blend in force (additive): left alone, colours unmultiplied.
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  g_States.SetRenderState(kRS_SrcBlend, 2);
  g_States.SetRenderState(kRS_DestBlend, 2);
  SkeletonDraw_Animation(&skeleton, "idle", nullptr, 0xFFFFFF, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 0.5f);
  Graphics::Flush();
  EXPECT_NEAR(double(Red(Pixel(100, 94))), 255, 2);
  EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlend), 2u);
}

TEST_F(SkeletonDrawTest, AnOwnersSpriteDrawUsesItsOwnPose) {
  CSprite shown;
  PutSkeletonSprite(&shown);
  {
    CInstance owner(0, 0, 100005, 0, false);
    owner.SetSpriteIndex(0);
    ASSERT_NE(owner.GetSkeletonInstance(), nullptr);
    owner.GetSkeletonInstance()->SetAnimation("flip", true, nullptr);
    g_pDrawingInstance = &owner;
    shown.Draw(0xFFFFFF, 0, 100, 100, 1, 1, 0, 1);
    g_pDrawingInstance = nullptr;
    Graphics::Flush();
    EXPECT_EQ(Pixel(140, 94), kBlue);  // the owner's "flip"
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    shown.Draw(0xFFFFFF, 0, 100, 100, 1, 1, 0, 1);  // no owner: a pose of its own, first animation
    Graphics::Flush();
    EXPECT_EQ(Pixel(100, 94), kRed);
  }
  Sprite_Put(0, nullptr, nullptr, false);
}

// Only draw_self and draw_sprite_ext draw with the instance's own pose, and
// only of its own sprite; draw_sprite never does. draw_self clears the drawing
// instance after it, draw_sprite_ext puts back what was there.
TEST_F(SkeletonDrawTest, WhichDrawsTakeTheInstancesOwnPose) {
  CSprite shown;
  PutSkeletonSprite(&shown);
  {
    CInstance owner(0, 0, 100005, 0, false);
    owner.SetSpriteIndex(0);
    ASSERT_NE(owner.GetSkeletonInstance(), nullptr);
    owner.GetSkeletonInstance()->SetAnimation("flip", true, nullptr);
    owner.i_x = 100;
    owner.i_y = 100;
    const struct {
      const char* what;
      void (*draw)(CInstance*);
      uint32_t colour;  // at (140, 94): blue for the owner's "flip"; at (100, 94): red for the default pose
      int x;
    } cases[] = {
        {"Draw_Self", [](CInstance* in) { Draw_Self(in); }, kBlue, 140},
        {"Draw_SpriteExt", [](CInstance* in) { Draw_SpriteExt(in, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }, kBlue, 140},
        {"Draw_Sprite", [](CInstance* in) { Draw_Sprite(in, 0, 0, 100, 100); }, kRed, 100},
    };
    CInstance other(0, 0, 100006, 0, false);  // what was drawing before: it shows no sprite
    for (const auto& c : cases) {
      Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
      CInstance* const before = &other;
      g_pDrawingInstance = before;
      c.draw(&owner);
      Graphics::Flush();
      EXPECT_EQ(Pixel(c.x, 94), c.colour) << c.what;
      EXPECT_EQ(Pixel(140, 94) == kBlue, c.colour == kBlue) << c.what;  // the owner's pose, or not
      EXPECT_EQ(g_pDrawingInstance, std::string(c.what) == "Draw_Self" ? nullptr : before) << c.what;
      g_pDrawingInstance = nullptr;
    }
  }
  Sprite_Put(0, nullptr, nullptr, false);
}

// The instance forms take the frames the animation step wrapped away (the
// carry) once, as draw_self does: on a track that does not loop, image index 2
// with 40 wrapped frames is the end of the slide, 40 pixels on.
TEST_F(SkeletonDrawTest, InstanceFormsDrawTheWrappedFramesOnce) {
  CSprite shown;
  PutSkeletonSprite(&shown);
  g_GameTimer.SetFPS(40);
  for (const bool simple : {false, true}) {
    CInstance owner(100, 100, 100005, 0, false);
    owner.SetSpriteIndex(0);
    ASSERT_NE(owner.GetSkeletonInstance(), nullptr);
    owner.GetSkeletonInstance()->SetAnimation("slide", false, nullptr);
    owner.SetImageIndexRaw(2);
    owner.i_imageindexdelta = 40;
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    if (simple) {
      shown.DrawSimpleInstance(&owner);
    } else {
      shown.DrawInstance(&owner);
    }
    Graphics::Flush();
    EXPECT_EQ(Pixel(140, 94), kRed) << simple;
    EXPECT_EQ(Pixel(102, 94), kBlack) << simple;
    EXPECT_EQ(owner.i_imageindexdelta, 0) << simple;
    EXPECT_EQ(g_pDrawingInstance, nullptr) << simple;
  }
  g_GameTimer.SetFPS(0);
  Sprite_Put(0, nullptr, nullptr, false);
}

// A sprite with no frames draws nothing, whatever its kind: every form returns
// before it hands the sprite to the skeleton.
TEST_F(SkeletonDrawTest, EveryFormOfAFramelessSkeletonSpriteDrawsNothing) {
  CSprite shown;
  PutSkeletonSprite(&shown);
  shown.frameCount = 0;
  CInstance owner(100, 100, 100005, 0, false);
  owner.SetSpriteIndex(0);
  const struct {
    const char* name;
    std::function<void()> draw;
  } forms[] = {
      {"Draw", [&] { shown.Draw(0xFFFFFF, 0, 100, 100, 1, 1, 0, 1); }},
      {"DrawInstance", [&] { shown.DrawInstance(&owner); }},
      {"DrawSimple", [&] { shown.DrawSimple(0, 100, 100); }},
      {"DrawSimpleInstance", [&] { shown.DrawSimpleInstance(&owner); }},
  };
  for (const auto& f : forms) {
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    f.draw();
    Graphics::Flush();
    EXPECT_EQ(Pixel(100, 94), kBlack) << f.name;
    EXPECT_EQ(Pixel(140, 94), kBlack) << f.name;
  }
  Sprite_Put(0, nullptr, nullptr, false);
}

TEST_F(SkeletonDrawTest, NoBlendStateIsTouchedWithBothSwitchesOff) {
  SkeletonDraw_SetBlendOverride(false);
  g_States.SetRenderState(kRS_SrcBlend, 2);
  Draw("idle", 0);
  EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlend), 2u);
  SkeletonDraw_SetBlendOverride(true);
}

// Two-colour tint: under a shader that takes the dark colour, the slot's dark
// colour (times the draw colour) fills what the texture leaves dark, read back
// from the device; a slot without one sends black.
TEST_F(SkeletonDrawTest, DarkColourReachesATintShader) {
  const char* vs =
      "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
      "uniform mat4 kw_Matrices[5];\nvarying vec4 v_vColour;\nvarying vec2 v_vTexcoord;\n"
      "void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); v_vColour = in_Colour;"
      " v_vTexcoord = in_TextureCoord; }\n";
  const char* fs =
      "#version 120\nuniform sampler2D kw_BaseTexture;\nuniform vec4 kw_SpineTintBlackColour;\n"
      "varying vec4 v_vColour;\nvarying vec2 v_vTexcoord;\n"
      "void main() { vec4 t = texture2D(kw_BaseTexture, v_vTexcoord);"
      " gl_FragColor = vec4((1.0 - t.rgb) * kw_SpineTintBlackColour.rgb + t.rgb * v_vColour.rgb, t.a * v_vColour.a); }\n";
  Shader tint;
  tint.sources[2] = vs;
  tint.sources[3] = fs;
  ASSERT_TRUE(Shader_LoadStandardUniforms(&tint)) << (tint.errorText != nullptr ? tint.errorText : "");
  std::string json = kCardJson;
  const std::string plainSlot = R"("attachment": "card"})";
  json.replace(json.find(plainSlot), plainSlot.size(), R"("attachment": "card", "dark": "00FF00"})");
  CSkeletonSprite dark;
  LoadInto(&dark, kCardAtlas, json);
  constexpr uint32_t kYellow = 0x00FFFF, kCyan = 0xFFFF00;
  struct Case {
    const char* what;
    CSkeletonSprite* skeleton;
    uint32_t colour;
    uint32_t top, bottom;
  };
  const Case cases[] = {
      {"green dark: red + green, blue + green", &dark, 0xFFFFFF, kYellow, kCyan},
      {"the draw colour takes the green out of both", &dark, 0xFF00FF, kRed, kBlue},
      {"no dark colour: black", &skeleton, 0xFFFFFF, kRed, kBlue},
  };
  Shader_Request(&tint);
  Shader_Apply();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    SkeletonDraw_Animation(c.skeleton, "idle", nullptr, c.colour, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 1);
    Graphics::Flush();
    EXPECT_EQ(Pixel(100, 94), c.top);
    EXPECT_EQ(Pixel(100, 106), c.bottom);
  }
  Shader_Request(nullptr);
  Shader_Apply();
}

// A script's NaN alpha packs as 0: nothing of the skeleton shows.
TEST_F(SkeletonDrawTest, ANaNAlphaDrawsNothing) {
  Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
  SkeletonDraw_Animation(&skeleton, "idle", nullptr, 0xFFFFFF, nullptr, nullptr, 0, 100, 100, 1, 1, 0, std::nanf(""));
  Graphics::Flush();
  EXPECT_EQ(Pixel(100, 94), kBlack);
  EXPECT_EQ(Pixel(100, 106), kBlack);
}

// Bounds lines: plain coloured lines without a shader; with one, a textured
// line on the blank texture (u = v = 0) in the draw colour at the depth.
TEST_F(SkeletonDrawTest, BoundsLinesGiveAShaderTextureCoordinates) {
  const TexturePage* blank = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  ASSERT_NE(blank, nullptr);
  GR_Draw_SetColour(0x00FF00);
  Graphics::Flush();
  Skeleton_DrawLine(10, 20, 30, 40);
  EXPECT_EQ(Graphics::BatchType(), kPrimLineList);
  EXPECT_EQ(Graphics::BatchCount(), 2);
  Graphics::Flush();
  Shader plain;
  plain.sources[2] =
      "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
      "uniform mat4 kw_Matrices[5];\nvarying vec4 v_vColour;\n"
      "void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); v_vColour = in_Colour; }\n";
  plain.sources[3] = "#version 120\nvarying vec4 v_vColour;\nvoid main() { gl_FragColor = v_vColour; }\n";
  ASSERT_TRUE(Shader_LoadStandardUniforms(&plain)) << (plain.errorText != nullptr ? plain.errorText : "");
  Shader_Request(&plain);
  Shader_Apply();
  GR_SetDepth(0.25f);
  const float depth = GR_Draw_GetDepth();
  Skeleton_DrawLine(10, 20, 30, 40);
  EXPECT_EQ(Graphics::BatchType(), kPrimLineList);
  EXPECT_EQ(Graphics::BatchTexture(), blank->texture);
  ASSERT_EQ(Graphics::BatchCount(), 2);
  const auto* v = reinterpret_cast<const VertexTCP*>(Graphics::BatchMemory());
  const float want[2][2] = {{10, 20}, {30, 40}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(v[i].u, 0.0f);
    EXPECT_EQ(v[i].v, 0.0f);
    EXPECT_EQ(v[i].colour, 0xFF00FF00u);
    EXPECT_EQ(v[i].x, want[i][0]);
    EXPECT_EQ(v[i].y, want[i][1]);
    EXPECT_EQ(v[i].z, depth);
  }
  Graphics::Flush();
  GR_SetDepth(0);
  GR_Draw_SetColour(0xFFFFFF);
  Shader_Request(nullptr);
  Shader_Apply();
}

}  // namespace

#include "support/xlib_words_end.h"
