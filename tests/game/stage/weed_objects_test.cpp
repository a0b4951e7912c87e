// The Weed zone's conveyor, ghosts and self-insert on the real data file: the
// push of the local player by its ground sensors (the left-hand margin, two
// conveyors at once, no sensors), the ghosts' drift across the view and their
// end past its far edge, and the self-insert's two pictures.
#include <cmath>

#include "../draw_recorder.h"
#include "stage_fixture.h"

// Checks three kinds of object by calling one event at a time and comparing positions. The
// conveyor reads the two ground sensors and moves the local player's x. The ghosts keep their own
// place within the view in xx, move it in their draw event and take their room position from the
// camera. The self-insert picks its picture by the level's state. Speeds such as 0.75 and 0.5 have
// exact binary forms, which is why sums and frame counts can be compared for equality.
void kwl_Object_obj_weed_convejor_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_ghost_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_ghost2_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_weed_selfinsert_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t obj_weed_convejor = 237, obj_weed_ghost = 284, obj_weed_ghost2 = 285, obj_weed_selfinsert = 248;
constexpr int32_t obj_sensorBL = 226, obj_sensorBR = 227;
constexpr int32_t spr_selfinsert_other = 801;

struct WeedThing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"dir"> dir{*this};
  Field<"xx"> xx{*this};
  Field<"pY"> pY{*this};
  Field<"curY"> curY{*this};
  Field<"canStuck"> canStuck{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"sprite_width"> sprite_width{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_top"> bbox_top{*this};
};

struct Level : kwl::View {
  Level() : View(kwl::Place::Target(obj::obj_level)) {}
  Field<"state"> state{*this};
};

double WeedObjectsNum(const kwl::Num& n) { return n.real(); }

class WeedObjectsTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  // A stand-in local player with its two ground sensors at (l, y) and (r, y).
  CInstance* Player(double l, double r, double y) {
    CInstance* p = Make(game::object::obj_floor_parent, 1000, 0);  // any instance stands in for the character
    game::global.player = Value(double(p->i_id));
    kwl::Frame frame("test", nullptr, nullptr);
    WeedThing(Make(obj_sensorBL, l, y)).x = l;
    WeedThing(Make(obj_sensorBR, r, y)).x = r;
    return p;
  }
};

// One push is 4 px to the left, 1000 to 996. The belt catches a sensor from 4 px before its left
// edge, while the right edge has no such margin and a sensor 1 px above the top is already off.
TEST_F(WeedObjectsTest, TheConveyorPushesTheLocalPlayerLeftWhileASensorIsOnIt) {
  CInstance* belt = Make(obj_weed_convejor, 500, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  const WeedThing c(belt);
  EXPECT_FALSE(c.canStuck.value().truthy());
  const double left = WeedObjectsNum(c.bbox_left), right = WeedObjectsNum(c.bbox_right), top = WeedObjectsNum(c.bbox_top);
  struct Case {
    const char* what;
    double l, r, y;
    bool pushed;
  };
  // The sensors stand 14 px apart, so in the edge cases one of them is at the limit and the other
  // is farther out and cannot cause the push.
  const Case cases[] = {
      {"both sensors on it", left + 10, left + 24, top + 4, true},
      {"the right sensor on its left edge", left - 20, left, top + 4, true},
      {"a sensor 4 px short of its left edge", left - 18, left - 4, top + 4, true},
      {"5 px short", left - 19, left - 5, top + 4, false},
      {"just past its right edge", right + 1, right + 15, top + 4, false},
      {"above it", left + 10, left + 24, top - 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A pair left from the last case could still be on the belt and push the new player.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj_sensorBL));
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj_sensorBR));
    CInstance* p = Player(k.l, k.r, k.y);
    kwl_Object_obj_weed_convejor_Step_0(belt, belt);
    EXPECT_EQ(WeedObjectsNum(WeedThing(p).x), k.pushed ? 996 : 1000);
  }
}

