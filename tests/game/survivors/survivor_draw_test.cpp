// A survivor drawn on the live device and read back: every colour of its
// figure in each of two palettes (swapped or kept), half opacity while
// hurt, and the palette swap's colour count and its refusal of empty palettes.
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../game_device.h"
#include "../script_double.h"
#include "../scene.h"
#include "game/palettes/palettes.h"
#include "game/survivors/survivor.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/exception.h"

namespace {

using namespace gametest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

// Tails's sprite: a 40 x 48 figure, origin (20, 24), painted in the pattern
// colours of palette owner 1 (0xBBGGRR), every one of them somewhere on frame 0.
const uint32_t kBands[] = {0x00A0E0, 0x0080E0, 0x4060A0, 0xE0C0C0, 0xC0A0A0,
                           0x806060, 0x202020, 0xE0E0E0, 0x000080, 0x0000E0};
constexpr int kX = 100, kY = 100;

bool Shows(uint32_t rgba, uint32_t bgr) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(ChannelOf(rgba, c) - int((bgr >> (8 * c)) & 0xFF)) > 1) return false;
  return true;
}

struct Drawn : game::Survivor {
  using Survivor::Survivor;
  Field<"image_speed"> image_speed{*this};
};

struct Registry : kwl::View {
  Registry() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
};
struct Entry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

// A survivor's pre-draw (or Draw) event by its object.
void CallEvent(int32_t object, CInstance* i, bool preDraw) {
  switch (object) {
    case 253: return (preDraw ? kwl_Object_obj_sally_Draw_76 : kwl_Object_obj_sally_Draw_0)(i, i);
    case 72: return (preDraw ? kwl_Object_obj_egg_Draw_76 : kwl_Object_obj_egg_Draw_0)(i, i);
    default: return (preDraw ? kwl_Object_obj_tails_Draw_76 : kwl_Object_obj_tails_Draw_0)(i, i);
  }
}

class SurvivorDrawTest : public SceneTest {
 protected:
  std::pair<int, int> m_at[10] = {};  // set by FindColours
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
  // The local player's palette: entry `position` of palette owner 1.
  void UsePalette(int position) {
    kwl::Frame frame("test", nullptr, nullptr);
    const Value entries = Call(kFn<"ds_map_find_value">, Registry().palettes.value(), 1);
    const Entry e(kwl::Place::Of(kwl::array_get(entries, position)));
    game::global.palleteFrom = e.from.value();
    game::global.palleteTo = e.to.value();
  }
  // Tails idle at (kX, kY), frame 0, drawn by its own events.
  CInstance* DrawTails(double hurttime = 0) {
    CInstance* t = Instance_CreateDepth(272, 0, nullptr, nullptr, kX, kY);
    const Drawn s(t);
    s.hurttime = hurttime;
    kwl_Object_obj_tails_Draw_76(t, t);
    s.image_index = 0;
    kwl_Object_obj_tails_Draw_0(t, t);
    return t;
  }
  // Where each pattern colour shows when Tails is drawn without a palette: a
  // pixel of that colour in the 40 x 48 box around (kX, kY).
  void FindColours() {
    {
      kwl::Frame frame("test", nullptr, nullptr);
      game::global.palleteFrom = Call(kFn<"@@NewKwLArray@@">);
      game::global.palleteTo = Call(kFn<"@@NewKwLArray@@">);
    }
    ResetGameDevice();
    DrawTails();
    for (int band = 0; band < 10; ++band) {
      m_at[band] = {-1, -1};
      for (int y = kY - 24; y < kY + 24 && m_at[band].first < 0; ++y)
        for (int x = kX - 20; x < kX + 20 && m_at[band].first < 0; ++x)
          if (Shows(DevicePixel(x, y), kBands[band])) m_at[band] = {x, y};
      ASSERT_GE(m_at[band].first, 0) << "Tails does not show pattern colour " << band;
    }
    ClearScene();
    ResetGameDevice();
  }
  void ExpectColour(int band, uint32_t bgr, double alpha = 1) {
    SCOPED_TRACE("band " + std::to_string(band));
    const uint32_t p = DevicePixel(m_at[band].first, m_at[band].second);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelOf(p, c), ((bgr >> (8 * c)) & 0xFF) * alpha, 1) << "channel " << c;
  }
};

