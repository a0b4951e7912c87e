// Text reaching the window: bitmap glyphs placed by draw_text_ext (wrapping,
// separation, draw colour), the corner-colour gradient, alignment, and an SDF
// glyph drawn through the effect shader with an outline, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "runtime/platform/console.h"
#include "runtime/text/text_draw.h"
#include "runtime/value/qk_object.h"
#include "script/script_test_support.h"
#include "support/loaded_game.h"
#include "../text/test_font.h"
#include "tools/builder/builder.h"
#include "tools/builder/sdf_shaders.h"

using script_test::Real;
using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kTextRed = 0xFF0000FFu;
constexpr uint32_t kTextBlack = 0xFF000000u;
constexpr uint32_t kTextWhite = 0xFFFFFFFFu;

class TextDrawTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    orvbuild::GameFileBuilder b;
    b.header().project = "Text";
    orvbuild::AddSDFShaders(b, 0);
    ASSERT_TRUE(m_game.Load(b.build()));
    Font_InitSDFShaders();
    Font_FreeAll();
  }
  void TearDown() override {
    GR_Text_SetFont(-1);
    GR_Text_SetAlign(0, 0);
    Font_FreeAll();
    for (int32_t id : m_textures) GR_Texture_Free(id);
    m_game.Unload();
    GLTest::TearDown();
  }
  int32_t Texture(int32_t side, const std::vector<uint32_t>& texels) {
    const int32_t id = GR_Texture_CreateFromPixels(side, side, texels.data(), side * side * 4, kSurfaceRGBA8, 0);
    m_textures.push_back(id);
    return id;
  }
  // A font whose 'a' is a 4 x 4 white square (cell at 2, 2 of a 16 x 16 page),
  // advance 5; space advance 3; line height 10.
  int32_t SquareFont() {
    std::vector<uint32_t> texels(16 * 16, 0x00FFFFFFu);
    for (int y = 2; y < 6; ++y)
      for (int x = 2; x < 6; ++x) texels[y * 16 + x] = kTextWhite;
    m_page = TPageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(Texture(16, texels))};
    CFontKw* font = texttest::MakeFont({{' ', 3}, {'a', 5, 2, 2, 4, 4}}, 10, &m_page);
    const int32_t index = Font_AddMade(font);
    GR_Text_SetFont(index);
    return index;
  }
  // The builtin's result (the caller frees it).
  RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RValue result;
    RValue_SetUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return result;
    Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& v : args) RValue_Free(&v);
    return result;
  }
  static RValue Text(const char* s) {
    RValue v;
    RValue_SetString(&v, s);
    return v;
  }

  LoadedGame m_game;
  TPageEntry m_page{};
  std::vector<int32_t> m_textures;
};