// Each belt pushes on its own, with no check that another has already done so in this step: 1000 -
// 4 - 4 = 992.
TEST_F(WeedObjectsTest, TwoConveyorsPushTwiceAndNoSensorsNoPush) {
  CInstance* a = Make(obj_weed_convejor, 500, 300);
  CInstance* b = Make(obj_weed_convejor, 520, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  game::global.player = kwl::Noone();
  kwl_Object_obj_weed_convejor_Step_0(a, a);  // no local character: nothing, no error
  // Placed by the second belt's left edge, which lies 20 px into the first one, so the same
  // sensors rest on both.
  CInstance* p = Player(WeedObjectsNum(WeedThing(b).bbox_left) + 2, WeedObjectsNum(WeedThing(b).bbox_left) + 16, WeedObjectsNum(WeedThing(b).bbox_top) + 2);
  kwl_Object_obj_weed_convejor_Step_0(a, a);
  kwl_Object_obj_weed_convejor_Step_0(b, b);
  EXPECT_EQ(WeedObjectsNum(WeedThing(p).x), 992);
}

TEST_F(WeedObjectsTest, GhostsDriftAcrossTheViewAndGoPastItsFarEdge) {
  kwl::Frame frame("test", nullptr, nullptr);
  struct Corner : kwl::View {
    Corner() : View(kwl::Place::Target(obj::obj_camera)) {}
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  } camera;
  camera.x = 1000;
  camera.y = 500;
  CInstance* right = Make(obj_weed_ghost, 0, 120);
  CInstance* left = Make(obj_weed_ghost2, 0, 60);
  const WeedThing r(right), l(left);
  EXPECT_EQ(WeedObjectsNum(r.pY), 120);
  EXPECT_EQ(WeedObjectsNum(r.dir), 1);
  // Create's own speed and start are replaced, to put each ghost just outside the view on the side
  // it comes from.
  r.dir = 0.75;
  r.xx = -64;
  l.dir = -0.5;
  l.xx = 544;
  kwl_Object_obj_weed_ghost_Draw_72(right, right);
  kwl_Object_obj_weed_ghost2_Draw_72(left, left);
  // One draw moves xx by dir, -64 + 0.75 = -63.25, and the room x is the camera's 1000 plus that.
  EXPECT_EQ(WeedObjectsNum(r.xx), -63.25);
  EXPECT_EQ(WeedObjectsNum(r.x), 1000 - 63.25);
  EXPECT_NEAR(WeedObjectsNum(r.y), 500 + 120, 10 + 1e-9) << "bobbing 10 px about its height";
  EXPECT_EQ(WeedObjectsNum(r.image_xscale), -1) << "the first kind mirrored when moving right";
  EXPECT_EQ(WeedObjectsNum(l.image_xscale), -1) << "the second kind as the sign of its speed";
  // The right-mover goes in the frame in which xx reaches 480 + width + 64.
  const double end = 480 + WeedObjectsNum(r.sprite_width) + 64;
  // Starts at 1 because the draw above already moved the ghost once.
  int frames = 1;
  // The loop looks for the ghost before each draw, so the event is not run on a destroyed one, and
  // the limit of 2000 makes a ghost that never ends fail the test instead of hanging it.
  while (All(obj_weed_ghost).size() == 1 && frames < 2000) {
    kwl_Object_obj_weed_ghost_Draw_72(right, right);
    ++frames;
  }
  // The distance from -64 to the end, divided by the speed and rounded up, since the ghost goes in
  // the first frame at or past the end. A sprite 64 px wide would give 672 / 0.75 = 896.
  EXPECT_EQ(frames, int(std::ceil((end + 64) / 0.75)));
  // The left-mover at -128 or below; without a camera it waits.
  for (CInstance* c : All(obj::obj_camera)) Instance_Destroy(c);
  kwl_Object_obj_weed_ghost2_Draw_72(left, left);
  // Still the value after its first draw, 544 - 0.5, so the draw without a camera did not move it
  // and is not counted below.
  EXPECT_EQ(WeedObjectsNum(l.xx), 543.5);
  // The new camera stands elsewhere, which does not matter to the count because xx is measured
  // within the view.
  Make(obj::obj_camera, 0, 0);
  frames = 1;
  while (All(obj_weed_ghost2).size() == 1 && frames < 2000) {
    kwl_Object_obj_weed_ghost2_Draw_72(left, left);
    ++frames;
  }
  // From 544 down to -128 is 672 px, which takes 1344 frames at half a pixel each.
  EXPECT_EQ(frames, int(std::ceil((544 + 128) / 0.5)));
}

// In state 0 the other picture is drawn at a fixed place in the room, not at the instance's 200,
// 100.
TEST_F(WeedObjectsTest, TheSelfInsertShowsTheOtherPictureUntilTheLevelsState) {
  CInstance* s = Make(obj_weed_selfinsert, 200, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  DrawRecorder recorder;
  Level().state = 0;
  kwl_Object_obj_weed_selfinsert_Draw_0(s, s);
  auto other = DrawRecorder::Of(spr_selfinsert_other);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].x, 3968);
  EXPECT_EQ(other[0].y, 974);
  Level().state = 1;
  kwl_Object_obj_weed_selfinsert_Draw_0(s, s);
  // The recorder keeps what it has seen, so a count that stays at 1 means the second draw did not
  // use this sprite.
  EXPECT_EQ(DrawRecorder::Of(spr_selfinsert_other).size(), 1u) << "its own picture now (draw_self)";
}

}  // namespace
