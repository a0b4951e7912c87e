// The font and text builtins on fonts made from a sprite: the settings
// builtins' refusals and messages, font_cache_glyph, the alignment and the
// measures of the _ext forms, and the member lookup that reads effect settings.
#include <string>

#include "builtins/builtin_test_support.h"
#include "digit_fonts.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/qk_object.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"

namespace {

using namespace builtin_test;

constexpr int32_t kFontTag = 0x01000006;

class TextBuiltinsTest : public DigitFontsTest {
 protected:
  // Font 0 serves '0'..'9' (and a space); font 1 is deleted again.
  void SetUp() override {
    DigitFontsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Call("font_delete", {Ref(kFontTag, 1)})->real, 1.0);
  }
  void TearDown() override {
    GR_Text_SetFont(-1);
    GR_Text_SetHAlign(0);
    GR_Text_SetVAlign(0);
    DigitFontsTest::TearDown();
  }
};

TEST_F(TextBuiltinsTest, SettingsNeedAFontAddedFromAFile) {
  const struct {
    const char* name;
    std::vector<double> rest;
    const char* error;
  } cases[] = {
      {"font_enable_sdf", {1},
       "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts added "
       "using font_add()"},
      {"font_sdf_spread", {8},
       "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args{Ref(kFontTag, 0)};
    for (double v : c.rest) args.push_back(Real(v));
    EXPECT_EQ(ErrorOf(c.name, std::move(args)), c.error) << c.name;
    args = {Ref(kFontTag, 1)};
    for (double v : c.rest) args.push_back(Real(v));
    EXPECT_EQ(ErrorOf(c.name, std::move(args)), std::string(c.name) + "() - font not found") << c.name;
  }
  EXPECT_EQ(ErrorOf("font_enable_effects", {Real(1), Bool(true)}), "font_enable_effects() - font not found");
}

TEST_F(TextBuiltinsTest, SdfReadersOfADeletedFontRaiseNothingAndGiveNothing) {
  const struct {
    const char* name;
    double live;  // font 0, made from a sprite
  } cases[] = {{"font_get_sdf_enabled", 0.0}, {"font_get_sdf_spread", double(Font_Get(0)->GetSDFSpread())}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.name, {Ref(kFontTag, 1)}), "") << c.name;
    EXPECT_EQ(RValue_Kind(Call(c.name, {Ref(kFontTag, 1)}).get()), uint32_t(VALUE_UNDEFINED)) << c.name;
    Held live = Call(c.name, {Ref(kFontTag, 0)});
    ASSERT_EQ(RValue_Kind(live.get()), uint32_t(VALUE_REAL)) << c.name;
    EXPECT_EQ(live->real, c.live) << c.name;
    // Past the table it is still the reference getter's error.
    EXPECT_EQ(ErrorOf(c.name, {Real(40)}),
              std::string(c.name) + " argument 1 invalid reference to (font) - requested 40 max is 2");
  }
}

TEST_F(TextBuiltinsTest, EffectsTakeTheFlagFirstAndOnlyTheKeysAStructHas) {
  CFontKw* font = Font_Get(0);
  Call("font_enable_effects", {Real(0), Bool(true)});
  EXPECT_TRUE(font->Effects().enabled);
  // A third argument that is not a struct changes no setting.
  Call("font_enable_effects", {Real(0), Bool(false), Real(7)});
  EXPECT_FALSE(font->Effects().enabled);
  EXPECT_EQ(font->Effects().glowColour, 0xFFFFFFFFu);
  Held settings = Call("json_parse", {Str(R"({"glowColor": 255, "thickness": 100, "glowAlpha": -1})")});
  Call("font_enable_effects", {Real(0), Bool(true), settings.Copy()});
  EXPECT_EQ(font->Effects().glowColour, 255u);
  EXPECT_EQ(font->Effects().thickness, 32.0f);
  EXPECT_EQ(font->Effects().glowAlpha, 0.0f);
  EXPECT_EQ(font->Effects().coreColour, 0xFFFFFFFFu);
}

TEST_F(TextBuiltinsTest, MemberLookupSaysWhetherTheMemberExists) {
  Held settings = Call("json_parse", {Str(R"({"glowColour": 255, "outlineEnable": false})")});
  QkObjectBase* o = settings->obj;
  const struct {
    QkObjectBase* object;
    const char* name;
    bool found;
  } cases[] = {{o, "glowColour", true}, {o, "outlineEnable", true}, {o, "glowColor", false},
               {o, "no_such_member_anywhere", false}, {nullptr, "glowColour", false}};
  for (const auto& c : cases) {
    bool found = !c.found;
    const RValue* slot = Object_FindMemberFound(c.object, c.name, &found);
    EXPECT_EQ(found, c.found) << c.name;
    if (c.found) {
      ASSERT_NE(slot, nullptr) << c.name;
      EXPECT_EQ(slot->real, std::string(c.name) == "glowColour" ? 255.0 : 0.0) << c.name;
    }
  }
}

TEST_F(TextBuiltinsTest, CacheGlyphGivesTheCellOrNothing) {
  Held glyph = Call("font_cache_glyph", {Ref(kFontTag, 0), Real('3')});
  ASSERT_EQ(RValue_Kind(glyph.get()), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(GetMember(glyph.v, "x")->real, 0.0);
  EXPECT_EQ(GetMember(glyph.v, "y")->real, 0.0);
  // A character the font lacks (and no U+25AF stand-in): nothing.
  EXPECT_EQ(RValue_Kind(Call("font_cache_glyph", {Ref(kFontTag, 0), Real('Z')}).get()), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(ErrorOf("font_cache_glyph", {Ref(kFontTag, 1), Real('3')}), "trying to get texture from non-existing font");
  // An index past the table is the reference getter's error, as for the other font builtins.
  EXPECT_EQ(ErrorOf("font_cache_glyph", {Real(40), Real('3')}),
            "font_cache_glyph argument 1 invalid reference to (font) - requested 40 max is 2");
}

TEST_F(TextBuiltinsTest, AlignmentAndTheMeasuresOfTheExtForms) {
  Call("draw_set_font", {Ref(kFontTag, 0)});
  Call("draw_set_halign", {Real(5)});
  EXPECT_EQ(Call("draw_get_halign")->real, 0.0);
  Call("draw_set_valign", {Real(2)});
  EXPECT_EQ(Call("draw_get_valign")->real, 2.0);
  // Nine pixels a character (width 8, separation 1), lines 12 high.
  EXPECT_EQ(Call("string_width", {Str("123")})->real, 27.0);
  EXPECT_EQ(Call("string_height", {Str("1\n2")})->real, 24.0);
  EXPECT_EQ(Call("string_height_ext", {Str("1\n2"), Real(30), Real(-1)})->real, 42.0);
  EXPECT_EQ(Call("string_width_ext", {Str("12 34"), Real(-1), Real(1e12)})->real, 45.0);
  EXPECT_EQ(Call("string_width_ext", {Str("12 34"), Real(-1), Real(20)})->real, 18.0);
  EXPECT_EQ(Call("string_height", {Str("")})->real, 0.0);
  // A deleted font selects the default font without an error.
  EXPECT_EQ(ErrorOf("draw_set_font", {Ref(kFontTag, 1)}), "");
  Held font = Call("draw_get_font");
  EXPECT_EQ(int32_t(font->i64 & 0xFFFFFFFF), -1);
}

}  // namespace
