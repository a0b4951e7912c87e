// The Weed zone's lanterns and lights on the real data file: the server's
// lighting (message 74) animates a lantern and shows its light, a lit lantern
// in reach of the local player clears the controller's haze (the standing one
// by bounding boxes, a hanging one from under its swinging body), an unlit one
// never does, and the light fades in and out in the GUI pass.
#include <cmath>

#include "../draw_recorder.h"
#include "stage_fixture.h"

// Lights lanterns by message or by setting their active flag, then checks what follows in three
// places: the lantern's own animation, the haze controller's weed flag and alarm, and the light
// that each lantern makes for itself. The fixture supplies a controller whose haze is on and a
// plain instance as the player. Most checks call a single Step or Draw event directly, so nothing
// else in the room moves between the set-up and the result. A case that clears the haze has to be
// followed by setting it again.
void kwl_Object_obj_weed_lantern_parent_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_light_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t obj_weed_lantern = 238, obj_weed_lantern2 = 244, obj_weed_lantern3 = 245, obj_weed = 294;
// Stands in for the player: the lanterns need just a position and a bounding box, and this object
// brings none of the character's behaviour.
constexpr int32_t kFloorParent = 95;
constexpr int32_t spr_glow = 880;
constexpr int kLantern = 74;

struct Lantern : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"active"> active{*this};
  Field<"frame"> frame{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"light"> light{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"show"> show{*this};
  Field<"weed"> weed{*this};
  Field<"alarm"> alarm{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"sprite_height"> sprite_height{*this};
  Field<"bbox_right"> bbox_right{*this};
};

double WeedLanternNum(const kwl::Num& n) { return n.real(); }
double WeedLanternNum(const Value& v) { return v.num().real(); }

class WeedLanternTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    game::global.character = 1;
    m_weed = Make(obj_weed, 0, 0);
    kwl::Frame frame("test", nullptr, nullptr);
    // Haze on and no countdown running, as an alarm of -1 is switched off. A lantern that clears
    // it must change both.
    Lantern(m_weed).weed = true;
    Lantern(m_weed).alarm[0] = -1;
  }
  static CInstance* Place(int32_t object, int nid, double x, double y) {
    CInstance* l = Make(object, x, y);
    kwl::Frame frame("test", l, l);
    Lantern(l).nid = nid;
    return l;
  }
  // A stand-in local player at (x, y).
  static CInstance* Local(double x, double y) {
    CInstance* p = Make(kFloorParent, x, y);
    game::global.player = Value(double(p->i_id));
    return p;
  }
  // Cleared means that the controller's weed flag is off; the alarm is checked apart from it.
  bool Cleared() const {
    kwl::Frame frame("test", nullptr, nullptr);
    return !Lantern(m_weed).weed.value().truthy();
  }
  CInstance* m_weed = nullptr;
};