TEST_F(SurvivorDrawTest, EachPaletteReplacesItsPatternColoursAndKeepsTheRest) {
  struct Case {
    int position;
    uint32_t expected[10];
  };
  const Case cases[] = {
      // Position 0 swaps the first seven bands; 0xE0E0E0, 0x000080 and 0x0000E0 stay.
      {0, {0x0096E0, 0x0069BF, 0x000E8F, 0xA5A5A5, 0x848484, 0x424242, 0x000000, 0xE0E0E0, 0x000080, 0x0000E0}},
      // Position 1 swaps 0xE0E0E0 and 0x000080 as well, and keeps 0x202020 and 0x0000E0.
      {1, {0x009CF8, 0x0060FA, 0x000CB8, 0xFCD8D8, 0xD8B4B4, 0x906C6C, 0x202020, 0xFCFCFC, 0x200080, 0x0000E0}},
  };
  ASSERT_NO_FATAL_FAILURE(FindColours());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    ResetGameDevice();
    UsePalette(k.position);
    DrawTails();
    for (int band = 0; band < 10; ++band) ExpectColour(band, k.expected[band]);
    // Outside the figure the screen stays black.
    EXPECT_EQ(DevicePixel(kX - 19, kY - 23) & 0xFFFFFFu, 0u);
    ClearScene();
  }
}

TEST_F(SurvivorDrawTest, AHurtSurvivorIsDrawnAtHalfOpacityInItsPalette) {
  ASSERT_NO_FATAL_FAILURE(FindColours());
  UsePalette(0);
  DrawTails(30);
  ExpectColour(0, 0x0096E0, 0.5);
  ExpectColour(7, 0xE0E0E0, 0.5);
}

TEST_F(SurvivorDrawTest, TheColourCountFollowsWholeColoursOfThePattern) {
  kwl::Frame frame("test", nullptr, nullptr);
  // One and a half pattern colours: only the first is swapped.
  Value from = Call(kFn<"@@NewKwLArray@@">), to = Call(kFn<"@@NewKwLArray@@">);
  const double pattern[] = {0xE0 / 255.0, 0xA0 / 255.0, 0, 1, 0xE0 / 255.0, 0x80 / 255.0};
  for (int i = 0; i < 6; ++i) kwl::array_set(from, i, pattern[i]);
  for (int i = 0; i < 8; ++i) kwl::array_set(to, i, 1.0);  // white
  ASSERT_NO_FATAL_FAILURE(FindColours());
  game::global.palleteFrom = from;
  game::global.palleteTo = to;
  DrawTails();
  ExpectColour(0, 0xFFFFFF);
  ExpectColour(1, kBands[1]);
}

CInstance* s_lastImage = nullptr;
int s_images = 0;
// scr_effect_fade_quick(x, y, sprite, speed): a fading copy at (x, y).
RValue* MakeImage(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame("test", self, other);
  ++s_images;
  s_lastImage = Instance_CreateDepth(235, 0, nullptr, nullptr, float(RValue_ToReal(args[0])),
                                     float(RValue_ToReal(args[1])));
  (void)argc;
  RValue_Free(result);
  RValue_SetRef(result, world_ref::kInstance, s_lastImage->i_id);
  return result;
}

struct Image : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"depth"> depth{*this};
  Field<"palleteFrom"> palleteFrom{*this};
};

