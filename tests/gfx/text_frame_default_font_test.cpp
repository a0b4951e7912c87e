// The built-in default font drawing what it measures, and framed layer text
// clipped to its frame with the stencil buffer, which it leaves clean and whose
// states it puts back; read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/boot/init_functions.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/engine_string.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_text_draw.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/function_registry.h"
#include "runtime/text/default_font_sheet.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_clip.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"
#include "../text/test_font.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr uint32_t kFrameBlack = 0xFF000000u;
constexpr uint32_t kFrameWhite = 0xFFFFFFFFu;

// Lit pixels (any channel above 64) of a rectangle of the back buffer.
int LitIn(int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) lit += Channel(Pixel(x, y), 0) > 64 ? 1 : 0;
  return lit;
}

class DefaultFontTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    InitKwLFunctions();
    Font_FreeAll();
    GR_Text_SetFont(-1);
    GR_Text_SetAlign(0, 0);
    GR_Draw_SetColour(0xFFFFFF);
  }
  void TearDown() override {
    GR_Text_SetFont(-1);
    GLTest::TearDown();
  }
};

TEST_F(DefaultFontTest, EveryPrintableCharacterHasInkAndTheCellsAreMonospace) {
  CFontKw* font = Font_Default();
  ASSERT_EQ(font->GlyphCount(), kDefaultFontCount);
  EXPECT_EQ(font->LineHeight(), 21);
  for (uint32_t code = 33; code < 127; ++code) {
    const CFontGlyph* g = font->GetGlyph(code, false);
    ASSERT_NE(g, nullptr) << code;
    EXPECT_EQ(g->shift, 9) << code;
    EXPECT_GT(g->width * g->height, 0) << code;
    // The box and the pixel of slack around it lie on the sheet.
    EXPECT_GE(g->x, 1);
    EXPECT_GE(g->y, 1);
    EXPECT_LE(g->x + g->width + 1, kDefaultFontSheetWidth);
    EXPECT_LE(g->y + g->height + 1, kDefaultFontSheetHeight);
    EXPECT_LE(g->yOffset + g->height, 21) << code;
  }
  EXPECT_EQ(font->GetGlyph(' ', false)->shift, 9);
  ASSERT_NE(font->GetPageEntry(), nullptr);
  EXPECT_GE(font->GetPageEntry()->texture, 0);
}

TEST_F(DefaultFontTest, TextWithNoFontSetDrawsInsideTheCellsItMeasures) {
  GR_Text_Draw("MW", -1, -1, 40, 60);
  GR_Text_Draw("x", -1, -1, 40, 120);
  Graphics::Flush();
  // Each glyph inks its own 9 x 21 cell.
  EXPECT_GT(LitIn(40, 60, 49, 81), 15);
  EXPECT_GT(LitIn(49, 60, 58, 81), 15);
  EXPECT_GT(LitIn(40, 120, 49, 141), 5);
  // Nothing outside the measured block (one pixel of slack for edge coverage).
  EXPECT_EQ(LitIn(20, 40, 100, 58), 0);
  EXPECT_EQ(LitIn(59, 60, 100, 81), 0);
  EXPECT_EQ(LitIn(20, 60, 39, 81), 0);
  EXPECT_EQ(LitIn(20, 82, 100, 118), 0);
}

TEST_F(DefaultFontTest, DrawFlushSendsTheBatchAndTextureFlushKeepsTextDrawable) {
  GR_Text_Draw("H", -1, -1, 100, 100);
  EXPECT_GT(Graphics::BatchCount(), 0);
  RValue result;
  RValue_SetUndefined(&result);
  const int32_t flush = Function_FindBuiltin("draw_flush");
  ASSERT_GE(flush, 0);
  Function_CallBuiltin(flush, result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(Graphics::BatchCount(), 0);
  EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
  EXPECT_EQ(result.real, 0.0);
  EXPECT_GT(LitIn(100, 100, 109, 121), 5);

  // The sheet's device copy goes; the next draw uploads it again.
  const int32_t textureFlush = Function_FindBuiltin("draw_texture_flush");
  ASSERT_GE(textureFlush, 0);
  Function_CallBuiltin(textureFlush, result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.real, 0.0);
  GR_Text_Draw("H", -1, -1, 150, 100);
  Graphics::Flush();
  EXPECT_GT(LitIn(150, 100, 159, 121), 5);
}

// A layer text element with the 4 x 4 square font (advance 5, line height 10).
class FramedTextTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    Font_FreeAll();
    std::vector<uint32_t> texels(16 * 16, 0x00FFFFFFu);
    for (int y = 2; y < 6; ++y)
      for (int x = 2; x < 6; ++x) texels[y * 16 + x] = kFrameWhite;
    m_texture = GR_Texture_CreateFromPixels(16, 16, texels.data(), 16 * 16 * 4, kSurfaceRGBA8, 0);
    m_page = TPageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(m_texture)};
    m_font = Font_AddMade(texttest::MakeFont({{' ', 3}, {'a', 5, 2, 2, 4, 4}}, 10, &m_page));
    m_element.font = m_font;
    m_element.x = 60;
    m_element.y = 50;
  }
  void TearDown() override {
    EngineString_Free(m_element.text);
    m_element.text = nullptr;
    Font_FreeAll();
    GR_Text_SetFont(-1);
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    GLTest::TearDown();
  }
  void SetText(const char* text) {
    EngineString_Free(m_element.text);
    m_element.text = EngineString_Dup(text, __FILE__, __LINE__);
  }
  // Three lines 10 apart in a frame 20 x 6 that holds only the first.
  void DrawThreeLinesFramed() {
    SetText("aa\naa\naa");
    m_element.wrap = 1;
    m_element.frameWidth = 20;
    m_element.frameHeight = 6;
    Layer_DrawText(&m_element);
    Graphics::Flush();
  }
  static std::vector<uint8_t> Stencil() {
    std::vector<uint8_t> s(size_t(gfxtest::kWidth) * gfxtest::kHeight);
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.ReadPixels(0, 0, gfxtest::kWidth, gfxtest::kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
    return s;
  }

  CLayerTextElement m_element;
  TPageEntry m_page{};
  int32_t m_texture = -1;
  int32_t m_font = -1;
};

