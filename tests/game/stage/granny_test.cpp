// The granny figure on the real data file: it sounds once when made, rises
// 0.8 pixels a step for as long as nothing removes it, and its alarm 0
// removes it.
#include "stage_fixture.h"

namespace {

using namespace gametest;

constexpr int32_t kGranny = 106;

struct Figure : kwl::View {
  using View::View;
  Field<"y"> y{*this};
  Field<"alarm"> alarm{*this};
};

TEST_F(StageTest, TheGrannyRisesUntilItsAlarmRemovesIt) {
  CInstance* granny = Make(kGranny, 100, 500);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(169)));
  Step(100);
  EXPECT_NEAR(Figure(granny).y.value().num().real(), 500 - 80, 0.01);  // y is a float
  ASSERT_EQ(All(kGranny).size(), 1u);
  Figure(granny).alarm[0] = 3;
  Step(2);
  EXPECT_EQ(All(kGranny).size(), 1u);
  Step(1);
  EXPECT_TRUE(All(kGranny).empty());
}

}  // namespace