TEST_F(SurvivorDrawTest, TheTrailLeavesAnAfterImageOnEveryThirdCount) {
  ScriptDouble fade("kwl_Script_scr_effect_fade_quick", &MakeImage);
  UsePalette(0);
  struct Case {
    double effectTime;
    int runs, images;
    double left;
  };
  const Case cases[] = {{16, 16, 6, 0}, {1, 3, 1, 0}, {2.5, 4, 0, -0.5}, {0, 2, 0, 0}, {-2, 2, 0, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.effectTime);
    CInstance* t = Instance_CreateDepth(272, 0, nullptr, nullptr, 10.7f, 50.25f);
    const Drawn s(t);
    kwl_Object_obj_tails_Draw_76(t, t);
    s.effectTime = k.effectTime;
    s.image_xscale = -1;
    s_images = 0;
    for (int r = 0; r < k.runs; ++r) kwl_Object_obj_tails_Draw_0(t, t);
    EXPECT_EQ(s_images, k.images);
    EXPECT_EQ(Num(s.effectTime), k.left);
    if (k.images > 0) {
      // At the survivor's own position, behind it, still, mirrored and in its palette.
      const Image image(s_lastImage);
      EXPECT_FLOAT_EQ(float(Num(image.x)), 10.7f);
      EXPECT_FLOAT_EQ(float(Num(image.y)), 50.25f);
      EXPECT_EQ(Num(image.image_xscale), -1);
      EXPECT_EQ(Num(image.image_speed), 0);
      EXPECT_EQ(Num(image.depth), 10);
      EXPECT_TRUE(kwl::Equal(image.palleteFrom.value(), game::global.palleteFrom.value()));
    }
    ClearScene();
  }
}

