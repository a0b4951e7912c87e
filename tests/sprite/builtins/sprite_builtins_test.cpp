// Sprite drawing and information builtins without a device: which sprites each
// form refuses and with which words, the order arguments are checked in, the
// compiled-code entry points' own errors, and the sprite description struct.
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/sprite/builtins/sprite_draw_builtins.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/value/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

// Slots: 0 bitmap (no frames, so nothing reaches the device), 1 and 3 vector,
// 2 skeleton, 4 empty, 5 bitmap with two frames on a page.
class SpriteBuiltins : public ::testing::Test {
 protected:
  // Clears the sprite table first and then fills it by index. Slot 4 is skipped on purpose, and
  // putting a sprite in slot 5 makes the table six long, which is the "max is 6" in the expected
  // reference errors.
  void SetUp() override {
    SetUpBuiltins();
    Sprite_Init();
    // Indexed by slot, so the order here fixes the sprite numbers the tests use: 1 is SWF and 3 is
    // SVG, and both are refused as vector sprites.
    const int32_t kinds[] = {SPRITE_KIND_BITMAP, SPRITE_KIND_SWF, SPRITE_KIND_SKELETON, SPRITE_KIND_SVG};
    for (int32_t i = 0; i < 4; ++i) {
      m_sprites[i].kind = kinds[i];
      m_sprites[i].frameCount = 0;
      Sprite_Put(i, &m_sprites[i], nullptr, false);
    }
    CSprite& framed = m_sprites[5];
    framed.width = 16;
    framed.height = 12;
    framed.originX = 3;
    framed.originY = 4;
    framed.frameCount = 2;
    // The box edges are inclusive: a frame 16 wide ends at column 15, and one 12 high at row 11.
    framed.bboxRight = 15;
    framed.bboxBottom = 11;
    // The entries stay members of the fixture, so a test can compare a returned texture pointer
    // with their addresses.
    framed.frameEntries = {&m_entries[0], &m_entries[1]};
    Sprite_Put(5, &framed, "spr_framed", false);
    // The running room is a global that outlives the fixture, so it is kept here and put back in
    // TearDown. Tests start without a room, and one that needs the tiled forms to run must set its
    // own.
    m_savedRoom = g_RunRoom;
    g_RunRoom = nullptr;
  }
  void TearDown() override {
    g_RunRoom = m_savedRoom;
    // The table was given the addresses of fixture members, so it is reset before they are
    // destroyed.
    Sprite_Init();
  }

  CSprite m_sprites[6];
  // The order is x, y, w, h, x and y offset, crop width and height, original width and height,
  // texture. The second frame is trimmed: 10 x 8 pixels placed at (3, 2) in a 16 x 12 frame.
  // Texture -1 stands for no page.
  TPageEntry m_entries[2] = {{1, 2, 16, 12, 0, 0, 16, 12, 16, 12, -1}, {17, 2, 10, 8, 3, 2, 10, 8, 16, 12, -1}};
  CRoom* m_savedRoom = nullptr;
};

