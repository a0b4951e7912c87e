// The font-table builtins: existence and names under the three ways a font
// argument is read, the face queries with and without a font, replacing a
// font from a sprite, deleting one, and the anti-alias switch.
#include <cmath>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "digit_fonts.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"

namespace {

using namespace builtin_test;

// These tags go to Ref with an index to build typed references. Index 0 names both a live font and
// a live sprite here, so a sprite reference to 0 can only be refused for its type.
constexpr int32_t kFontRefTag = 0x01000006;
constexpr int32_t kSpriteTag = 0x01000001;

// Each test starts with fonts 0 and 1, both made from the ten frames of sprite 0, and may delete
// or replace them freely.
class FontTableBuiltinsTest : public DigitFontsTest {
 protected:
  // The anti-alias switch is global and not part of the font table, so it is put back by hand.
  // Otherwise a test that stopped while it was off would change the starting state of the next
  // one.
  void TearDown() override {
    DigitFontsTest::TearDown();
    Font_SetAddAntiAlias(true);
  }
};

TEST_F(FontTableBuiltinsTest, ExistsAndNameReadTheirArgumentEachItsOwnWay) {
  // Leaves slot 0 live and slot 1 a hole, which the "a deleted font" row needs.
  ASSERT_EQ(Call("font_delete", {Ref(kFontRefTag, 1)})->real, 1.0);
  struct Case {
    const char* what;
    // A function rather than a value, so every call below gets a freshly built argument.
    RValue (*arg)();
    double exists;
    const char* name;  // null: font_get_name raises an error
  };
  const Case cases[] = {
      {"a font reference", [] { return Ref(kFontRefTag, 0); }, 1.0, "__newfont0"},
      {"a plain number", [] { return Real(0); }, 1.0, "__newfont0"},
      {"a deleted font", [] { return Ref(kFontRefTag, 1); }, 0.0, "<undefined>"},
      {"an index beyond the table", [] { return Real(40); }, 0.0, "<undefined>"},
      {"a negative index", [] { return Real(-1); }, 0.0, "<undefined>"},
      {"undefined", [] { return Undef(); }, 0.0, nullptr},
      {"a reference of another type", [] { return Ref(kSpriteTag, 0); }, 0.0, nullptr},
  };
  // font_exists answers 0 without an error for every bad argument here, while font_get_name raises
  // one for undefined and for a wrong type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf("font_exists", {c.arg()}), "");
    EXPECT_EQ(Call("font_exists", {c.arg()})->real, c.exists);
    if (c.name != nullptr) {
      EXPECT_EQ(ErrorOf("font_get_name", {c.arg()}), "");
      EXPECT_EQ(Text(Call("font_get_name", {c.arg()})), c.name);
    } else {
      EXPECT_NE(ErrorOf("font_get_name", {c.arg()}), "");
    }
  }
}