// What is drawn beside the character's figure (40 x 48 around (kX, kY)): the
// shields and the charge meter, and where they are not.
TEST_F(SurvivorDrawTest, ShieldsMeterAndRotationShowWhereTheRulesSay) {
  struct Case {
    const char* what;
    int32_t object;
    std::function<void(const Drawn&)> set;
    int x, y;
    bool drawn;
  };
  const Case cases[] = {
      {"the charge meter ahead of tails", 272, [](auto& s) { s.attackCharge = 105; }, kX + 36, kY, true},
      {"no meter without a charge", 272, [](auto&) {}, kX + 36, kY, false},
      {"the meter turns with tails", 272, [](auto& s) { s.attackCharge = 105; s.image_xscale = -1; },
       kX - 36, kY, true},
      {"sally's shield", 253, [](auto& s) { s.shieldTimer = 5; }, kX - 23, kY, true},
      {"sally without her shield", 253, [](auto&) {}, kX - 23, kY, false},
      {"egg's shield while attacking", 72, [](auto& s) { s.isAttacking = true; }, kX - 23, kY, true},
      {"egg not attacking", 72, [](auto&) {}, kX - 23, kY, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ResetGameDevice();
    UsePalette(0);
    CInstance* i = Instance_CreateDepth(k.object, 0, nullptr, nullptr, kX, kY);
    const Drawn s(i);
    kwl::Frame frame("test", i, i);
    CallEvent(k.object, i, true);
    s.image_index = 0;
    k.set(s);
    CallEvent(k.object, i, false);
    EXPECT_EQ((DevicePixel(k.x, k.y) & 0xFFFFFFu) != 0, k.drawn);
    ClearScene();
  }
}

TEST_F(SurvivorDrawTest, SallysShieldChangesWithHerForm) {
  uint32_t shields[2];
  for (int form = 0; form < 2; ++form) {
    ResetGameDevice();
    CInstance* i = Instance_CreateDepth(253, 0, nullptr, nullptr, kX, kY);
    const Drawn s(i);
    kwl_Object_obj_sally_Draw_76(i, i);
    s.shieldTimer = 5;
    s.revivalTimes = form * 2;
    kwl_Object_obj_sally_Draw_0(i, i);
    shields[form] = DevicePixel(kX - 23, kY);
    ClearScene();
  }
  EXPECT_NE(shields[0] & 0xFFFFFFu, 0u);
  EXPECT_NE(shields[1] & 0xFFFFFFu, 0u);
  EXPECT_NE(shields[0], shields[1]);
}

// Until the fading effect's script is written its row returns nothing: the
// trail is skipped and the survivor still drawn.
// The ground angle turns the character, except in a spin or a charge: the left
// half of its box (clear of the charge meter, which is ahead of it) as drawn.
TEST_F(SurvivorDrawTest, TheGroundAngleTurnsTheCharacterUnlessSpinningOrCharging) {
  const double half = 1.5707963267948966;
  auto leftHalf = [&](const std::function<void(const Drawn&)>& set) {
    ResetGameDevice();
    UsePalette(0);
    CInstance* i = Instance_CreateDepth(272, 0, nullptr, nullptr, kX, kY);
    const Drawn s(i);
    kwl::Frame frame("test", i, i);
    CallEvent(272, i, true);
    s.image_index = 0;
    set(s);
    CallEvent(272, i, false);
    std::vector<uint32_t> pixels;
    for (int y = kY - 24; y < kY + 24; ++y)
      for (int x = kX - 24; x < kX; ++x) pixels.push_back(DevicePixel(x, y));
    ClearScene();
    return pixels;
  };
  const std::vector<uint32_t> upright = leftHalf([](const Drawn&) {});
  EXPECT_TRUE(leftHalf([=](const Drawn& s) { s.angle = half; }) != upright) << "the angle did not turn it";
  EXPECT_TRUE(leftHalf([=](const Drawn& s) { s.angle = half; s.isSpinning = true; }) == upright) << "a spin";
  EXPECT_TRUE(leftHalf([=](const Drawn& s) { s.angle = half; s.attackCharge = 1; }) == upright) << "a charge";
}

TEST_F(SurvivorDrawTest, ATrailWithoutItsEffectScriptStillDrawsTheSurvivor) {
  ASSERT_NO_FATAL_FAILURE(FindColours());
  UsePalette(0);
  CInstance* t = Instance_CreateDepth(272, 0, nullptr, nullptr, kX, kY);
  const Drawn s(t);
  kwl_Object_obj_tails_Draw_76(t, t);
  s.image_index = 0;
  s.effectTime = 1;
  kwl_Object_obj_tails_Draw_0(t, t);
  EXPECT_EQ(Num(s.effectTime), 0);
  ExpectColour(0, 0x0096E0);
}

// The palette globals start as empty lists: the survivor is drawn in its own
// colours rather than ending the game on a refused upload.
TEST_F(SurvivorDrawTest, WithoutAPaletteTheSurvivorKeepsItsOwnColours) {
  // Every pattern colour is found on the plain drawing, and only in its place.
  ASSERT_NO_FATAL_FAILURE(FindColours());
  kwl::Frame frame("test", nullptr, nullptr);
  game::global.palleteFrom = Call(kFn<"@@NewKwLArray@@">);
  game::global.palleteTo = Call(kFn<"@@NewKwLArray@@">);
  DrawTails();
  for (int band = 0; band < 10; ++band) ExpectColour(band, kBands[band]);
}

TEST_F(SurvivorDrawTest, APaletteThatIsNoListIsRefused) {
  kwl::Frame frame("test", nullptr, nullptr);
  std::string error;
  try {
    kwl::Script("kwl_Script_scr_palette_swap")();
  } catch (QkKwLException& e) {
    const RValue* v = Code_GetCaughtValue(e);
    const RValue* m = RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr
                          ? v->obj->FindSlot(Variable_GetOrAddId("message"))
                          : nullptr;
    error = m != nullptr && RValue_Kind(m) == VALUE_STRING ? m->str->text : "?";
  }
  EXPECT_NE(error.find("Illegal argument type"), std::string::npos) << error;
  Call(kFn<"shader_reset">);
}

}  // namespace
