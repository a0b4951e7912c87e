// Sprite query and speed builtins: the fields each one answers, which of them
// let a bad index pass quietly and which raise the invalid-reference error, and
// the speed setters' console report for a missing sprite.
#include <optional>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sprite_sequences.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"

using namespace builtin_test;

namespace {

RValue Undefined() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}

// Slots: 0 a framed bitmap sprite, 1 empty, 2 a sprite with a manual box.
class SpriteQueryBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    Sprite_Init();
    CSprite& a = m_sprites[0];
    a.width = 24, a.height = 18, a.originX = 5, a.originY = 7, a.frameCount = 3;
    a.bboxLeft = 1, a.bboxTop = 2, a.bboxRight = 20, a.bboxBottom = 16;
    a.playbackSpeed = 15, a.playbackSpeedType = 1;
    Sprite_Put(0, &a, "spr_player", false);
    CSprite& b = m_sprites[2];
    b.width = 8, b.height = 40, b.bboxMode = SPRITE_BBOX_MANUAL;
    b.bboxLeft = 0.5f, b.bboxRight = 6.25f, b.bboxTop = 3, b.bboxBottom = 39;
    Sprite_Put(2, &b, "spr_wall", false);
    m_console.emplace();
  }
  void TearDown() override {
    m_console.reset();
    Sprite_Init();
  }

  CSprite m_sprites[3];
  std::optional<CaptureConsole> m_console;  // from the end of SetUp to the start of TearDown
};

TEST_F(SpriteQueryBuiltins, GettersAnswerTheSpritesFields) {
  struct Case {
    const char* builtin;
    int32_t sprite;
    double expected;
  };
  const Case cases[] = {
      {"sprite_get_number", 0, 3},      {"sprite_get_width", 0, 24},        {"sprite_get_height", 0, 18},
      {"sprite_get_xoffset", 0, 5},     {"sprite_get_yoffset", 0, 7},       {"sprite_get_bbox_mode", 0, 0},
      {"sprite_get_bbox_left", 0, 1},   {"sprite_get_bbox_right", 0, 20},   {"sprite_get_bbox_top", 0, 2},
      {"sprite_get_bbox_bottom", 0, 16}, {"sprite_get_speed", 0, 15},       {"sprite_get_speed_type", 0, 1},
      {"sprite_get_width", 2, 8},       {"sprite_get_height", 2, 40},       {"sprite_get_bbox_mode", 2, 2},
      {"sprite_get_bbox_left", 2, 0.5}, {"sprite_get_bbox_right", 2, 6.25}, {"sprite_get_bbox_bottom", 2, 39},
      {"sprite_exists", 0, 1},          {"sprite_exists", 2, 1},            {"sprite_exists", 1, 0},
  };
  for (const Case& c : cases) {
    Held v = Call(c.builtin, {Real(c.sprite)});
    EXPECT_EQ(RValue_ToReal(&v.v), c.expected) << c.builtin << " of sprite " << c.sprite;
  }
  // A sprite ref works as well as its number.
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_height", {Ref(kRefTagSprite, 2)}).get()), 40);
  EXPECT_EQ(Text(Call("sprite_get_name", {Real(2)})), "spr_wall");
  EXPECT_EQ(m_console->text, "");
}