TEST_F(TextDrawTest, DrawTextExtWrapsSeparatesAndTintsTheGlyphs) {
  SquareFont();
  GR_Draw_SetColour(0x0000FF);
  RValue none = CallBuiltin("draw_text_ext", {Real(10), Real(20), Text("aa a"), Real(20), Real(10)});
  RValue_Free(&none);
  Graphics::Flush();
  struct Probe {
    int x, y;
    uint32_t expected;
  };
  const Probe probes[] = {
      {10, 20, kTextRed},   {13, 23, kTextRed},   {14, 21, kTextBlack}, {15, 21, kTextRed}, {18, 23, kTextRed},
      {19, 21, kTextBlack}, {11, 24, kTextBlack}, {11, 19, kTextBlack}, {9, 21, kTextBlack},
      // The wrapped line, 20 pixels below, holds one glyph.
      {11, 40, kTextRed},   {13, 43, kTextRed},   {16, 41, kTextBlack}, {11, 39, kTextBlack}, {11, 44, kTextBlack},
  };
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(TextDrawTest, FontInfoDescribesEveryGlyph) {
  const int32_t index = SquareFont();
  RValue info = CallBuiltin("font_get_info", {Real(index)});
  ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
  const RValue* glyphs = info.obj->FindMember("glyphs");
  ASSERT_NE(glyphs, nullptr);
  ASSERT_EQ(RValue_Kind(glyphs), VALUE_OBJECT);
  EXPECT_TRUE(glyphs->obj->HasMember(" "));
  const RValue* a = glyphs->obj->FindMember("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(RValue_ToReal(a->obj->FindMember("char")), 'a');
  EXPECT_EQ(RValue_ToReal(a->obj->FindMember("x")), 2);
  EXPECT_EQ(RValue_ToReal(a->obj->FindMember("w")), 4);
  EXPECT_EQ(RValue_ToReal(a->obj->FindMember("shift")), 5);
  EXPECT_FALSE(RValue_ToBool(info.obj->FindMember("freetype")));
  const RValue* fx = info.obj->FindMember("effectParams");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(RValue_ToReal(fx->obj->FindMember("outlineColour")), 4294967295.0);
  EXPECT_EQ(RValue_ToReal(fx->obj->FindMember("dropShadowColour")), 4278190080.0);
  RValue_Free(&info);
  // A deleted font gives nothing.
  ASSERT_TRUE(Font_Delete(index));
  RValue none = CallBuiltin("font_get_info", {Real(index)});
  EXPECT_EQ(RValue_Kind(&none), VALUE_UNDEFINED);
}

TEST_F(TextDrawTest, AlignmentMovesTheBlockAsTheDrawFormsSay) {
  SquareFont();
  GR_Draw_SetColour(0xFFFFFF);
  // Centred: a line 10 wide starts 5 to the left; bottom: up by the line height.
  GR_Text_SetAlign(1, 2);
  GR_Text_Draw("aa", -1, -1, 100, 100);
  Graphics::Flush();
  EXPECT_EQ(Pixel(95, 90), kTextWhite);
  EXPECT_EQ(Pixel(94, 90), kTextBlack);
  EXPECT_EQ(Pixel(95, 89), kTextBlack);
  EXPECT_EQ(Pixel(103, 93), kTextWhite);
  // The colour form moves up by the separation instead.
  GR_Text_SetAlign(0, 2);
  GR_Text_DrawColour("a", 30, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 200, 100, 1.0f, 0xFFFFFF);
  Graphics::Flush();
  EXPECT_EQ(Pixel(200, 70), kTextWhite);
  EXPECT_EQ(Pixel(200, 69), kTextBlack);
}

// Centred on an odd width (x the middle of 201 pixels) a line starts on a half
// pixel: under point sampling each glyph still shows all its texels, four pixels
// wide, none lost at an edge.
TEST_F(TextDrawTest, ATextCentredOnAnOddWidthShowsEveryGlyphWhole) {
  SquareFont();
  GR_Draw_SetColour(0xFFFFFF);
  g_States.SetSamplerState(0, kSS_MagFilter, 0);
  GR_Text_SetAlign(1, 0);
  GR_Text_Draw("aaa", -1, -1, 100.5f, 50);  // 15 wide, moved left by 7: from 93.5
  Graphics::Flush();
  for (int glyph = 0; glyph < 3; ++glyph) {
    const int left = 93 + 5 * glyph;
    SCOPED_TRACE(left);
    for (int y = 50; y < 54; ++y) {
      for (int x = left; x < left + 4; ++x) EXPECT_EQ(Pixel(x, y), kTextWhite) << x << "," << y;
      EXPECT_EQ(Pixel(left + 4, y), kTextBlack) << y;
    }
    EXPECT_EQ(Pixel(left, 49), kTextBlack);
    EXPECT_EQ(Pixel(left, 54), kTextBlack);
  }
  EXPECT_EQ(Pixel(92, 51), kTextBlack);
}

TEST_F(TextDrawTest, CornerColoursBlendAcrossTheLine) {
  SquareFont();
  GR_Text_DrawColour("aa", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 50, 50, 1.0f, 0x0000FF);
  Graphics::Flush();
  const uint32_t left = Pixel(50, 51);
  const uint32_t right = Pixel(58, 51);
  EXPECT_GT(Channel(left, 0), 200);
  EXPECT_LT(Channel(left, 2), 60);
  EXPECT_GT(Channel(right, 2), 150);
  EXPECT_LT(Channel(right, 0), 100);
}

TEST_F(TextDrawTest, TransformedTextTurnsAboutItsPoint) {
  SquareFont();
  GR_Draw_SetColour(0xFFFFFF);
  // 90 degrees: the line runs up the screen; scale 2 doubles each glyph.
  GR_Text_DrawTransformed("aa", -1, -1, 100, 150, 2, 2, 90);
  Graphics::Flush();
  // The first glyph covers x 100..108, y 142..150 (its local left edge at the point).
  EXPECT_EQ(Pixel(103, 146), kTextWhite);
  // The second glyph starts 10 pixels further up.
  EXPECT_EQ(Pixel(103, 136), kTextWhite);
  EXPECT_EQ(Pixel(103, 141), kTextBlack);
  EXPECT_EQ(Pixel(99, 146), kTextBlack);
}

// Centred, a line of odd width moves left by half its width in whole pixels,
// then scaled: "aaa" is 15 wide, so at x scale 4 it starts 7 x 4 = 28 pixels
// left of the point in both transformed forms.
TEST_F(TextDrawTest, TransformedFormsCentreByHalfTheWidthInWholePixels) {
  SquareFont();
  for (const bool colours : {false, true}) {
    SCOPED_TRACE(colours ? "colour form" : "plain form");
    gfxtest::ResetDeviceForTest();
    GR_Draw_SetColour(0xFFFFFF);
    g_States.SetSamplerState(0, kSS_MagFilter, 0);
    GR_Text_SetAlign(1, 0);
    if (colours) {
      GR_Text_DrawTransformedColour("aaa", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 100, 50, 4, 1, 0, 1.0f, 0xFFFFFF);
    } else {
      GR_Text_DrawTransformed("aaa", -1, -1, 100, 50, 4, 1, 0);
    }
    Graphics::Flush();
    // The first glyph covers x 72..87 (its 4 texels at scale 4), the row 50.
    EXPECT_EQ(Pixel(71, 51), kTextBlack);
    EXPECT_EQ(Pixel(72, 51), kTextWhite);
    EXPECT_EQ(Pixel(87, 51), kTextWhite);
    EXPECT_EQ(Pixel(88, 51), kTextBlack);
  }
}

TEST_F(TextDrawTest, SdfGlyphDrawsItsCoreAndOutline) {
  // A disc of radius 8 around texel (16, 16) as distances with spread 8.
  std::vector<uint32_t> texels(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
      const float a = std::clamp(0.5f + (8.0f - d) / 16.0f, 0.0f, 1.0f);
      texels[y * 32 + x] = 0x00FFFFFFu | (static_cast<uint32_t>(std::lround(a * 255.0f)) << 24);
    }
  }
  m_page = TPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(Texture(32, texels))};
  CFontKw* font = texttest::MakeFont({{'o', 32, 1, 1, 30, 30}}, 32, &m_page);
  font->SetSDFState(true, 8);
  FontEffects& fx = font->Effects();
  fx.enabled = true;
  fx.outlineEnable = true;
  fx.outlineDistance = 4.0f;
  fx.outlineColour = 0x0000FF;
  GR_Text_SetFont(Font_AddMade(font));
  GR_Draw_SetColour(0xFFFFFF);
  // The quad starts spread + 1 pixels up and left of the pen: texel t lands on x - 9 + t.
  GR_Text_Draw("o", -1, -1, 100, 100);
  Graphics::Flush();
  EXPECT_EQ(Pixel(107, 107), kTextWhite);        // the core
  EXPECT_EQ(Pixel(103, 107), kTextWhite);        // 3.5 inside the edge
  EXPECT_EQ(Pixel(117, 107), kTextRed);          // 2.5 outside the edge: the outline
  EXPECT_EQ(Pixel(107, 97), kTextRed);
  EXPECT_EQ(Pixel(121, 107), kTextBlack);        // past the outline
  EXPECT_EQ(Pixel(90, 90), kTextBlack);
  // Without effects the plain SDF shader draws only the core.
  fx.enabled = false;
  GR_Text_Draw("o", -1, -1, 200, 100);
  Graphics::Flush();
  EXPECT_EQ(Pixel(207, 107), kTextWhite);
  EXPECT_EQ(Pixel(217, 107), kTextBlack);
}

