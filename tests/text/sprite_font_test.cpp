// Sprite fonts built from a sprite's frames: which characters get glyphs, the
// added space and its advance, proportional advances from trimmed frames, the
// width text measures with them, and a sprite that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_lines.h"

namespace {

class SpriteFontTest : public ::testing::Test {
 protected:
  // Sprite 0: 10 frames of 8 x 12 spanning their whole frame. Sprite 1: 3
  // frames of 10 x 6, trimmed to 2, 6 and 10 pixels starting at 4, 2 and 0.
  void SetUp() override {
    Sprite_Init();
    Font_FreeAll();
    m_whole.width = 8;
    m_whole.height = 12;
    m_whole.frameCount = 10;
    Sprite_Put(0, &m_whole, "spr_digits", false);
    m_trimmed.width = 10;
    m_trimmed.height = 6;
    m_trimmed.frameCount = 3;
    for (int i = 0; i < 3; ++i) m_trimmed.frameEntries.push_back(&m_entries[i]);
    Sprite_Put(1, &m_trimmed, "spr_trimmed", false);
  }
  void TearDown() override {
    GR_Text_SetFont(-1);
    Font_FreeAll();
    Sprite_Init();
  }
  // Each glyph as "code:frame/shift/xoffset", in table order.
  static std::string Glyphs(int32_t index) {
    CFontKw* font = Font_Get(index);
    if (font == nullptr) return "<no font>";
    std::string out;
    for (int32_t i = 0; i < font->GlyphCount(); ++i) {
      const CFontGlyph* g = font->GlyphAt(i);
      if (!out.empty()) out += " ";
      out += (g->code >= 32 && g->code < 127 ? std::string(1, char(g->code)) : std::to_string(g->code)) + ":" +
             std::to_string(g->width) + "/" + std::to_string(g->shift) + "/" + std::to_string(g->xOffset);
    }
    return out;
  }

  CSprite m_whole, m_trimmed;
  TPageEntry m_entries[3] = {{0, 0, 2, 6, 4, 0, 2, 6, 10, 6, -1},
                             {0, 0, 6, 6, 2, 0, 6, 6, 10, 6, -1},
                             {0, 0, 10, 6, 0, 0, 10, 6, 10, 6, -1}};
};

TEST_F(SpriteFontTest, GlyphTables) {
  struct Case {
    const char* what;
    int32_t sprite;
    const char* map;  // null: font_add_sprite from first = '0'
    bool proportional;
    int32_t separation;
    const char* glyphs;
  };
  const Case cases[] = {
      {"ten frames from '0' and an added space as wide as the widest", 0, nullptr, false, 1,
       " :10/9/0 0:0/9/0 1:1/9/0 2:2/9/0 3:3/9/0 4:4/9/0 5:5/9/0 6:6/9/0 7:7/9/0 8:8/9/0 9:9/9/0"},
      {"an empty map: a space no glyph gives a width to", 0, "", false, 0, " :0/-999/0"},
      {"more characters than frames: the rest are cut", 1, "abcdef", false, 0, " :3/10/0 a:0/10/0 b:1/10/0 c:2/10/0"},
      {"sorted by code, the map's own space kept", 1, "z y", true, 1, " :1/7/-2 y:2/11/0 z:0/3/-4"},
      {"proportional: trimmed widths, shifted back to the trimmed edge", 1, "abc", true, 0,
       " :3/10/0 a:0/2/-4 b:1/6/-2 c:2/10/0"},
  };
  for (const Case& c : cases) {
    const int32_t index = c.map == nullptr ? Font_AddFromSprite(c.sprite, '0', c.proportional, c.separation)
                                           : Font_AddFromSpriteMap(c.sprite, c.map, c.proportional, c.separation);
    ASSERT_GE(index, 0) << c.what;
    EXPECT_EQ(Glyphs(index), c.glyphs) << c.what;
    const CFontKw* font = Font_Get(index);
    EXPECT_EQ(font->SpriteIndex(), c.sprite) << c.what;
    EXPECT_EQ(font->RawLineHeight(), c.sprite == 0 ? 12 : 6) << c.what;
    EXPECT_STREQ(font->GetFaceName(), c.sprite == 0 ? "spr_digits" : "spr_trimmed") << c.what;
  }
}

// A script's separation as large as an int32: the advance saturates in 32
// bits and keeps its low 16 in the record, without a fault.
TEST_F(SpriteFontTest, AHugeSeparationSaturates) {
  const int32_t index = Font_AddFromSpriteMap(1, "abc", true, 2147483647);
  ASSERT_GE(index, 0);
  EXPECT_EQ(Glyphs(index).substr(0, 4), " :3/");
}

TEST_F(SpriteFontTest, TextMeasuresByTheGlyphAdvances) {
  const int32_t index = Font_AddFromSpriteMap(1, "abc", true, 1);
  GR_Text_SetFont(index);
  // a 3, space 11 (the widest), c 11; a character the font lacks adds nothing.
  EXPECT_EQ(GR_Text_Width("a c", -1, 0.0f), 25);
  EXPECT_EQ(GR_Text_Width("aq", -1, 0.0f), 3);
  EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 12);
}

TEST_F(SpriteFontTest, ReplacingAFontKeepsItsSlotAndNameAndFailsWithoutChange) {
  const int32_t index = Font_AddFromSpriteMap(1, "abc", true, 1);
  ASSERT_EQ(index, 0);
  const std::string before = Glyphs(index);
  // A missing sprite or a slot outside the table leave everything as it was.
  EXPECT_FALSE(Font_ReplaceFromSprite(index, 7, 'A', false, 0));
  EXPECT_FALSE(Font_ReplaceFromSpriteMap(index, -1, "AB", false, 0));
  EXPECT_FALSE(Font_ReplaceFromSprite(1, 0, '0', false, 0));
  EXPECT_EQ(Glyphs(index), before);
  EXPECT_EQ(Font_Count(), 1);
  // The digits take the slot: same index and name, the new sprite's glyphs.
  EXPECT_TRUE(Font_ReplaceFromSprite(index, 0, '0', false, 1));
  EXPECT_EQ(Font_Count(), 1);
  EXPECT_STREQ(Font_GetName(index), "__newfont0");
  EXPECT_EQ(Font_Get(index)->SpriteIndex(), 0);
  EXPECT_NE(Glyphs(index).find("9:9/9/0"), std::string::npos) << Glyphs(index);
  EXPECT_TRUE(Font_ReplaceFromSpriteMap(index, 1, "abc", true, 1));
  EXPECT_EQ(Glyphs(index), before);
}

TEST_F(SpriteFontTest, AMissingSpriteMakesNoFont) {
  EXPECT_EQ(Font_AddFromSprite(7, 'A', false, 0), -1);
  EXPECT_EQ(Font_AddFromSpriteMap(-1, "AB", false, 0), -1);
  EXPECT_EQ(Font_Count(), 0);
  // A font whose sprite went away measures but draws nothing (no crash).
  const int32_t index = Font_AddFromSpriteMap(0, "AB", false, 0);
  ASSERT_TRUE(Sprite_Delete(0));
  GR_Text_SetFont(index);
  EXPECT_EQ(GR_Text_Width("AB", -1, 0.0f), 16);
}

}  // namespace