// One lantern of each kind. Lighting number 2 and later number 1 also shows that they do not stay
// lit together: 20 steps after the second message, lantern 2 is dark, back on frame 0, and its
// light is told to hide.
TEST_F(WeedLanternTest, TheServerLightsOneLanternWhichAnimatesAndShowsItsLight) {
  CInstance* one = Place(obj_weed_lantern, 1, 500, 300);
  CInstance* two = Place(obj_weed_lantern2, 2, 800, 100);
  CInstance* three = Place(obj_weed_lantern3, 3, 1100, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const Lantern a(one), b(two), c(three);
  EXPECT_EQ(WeedLanternNum(a.targetX), 500);
  EXPECT_TRUE(kwl::instance_exists(a.light.value()));
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_emitter_exists">, c.emitter.value()).truthy()) << "the third kind's emitter";
  // The lantern holds its light as an instance reference, so the view is built from that and
  // follows the same light through the whole test.
  const Lantern light(kwl::Place::Of(b.light.value()));
  EXPECT_EQ(WeedLanternNum(light.y), 100 + WeedLanternNum(b.sprite_height) + 16.5) << "the glow's rest position";
  // The last byte is the lantern's number.
  Deliver({0, kLantern, 1, 2});
  EXPECT_TRUE(b.active.value().truthy());
  EXPECT_FALSE(a.active.value().truthy());
  Step(10);
  EXPECT_TRUE(light.show.value().truthy());
  // Ten steps of 0.16 each.
  EXPECT_NEAR(WeedLanternNum(b.frame), 1.6, 1e-9);
  EXPECT_EQ(WeedLanternNum(a.image_index), 0);
  // Hanging: the swing stays within 0 to 4 degrees and the body follows it.
  EXPECT_GE(WeedLanternNum(b.image_angle), 0);
  EXPECT_LE(WeedLanternNum(b.image_angle), 4);
  Deliver({0, kLantern, 1, 1});
  Step(20);
  EXPECT_FALSE(b.active.value().truthy());
  EXPECT_EQ(WeedLanternNum(b.frame), 0);
  EXPECT_FALSE(light.show.value().truthy());
  // At the same pace 20 steps would come to 3.2, so a value from 1 up to 2 shows that the
  // animation has wrapped, and that it went back to 1 and not to the unlit frame 0.
  const double i = WeedLanternNum(a.image_index);
  EXPECT_GE(i, 1);
  EXPECT_LT(i, 2) << "back to frame 1 on reaching the last";
}

// The reach is below 80 px and not at it: 79 clears and 80 does not. The unlit case touches the
// lantern, so there the distance cannot be the reason that nothing happens.
TEST_F(WeedLanternTest, ALitStandingLanternInReachClearsTheHazeByBoundingBoxes) {
  CInstance* l = Place(obj_weed_lantern, 1, 500, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  const Lantern lantern(l);
  const double edge = WeedLanternNum(lantern.bbox_right);
  struct Case {
    const char* what;
    bool lit;
    double gap;
    bool clears;
  };
  const Case cases[] = {{"unlit, touching", false, 0, false}, {"lit, 79 px apart", true, 79, true},
                        {"lit, 80 px apart", true, 80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for each case, because one that clears the haze would otherwise make the next look
    // cleared too.
    Lantern(m_weed).weed = true;
    Lantern(m_weed).alarm[0] = -1;
    lantern.active = c.lit;
    CInstance* p = Local(edge + 200, 300);
    {
      // Moved until the gap between the two boxes is the case's.
      kwl::Frame as("test", l, l);
      const double d = WeedLanternNum(kwl::Call(kwl::kFn<"distance_to_object">, Value(double(p->i_id))));
      // The boxes lie side by side, so moving the player left by some amount narrows the gap by
      // the same amount. With d = 190 and a wanted gap of 79, x goes down by 111. The assertion
      // after it confirms the result.
      Lantern(p).x = WeedLanternNum(Lantern(p).x) - (d - c.gap);
      ASSERT_EQ(WeedLanternNum(kwl::Call(kwl::kFn<"distance_to_object">, Value(double(p->i_id)))), c.gap);
    }
    kwl_Object_obj_weed_lantern_parent_Step_0(l, l);
    EXPECT_EQ(Cleared(), c.clears);
    const double alarm = WeedLanternNum(Lantern(m_weed).alarm[0].value());
    if (c.clears) {
      // Clearing also starts the controller's countdown, at a length that varies within this
      // range.
      EXPECT_GE(alarm, 1260);
      EXPECT_LE(alarm, 1320);
    } else {
      EXPECT_EQ(alarm, -1);
    }
    Instance_Destroy(p);
  }
}

// The reach of 80 is measured from a point 16.5 px below the end of the body, so the player is put
// at 79.5 and then at 80.5 px under that point.
TEST_F(WeedLanternTest, AHangingLanternMeasuresFromUnderItsBody) {
  CInstance* l = Place(obj_weed_lantern2, 1, 500, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const Lantern lantern(l);
  lantern.active = true;
  // With no swing the body's end is straight below the lantern, which is what makes the expected
  // targetY a plain sum. It is set again before the second step, since a lit lantern swings.
  lantern.image_angle = 0;
  const double below = 100 + WeedLanternNum(lantern.sprite_height) + 16.5;
  CInstance* p = Local(500, below + 79.5);
  kwl_Object_obj_weed_lantern_parent_Step_0(l, l);
  EXPECT_EQ(WeedLanternNum(lantern.targetY), 100 + WeedLanternNum(lantern.sprite_height));
  EXPECT_TRUE(Cleared());
  Lantern(m_weed).weed = true;
  Lantern(p).y = below + 80.5;
  lantern.image_angle = 0;
  kwl_Object_obj_weed_lantern_parent_Step_0(l, l);
  EXPECT_FALSE(Cleared());
}

// Alpha moves by 1/30 in each draw: 15 draws reach 0.5 and 15 more bring it back to 0. The last
// run has 32 draws, two more than needed, to show that it stops at exactly 1.
TEST_F(WeedLanternTest, TheLightFadesInAndOutInThirtyFramesAtItsPlaceInTheView) {
  CInstance* l = Place(obj_weed_lantern, 1, 500, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  // The draw event is called with an instance pointer, while the lantern keeps an id, so the light
  // is looked up first.
  CInstance* light = CInstance_Find(int32_t(WeedLanternNum(Lantern(l).light.value())));
  ASSERT_NE(light, nullptr);
  const Lantern g(light);
  struct Corner : kwl::View {
    Corner() : View(kwl::Place::Target(obj::obj_camera)) {}
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  } camera;
  camera.x = 100;
  camera.y = 50;
  // Has to exist before the first draw, as the count at the end includes them all.
  DrawRecorder recorder;
  g.show = true;
  for (int k = 0; k < 15; ++k) kwl_Object_obj_weed_light_Draw_64(light, light);
  EXPECT_NEAR(WeedLanternNum(g.image_alpha), 0.5, 1e-6);
  g.show = false;  // halfway: back from where it is
  for (int k = 0; k < 15; ++k) kwl_Object_obj_weed_light_Draw_64(light, light);
  EXPECT_NEAR(WeedLanternNum(g.image_alpha), 0, 1e-6);
  g.show = true;
  for (int k = 0; k < 32; ++k) kwl_Object_obj_weed_light_Draw_64(light, light);
  EXPECT_EQ(WeedLanternNum(g.image_alpha), 1);
  const auto drawn = DrawRecorder::Of(spr_glow);
  // 15 + 15 + 32: each call draws the glow, even at the bottom of the fade.
  ASSERT_EQ(drawn.size(), 62u);
  // The GUI pass does not follow the camera, so the light takes the camera's corner, 100 and 50,
  // off its room position.
  EXPECT_EQ(drawn.back().x, WeedLanternNum(g.x) - 100);
  EXPECT_EQ(drawn.back().y, WeedLanternNum(g.y) - 50);
  EXPECT_EQ(drawn.back().alpha, 1);
}

}  // namespace
