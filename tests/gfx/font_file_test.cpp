// Fonts from the data file and from font files: a builder-made FONT chunk measured
// and drawn, font_add through FreeType with its glyph cache (glyphs rendered only
// when drawn, evicted glyphs re-rendered), the SDF switches and a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/glyph_cache.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"
#include "tools/builder/image.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

// Pixels of a rectangle that are not black.
int Lit(int x0, int y0, int x1, int y1) {
  // Only channel 0 is tested and it must exceed 100, so faint antialiased edges count as dark. The
  // upper bounds are exclusive.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Channel(Pixel(x, y), 0) > 100 ? 1 : 0;
  return n;
}

// Each test gets its own temporary directory holding a bundle with one real font, face.ttf, and an
// empty save area. The runtime's two roots point there for the length of the test.
class FontFileTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked again
    // here.
    if (IsSkipped()) return;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv_font_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/bundle");
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::copy_file(orvbuild::kLabelFontPath, m_root + "/bundle/face.ttf");
    m_oldBundle = LoadSave_GetBundleRoot();
    m_oldSave = LoadSave_GetSaveArea();
    LoadSave_SetBundleRoot((m_root + "/bundle/").c_str());
    LoadSave_SetSaveArea((m_root + "/save/").c_str());
    // The tests check exact font counts and indices, so the table has to start empty.
    Font_FreeAll();
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1.0f);
  }
  void TearDown() override {
    // After a skip the old roots were never read, and restoring them would set both to empty
    // strings.
    if (!IsSkipped()) {
      // The font is deselected before the table is emptied, so the draw state is not left naming a
      // freed font.
      GR_Text_SetFont(-1);
      Font_FreeAll();
      m_game.Unload();
      LoadSave_SetBundleRoot(m_oldBundle.c_str());
      LoadSave_SetSaveArea(m_oldSave.c_str());
      std::filesystem::remove_all(m_root);
    }
    GLTest::TearDown();
  }
  std::string m_root, m_oldBundle, m_oldSave;
  LoadedGame m_game;
};

TEST_F(FontFileTest, AChunkFontMeasuresItsAdvancesAndDraws) {
  orvbuild::GameFileBuilder b;
  b.header().project = "Fonts";
  // The font takes index 1 and leaves 0 as a gap: the count is then 2, although Font_Exists(0) is
  // false.
  b.add_font(1, "fnt_label", orvbuild::kLabelFontPath, 16);
  ASSERT_TRUE(m_game.Load(b.build()));
  EXPECT_EQ(Font_Count(), 2);
  EXPECT_FALSE(Font_Exists(0));
  ASSERT_EQ(Font_Find("fnt_label"), 1);
  CFontKw* font = Font_Get(1);
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->GlyphCount(), 90);
  EXPECT_GT(font->LineHeight(), 16);
  GR_Text_SetFont(1);
  // The first letter contributes its plain advance and the second its advance after kerning
  // against the first.
  const int32_t expected = font->GetAdvance('H') + font->GetKernedAdvance('H', 'i');
  EXPECT_EQ(GR_Text_Width("Hi", -1, 0.0f), expected);
  GR_Text_Draw("HH", -1, -1, 20, 20);
  Graphics::Flush();
  // The box is twice the width of "Hi", which leaves ample room for the wider "HH". The second
  // check starts 40 rows below the text's top and must find nothing lit.
  EXPECT_GT(Lit(20, 20, 20 + expected * 2, 20 + font->LineHeight()), 20);
  EXPECT_EQ(Lit(0, 60, 100, 100), 0);
}

TEST_F(FontFileTest, FontAddRendersGlyphsOnlyWhenDrawn) {
  const int32_t index = Font_Add("face.ttf", 12, false, false, 32, 127);
  ASSERT_GE(index, 0);
  EXPECT_STREQ(Font_GetName(index), ("__newfont" + std::to_string(index)).c_str());
  CFontKw* font = Font_Get(index);
  ASSERT_TRUE(font->HasFace());
  EXPECT_GT(font->GetLast(), 255);  // the face's own last mapped character
  EXPECT_LE(font->GetLast(), 0xFFFF);
  EXPECT_EQ(font->LineHeight(), font->RawLineHeight());
  GR_Text_SetFont(index);
  // Passing false looks the glyph up without rendering it. An x of -1 then means it has no place
  // in the cache yet.
  const CFontGlyph* w = font->GetGlyph('W', false);
  ASSERT_NE(w, nullptr);
  EXPECT_GT(GR_Text_Width("WW", -1, 0.0f), 0);
  EXPECT_EQ(w->x, -1);  // measuring renders nothing
  GR_Text_Draw("WW", -1, -1, 50, 50);
  Graphics::Flush();
  // The pointer fetched before the draw is still the one to look at: rendering fills in the same
  // glyph record.
  EXPECT_GE(w->x, 0);
  EXPECT_GT(Lit(50, 50, 50 + GR_Text_Width("WW", -1, 0.0f), 50 + font->LineHeight()), 20);
}

TEST_F(FontFileTest, SdfSwitchesResetTheCacheOnlyWhenTheyChangeIt) {
  const int32_t index = Font_Add("face.ttf", 12, false, false, 32, 127);
  ASSERT_GE(index, 0);
  CFontKw* font = Font_Get(index);
  GlyphCache* cache = font->Cache();
  ASSERT_NE(cache, nullptr);
  // Resets are compared with this starting count, so any made while the font was being added do
  // not matter.
  const int32_t before = cache->Resets();
  font->SetSDFSpread(12);  // not SDF yet: nothing to redo
  EXPECT_EQ(cache->Resets(), before);
  font->EnableSDF(true);
  // The repeated call changes nothing, so the two calls together add one reset.
  font->EnableSDF(true);
  EXPECT_EQ(cache->Resets(), before + 1);
  EXPECT_TRUE(font->IsSDF());
  EXPECT_EQ(font->GetSDFSpread(), 12);
  // The glyph renders as a distance field (spread pixels of margin around it).
  const CFontGlyph* o = font->GetGlyph('o', true);
  ASSERT_NE(o, nullptr);
  EXPECT_GE(o->x, 0);
  // A spread of 12 puts 12 pixels on both sides, 24 in all; anything wider shows that the letter
  // itself is there too.
  EXPECT_GT(o->width, 2 * 12);
}

TEST_F(FontFileTest, AMissingFontFileIsReportedAndGivesNoFont) {
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  EXPECT_EQ(Font_Add("no_such.ttf", 12, false, false, 32, 127), -1);
  g_ConsoleLogHook = nullptr;
  EXPECT_NE(gfxtest::g_console.find("FreeType :: unable to find font file no_such.ttf"), std::string::npos);
  // The failed add takes no slot in the table that SetUp emptied.
  EXPECT_EQ(Font_Count(), 0);
  // A file that is not a font.
  std::filesystem::copy_file(m_root + "/bundle/face.ttf", m_root + "/bundle/cut.ttf");
  // The first 100 bytes still make a file that can be found, so this failure comes from its
  // contents and not from a missing path.
  std::filesystem::resize_file(m_root + "/bundle/cut.ttf", 100);
  EXPECT_EQ(Font_Add("cut.ttf", 12, false, false, 32, 127), -1);
}

}  // namespace