TEST_F(SpriteQueryBuiltins, MissingSpritesAreQuietOnlyWhereTheGetterIsQuiet) {
  struct Case {
    const char* builtin;
    RValue sprite;
    std::string error;  // empty: answers -1 (or 0 / "<undefined>") without one
  };
  const std::string invalid = " argument 1 invalid reference to (sprite) - requested ";
  const Case cases[] = {
      {"sprite_get_width", Real(-1), ""},
      {"sprite_get_number", Real(1), ""},
      {"sprite_get_width", Real(99), ""},
      {"sprite_exists", Real(-1), ""},
      {"sprite_exists", Undefined(), ""},
      {"sprite_get_name", Real(7), ""},
      {"sprite_get_height", Real(-1), "sprite_get_height" + invalid + "-1 max is 3"},
      {"sprite_get_xoffset", Real(1), "sprite_get_xoffset" + invalid + "1 max is 3"},
      {"sprite_get_bbox_bottom", Real(3), "sprite_get_bbox_bottom" + invalid + "3 max is 3"},
      {"sprite_get_bbox_mode", Real(50), "sprite_get_bbox_mode" + invalid + "50 max is 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.builtin, {c.sprite}), c.error) << c.builtin;
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_width", {Real(-1)}).get()), -1);
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_number", {Real(1)}).get()), -1);
  EXPECT_EQ(RValue_ToReal(Call("sprite_exists", {Undefined()}).get()), 0);
  EXPECT_EQ(Text(Call("sprite_get_name", {Real(7)})), "<undefined>");
  // Another kind of reference is a type error even for the quiet getters.
  EXPECT_NE(ErrorOf("sprite_get_width", {Ref(0x02000001, 0)}), "");
}

TEST_F(SpriteQueryBuiltins, SpeedIsSetAndReadBackAndAMissingSpriteIsReported) {
  Call("sprite_set_speed", {Real(2), Real(0.5), Real(1)});
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed", {Real(2)}).get()), 0.5);
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed_type", {Real(2)}).get()), 1);
  // Sprite 0 is untouched.
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed", {Real(0)}).get()), 15);
  EXPECT_EQ(m_console->text, "");

  // A sprite with its own sequence plays at the sequence's speed: the getters
  // read it and the setter writes both.
  SpriteSequences_Install();
  CSequence sequence;
  sequence.playbackSpeed = 30, sequence.playbackSpeedType = 0;
  m_sprites[0].sequence = &sequence;
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed", {Real(0)}).get()), 30);
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed_type", {Real(0)}).get()), 0);
  Call("sprite_set_speed", {Real(0), Real(12), Real(1)});
  EXPECT_EQ(sequence.playbackSpeed, 12);
  EXPECT_EQ(sequence.playbackSpeedType, 1);
  EXPECT_EQ(m_sprites[0].playbackSpeed, 12);
  EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed", {Real(0)}).get()), 12);
  m_sprites[0].sequence = nullptr;

  // A missing sprite raises the reference error; where errors are swallowed the
  // builtin goes on to report it and answer -1, and sets nothing.
  EXPECT_EQ(ErrorOf("sprite_get_speed", {Real(1)}),
            "sprite_get_speed argument 1 invalid reference to (sprite) - requested 1 max is 3");
  {
    CodeErrorSwallowScope swallow;
    EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed", {Real(1)}).get()), -1);
    EXPECT_EQ(RValue_ToReal(Call("sprite_get_speed_type", {Real(9)}).get()), -1);
    Call("sprite_set_speed", {Real(1), Real(4), Real(0)});
  }
  EXPECT_EQ(m_console->text, "Sprite id 1 not found\nSprite id 9 not found\nSprite id 1 not found\n");
}

// The builtins that read a sprite's frames, pages, masks or nine-slice refuse a
// deleted sprite as they refuse an index past the table.
TEST_F(SpriteQueryBuiltins, EmptySlotsAreInvalidReferencesForTheFrameReaders) {
  const struct {
    const char* builtin;
    int argc;
  } cases[] = {
      {"sprite_collision_mask", 9}, {"sprite_get_nineslice", 1}, {"sprite_set_nineslice", 2},
      {"sprite_get_texture", 2},    {"sprite_get_uvs", 2},       {"sprite_get_info", 1},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args{Real(1)};
    for (int i = 1; i < c.argc; ++i) args.push_back(Real(0));
    EXPECT_EQ(ErrorOf(c.builtin, args),
              std::string(c.builtin) + " argument 1 invalid reference to (sprite) - requested 1 max is 3");
  }
  EXPECT_EQ(m_console->text, "");
}

}  // namespace