// The float vectors sent to uniform locations while a capture is installed.
std::map<int32_t, std::vector<float>> s_sent;
decltype(g_GL.Uniform1fv) s_real1, s_real2, s_real4;
void Sent(GLint location, GLsizei n, const GLfloat* v, int width) { s_sent[location].assign(v, v + n * width); }
void Capture1(GLint l, GLsizei n, const GLfloat* v) { Sent(l, n, v, 1), s_real1(l, n, v); }
void Capture2(GLint l, GLsizei n, const GLfloat* v) { Sent(l, n, v, 2), s_real2(l, n, v); }
void Capture4(GLint l, GLsizei n, const GLfloat* v) { Sent(l, n, v, 4), s_real4(l, n, v); }

// What one SDF pass sends, by uniform name.
std::map<std::string, std::vector<float>> SdfPass(CFontKw* font, bool shadow, const char* shader,
                                                   std::initializer_list<const char*> names) {
  s_sent.clear();
  s_real1 = g_GL.Uniform1fv, s_real2 = g_GL.Uniform2fv, s_real4 = g_GL.Uniform4fv;
  g_GL.Uniform1fv = Capture1, g_GL.Uniform2fv = Capture2, g_GL.Uniform4fv = Capture4;
  Font_BeginSDFDraw(font, shadow, nullptr);
  g_GL.Uniform1fv = s_real1, g_GL.Uniform2fv = s_real2, g_GL.Uniform4fv = s_real4;
  const Shader* applied = Shader_GetApplied();
  Font_EndSDFDraw();
  std::map<std::string, std::vector<float>> out;
  if (applied == nullptr || std::string(applied->name) != shader) return out;
  const ShaderProgram* program = Shader_GetProgram(applied->program);
  for (const char* name : names) {
    const int32_t index = Shader_GetUniformIndex(applied, name);
    if (index >= 0) out[name] = s_sent[program->uniforms[index].location];
  }
  return out;
}

