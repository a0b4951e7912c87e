// Dark tower drops on the real data file: one of four speeds, the landing
// whole pixels clear of the floor with the splash held back a step, the
// splash played once, and a drop made inside the floor lifted out at once.
#include <cmath>
#include <set>

#include "stage_fixture.h"

namespace {

using namespace gametest;

constexpr int32_t kDrop = 50;

double DarktowerKaplaNum(const kwl::Num& n) { return n.real(); }

struct Drop : kwl::View {
  using View::View;
  Field<"grounded"> grounded{*this};
  Field<"yspd"> yspd{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
};

// Whether the drop, moved down by dy, overlaps the floor.
bool OnFloor(CInstance* drop, double dy) {
  kwl::Frame frame("test", drop, drop);
  const Drop d(drop);
  struct X : kwl::View {
    using View::View;
    Field<"x"> x{*this};
  };
  return kwl::place_meeting(X(drop).x, d.y + dy, kwl::ObjectRef(95));
}

TEST_F(StageTest, ADropFallsLandsClearOfTheFloorAndSplashesOnce) {
  std::set<double> speeds;
  for (int k = 0; k < 60; ++k) {
    const Drop d(Make(kDrop, 100 + k, 100));
    speeds.insert(DarktowerKaplaNum(d.yspd));
  }
  EXPECT_EQ(speeds, (std::set<double>{2.5, 3, 4, 5}));
  ClearScene();
  Block(0, kFloor, 2048, 64);
  CInstance* drop = Make(kDrop, 300, kFloor - 20);
  const Drop d(drop);
  d.yspd = 5;
  int steps = 0;
  while (!d.grounded && steps < 100) {
    Step(1);
    ++steps;
    EXPECT_EQ(DarktowerKaplaNum(d.image_index), 0);
  }
  ASSERT_TRUE(d.grounded.value().truthy());
  // 20 pixels down at 5 a step puts it on the floor; the fifth step goes in.
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(DarktowerKaplaNum(d.y), std::floor(DarktowerKaplaNum(d.y)));
  EXPECT_FALSE(OnFloor(drop, 0));  // clear of the floor, by a whole pixel at most
  EXPECT_TRUE(OnFloor(drop, 1));
  const double landed = DarktowerKaplaNum(d.y);
  steps = 0;
  while (!All(kDrop).empty() && steps < 100) {
    Step(1);
    ++steps;
    if (!All(kDrop).empty()) { EXPECT_EQ(DarktowerKaplaNum(d.y), landed); }
  }
  EXPECT_TRUE(All(kDrop).empty());
  EXPECT_GE(steps, 4);  // the splash's frames, one a step
  // Made inside the floor: lifted out in its first step.
  CInstance* buried = Make(kDrop, 500, kFloor + 10);
  Step(1);
  EXPECT_TRUE(Drop(buried).grounded.value().truthy());
  EXPECT_FALSE(OnFloor(buried, 0));
  EXPECT_TRUE(OnFloor(buried, 1));
}

}  // namespace
