// The killer's hints: the arrows find the nearest living survivor or, first, a
// red-ring holder (not while the killer is unseen), keep their angle without
// one, and show by their own rules; the markers sit 32 pixels from the killer
// toward their position; both are drawn at the killer's place in the view.
#include <cmath>
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_exe_indicator_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_indicator_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_indicator_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_indicator_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_sprindicator_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_sprindicator_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_indicator_up_Step_2(CInstance* self, CInstance* other);

namespace gametest {
namespace {

constexpr int32_t kExeArrow = 76, kSpringMarker = 77, kCloneMarkerUp = 80, kExellerArrow = 82, kExetiorArrow = 85;
constexpr int32_t kPuppet = 223, kCamera = 34;

// One view serves arrows and markers alike: the tests use target, redRings and showTimer on arrows
// only, and spring, show, sprX, sprY and alarm on markers only.
struct Indicator : kwl::View {
  using View::View;
  Field<"target"> target{*this};
  Field<"redRings"> redRings{*this};
  Field<"showTimer"> showTimer{*this};
  Field<"spring"> spring{*this};
  Field<"show"> show{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"visible"> visible{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Body : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hasRedRing"> hasRedRing{*this};
  Field<"invisTimer"> invisTimer{*this};
};

double N(const kwl::Value& v) { return v.num().real(); }
bool B(const kwl::Value& v) { return v.truthy(); }

CInstance* Make(int32_t object, double x, double y) { return Instance_CreateDepth(object, 0, nullptr, nullptr, x, y); }

// The fields are written once the instance exists, so they replace what its creation left there.
// The defaults give a living survivor without a red ring; hp 0 makes one that the arrows pass
// over.
CInstance* SpawnSurvivor(double x, double y, bool redRing = false, double hp = 100, double revivalTimes = 0) {
  CInstance* p = Make(kPuppet, x, y);
  const Body b(p);
  b.hp = hp;
  b.revivalTimes = revivalTimes;
  b.hasRedRing = redRing;
  return p;
}

// The 0 asks for the first instance of the object, so the scene must hold a single killer's set,
// or the arrow of another killer may come back.
CInstance* First(int32_t object) {
  kwl::Frame frame("test", nullptr, nullptr);
  return Instance_Resolve(int32_t(N(kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(object), 0))));
}

void RunEvent(void (*event)(CInstance*, CInstance*), CInstance* self) {
  kwl::Frame frame("test", self, self);
  event(self, self);
}

TEST_F(SceneTest, TheArrowsSearchTheNearestSurvivorOrARedRingHolder) {
  struct Case {
    const char* what;
    bool unseen;
    double left, right;  // distances (negative: none there)
    bool leftRed, rightDown;
    double angle;
    bool found;
  };
  // The killer stands at x 500, so an angle of 0 means the survivor on the right and 180 the one
  // on the left. In "a far red ring first" they stand at 200 and 600: the right one is nearer, but
  // the left one holds the ring, so the arrow turns to 180. Unseen, the same pair gives 0, the
  // plain nearest.
  const Case cases[] = {
      {"the nearer", false, 200, 100, false, false, 0, true},
      {"a tie: the earlier", false, 100, 100, false, false, 180, true},
      {"a far red ring first", false, 300, 100, true, false, 180, true},
      {"unseen: the red ring gives nothing", true, 300, 100, true, false, 0, true},
      {"the nearer one down", false, 300, 100, false, true, 180, true},
      {"nobody alive: the angle kept", false, -1, 100, false, true, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Body killer(StandOnFloor(kExe, 500));
    killer.invisTimer = c.unseen ? 100 : 0;
    // The left survivor is made before the right one, which decides the tie: at 400 and 600 both
    // are 100 away and the first made is taken. A negative distance leaves the left side empty.
    if (c.left >= 0) SpawnSurvivor(500 - c.left, kStanding, c.leftRed);
    SpawnSurvivor(500 + c.right, kStanding, false, c.rightDown ? 0 : 100);
    CInstance* arrow = First(kExeArrow);
    ASSERT_NE(arrow, nullptr);
    // 77 is neither 0 nor 180, so an angle that was kept can't be taken for one that was found.
    Indicator(arrow).image_angle = 77;
    RunEvent(kwl_Object_obj_exe_indicator_Step_2, arrow);
    const Indicator a(arrow);
    EXPECT_NEAR(N(a.image_angle.value()), c.found ? c.angle : 77, 1e-9);
    EXPECT_EQ(N(a.target.value()) != -4, c.found);
    EXPECT_EQ(B(a.redRings.value()), c.leftRed && !c.unseen);
    // Exe's arrow shows while unseen, or toward a red-ring holder.
    EXPECT_EQ(B(a.visible.value()), c.unseen || (c.leftRed && !c.unseen));
    ClearScene();
  }
}

TEST_F(SceneTest, ExetiorsArrowShowsForItsTimerAndExellersOneStepLate) {
  // An exeller makes both arrows among its companions, so one killer serves both halves of the
  // test.
  StandOnFloor(kExeller, 500);
  SpawnSurvivor(300, kStanding);
  CInstance* exetior = First(kExetiorArrow);
  CInstance* exeller = First(kExellerArrow);
  ASSERT_NE(exetior, nullptr);
  ASSERT_NE(exeller, nullptr);
  Indicator(exetior).showTimer = 420;
  int shown = 0;
  // Ten steps more than the timer holds, so the count also fails if the arrow stays on too long.
  for (int step = 0; step < 430; ++step) {
    RunEvent(kwl_Object_obj_exetior_indicator_Step_2, exetior);
    shown += B(Indicator(exetior).visible.value());
  }
  EXPECT_EQ(shown, 420);
  // Exeller's arrow: red-ring holders only, shown from the step after one is found
  // to the step after it is gone.
  std::vector<bool> visible;
  CInstance* holder = SpawnSurvivor(700, kStanding, true);
  for (int step = 0; step < 3; ++step) {
    RunEvent(kwl_Object_obj_exeller_indicator_Step_2, exeller);
    visible.push_back(B(Indicator(exeller).visible.value()));
  }
  Body(holder).hasRedRing = false;
  for (int step = 0; step < 2; ++step) {
    RunEvent(kwl_Object_obj_exeller_indicator_Step_2, exeller);
    visible.push_back(B(Indicator(exeller).visible.value()));
  }
  // Step by step: found but not yet shown, shown, shown, ring gone but still shown, hidden.
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true, true, false}));
  // The holder stood at 700, to the right, hence 0; turning to the ringless survivor at 300 would
  // have given 180. The angle also outlasts the loss of the ring.
  EXPECT_NEAR(N(Indicator(exeller).image_angle.value()), 0, 1e-9);
}

TEST_F(SceneTest, MarkersSitThirtyTwoPixelsTowardTheirPosition) {
  StandOnFloor(kExeller, 500);
  CInstance* spring = First(kSpringMarker);
  CInstance* clone = First(kCloneMarkerUp);
  ASSERT_NE(spring, nullptr);
  ASSERT_NE(clone, nullptr);
  const Indicator s(spring);
  const Body killer(player());
  // Markers are placed from the killer's position rounded up to whole pixels, so the expected
  // places start there too.
  const double kx = std::ceil(N(killer.x.value())), ky = std::ceil(N(killer.y.value()));
  // Straight up, at the killer's own place (then 32 to the right), and idle.
  s.spring = true;
  s.sprX = N(killer.x.value());
  // y grows downward, so 200 less lies above the killer. The marker still lands 32 away: the
  // target sets the direction, not the distance.
  s.sprY = N(killer.y.value()) - 200;
  s.alarm[0] = kwl::Value(60);
  RunEvent(kwl_Object_obj_exe_sprindicator_Step_2, spring);
  EXPECT_NEAR(N(s.x.value()), kx, 1e-9);
  EXPECT_NEAR(N(s.y.value()), ky - 32, 1e-9);
  EXPECT_NEAR(N(s.image_alpha.value()), 0.35, 1e-6);
  EXPECT_TRUE(B(s.visible.value()));
  s.sprX = N(killer.x.value());
  s.sprY = N(killer.y.value());
  RunEvent(kwl_Object_obj_exe_sprindicator_Step_2, spring);
  // A point has no direction to itself; it counts as 0 degrees, which is to the right.
  EXPECT_NEAR(N(s.x.value()), kx + 32, 1e-9);
  s.spring = false;
  RunEvent(kwl_Object_obj_exe_sprindicator_Step_2, spring);
  EXPECT_FALSE(B(s.visible.value()));
  EXPECT_NEAR(N(s.x.value()), kx + 32, 1e-9);  // kept
  // A clone marker shows only in the step its clone set it.
  const Indicator m(clone);
  // With sprX at 0 and sprY at the killer's own height the target lies straight to the left, hence
  // kx - 32 below.
  m.show = true;
  m.sprX = 0;
  m.sprY = N(killer.y.value());
  RunEvent(kwl_Object_obj_exeller_indicator_up_Step_2, clone);
  EXPECT_TRUE(B(m.visible.value()));
  EXPECT_NEAR(N(m.x.value()), kx - 32, 1e-9);
  // The first run used show up and nothing has set it again, so this run hides the marker.
  RunEvent(kwl_Object_obj_exeller_indicator_up_Step_2, clone);
  EXPECT_FALSE(B(m.visible.value()));
}

TEST_F(SceneTest, ArrowAndMarkerAreDrawnInTheView) {
  const Body killer(StandOnFloor(kExe, 500));
  // The half pixel makes the rounding visible: 500.5 - 300 = 200.5 is drawn at 201, where rounding
  // down would give 200.
  killer.x = 500.5;
  CInstance* camera = Make(kCamera, 0, 0);
  Body(camera).x = 300;
  Body(camera).y = 100;
  CInstance* arrow = First(kExeArrow);
  CInstance* spring = First(kSpringMarker);
  Indicator(arrow).visible = true;
  Indicator(arrow).image_angle = 135;
  Indicator(spring).visible = true;
  // The marker is drawn at its own position, while the arrow takes the killer's: 520.2 - 300 =
  // 220.2 is rounded up to 221, and 300 - 100 = 200.
  Indicator(spring).x = 520.2;
  Indicator(spring).y = 300;
  Indicator(spring).image_alpha = 0.5;
  DrawRecorder recorder;
  RunEvent(kwl_Object_obj_exe_indicator_Draw_64, arrow);
  RunEvent(kwl_Object_obj_exe_sprindicator_Draw_64, spring);
  ASSERT_EQ(DrawRecorder::Of(486).size(), 1u);
  EXPECT_EQ(DrawRecorder::Of(486)[0].x, 201);
  EXPECT_EQ(DrawRecorder::Of(486)[0].y, std::ceil(N(killer.y.value()) - 100));
  EXPECT_EQ(DrawRecorder::Of(486)[0].angle, 135);
  ASSERT_EQ(DrawRecorder::Of(488).size(), 1u);
  EXPECT_EQ(DrawRecorder::Of(488)[0].x, 221);
  EXPECT_EQ(DrawRecorder::Of(488)[0].y, 200);
  // Hidden: nothing.
  Indicator(arrow).visible = false;
  // Drops the two draws above. The event is called directly here, so it has to check visible
  // itself for the list to stay empty.
  DrawRecorder::Drawn().clear();
  RunEvent(kwl_Object_obj_exe_indicator_Draw_64, arrow);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
}

}  // namespace
}  // namespace gametest