TEST_F(SpriteBuiltins, FormsRefuseTheKindsTheyCannotDraw) {
  CRoom room;
  // Without a room the tiled forms return before they look at the sprite, so their refusals could
  // not be seen.
  g_RunRoom = &room;
  // An empty error means that the form accepts the sprite.
  struct Case {
    const char* builtin;
    int argc;
    int32_t sprite;
    std::string error;
  };
  const Case cases[] = {
      {"draw_sprite_pos", 11, 1, "draw_sprite_pos: not supported for vector sprites"},
      {"draw_sprite_pos", 11, 2, "draw_sprite_pos: not supported for skeleton based sprites"},
      {"draw_sprite_part", 8, 3, "draw_sprite_part: not supported for vector sprites"},
      {"draw_sprite_part_ext", 12, 2, "draw_sprite_part_ext: not supported for skeleton based sprites"},
      {"draw_sprite_general", 16, 1, "draw_sprite_general: not supported for vector sprites"},
      {"draw_sprite_stretched", 6, 2, "draw_sprite_stretched: not supported for skeleton based sprites"},
      {"draw_sprite_stretched_ext", 8, 2, "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
      {"draw_sprite_tiled", 4, 2, "draw_sprite_tiled: not supported for skeleton based sprites"},
      {"draw_sprite_tiled_ext", 8, 2, "draw_sprite_tiled_ext: not supported for skeleton based sprites"},
      // Vector sprites stretch and tile; every form takes a bitmap.
      {"draw_sprite_stretched", 6, 1, ""},
      {"draw_sprite_tiled", 4, 3, ""},
      {"draw_sprite", 4, 2, ""},
      {"draw_sprite_ext", 9, 1, ""},
      {"draw_sprite_general", 16, 0, ""},
      {"draw_sprite_pos", 11, 0, ""},
      // An empty slot is an invalid reference.
      {"draw_sprite", 4, 4, "draw_sprite argument 1 invalid reference to (sprite) - requested 4 max is 6"},
      {"draw_sprite_part", 8, 9, "draw_sprite_part argument 1 invalid reference to (sprite) - requested 9 max is 6"},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args(size_t(c.argc));
    // Each argument gets a valid number first, so the sprite in argument 1 is the only thing left
    // to refuse.
    for (RValue& a : args) RValue_SetReal(&a, 1);
    RValue_SetReal(&args[0], c.sprite);
    EXPECT_EQ(ErrorOf(c.builtin, args), c.error) << c.builtin << " of sprite " << c.sprite;
  }
}

TEST_F(SpriteBuiltins, FrameIsCheckedBeforeTheSprite) {
  // Both arguments are bad: slot 4 is empty and the frame is a string. The error names argument 2,
  // which shows that the frame is converted before the sprite is looked up.
  const std::string error = ErrorOf("draw_sprite", {Real(4), Str("first"), Real(0), Real(0)});
  EXPECT_NE(error.find("argument 2"), std::string::npos) << error;
}

TEST_F(SpriteBuiltins, TiledFormsWithoutARoomReadNothing) {
  // Strings would raise a conversion error if they were read, and in the next call skeleton sprite
  // 2 would be refused if it were looked up.
  EXPECT_EQ(ErrorOf("draw_sprite_tiled", {Str("a"), Str("b"), Str("c"), Str("d")}), "");
  EXPECT_EQ(ErrorOf("draw_sprite_tiled_ext", {Real(2), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(1)}),
            "");
}

TEST_F(SpriteBuiltins, SelfMustBeAnInstanceWhereItsImageIsNeeded) {
  EXPECT_EQ(ErrorOf("draw_self", {}), "draw_self() can only be called from an instance\n");
  EXPECT_EQ(script_test::ErrorOf([] { Draw_Self(nullptr); }), "draw_self() can only be called from an instance\n");
  EXPECT_EQ(script_test::ErrorOf([] { Draw_Sprite(nullptr, 0, -1, 0, 0); }),
            "draw_sprite() can only be called with a negative index from an instance\n");
  // A frame of -0.5 counts as negative. Truncating it to a whole number before the test would give
  // 0 and lose the error.
  EXPECT_EQ(script_test::ErrorOf([] { Draw_SpriteExt(nullptr, 0, -0.5f, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }),
            "draw_sprite_ext() can only be called with a negative index from an instance\n");
  // Sprite 99 is past the end of the table. The entry point for compiled code reports it in its
  // own words, not as the builtin's invalid reference.
  EXPECT_EQ(script_test::ErrorOf([] { Draw_SpritePart(nullptr, 99, 0, 0, 0, 1, 1, 0, 0); }),
            "Unable to render sprite 99\n");
  // The builtin passes a negative frame from a struct on to be wrapped.
  EXPECT_EQ(ErrorOf("draw_sprite", {Real(0), Real(-1), Real(0), Real(0)}), "");
  // Unlike draw_sprite, this query refuses a negative frame when self is not an instance.
  EXPECT_EQ(ErrorOf("sprite_get_uvs", {Real(5), Real(-1)}),
            "sprite_get_uvs() can only be called with a negative index from an instance\n");
  // An instance showing no sprite draws nothing, quietly.
  CInstance in(0, 0, 100001, 0, false);
  in.i_spriteindex = -1;
  EXPECT_EQ(script_test::ErrorOf([&] { Draw_Self(&in); }), "");
}

TEST_F(SpriteBuiltins, TextureQueriesSayWhatTheyCannotAnswer) {
  struct Case {
    const char* builtin;
    int32_t sprite;
    std::string error;
  };
  const Case cases[] = {
      {"sprite_get_texture", 1, "sprite_get_texture: not supported for vector sprites"},
      {"sprite_get_texture", 2, "sprite_get_texture: not supported for skeleton based sprites"},
      {"sprite_get_uvs", 3, "sprite_get_uvs: not supported for non-bitmap sprites"},
      {"sprite_get_uvs", 2, "sprite_get_uvs: not supported for non-bitmap sprites"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.builtin, {Real(c.sprite), Real(0)}), c.error) << c.builtin;
  // A frame wraps onto the sprite's entries; a page that is not there gives the
  // default UVs.
  Held texture = Call("sprite_get_texture", {Real(5), Real(3)});
  ASSERT_EQ(RValue_Kind(&texture.v), uint32_t(VALUE_PTR));
  EXPECT_EQ(texture.v.ptr, &m_entries[1]);
  EXPECT_EQ(Items(Call("sprite_get_uvs", {Real(5), Real(1)})), "0,0,1,1,0,0,1,1");
  // Sprite 0 has no frame entries at all and gets the same default as a missing page.
  EXPECT_EQ(Items(Call("sprite_get_uvs", {Real(0), Real(0)})), "0,0,1,1,0,0,1,1");
}

TEST_F(SpriteBuiltins, InfoDescribesTheSpriteAndItsFrames) {
  Held info = Call("sprite_get_info", {Real(5)});
  ASSERT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_OBJECT));
  QkObjectBase* s = info.v.obj;
  struct Member {
    const char* key;
    double value;
  };
  // SetUp gives the sprite no speed, so frame_speed 30 checks the value reported when none was
  // set.
  const Member members[] = {{"width", 16},      {"height", 12},    {"xoffset", 3},          {"yoffset", 4},
                            {"type", 0},        {"bbox_right", 15}, {"bbox_bottom", 11},    {"num_subimages", 2},
                            {"frame_speed", 30}, {"use_mask", 0},   {"rotated_bounds", 0}, {"num_masks", 0}};
  for (const Member& m : members) {
    const RValue* v = s->FindMember(m.key);
    ASSERT_NE(v, nullptr) << m.key;
    EXPECT_EQ(RValue_ToReal(v), m.value) << m.key;
  }
  EXPECT_EQ(Text(s->FindMember("name")), "spr_framed");
  const RValue* frames = s->FindMember("frames");
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(RValue_Kind(frames), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(frames->arr->length, 2);
  // The second frame is the one checked because its size differs from the original size. In the
  // first both are 16 x 12, so a mix-up would not show.
  const QkObjectBase* second = frames->arr->items[1].obj;
  const Member frame[] = {{"x", 17},          {"y", 2},           {"w", 10},           {"h", 8},
                          {"x_offset", 3},    {"y_offset", 2},    {"crop_width", 10},  {"crop_height", 8},
                          {"original_width", 16}, {"original_height", 12}, {"texture", -1}};
  for (const Member& m : frame) EXPECT_EQ(RValue_ToReal(second->FindMember(m.key)), m.value) << m.key;
  EXPECT_EQ(RValue_Kind(s->FindMember("nineslice")), uint32_t(VALUE_UNDEFINED));

  // A bitmap sprite without frames has "frames" 0; a vector sprite has none.
  Held bare = Call("sprite_get_info", {Real(0)});
  EXPECT_EQ(RValue_ToReal(bare->obj->FindMember("frames")), 0);
  EXPECT_EQ(RValue_ToReal(bare->obj->FindMember("num_subimages")), 0);
  Held vector = Call("sprite_get_info", {Real(1)});
  EXPECT_EQ(vector->obj->FindMember("frames"), nullptr);
  // An empty slot is an invalid reference; where errors are swallowed it gives nothing.
  EXPECT_NE(ErrorOf("sprite_get_info", {Real(4)}).find("sprite_get_info argument 1 invalid reference to (sprite)"),
            std::string::npos);
  // Swallowing lasts to the end of the scope, so this must come after the check above, which needs
  // the error to be raised.
  CodeErrorSwallowScope swallow;
  EXPECT_EQ(RValue_Kind(Call("sprite_get_info", {Real(4)}).get()), uint32_t(VALUE_UNDEFINED));
}

TEST_F(SpriteBuiltins, SpriteFontsNeedTheirSprite) {
  // Slot 4 is empty and 40 is past the table; both get the font's own message instead of an
  // invalid reference error.
  EXPECT_EQ(ErrorOf("font_add_sprite", {Real(4), Real(65), Bool(false), Real(0)}),
            "Trying to create font from non-existing sprite.");
  EXPECT_EQ(ErrorOf("font_add_sprite_ext", {Real(40), Str("AB"), Bool(true), Real(0)}),
            "Trying to create font from non-existing sprite.");
  Held font = Call("font_add_sprite_ext", {Real(5), Str("AB"), Bool(true), Real(0)});
  ASSERT_EQ(RValue_Kind(&font.v), uint32_t(VALUE_REF));
  // The low 32 bits of the reference hold the font index, and the unsigned cast drops the upper
  // half.
  const int32_t index = int32_t(uint32_t(font.v.i64));
  ASSERT_GE(index, 0);
  // A sprite font's glyphs report the frame they draw as "char".
  Held info = Call("font_get_info", {Real(index)});
  const RValue* glyphs = info->obj->FindMember("glyphs");
  ASSERT_NE(glyphs, nullptr);
  // Characters take frames in the order of the string "AB", so A draws frame 0 and B frame 1.
  EXPECT_EQ(RValue_ToReal(glyphs->obj->FindMember("B")->obj->FindMember("char")), 1);
  EXPECT_EQ(glyphs->obj->FindMember("B")->obj->FindMember("shift"), nullptr);
  EXPECT_EQ(RValue_ToReal(info->obj->FindMember("spriteIndex")), 5);
  // TearDown resets only the sprites, so the font built on sprite 5 is freed here.
  Font_FreeAll();
}

}  // namespace
