// The heal sparkle and the heal bar on their own: a sparkle's random look and
// pace, its rise, sway and lifetime by its fade; the bar's start, its hiding at
// each step's start and its frame.
#include <cmath>
#include <set>

#include "../scene.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

// Makes the two heal objects from the real data and runs whole game steps on them, with no healing
// survivor in the scene. The sparkle picks its look and pace when it is made, and the tests either
// sample many of them or overwrite the picks to get an exact course. The bar is driven through
// progress and visible, and each step turns the first into a frame and clears the second.
constexpr int32_t kHealSparkle = 112, kHealBar = 113;

struct Sparkle : kwl::View {
  using View::View;
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"spd"> spd{*this};
  Field<"range"> range{*this};
  Field<"offset"> offset{*this};
  Field<"fade"> fade{*this};
  Field<"sX"> sX{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

struct Bar : kwl::View {
  using View::View;
  Field<"progress"> progress{*this};
  Field<"visible"> visible{*this};
  Field<"image_index"> image_index{*this};
  Field<"depth"> depth{*this};
};

// Asks by id, so a sparkle that has ended its own life can be checked without touching its
// instance pointer.
bool Exists(int id) { return kwl::instance_exists(Value(double(id))); }

using HealObjectsTest = SceneTest;

TEST_F(HealObjectsTest, ASparkleTakesOneOfItsLooksAndPaces) {
  std::set<double> frames, ranges, fades;
  for (int n = 0; n < 200; ++n) {
    CInstance* i = Instance_CreateDepth(kHealSparkle, -10, nullptr, nullptr, 120, 300);
    const Sparkle s(i);
    EXPECT_EQ(Num(s.image_speed), 0);
    EXPECT_EQ(Num(s.sX), 120);
    EXPECT_GE(Num(s.spd), -2);
    EXPECT_LT(Num(s.spd), -1);
    EXPECT_GE(Num(s.offset), 0);
    EXPECT_LT(Num(s.offset), 9999);
    frames.insert(Num(s.image_index));
    ranges.insert(Num(s.range));
    fades.insert(Num(s.fade));
    Instance_Destroy(i);
  }
  // Equal sets demand that no other value turns up and that each listed one does; 200 sparkles
  // make a missing value very unlikely.
  EXPECT_EQ(frames, (std::set<double>{0, 1}));
  EXPECT_EQ(ranges, (std::set<double>{4, 5, 6, 7, 8}));
  EXPECT_EQ(fades, (std::set<double>{0.016, 0.032, 0.064}));
}

TEST_F(HealObjectsTest, ASparkleRisesSwaysAndFadesOutByItsFade) {
  struct Case {
    double fade;
    int life;  // steps, the last one included
  };
  // A sparkle goes in the first step that brings its alpha to 0 or below: 1 / 0.016 is 62.5, so
  // the 63rd, and likewise 31.25 gives 32 and 15.625 gives 16.
  const Case cases[] = {{0.016, 63}, {0.032, 32}, {0.064, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    CInstance* i = Instance_CreateDepth(kHealSparkle, -10, nullptr, nullptr, 120, 300);
    const int id = i->i_id;
    const Sparkle s(i);
    // These replace the random picks before the first step, so that the rise and the lifetime can
    // be foretold.
    s.fade = c.fade;
    s.spd = -1.5;
    s.range = 6;
    int steps = 0;
    double lastY = 300;
    while (Exists(id) && steps < 100) {
      Step();
      ++steps;
      // The last step removes the sparkle; it is counted, but there are no fields left to compare.
      if (!Exists(id)) break;
      EXPECT_DOUBLE_EQ(Num(s.y), lastY - 1.5);
      lastY = Num(s.y);
      EXPECT_LE(std::fabs(Num(s.x) - 120), 6 + 1e-9);
      EXPECT_NEAR(Num(s.image_alpha), 1 - steps * c.fade, 1e-5);
    }
    EXPECT_EQ(steps, c.life);
  }
}

TEST_F(HealObjectsTest, TheBarStartsEmptyHidesEachStepAndShowsItsProgressAsAFrame) {
  CInstance* i = Instance_CreateDepth(kHealBar, 0, nullptr, nullptr, 100, 100);
  const Bar bar(i);
  EXPECT_EQ(Num(bar.depth), -144);
  EXPECT_EQ(Num(bar.progress), 0);
  struct Case {
    double progress, frame;
  };
  // The bar's sprite has 16 frames.
  const Case cases[] = {{0, 0}, {0.25, 4}, {0.5, 8}, {0.992, 15.872}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    bar.progress = c.progress;
    // Set again for each case, since the step clears it and the check below would otherwise pass
    // on an old false.
    bar.visible = true;
    Step();
    // Nothing showed it in this step.
    EXPECT_FALSE(bar.visible.value().truthy());
    // The frame is progress times 16, fraction kept: 0.992 gives 15.872, still on the last frame.
    EXPECT_NEAR(Num(bar.image_index), c.frame, 1e-5);
  }
}

}  // namespace