TEST_F(FontTableBuiltinsTest, FaceQueries) {
  // The expected values come from the font's own getters, so the table holds whatever face the
  // sprite font reports.
  CFontKw* font = Font_Get(0);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(Call("font_delete", {Ref(kFontRefTag, 1)})->real, 1.0);
  struct Case {
    const char* builtin;
    double withFont;  // NaN: a string result
    double withoutFont;
  };
  // NaN is unequal even to itself, so the loop has to recognise this marker with std::isnan.
  const double kText = std::nan("");
  const Case cases[] = {
      {"font_get_fontname", kText, kText},
      {"font_get_size", font->GetSize(), 0.0},
      {"font_get_bold", font->GetBold() ? 1.0 : 0.0, 0.0},
      {"font_get_italic", font->GetItalic() ? 1.0 : 0.0, 0.0},
      {"font_get_first", double(font->GetFirst()), -1.0},
      {"font_get_last", double(font->GetLast()), -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    Held with = Call(c.builtin, {Ref(kFontRefTag, 0)});
    Held without = Call(c.builtin, {Ref(kFontRefTag, 1)});
    if (std::isnan(c.withFont)) {
      EXPECT_EQ(Text(with), font->GetFaceName());
      EXPECT_EQ(Text(without), "");
    } else {
      EXPECT_EQ(RValue_Kind(with.get()), VALUE_REAL);
      EXPECT_EQ(with->real, c.withFont);
      EXPECT_EQ(without->real, c.withoutFont);
    }
    // Read strictly: beyond the table and a wrong type are errors.
    EXPECT_NE(ErrorOf(c.builtin, {Real(40)}).find("invalid reference to"), std::string::npos);
    EXPECT_NE(ErrorOf(c.builtin, {Ref(kSpriteTag, 0)}), "");
  }
}

TEST_F(FontTableBuiltinsTest, DeleteOnceThenError) {
  EXPECT_EQ(Call("font_delete", {Ref(kFontRefTag, 0)})->real, 1.0);
  EXPECT_EQ(Font_Exists(0), false);
  // A deleted slot still lies inside the table and gets the builtin's own message; index 40 lies
  // past the table and fails earlier, as an invalid reference.
  EXPECT_EQ(ErrorOf("font_delete", {Ref(kFontRefTag, 0)}), "Trying to delete non-existing font.");
  EXPECT_NE(ErrorOf("font_delete", {Real(40)}).find("invalid reference to"), std::string::npos);
  EXPECT_EQ(Font_Exists(1), true);
}

// Deleting leaves a hole that is never reused: ids and the count skip it, the
// next font appends, and the deleted font's name is gone with it.
TEST_F(FontTableBuiltinsTest, DeletedSlotsStayHoles) {
  ASSERT_TRUE(Font_Delete(0));
  EXPECT_FALSE(Font_Delete(0));
  EXPECT_STREQ(Font_GetName(0), "<undefined>");
  EXPECT_EQ(Font_Find("__newfont0"), -1);
  // Slot 0 is free, yet the new font gets index 2, and its default name follows that index.
  EXPECT_EQ(Font_AddFromSprite(0, 'a', false, 1), 2);
  EXPECT_STREQ(Font_GetName(2), "__newfont2");
  EXPECT_EQ(Font_Find("__newfont2"), 2);
  std::vector<int32_t> ids;
  Font_ListIds(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Font_CountExisting(), 2);
  // Font_Count counts slots, hole included: 0, 1 and 2 make 3, of which only 1 and 2 exist.
  EXPECT_EQ(Font_Count(), 3);

  Font_Shutdown();
  EXPECT_EQ(Font_Count(), 0);
  EXPECT_EQ(Font_CountExisting(), 0);
  EXPECT_FALSE(Font_Exists(1));
}

TEST_F(FontTableBuiltinsTest, ReplaceFromSprite) {
  struct Case {
    const char* what;
    bool map;  // the _ext form with the map "xyz"
    int32_t font, sprite;
    const char* error;
    // The plain form also passes this as its first character; the map form passes "xyz" and only
    // expects 'x' back.
    int32_t first;  // the first character after the space, when there is no error
  };
  const Case cases[] = {
      {"a new range of characters", false, 0, 0, "", 'a'},
      {"a character map", true, 1, 0, "", 'x'},
      {"a missing sprite", false, 0, 7, "Trying to replace font from non-existing sprite.", 0},
      {"a missing sprite, map form", true, 1, -1, "Trying to replace font from non-existing sprite.", 0},
  };
  // The rows share the two fonts, so the failing rows run on fonts already replaced by the first
  // two; "before" is therefore read anew in each pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CFontKw* before = Font_Get(c.font);
    const char* builtin = c.map ? "font_replace_sprite_ext" : "font_replace_sprite";
    // A value no row expects, so a call that never assigns it cannot pass the check for 1.0.
    double done = -2;
    // One call yields both the error and the result, because a second call would replace the font
    // again.
    const std::string error = script_test::ErrorOf([&] {
      done = Call(builtin, {Ref(kFontRefTag, c.font), Real(c.sprite), c.map ? Str("xyz") : Real(c.first),
                              Bool(false), Real(0)})->real;
    });
    EXPECT_EQ(error, c.error);
    CFontKw* after = Font_Get(c.font);
    ASSERT_NE(after, nullptr);
    if (*c.error == '\0') {
      EXPECT_EQ(done, 1.0);
      // A replacement puts a new object in the slot, so a pointer from an earlier Font_Get no
      // longer names its font. "before" is only compared, never read through.
      EXPECT_NE(after, before);
      ASSERT_GT(after->GlyphCount(), 1);
      // Glyphs are in code order and the added space (32) comes first, so glyph 1 is the first
      // requested character.
      EXPECT_EQ(after->GlyphAt(1)->code, c.first);
      EXPECT_EQ(std::string(Font_GetName(c.font)), "__newfont" + std::to_string(c.font)) << "the slot keeps its name";
    } else {
      EXPECT_EQ(after, before) << "the old font stays";
    }
  }
  // The sprite is checked whatever the font index is.
  EXPECT_EQ(ErrorOf("font_replace_sprite", {Real(1), Real(9), Real(48), Bool(false), Real(0)}),
            "Trying to replace font from non-existing sprite.");
  // An empty slot is reported first.
  ASSERT_EQ(Call("font_delete", {Ref(kFontRefTag, 1)})->real, 1.0);
  EXPECT_EQ(ErrorOf("font_replace_sprite", {Real(1), Real(0), Real(48), Bool(false), Real(0)}),
            "Trying to replace non-existing font.");
}

TEST_F(FontTableBuiltinsTest, AntiAliasSwitch) {
  EXPECT_EQ(Call("font_add_get_enable_aa")->real, 1.0);
  Call("font_add_enable_aa", {Bool(false)});
  EXPECT_EQ(Call("font_add_get_enable_aa")->real, 0.0);
  // A plain number works as the flag too.
  Call("font_add_enable_aa", {Real(1)});
  EXPECT_EQ(Call("font_add_get_enable_aa")->real, 1.0);
}

}  // namespace
