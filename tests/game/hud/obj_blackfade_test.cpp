// The black fades of the GUI layer: the fade-in reaches black in 50 steps and
// stays; the fade-out clears in 50 steps and removes itself.
#include "game/game_session.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "game/kwl/kwl.h"

namespace {

// Creates each fade object and sends it step events by hand, so the number of steps is exact and
// no game loop is involved. Checks on both sides of the fiftieth step pin the moment at which the
// fade completes.
constexpr int32_t kFadeIn = 21, kFadeOut = 22;
constexpr int kStepEvent = 3;

struct Fade : kwl::View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
  Field<"depth"> depth{*this};
};

using BlackFades = gametest::GameTest;

TEST_F(BlackFades, InDarkensToBlackAndStays) {
  CInstance* fade = Instance_CreateDepth(kFadeIn, -100, nullptr, nullptr, 0, 0);
  const Fade f(fade);
  EXPECT_EQ(f.image_alpha.num().real(), 0);
  // Created with -100 here and 0 in the other test, yet both fades must report -900: the depth
  // passed in does not survive creation.
  EXPECT_EQ(f.depth.num().real(), -900);
  for (int step = 1; step <= 49; ++step) Instance_PerformEvent(fade, fade, kStepEvent, 0);
  EXPECT_LT(f.image_alpha.num().real(), 1 - 1e-5);
  Instance_PerformEvent(fade, fade, kStepEvent, 0);
  EXPECT_NEAR(f.image_alpha.num().real(), 1, 1e-5);
  // Twenty steps past the end show that the alpha holds at 1 instead of climbing further.
  for (int step = 0; step < 20; ++step) Instance_PerformEvent(fade, fade, kStepEvent, 0);
  EXPECT_NEAR(f.image_alpha.num().real(), 1, 1e-5);
  EXPECT_TRUE(Instance_FlagsActive(fade->i_flags));
}

TEST_F(BlackFades, OutClearsAndRemovesItselfOnItsFiftiethStep) {
  CInstance* fade = Instance_CreateDepth(kFadeOut, 0, nullptr, nullptr, 0, 0);
  const Fade f(fade);
  EXPECT_EQ(f.image_alpha.num().real(), 1);
  EXPECT_EQ(f.depth.num().real(), -900);
  for (int step = 1; step <= 49; ++step) Instance_PerformEvent(fade, fade, kStepEvent, 0);
  EXPECT_TRUE(Instance_FlagsActive(fade->i_flags));
  Instance_PerformEvent(fade, fade, kStepEvent, 0);
  // Reads the flags through the old pointer, so the instance's memory must outlast the event that
  // removed it.
  EXPECT_TRUE(!Instance_FlagsActive(fade->i_flags));
}

}  // namespace