TEST_F(FramedTextTest, OverflowingLinesAreCutAtTheFrame) {
  DrawThreeLinesFramed();
  EXPECT_EQ(Pixel(61, 51), kFrameWhite);
  EXPECT_EQ(Pixel(66, 53), kFrameWhite);
  EXPECT_EQ(Pixel(61, 61), kFrameBlack);
  EXPECT_EQ(Pixel(61, 71), kFrameBlack);

  // Unframed, the same text draws whole.
  m_element.wrap = 0;
  m_element.y = 120;
  Layer_DrawText(&m_element);
  Graphics::Flush();
  EXPECT_EQ(Pixel(61, 121), kFrameWhite);
  EXPECT_EQ(Pixel(61, 131), kFrameWhite);
  EXPECT_EQ(Pixel(61, 141), kFrameWhite);
}

TEST_F(FramedTextTest, AClipLeavesNoMarkAndPutsTheStatesBack) {
  g_States.SetRenderState(kRS_AlphaTestEnable, 1);
  g_States.SetRenderState(kRS_AlphaRef, 40);
  g_States.SetRenderState(kRS_ZWriteEnable, 1);
  const int32_t states[] = {kRS_StencilRef,    kRS_StencilEnable, kRS_StencilFunc,
                            kRS_StencilPass,   kRS_ColourWriteEnable, kRS_ZWriteEnable,
                            kRS_AlphaTestEnable, kRS_AlphaRef,    kRS_AlphaFunc};
  uint32_t before[9];
  for (int i = 0; i < 9; ++i) before[i] = g_States.GetRenderState(states[i]);

  DrawThreeLinesFramed();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g_States.GetRenderState(states[i]), before[i]) << states[i];
  EXPECT_EQ(TextClip_Depth(), 0);
  // The frame and the glyph pixels the text stepped up are all cleared.
  const std::vector<uint8_t> stencil = Stencil();
  size_t marked = 0;
  for (uint8_t v : stencil) marked += v != 0 ? 1 : 0;
  EXPECT_EQ(marked, 0u);

  // A second framed text elsewhere clips just as well after the first.
  m_element.x = 150;
  Layer_DrawText(&m_element);
  Graphics::Flush();
  EXPECT_EQ(Pixel(151, 51), kFrameWhite);
  EXPECT_EQ(Pixel(151, 61), kFrameBlack);
}

TEST_F(FramedTextTest, TextDrawsInTheCurrentFontOrElseTheDefaultOne) {
  GR_Text_SetFont(m_font);
  EXPECT_EQ(GR_Text_SelectFont(), Font_Get(m_font));
  GR_Text_SetFont(-1);
  EXPECT_EQ(GR_Text_SelectFont(), Font_Default());
}

TEST(TextClipArithmetic, OnlyAnOverflowBeyondTwoPixelsClips) {
  struct Case {
    float w, h, frameW, frameH;
    bool clip;
  };
  const Case cases[] = {
      {20, 10, 20, 10, false}, {22, 12, 20, 10, false},  // within the slack
      {22.5f, 10, 20, 10, true}, {20, 12.5f, 20, 10, true},
      {0, 0, 0, 0, false},       {3, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextClip_Needed(c.w, c.h, c.frameW, c.frameH), c.clip) << c.w << "x" << c.h;
  }
}

}  // namespace
