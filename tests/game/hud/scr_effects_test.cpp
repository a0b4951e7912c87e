// Quick effects: scr_effect_quick's animated or fading effect with its
// defaults, drift and Act9 tint; the animated one ends after its last image,
// the fading one on its 20th step, the GUI flash on its 63rd; the fading copy
// of scr_effect_fade_quick.
#include "game/game_session.h"
#include "game/kwl/kwl.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"

namespace {

constexpr int32_t kFade = 235, kAnimated = 236, kFlash = 94;
constexpr int kStepEvent = 3;
constexpr int32_t kFourImages = 834;  // any sprite of several images: here 8

struct Effect : kwl::View {
  using View::View;
  Field<"object_index"> object_index{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"fadeSpeed"> fadeSpeed{*this};
  Field<"hspeed"> hspeed{*this};
  Field<"vspeed"> vspeed{*this};
  Field<"depth"> depth{*this};
  Field<"palleteFrom"> palleteFrom{*this};
};

double EffectNum(const kwl::Value& v) { return v.num().real(); }

using QuickEffects = gametest::GameTest;

CInstance* Made(const kwl::Value& v) { return Instance_Resolve(int32_t(EffectNum(v))); }

TEST_F(QuickEffects, TheQuickEffectsDefaultsAndItsChoices) {
  const kwl::Script quick("kwl_Script_scr_effect_quick");
  struct Case {
    const char* what;
    std::vector<kwl::Value> args;
    int32_t object;
    double rate, hspeed, vspeed;
  };
  const kwl::Value sprite = kwl::SpriteRef(kFourImages);
  const Case cases[] = {
      {"three arguments", {10, 20, sprite}, kAnimated, 0.5, 0, 0},
      {"undefined stands for the default", {10, 20, sprite, kwl::Value(), kwl::Value(), kwl::Value(), 3}, kAnimated,
       0.5, 0, 3},
      {"animated, drifting", {10, 20, sprite, 0.25, false, -2, 1}, kAnimated, 0.25, -2, 1},
      {"fading", {10, 20, sprite, 0.1, true, 4, 0}, kFade, 0.1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kwl::Value made;
    switch (c.args.size()) {
      case 3: made = quick(c.args[0], c.args[1], c.args[2]); break;
      default: made = quick(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6]); break;
    }
    CInstance* i = Made(made);
    ASSERT_NE(i, nullptr);
    const Effect e(i);
    EXPECT_EQ(i->i_objindex, c.object);
    EXPECT_EQ(EffectNum(e.depth.value()), -200);
    EXPECT_EQ(EffectNum(e.sprite_index.value()), kFourImages);
    EXPECT_EQ(EffectNum(c.object == kFade ? e.fadeSpeed.value() : e.image_speed.value()), c.rate);
    EXPECT_EQ(EffectNum(e.hspeed.value()), c.hspeed);
    EXPECT_EQ(EffectNum(e.vspeed.value()), c.vspeed);
    EXPECT_EQ(EffectNum(e.image_blend.value()), 16777215);
  }
  // Act9 is dark: its effects are black.
  const int32_t room = g_CurrentRoomIndex;
  g_CurrentRoomIndex = 0;
  const Effect dark(Made(quick(10, 20, sprite)));
  const Effect darkCopy(Made(kwl::Script("kwl_Script_scr_effect_fade_quick")(10, 20, sprite)));
  g_CurrentRoomIndex = room;
  EXPECT_EQ(EffectNum(dark.image_blend.value()), 0);
  EXPECT_EQ(EffectNum(darkCopy.image_blend.value()), 0);
  EXPECT_EQ(EffectNum(darkCopy.fadeSpeed.value()), 0.05);
  EXPECT_EQ(kwl::array_length(darkCopy.palleteFrom.value()).real(), 1);
}

// Played by the frame loop: the animation advances half an image a step and the
// effect goes in the step that finds it past its last image.
TEST_F(QuickEffects, AnAnimatedEffectEndsAfterItsLastImage) {
  const kwl::Value made = kwl::Script("kwl_Script_scr_effect_quick")(10, 20, kwl::SpriteRef(kFourImages));
  const double images = EffectNum(Effect(Made(made)).image_number.value());
  ASSERT_GT(images, 1);
  int steps = 0;
  while (kwl::instance_exists(made) && steps < 100) {
    Run_Frame();
    ++steps;
  }
  // (images - 1) / 0.5 steps reach the last image; the next step ends it.
  EXPECT_EQ(steps, int((images - 1) / 0.5) + 1);
}

TEST_F(QuickEffects, FadesEndOnTheirLastStep) {
  struct Case {
    const char* what;
    int32_t object;
    int lastStep;
  };
  for (const Case& c : {Case{"fading effect", kFade, 20}, Case{"flash", kFlash, 63}}) {
    SCOPED_TRACE(c.what);
    CInstance* i = Instance_CreateDepth(c.object, 0, nullptr, nullptr, 0, 0);
    for (int step = 1; step < c.lastStep; ++step) Instance_PerformEvent(i, i, kStepEvent, 0);
    EXPECT_TRUE(Instance_FlagsActive(i->i_flags));
    EXPECT_GT(EffectNum(Effect(i).image_alpha.value()), 0);
    Instance_PerformEvent(i, i, kStepEvent, 0);
    EXPECT_FALSE(Instance_FlagsActive(i->i_flags));
  }
}

}  // namespace
