// The sudden-death banner: it grows in over 50 frames, holds until its alarm,
// fades away in 25 frames and is gone on the next.
#include "../draw_recorder.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "runtime/run/instance_create.h"

// The test calls both events by hand, so one Draw_64 call stands for one frame and the alarm fires
// only when the test says so.
void kwl_Object_obj_suddendeath_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_suddendeath_Draw_64(CInstance* self, CInstance* other);

namespace {

using gametest::DrawRecorder;

constexpr int32_t kSuddenDeath = 217;

struct Banner : kwl::View {
  using View::View;
  Field<"fade"> fade{*this};
  Field<"side"> side{*this};
  Field<"alarm"> alarm{*this};
};

class SuddenDeathTest : public gametest::GameTest {};

TEST_F(SuddenDeathTest, TheBannerGrowsInHoldsAndFadesAway) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* i = Instance_CreateDepth(kSuddenDeath, 0, nullptr, nullptr, 0, 0);
  const Banner b(i);
  // Kept as a plain number because the last check needs it after the instance is gone, when
  // reading through `i` would be unsafe.
  const double id = i->i_id;
  EXPECT_EQ(kwl::Value(b.alarm[0].value()).num().real(), 240);
  DrawRecorder recorder;
  kwl_Object_obj_suddendeath_Draw_64(i, i);
  // Must stop the test on failure, since the checks below index both entries.
  ASSERT_EQ(DrawRecorder::Drawn().size(), 2u);
  EXPECT_EQ(DrawRecorder::Drawn()[0].sprite, 130);  // the veil
  EXPECT_EQ(DrawRecorder::Drawn()[1].x, 240);
  EXPECT_EQ(DrawRecorder::Drawn()[1].y, 135);
  EXPECT_NEAR(DrawRecorder::Drawn()[1].xscale, 1.49, 1e-9);
  // Starts at 1 because one frame is already drawn: 60 in all, ten past the growth, so a fade that
  // overshot 0.5 would show.
  for (int f = 1; f < 60; ++f) kwl_Object_obj_suddendeath_Draw_64(i, i);
  EXPECT_NEAR(b.fade.num().real(), 0.5, 1e-9);
  EXPECT_NEAR(DrawRecorder::Drawn().back().xscale, 1, 1e-9);
  kwl_Object_obj_suddendeath_Alarm_0(i, i);
  // From 0.5 to 0 in 25 draws averages 0.02 a draw.
  for (int f = 0; f < 25; ++f) kwl_Object_obj_suddendeath_Draw_64(i, i);
  EXPECT_NEAR(b.fade.num().real(), 0, 1e-9);
  EXPECT_TRUE(kwl::instance_exists(kwl::Value(id)));
  kwl_Object_obj_suddendeath_Draw_64(i, i);
  EXPECT_FALSE(kwl::instance_exists(kwl::Value(id)));
}

}  // namespace
