// Marijuna's statues and noise on the real data file: a statue keeps its own
// look until the level controller's state reaches 1, then cross-fades over 63
// steps into the same frame of its second look (drawn unscaled and unturned);
// the noise overlay fades in per drawn frame to alpha 0.1 at the view's corner.
#include "../draw_recorder.h"
#include "stage_fixture.h"

void kwl_Object_obj_marijuna_guko_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marjiuna_static_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t obj_marijuna_guko = 135, obj_marjiuna_static = 147;
constexpr int32_t spr_guko = 136, spr_guko_second = 547, spr_noise = 824;

struct Statue : kwl::View {
  using View::View;
  Field<"index"> index{*this};
  Field<"fade"> fade{*this};
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct Level : kwl::View {
  Level() : View(kwl::Place::Target(obj::obj_level)) {}
  Field<"state"> state{*this};
};

double GukoNum(const kwl::Num& n) { return n.real(); }

class GukoTest : public StageTest {
 protected:
  // A statue placed showing frame `frame`, as the room places it.
  static CInstance* Place(int frame, double x, double y) {
    CInstance* g = Make(obj_marijuna_guko, x, y);
    kwl::Frame f("test", g, g);
    Statue(g).index = frame;
    Statue(g).image_index = frame;
    return g;
  }
};

TEST_F(GukoTest, AStatueWaitsForTheLevelsStateThenCrossFadesInSixtyThreeSteps) {
  ASSERT_FALSE(All(obj::obj_level).empty());
  kwl::Frame frame("test", nullptr, nullptr);
  Level().state = 0;
  CInstance* placed = Make(obj_marijuna_guko, 300, 200);
  EXPECT_EQ(GukoNum(Statue(placed).index), 0) << "its Create takes the frame it was placed with";
  EXPECT_EQ(GukoNum(Statue(placed).sprite_index), spr_guko);
  CInstance* g = Place(3, 600, 200);
  const Statue s(g);
  Step(30);
  EXPECT_EQ(GukoNum(s.fade), 0);
  EXPECT_EQ(GukoNum(s.image_index), 3);
  EXPECT_EQ(GukoNum(s.image_alpha), 1);

  Level().state = 1;
  Step(62);
  EXPECT_LT(GukoNum(s.fade), 1);
  Step(1);
  EXPECT_GE(GukoNum(s.fade), 1) << "63 steps of 0.016";
  Step(1);
  EXPECT_EQ(GukoNum(s.fade), 1) << "then exactly 1";
  EXPECT_EQ(GukoNum(s.image_alpha), 0);
  // Chosen by the crystal controller: frame 2 of both looks from that step on.
  s.index = 2;
  Step(1);
  EXPECT_EQ(GukoNum(s.image_index), 2);
  // The state going back does not fade it back.
  Level().state = 0;
  Step(5);
  EXPECT_EQ(GukoNum(s.fade), 1);
}

TEST_F(GukoTest, TheSecondLookIsDrawnUnscaledAtTheStatuesFrameWithItsFade) {
  CInstance* g = Place(3, 600, 200);
  g->SetImageXScale(-2);
  g->SetImageAngle(30);
  kwl::Frame frame("test", nullptr, nullptr);
  Statue(g).fade = 0.25;
  DrawRecorder recorder;
  kwl_Object_obj_marijuna_guko_Draw_0(g, g);
  const auto drawn = DrawRecorder::Of(spr_guko_second);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].frame, 3);
  EXPECT_EQ(drawn[0].x, 600);
  EXPECT_EQ(drawn[0].y, 200);
  EXPECT_EQ(drawn[0].xscale, 1);
  EXPECT_EQ(drawn[0].angle, 0);
  EXPECT_EQ(drawn[0].alpha, 0.25);
}

TEST_F(GukoTest, TheNoiseFadesInPerDrawnFrameToATenthAtTheViewsCorner) {
  if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  kwl::Frame frame("test", nullptr, nullptr);
  struct Corner : kwl::View {
    Corner() : View(kwl::Place::Target(obj::obj_camera)) {}
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  } camera;
  CInstance* noise = Instance_CreateDepth(obj_marjiuna_static, -501, nullptr, nullptr, 0, 0);
  const Statue s(noise);
  EXPECT_EQ(GukoNum(s.depth), -500);
  EXPECT_EQ(GukoNum(s.fade), 0);
  Step(20);
  EXPECT_EQ(GukoNum(s.fade), 0) << "it has no step of its own";
  camera.x = 1000;
  camera.y = 400;
  DrawRecorder recorder;
  for (int k = 0; k < 70; ++k) kwl_Object_obj_marjiuna_static_Draw_0(noise, noise);
  const auto drawn = DrawRecorder::Of(spr_noise);
  ASSERT_EQ(drawn.size(), 70u);
  EXPECT_NEAR(drawn[0].alpha, 0.0016, 1e-9);
  EXPECT_LT(drawn[61].alpha, 0.1);
  EXPECT_NEAR(drawn[62].alpha, 0.1008, 1e-9) << "63 frames of 0.016, past 1";
  EXPECT_NEAR(drawn[63].alpha, 0.1, 1e-12) << "then exactly a tenth";
  for (const auto& d : drawn) {
    EXPECT_EQ(d.x, 1000);
    EXPECT_EQ(d.y, 400);
    EXPECT_EQ(d.xscale, 1);
  }
}

}  // namespace