TEST_F(TextDrawTest, SdfPassesSendThresholdsAsSampledAlphas) {
  std::vector<uint32_t> texels(64 * 32, 0x80FFFFFFu);
  const int32_t wide = GR_Texture_CreateFromPixels(64, 32, texels.data(), 64 * 32 * 4, kSurfaceRGBA8, 0);
  m_textures.push_back(wide);
  m_page = TPageEntry{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, static_cast<int16_t>(wide)};
  CFontKw* font = texttest::MakeFont({{'o', 32, 1, 1, 30, 30}}, 32, &m_page);
  font->SetSDFState(true, 8);
  FontEffects& fx = font->Effects();
  fx.enabled = true;
  fx.thickness = 0;
  fx.glowEnable = true;
  fx.glowStart = 2;
  fx.glowEnd = 6;
  fx.outlineDistance = 4;
  fx.coreColour = 0x0000FF;
  fx.coreAlpha = 0.5f;
  auto effect = SdfPass(font, false, "__qk_sdf_effect_shader",
                        {"kw_SDF_Dist_UV", "kw_SDF_Core_Thresh", "kw_SDF_Outline_Thresh", "kw_SDF_Glow_MinMax",
                         "kw_SDF_Core_Col", "kw_SDF_DrawGlow"});
  // r = 1 / 16: the edge at 0.5, outward distances lower.
  EXPECT_EQ(effect["kw_SDF_Dist_UV"], (std::vector<float>{64 * 0.05f, 32 * 0.05f}));
  EXPECT_EQ(effect["kw_SDF_Core_Thresh"], std::vector<float>{0.5f});
  EXPECT_EQ(effect["kw_SDF_Outline_Thresh"], std::vector<float>{0.25f});
  EXPECT_EQ(effect["kw_SDF_Glow_MinMax"], (std::vector<float>{0.125f, 0.375f}));
  EXPECT_EQ(effect["kw_SDF_Core_Col"], (std::vector<float>{1, 0, 0, 0.5f}));
  EXPECT_EQ(effect["kw_SDF_DrawGlow"], std::vector<float>{1});
  // A thickness that pushes the core below 0 sends the floor.
  fx.thickness = 32;
  EXPECT_FLOAT_EQ(SdfPass(font, false, "__qk_sdf_effect_shader", {"kw_SDF_Core_Thresh"})["kw_SDF_Core_Thresh"].at(0),
                  0.001f);
  // The shadow pass: (clamped outer, unclamped inner) around the thickness.
  fx.thickness = 0;
  fx.dropShadowEnable = true;
  fx.dropShadowSoftness = 4;
  EXPECT_TRUE(Font_UseSDFDropShadow(font, nullptr));
  auto blur = SdfPass(font, true, "__qk_sdf_blur_shader", {"kw_SDF_Blur_MinMax"});
  EXPECT_EQ(blur["kw_SDF_Blur_MinMax"], (std::vector<float>{0.375f, 0.625f}));
  fx.thickness = -16;
  blur = SdfPass(font, true, "__qk_sdf_blur_shader", {"kw_SDF_Blur_MinMax"});
  EXPECT_EQ(blur["kw_SDF_Blur_MinMax"], (std::vector<float>{0.9999f, 1.625f}));
  // The plain shader without effects.
  fx.enabled = false;
  EXPECT_FALSE(Font_UseSDFDropShadow(font, nullptr));
  auto plain = SdfPass(font, false, "__qk_sdf_shader", {"kw_SDF_Dist_UV"});
  EXPECT_EQ(plain["kw_SDF_Dist_UV"], (std::vector<float>{64 * 0.05f, 32 * 0.05f}));
  delete font;
}

TEST_F(TextDrawTest, SdfPassWithoutFontOrTextureDoesNothing) {
  Font_BeginSDFDraw(nullptr, false, nullptr);
  CFontKw* font = texttest::MakeFont({{'o', 32}}, 32);  // no page and no texture
  font->SetSDFState(true, 8);
  Font_BeginSDFDraw(font, false, nullptr);
  EXPECT_EQ(Shader_GetApplied(), nullptr);
  Font_EndSDFDraw();
  delete font;
}

}  // namespace
